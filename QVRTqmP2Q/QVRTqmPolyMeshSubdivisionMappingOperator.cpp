/*
 * Maps subdivision points of a base mesh onto a triangle mesh by closest-point projection. A run
 * numbers the vertices, edges and faces, stores the projected target and normal of each vertex,
 * and records which vertex ranks bound each edge and face. Queries go from a cell's rank to its
 * record, then to the vertex targets, interpolate between these and project the result again. The
 * run must therefore come before the queries, and the cell ranks must not change in between. An
 * edge and the faces beside it interpolate the same targets along their common border, so their
 * points agree there up to rounding.
 */
#include "QVRTqmPolyMeshSubdivisionMappingOperator.h"

#include "QVRTqmP2QPrint.h"

#include "QVRDylMesh.h"
#include "QVRIPolyMesh.h"
#include "QVRPolyGeoUtil.h"
#include "QVRPolyPointMeshDistance.h"
#include "QVRPolyPointMeshDistanceAccelerator.h"

#include <cmath>
#include <new>

namespace {

// Highest level whose grid size 2^level is an int.
constexpr int kMaxLevel = 30;

QVRMathPoint At(const double* p) { return QVRMathPoint(p); }

// Corners are taken in order round the quad, so q3 is opposite q1; at s = t = 0.5 each one weighs
// 0.25.
QVRMathPoint Bilinear(double s, double t, const QVRMathPoint& q1, const QVRMathPoint& q2, const QVRMathPoint& q3,
                      const QVRMathPoint& q4) {
  return q1 * ((1.0 - s) * (1.0 - t)) + q2 * (s * (1.0 - t)) + q3 * (s * t) + q4 * ((1.0 - s) * t);
}

}  // namespace

void QVRTqmPolyMeshSubdivisionMappingObjectForFace::SetRanks(const int vertexRanks[4], const int edgeRanks[4],
                                                               bool quad) {
  // Four entries are copied for a triangle too; its last one is the 0 set by the caller.
  for (int k = 0; k < 4; ++k) {
    m_vertexRanks[k] = vertexRanks[k];
    m_edgeRanks[k] = edgeRanks[k];
  }
  m_quad = quad;
}

void QVRTqmPolyMeshSubdivisionMappingObjectForFace::GetRanks(const int** vertexRanks, const int** edgeRanks) const {
  // The pointers lead into this record and hold only as long as it does; refilling the operator's
  // record vector invalidates them. A null argument skips that array.
  if (vertexRanks) *vertexRanks = m_vertexRanks;
  if (edgeRanks) *edgeRanks = m_edgeRanks;
}

QVRTqmPolyMeshSubdivisionMappingOperator::QVRTqmPolyMeshSubdivisionMappingOperator(QVRDylMesh* baseMesh,
                                                                                   QVRIPolyMesh& polyMesh)
    : QVRKyvSubdivisionMappingOperator(baseMesh), m_polyMesh(&polyMesh) {
  // This reference is balanced by the Release in the destructor, so the mesh outlives the queries.
  m_polyMesh->AddRef();
}

QVRTqmPolyMeshSubdivisionMappingOperator::~QVRTqmPolyMeshSubdivisionMappingOperator() {
  // The accelerator was created from the iterator and the mesh, so it goes first and the mesh
  // last.
  if (m_accelerator) m_accelerator->Release();
  if (m_triangleIterator) m_triangleIterator->Release();
  m_polyMesh->Release();
}

// ---------------------------------------------------------------------------------------------
// Projection

QVRDylDiag QVRTqmPolyMeshSubdivisionMappingOperator::ProjectPoint(const double* point, int& triangle,
                                                                  double* weights) {
  if (!point || !weights) return QVRDylDiag_MissingArgument;
  // The search structures are built at the first projection and kept for the later ones, which all
  // search the same mesh.
  if (!m_accelerator && !m_distance) {
    if (m_polyMesh->GetTriangleIterator(m_triangleIterator) != 0 || !m_triangleIterator) {
      // Cleared so that the destructor does not release a pointer from a failed call; the next
      // projection tries again.
      m_triangleIterator = nullptr;
      return QVRDylDiag_NoMemory;
    }
    m_accelerator = QVRPolyPointMeshDistanceAccelerator::New(m_polyMesh, m_triangleIterator);
    // Exact closest points: no snap of the feet to corners or sides, no distance refused.
    m_distance.reset(new (std::nothrow) QVRPolyPointMeshDistance(0.0, 0.0));
  }
  if (!m_accelerator || !m_distance) return QVRDylDiag_NoMemory;
  QVRPolyPointMeshDistanceRecord record;
  record.triangle = 0;
  record.distance = -1.0;
  record.flags = 7;
  record.weights[0] = record.weights[1] = record.weights[2] = 2.0;
  // Only a negative status is a failure. On failure the caller's triangle and weights stay
  // untouched.
  if (m_distance->Run(At(point), *m_accelerator, record) < 0) return QVRDylDiag_OperationFailed;
  triangle = record.triangle;
  for (int k = 0; k < 3; ++k) weights[k] = record.weights[k];
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmPolyMeshSubdivisionMappingOperator::ProjectPoint(const double* point, double* projected) {
  if (!projected) return QVRDylDiag_MissingArgument;
  int triangle = 0;
  double weights[3];
  // The closest point is rebuilt from its triangle and weights, so it lies on the mesh by
  // construction.
  if (QVRDylDiag diag = ProjectPoint(point, triangle, weights)) return diag;
  GetPointFromBarycentricCoordinates(triangle, weights, projected);
  return QVRDylDiag_OK;
}

void QVRTqmPolyMeshSubdivisionMappingOperator::GetPointFromBarycentricCoordinates(int triangle, const double* weights,
                                                                                 double* out) {
  // The weights are expected to sum to 1: (0.25, 0.25, 0.5) gives a point halfway between p[2] and
  // the middle of side p[0] p[1].
  QVRMathPoint p[3];
  m_polyMesh->GetTrianglePositions(triangle, p[0], p[1], p[2]);
  (p[0] * weights[0] + p[1] * weights[1] + p[2] * weights[2]).GetCoord(out);
}

QVRDylDiag QVRTqmPolyMeshSubdivisionMappingOperator::ComputeTargetAndNormalOfPoint(const double* point,
                                                                                   double* target, double* normal) {
  if (!point || !target || !normal) return QVRDylDiag_MissingArgument;
  int triangle = 0;
  double w[3];
  if (QVRDylDiag diag = ProjectPoint(point, triangle, w)) return diag;
  GetPointFromBarycentricCoordinates(triangle, w, target);
  int v[3] = {0, 0, 0};
  m_polyMesh->GetTriangle(triangle, v);
  const QVRPolyGeoUtil geometry(m_polyMesh);
  QVRMathVector n(0.0, 0.0, 0.0);
  // The normal is interpolated from the triangle's vertices with the weights of the foot, so it
  // varies smoothly across the triangle instead of jumping at its sides.
  for (int k = 0; k < 3; ++k) {
    QVRMathVector nk(0.0, 0.0, 0.0);
    geometry.GetVertexNormal(v[k], nk, 0);
    n = n + nk * w[k];
  }
  // A blend of unit vectors is shorter than 1 when they differ: two perpendicular ones at weight
  // 0.5 give a length of about 0.707.
  n.Normalize();
  for (int k = 0; k < 3; ++k) normal[k] = n[k];
  return QVRDylDiag_OK;
}

// ---------------------------------------------------------------------------------------------
// Run

QVRDylDiag QVRTqmPolyMeshSubdivisionMappingOperator::RunOperator() {
  if (!GetBaseMesh()) return QVRDylDiag_NoMesh;
  // The order matters: edge records read the ranks given to vertices, and face records read those
  // of both vertices and edges.
  if (QVRDylDiag diag = RankAndProjectVertices()) return diag;
  if (QVRDylDiag diag = RankEdges()) return diag;
  return RankFaces();
}

QVRDylDiag QVRTqmPolyMeshSubdivisionMappingOperator::RankAndProjectVertices() {
  QVRListPtrQVRDylVertex* vertices = nullptr;
  GetBaseMesh()->GetVertices(vertices);
  if (!vertices) return QVRDylDiag_MissingList;
  // Three doubles per vertex, with rank r starting at 3 * (r - 1): rank 2 fills entries 3 to 5.
  // The normals use the same layout.
  m_targets.assign(3 * static_cast<std::size_t>(vertices->Size()), 0.0);
  m_normals.assign(3 * static_cast<std::size_t>(vertices->Size()), 0.0);
  for (int k = 1; k <= vertices->Size(); ++k) {
    QVRDylVertex* vertex = (*vertices)[k];
    if (!vertex) return QVRDylDiag_MissingVertex;
    // The rank is the 1-based place in the list, and it is the key by which edges, faces and
    // queries find the target.
    vertex->SetCellRank(nullptr, k);
    double* target = &m_targets[3 * (k - 1)];
    if (QVRDylDiag diag = ComputeTargetAndNormalOfPoint(vertex->GetCoordinates(), target, &m_normals[3 * (k - 1)]))
      return diag;
    // This moves the base mesh itself, and only after the target was computed from the former
    // position. If a later vertex fails, the ones before it keep their new ranks and positions.
    if (m_projectVertices) vertex->SetCoordinates(target);
  }
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmPolyMeshSubdivisionMappingOperator::RankEdges() {
  QVRListPtrQVRDylEdge* edges = nullptr;
  GetBaseMesh()->GetEdges(edges);
  if (!edges) return QVRDylDiag_MissingList;
  // Sizing the vector afresh drops the records of an earlier run, and its length later bounds the
  // ranks that queries accept.
  m_edgeRecords.assign(edges->Size(), QVRTqmPolyMeshSubdivisionMappingObjectForEdge());
  for (int k = 1; k <= edges->Size(); ++k) {
    QVRDylEdge* edge = (*edges)[k];
    if (!edge) return QVRDylDiag_NullEdge;
    edge->SetCellRank(nullptr, k);
    if (QVRDylDiag diag = RunComputeObjectForEdge(edge, m_edgeRecords[k - 1])) return diag;
  }
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmPolyMeshSubdivisionMappingOperator::RankFaces() {
  QVRListPtrQVRDylFace* faces = nullptr;
  GetBaseMesh()->GetFaces(faces);
  if (!faces) return QVRDylDiag_MissingList;
  m_faceRecords.assign(faces->Size(), QVRTqmPolyMeshSubdivisionMappingObjectForFace());
  for (int k = 1; k <= faces->Size(); ++k) {
    QVRDylFace* face = (*faces)[k];
    if (!face) return QVRDylDiag_FaceRefused;
    face->SetCellRank(nullptr, k);
    if (QVRDylDiag diag = RunComputeObjectForFace(face, m_faceRecords[k - 1])) return diag;
  }
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmPolyMeshSubdivisionMappingOperator::RunComputeObjectForEdge(
    QVRDylEdge* edge, QVRTqmPolyMeshSubdivisionMappingObjectForEdge& record) {
  if (!edge) return QVRDylDiag_NullEdgeArgument;
  QVRDylVertex *start = nullptr, *end = nullptr;
  edge->GetVertices(start, end);
  if (!start || !end) return QVRDylDiag_MissingVertex;
  // The order is kept because edge queries count their points from the start vertex.
  record.SetVertexRanks(start->GetCellRank(nullptr), end->GetCellRank(nullptr));
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmPolyMeshSubdivisionMappingOperator::RunComputeObjectForFace(
    QVRDylFace* face, QVRTqmPolyMeshSubdivisionMappingObjectForFace& record) {
  if (!face) return QVRDylDiag_NullFaceArgument;
  // Ranks start at 1, so 0 marks an unused slot. A quad query on a triangle meets it in slot 4,
  // where Target returns null and the query ends with an error.
  int vertexRanks[4] = {0, 0, 0, 0}, edgeRanks[4] = {0, 0, 0, 0};
  const int m = face->GetNbEdges();
  for (int k = 1; k <= m && k <= 4; ++k) {
    QVRDylEdge* edge = face->GetEdge(k);
    if (!edge) return QVRDylDiag_NullEdge;
    // The start is asked for relative to this face, since an edge may run the other way in its
    // neighbour; this gives the corners in the face's own order.
    QVRDylVertex* start = edge->GetStartVertex(face);
    if (!start) return QVRDylDiag_MissingVertex;
    vertexRanks[k - 1] = start->GetCellRank(nullptr);
    edgeRanks[k - 1] = edge->GetCellRank(nullptr);
  }
  // Beyond four edges only the first four are recorded, and the quad flag stays false.
  record.SetRanks(vertexRanks, edgeRanks, m == 4);
  return QVRDylDiag_OK;
}

// ---------------------------------------------------------------------------------------------
// Queries

const double* QVRTqmPolyMeshSubdivisionMappingOperator::Target(int rank) const {
  // The lower bound is tested first, so a negative rank never reaches the unsigned conversion.
  // With two vertices the array holds 6 values: rank 2 returns entry 3, while rank 3 would need 9
  // and returns null.
  return rank >= 1 && 3 * static_cast<std::size_t>(rank) <= m_targets.size() ? &m_targets[3 * (rank - 1)] : nullptr;
}

QVRDylDiag QVRTqmPolyMeshSubdivisionMappingOperator::FaceTargets(const QVRDylFace* face, int count,
                                                                 const double* targets[4]) const {
  const int rank = face->GetCellRank(nullptr);
  if (rank < 1 || rank > static_cast<int>(m_faceRecords.size())) return QVRDylDiag_NoMemory;
  const int* ranks = nullptr;
  m_faceRecords[rank - 1].GetRanks(&ranks, nullptr);
  // The caller's count, 3 or 4, decides how many corners must exist; a failure may leave the array
  // partly filled.
  for (int k = 0; k < count; ++k)
    if (!(targets[k] = Target(ranks[k]))) return QVRDylDiag_NoMemory;
  return QVRDylDiag_OK;
}

bool QVRTqmPolyMeshSubdivisionMappingOperator::RayTracingRefused() {
  // Edge and face queries stop here when the option is on; vertex queries do not ask, as they only
  // read stored targets.
  if (!m_rayTracing) return false;
  QVRTqmP2QAlwaysOut() << "@@@ RayTracing non implémenté.\n";
  return true;
}

QVRDylDiag QVRTqmPolyMeshSubdivisionMappingOperator::GetMappingPoint(QVRDylVertex* vertex, int, double* out) {
  if (!vertex) return QVRDylDiag_NullVertexArgument;
  if (!out) return QVRDylDiag_MissingArgument;
  // No projection is made here: the point is the one stored by the last run, whatever the vertex's
  // present coordinates.
  const double* target = Target(vertex->GetCellRank(nullptr));
  if (!target) return QVRDylDiag_NoMemory;
  for (int k = 0; k < 3; ++k) out[k] = target[k];
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmPolyMeshSubdivisionMappingOperator::GetMappingPoint(QVRDylEdge* edge, int i, int level,
                                                                     double* out) {
  if (!edge) return QVRDylDiag_NullEdgeArgument;
  if (RayTracingRefused()) return QVRDylDiag_NotImplemented;
  if (!out || level < 0 || level > kMaxLevel) return QVRDylDiag_MissingArgument;
  const int rank = edge->GetCellRank(nullptr);
  if (rank < 1 || rank > static_cast<int>(m_edgeRecords.size())) return QVRDylDiag_NoMemory;
  int first = 0, second = 0;
  m_edgeRecords[rank - 1].GetVertexRanks(first, second);
  const double* a = Target(first);
  const double* b = Target(second);
  if (!a || !b) return QVRDylDiag_NoMemory;
  // Computes i / 2^level: i = 3 at level 2 gives 0.75. The index is not checked, so one outside
  // 0..2^level extends the chord beyond its ends.
  const double t = std::ldexp(i, -level);
  const QVRMathPoint p = At(a) * (1.0 - t) + At(b) * t;
  // The point on the straight chord between two targets is generally off the surface until it is
  // projected.
  return ProjectPoint(p.GetCoordinates(), out);
}

QVRDylDiag QVRTqmPolyMeshSubdivisionMappingOperator::GetMappingPoint(QVRDylFace* face, int i, int j, int level,
                                                                     double* out) {
  if (!face) return QVRDylDiag_NullFaceArgument;
  if (RayTracingRefused()) return QVRDylDiag_NotImplemented;
  if (!out || level < 0 || level > kMaxLevel) return QVRDylDiag_MissingArgument;
  const double* c[4];
  if (QVRDylDiag diag = FaceTargets(face, 4, c)) return diag;
  // At level 1, i = j = 1 gives s = t = 0.5, the mean of the four targets, which is then
  // projected.
  const QVRMathPoint p =
      Bilinear(std::ldexp(i, -level), std::ldexp(j, -level), At(c[0]), At(c[1]), At(c[2]), At(c[3]));
  return ProjectPoint(p.GetCoordinates(), out);
}

// The triangle is split through its edge midpoints and centroid; sub-quads other than 1 and 2
// are sub-quad 3.
QVRDylDiag QVRTqmPolyMeshSubdivisionMappingOperator::GetMappingPoint(QVRDylFace* face, int i, int j, int subQuad,
                                                                     int level, double* out) {
  if (!face) return QVRDylDiag_NullFaceArgument;
  if (RayTracingRefused()) return QVRDylDiag_NotImplemented;
  if (!out) return QVRDylDiag_MissingArgument;
  // Each sub-quad has 2^(level - 1) steps per side, so level 1 is the first with a whole step;
  // there i and j run from 0 to 1.
  if (level < 1 || level > kMaxLevel) {
    QVRTqmP2QAlwaysOut() << "@@@@ QVRTqmPolyMeshSubdivisionMappingOperator: niveau de subdivision " << level
                         << " invalide pour une face triangulaire\n";
    return QVRDylDiag_MissingArgument;
  }
  const double* c[4];
  if (QVRDylDiag diag = FaceTargets(face, 3, c)) return diag;
  const QVRMathPoint c1 = At(c[0]), c2 = At(c[1]), c3 = At(c[2]);
  const QVRMathPoint g = (c1 + c2 + c3) / 3.0, m12 = (c1 + c2) * 0.5, m23 = (c2 + c3) * 0.5, m13 = (c1 + c3) * 0.5;
  // At level 3 the step is 0.25. In sub-quad 1, i = 1 and j = 0 lie a quarter of the way from c1
  // to m12, an eighth of the whole side, which is where an edge query from c1 with i = 1 falls at
  // the same level.
  const double s = std::ldexp(i, 1 - level), t = std::ldexp(j, 1 - level);
  QVRMathPoint p;
  if (subQuad == 1)
    p = Bilinear(s, t, c1, m12, g, m13);
  else if (subQuad == 2)
    p = Bilinear(s, t, m12, c2, m23, g);
  else
    p = Bilinear(s, t, g, m23, c3, m13);
  return ProjectPoint(p.GetCoordinates(), out);
}
