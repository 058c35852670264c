/*
 * Turns a triangle mesh into a cut-open template and a flat parameter mesh whose x and y are the
 * coordinates u and v. Run checks the input, then RunSteps settles the working mesh m_work (the
 * input, a re-oriented copy or a decimated one), builds and smooths a frame per triangle, finds
 * the branch vertices, and hands the frames to CutAndSolve for the cut graph, the template and the
 * solve. The steps share their results through members and read m_work, so they work only inside
 * Run and in that order. The getters then hand out pointers into the stored vectors, which a
 * failed step empties.
 */
#include "QVRTqmMeshToSubdivQuadCoverImpl.h"

#include "QVRTqmConfigurationRule.h"
#include "QVRTqmDecimatePolygon.h"
#include "QVRTqmQuadCoverMeshUtil.h"
#include "QVRTqmQuadCoverParameterization.h"
#include "QVRTqmQuadCoverPrint.h"

#include "QVRDisjointSets.h"
#include "QVRGeoFactory.h"
#include "QVRMathConstants.h"
#include "QVRMathTransformation.h"
#include "QVRPolyFactoryRetriever.h"
#include "QVRPolyGetHolesOper.h"
#include "QVRPolyMeshConsistentOrientationChecker.h"
#include "QVRIPolyFactory.h"
#include "QVRMeshValidity.h"
#include "QVRResult.h"
#include "QVRTimes.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <string>

namespace {
// Only meshes with more triangles than this are decimated; one with exactly 40000 runs as it is.
// Decimate also passes the number on to the decimation settings.
constexpr int kDecimationThreshold = 40000;
// Result codes of Run.
constexpr int kQuadCoverSuccess = 0;
constexpr int kQuadCoverFailure = 1;

// Gives the getters a definite null for an empty list, where data() of an empty vector may return
// some other pointer.
template <class T>
T* DataOrNull(std::vector<T>& v) {
  return v.empty() ? nullptr : v.data();
}

// Removes the part of x along n. Dividing by n.n lets n have any length: x = (1,2,3) and n =
// (0,0,2) give 6 / 4 = 1.5, and x - 1.5 n = (1,2,0). A null normal returns x unchanged instead of
// dividing by zero.
QVRMathVector InPlane(const QVRMathVector& x, const QVRMathVector& n) {
  const double nn = n.Dot(n);
  return nn > 0.0 ? x - n * (x.Dot(n) / nn) : x;
}

// Two points per edge record.
// Whether every connected component has Euler characteristic 1 and one border loop.
bool AllComponentsAreDiscs(QVRIPolyMesh* mesh) {
  const int nv = mesh->GetNbVertices(), nt = mesh->GetNbTriangles();
  QVRDisjointSets sets(nv);
  auto find = [&](int v) { return sets.Find(v); };
  QVRTqmOwnedListOfEdge edges;
  BuildMeshEdgeList(mesh, edges);
  std::vector<int> chi(nv, 0), borders(nv, 0);
  // All joins come first, because a join can change the representative under which the counts
  // below are kept.
  for (const QVRTqmQuadCoverEdge* e : edges) sets.Join(e->_Min - 1, e->_Max - 1);
  // Vertices minus edges plus triangles, summed at the representative of each component. A single
  // triangle gives 3 - 3 + 1 = 1; a closed tetrahedron gives 4 - 6 + 4 = 2 and fails.
  for (int v = 0; v < nv; ++v) ++chi[find(v)];
  for (const QVRTqmQuadCoverEdge* e : edges) --chi[find(e->_Min - 1)];
  QVRTqmFreeEdges(edges);
  for (int t = 1; t <= nt; ++t) {
    int c[3];
    if (mesh->GetTriangle(t, c)) ++chi[find(c[0] - 1)];
  }
  QVRPolyGetHolesOper holes(mesh);
  if (holes.Run() < 0) return false;
  // A border loop lies in one component, so one of its vertices tells where to count it; an empty
  // loop has none and is skipped.
  for (int h = 1; h <= holes.GetNbHoles(); ++h)
    if (holes.GetHole(h).Size() > 0) ++borders[find(holes.GetHole(h)[1] - 1)];
  // An isolated vertex also has characteristic 1 but no border loop, so the second test is what
  // rejects it.
  for (int v = 0; v < nv; ++v)
    if (find(v) == v && (chi[v] != 1 || borders[v] != 1)) return false;
  return true;
}

// Points 2k and 2k + 1 are the ends of the k-th edge. They are copied positions, so the result
// outlives both the edge records and the working mesh.
std::vector<QVRMathPoint> Segments(QVRIPolyMesh* mesh, const QVRTqmListOfEdge& edges) {
  std::vector<QVRMathPoint> points;
  for (const QVRTqmQuadCoverEdge* e : edges) {
    QVRMathPoint a, b;
    mesh->GetVertexPosition(e->_Min, a);
    mesh->GetVertexPosition(e->_Max, b);
    points.push_back(a);
    points.push_back(b);
  }
  return points;
}
}  // namespace

QVRTqmMeshToSubdivQuadCoverImpl::QVRTqmMeshToSubdivQuadCoverImpl(QVRGeoFactory* factory, QVRIPolyMesh* mesh)
    : QVRTqmMeshToSubdivQuadCoverImpl(factory, nullptr, mesh) {}

QVRTqmMeshToSubdivQuadCoverImpl::QVRTqmMeshToSubdivQuadCoverImpl(QVRGeoFactory* factory,
                                                                 QVRSoftwareConfiguration* configuration,
                                                                 QVRIPolyMesh* mesh)
    : m_factory(factory), m_mesh(mesh) {
  m_uMin = m_vMin = QVRMathInfinite;
  // Without a mesh the other members keep their defaults, and Run refuses at CheckInput.
  if (!mesh) return;
  QVRMathBox box;
  if (mesh->GetBoundingBox(box))
    m_tolerance = box.GetDiagonal() * (factory ? factory->GetResolution(0) : 0.001);
  m_configuration = QVRTqmSettleConfiguration(configuration, m_ownedConfiguration, m_level);
}

QVRTqmMeshToSubdivQuadCoverImpl::~QVRTqmMeshToSubdivQuadCoverImpl() {
  // Without a factory CopyToPolygon makes no polygon, so there is nothing to remove.
  if (!m_factory) return;
  for (QVRFyrPolygon* polygon : {m_polygon, m_templatePolygon, m_resultPolygon})
    if (polygon) m_factory->Remove(polygon, 0);
}

// The caller owns the operator; the result is null when there is no memory for it.
QVRTqmMeshToSubdivQuadCover* QVRTqmCreateMeshToSubdivQuadCover(QVRGeoFactory* factory, QVRIPolyMesh* mesh) {
  return new (std::nothrow) QVRTqmMeshToSubdivQuadCoverImpl(factory, mesh);
}

QVRTqmMeshToSubdivQuadCover* QVRTqmCreateMeshToSubdivQuadCover(QVRGeoFactory* factory,
                                                               QVRSoftwareConfiguration* configuration,
                                                               QVRIPolyMesh* mesh) {
  return new (std::nothrow) QVRTqmMeshToSubdivQuadCoverImpl(factory, configuration, mesh);
}

// Later steps loop from 1 to the counts and store at number - 1, so the numbering must have no
// gaps: a highest triangle number of 5 with only 4 triangles is refused. A vertex whose position
// cannot be read or is not finite is refused too, before it can spread through sums and the solve.
bool QVRTqmMeshToSubdivQuadCoverImpl::CheckInput() const {
  if (!m_mesh || m_mesh->GetNbTriangles() < 1) return false;
  if (m_mesh->GetMaxVertexNumber() != m_mesh->GetNbVertices() ||
      m_mesh->GetMaxTriangleNumber() != m_mesh->GetNbTriangles())
    return false;
  QVRMathPoint p;
  for (int v = 1; v <= m_mesh->GetNbVertices(); ++v)
    if (!m_mesh->GetVertexPosition(v, p) || !p.IsFinite()) return false;
  return true;
}

// Makes a new polygon that has to be removed through the factory. The result is null without a
// mesh or a factory, but an unfilled polygon when its own mesh cannot be reached, so a non-null
// result does not prove that anything was copied.
QVRFyrPolygon* QVRTqmMeshToSubdivQuadCoverImpl::CopyToPolygon(QVRIPolyMesh* mesh) const {
  if (!mesh || !m_factory) return nullptr;
  QVRFyrPolygon* polygon = m_factory->CreateFyrPolygon(nullptr);
  QVRIPolyMesh* viewMesh = nullptr;
  if (!polygon || !polygon->GetPolyMesh(viewMesh, 0) || !viewMesh) return polygon;
  const auto view = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(viewMesh);
  QVRMathPoint p;
  for (int v = mesh->GetFirstVertexNumber(); v >= 1 && v <= mesh->GetLastVertexNumber(); ++v) {
    mesh->GetVertexPosition(v, p);
    view->AddVertex(p);
  }
  // Corner numbers are passed on as they are, so they fit only if the vertices above were added in
  // number order from 1 without gaps.
  for (int t = 1; t <= mesh->GetNbTriangles(); ++t) {
    int c[3];
    if (mesh->GetTriangle(t, c)) view->AddTriangle(c[0], c[1], c[2]);
  }
  polygon->Finalize();
  return polygon;
}

// Reads m_work, so it can be called only while Run is under way. The order of the vertex list is
// kept.
std::vector<QVRMathPoint> QVRTqmMeshToSubdivQuadCoverImpl::Positions(const QVRRawCollint& vertices) const {
  std::vector<QVRMathPoint> points;
  for (int v : vertices.Vector()) {
    QVRMathPoint p;
    m_work->GetVertexPosition(v, p);
    points.push_back(p);
  }
  return points;
}

bool QVRTqmMeshToSubdivQuadCoverImpl::Decimate() {
  QVRTqmQuadCoverAlwaysOut() << " ************* On decime avec option sharp ************* " << "\n";
  // A second copy of the input serves as the reference, since the decimation changes m_polygon
  // itself.
  QVRTqmFactoryObjectGuard<QVRFyrPolygon> origin(m_factory, CopyToPolygon(m_mesh), 0);
  QVRTqmDecimatePolygon decimation(m_factory, m_polygon, 20000);
  decimation.SetModeDecimate(3, kDecimationThreshold, 0.1, false);
  decimation.SetOriginPolygon(origin.Get());
  if (!m_polygon || decimation.Run() > 0) {
    QVRTqmQuadCoverAlwaysOut() << " Error ~~~~~~~~~ QVRTqmDecimatePolygon " << "\n";
    return false;
  }
  m_polygon->Compact();
  m_polygon->Complete();
  QVRIPolyMesh* view = nullptr;
  if (!m_polygon->GetPolyMesh(view, 0) || !view) return false;
  // The holder takes the view before m_work points to it, so the mesh lives on through the later
  // steps. A re-oriented copy held until now is replaced.
  m_decimated = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(view);
  // The steps that follow store at number - 1 and loop up to the counts, so gaps left by removed
  // vertices and triangles must be closed first.
  view->Compact();
  m_work = view;
  return true;
}

// Frames, matchings and the cut-open template all read the corner order: a mesh whose triangles
// disagree is worked on through the polygon copy, turned consistent; the caller's mesh stays as it
// is. A mesh that cannot be oriented (a Moebius band) is refused.
bool QVRTqmMeshToSubdivQuadCoverImpl::OrientWorkingCopy() {
  // A consistent mesh needs no polygon: m_work stays the input, even when CopyToPolygon returned
  // null.
  if (QVRPolyMeshConsistentOrientationChecker::Check(m_mesh) == 0) return true;
  QVRIPolyMesh* view = nullptr;
  if (!m_polygon || !m_polygon->GetPolyMesh(view, 0) || !view) return false;
  QVRTqmRefHolder<QVRIPolyMesh> copy = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(view);
  QVRPolyMeshConsistentOrientationChecker::MakeConsistent(view);
  if (QVRPolyMeshConsistentOrientationChecker::Check(view) != 0) {
    QVRTqmQuadCoverAlwaysOut() << " Mesh cannot be oriented consistently " << "\n";
    return false;
  }
  // Reached only when the copy passed the second check. On refusal m_work still names the input,
  // and the local holder alone had the view.
  m_decimated = copy;
  m_work = view;
  return true;
}

// Averages the distance between the centroids of two triangles that share an edge. For
// (0,0),(3,0),(0,3) and (3,0),(3,3),(0,3) the centroids are (1,1) and (2,2), so their one inner
// edge gives about 1.414.
void QVRTqmMeshToSubdivQuadCoverImpl::ComputeMeanBarLength() {
  QVRTqmOwnedListOfEdge edges;
  BuildMeshEdgeList(m_work, edges);
  double sum = 0.0;
  int count = 0;
  for (const QVRTqmQuadCoverEdge* e : edges) {
    int t1 = 0, t2 = 0;
    // A border edge has a triangle on one side only and adds nothing to the mean.
    if (!m_work->GetTrianglesAroundEdge(e->_Min, e->_Max, t1, t2) || !t1 || !t2) continue;
    QVRMathPoint a[3], b[3];
    m_work->GetTrianglePositions(t1, a[0], a[1], a[2]);
    m_work->GetTrianglePositions(t2, b[0], b[1], b[2]);
    sum += ((a[0] + a[1] + a[2]) / 3.0).DistanceTo((b[0] + b[1] + b[2]) / 3.0);
    ++count;
  }
  QVRTqmFreeEdges(edges);
  // Without an inner edge there is no bar to measure.
  m_meanBarLength = count > 0 ? sum / count : 0.0;
}

// Fills out with vertex numbers of m_work, found from the rotations between the frames d1, d2 of
// the triangles. m_triangleNormals must be filled before the call.
void QVRTqmMeshToSubdivQuadCoverImpl::BranchPoints(const std::vector<QVRMathVector>& d1,
                                                   const std::vector<QVRMathVector>& d2, QVRRawCollint& out) const {
  QVRTqmQuadCoverMeshTools tools(m_work);
  std::vector<QVRTqmRotationBlock> blocks;
  tools.ComputeRotations(d1, d2, m_triangleNormals, blocks);
  out.RemoveAll();
  tools.FindBranchPoints(blocks, out);
}

// Works once per object. A refused input leaves m_ran false, so Run may be tried again; a call
// after an accepted run returns failure but keeps the results of that run, because it leaves
// before ClearOutputs.
int QVRTqmMeshToSubdivQuadCoverImpl::Run() {
  if (m_ran || !CheckInput()) return kQuadCoverFailure;
  m_ran = true;
  const int result = RunSteps();
  if (result != kQuadCoverSuccess) ClearOutputs();
  return result;
}

int QVRTqmMeshToSubdivQuadCoverImpl::RunSteps() {
  m_work = m_mesh;
  QVRTqmQuadCoverAlwaysOut() << "NbVertices = " << m_mesh->GetNbVertices() << "\n";
  QVRTqmQuadCoverAlwaysOut() << "NbTriangles = " << m_mesh->GetNbTriangles() << "\n";
  // The copy comes first because both orientation and decimation work on m_polygon. The bar length
  // is measured after them, so it belongs to the same mesh as the fields.
  m_polygon = CopyToPolygon(m_mesh);
  if (!OrientWorkingCopy()) return kQuadCoverFailure;
  if (m_mesh->GetNbTriangles() > kDecimationThreshold && !Decimate()) return kQuadCoverFailure;
  ComputeMeanBarLength();
  QVRTqmQuadCoverAlwaysOut() << "NbVertices = " << m_work->GetNbVertices() << "\n";
  QVRTqmQuadCoverAlwaysOut() << "NbTriangles = " << m_work->GetNbTriangles() << "\n";
  std::vector<QVRMathVector> S1, S2;
  const int fields = ComputeFields(S1, S2);
  if (fields != kQuadCoverSuccess) return fields;
  return CutAndSolve(S1, S2);
}

// Everything the getters hand out, dropped after a failed step.
void QVRTqmMeshToSubdivQuadCoverImpl::ClearOutputs() {
  m_work = nullptr;
  m_decimated.Reset();
  if (m_templatePolygon && m_factory) m_factory->Remove(m_templatePolygon, 0);
  // Reset to null so that the destructor does not remove the polygon a second time.
  m_templatePolygon = nullptr;
  m_templateMesh.Reset();
  m_paramMesh.Reset();
  for (std::vector<QVRMathPoint>* points : {&m_vertexPoints, &m_triangleCentres, &m_branchPointsB, &m_branchPointsA,
                                            &m_treeSegments, &m_cutGraphSegments, &m_cutPrimalSegments})
    points->clear();
  for (std::vector<QVRMathVector>* vectors :
       {&m_vertexDirections1, &m_vertexDirections2, &m_triangleNormals, &m_triangleDirections1,
        &m_triangleDirections2, &m_smoothedDirections1, &m_smoothedDirections2})
    vectors->clear();
  m_branchList.RemoveAll();
  m_u.clear();
  m_v.clear();
  m_uMax = m_vMax = 0.0;
  m_uMin = m_vMin = QVRMathInfinite;
}

// Vertex directions, triangle frames, branch points before and after smoothing.
int QVRTqmMeshToSubdivQuadCoverImpl::ComputeFields(std::vector<QVRMathVector>& S1, std::vector<QVRMathVector>& S2) {
  const int nv = m_work->GetNbVertices(), nt = m_work->GetNbTriangles();
  m_vertexPoints.assign(nv, QVRMathPoint());
  m_vertexDirections1.assign(nv, QVRMathVector());
  m_vertexDirections2.assign(nv, QVRMathVector());
  m_triangleNormals.assign(nt, QVRMathVector());
  {
    QVRTqmQuadCoverCurvature curvature(m_factory, m_work);
    if (curvature.EvalAllCurvatureDirections() != 0) return kQuadCoverFailure;
    for (int v = 1; v <= nv; ++v) {
      m_work->GetVertexPosition(v, m_vertexPoints[v - 1]);
      double k1 = 0.0, k2 = 0.0;
      QVRMathVector d1, d2;
      // A vertex without a curvature direction keeps the default vectors assigned above, so index
      // v - 1 still matches its point.
      if (curvature.EvalVertexCurvatureDirection(v, k1, k2, d1, d2) != 0) continue;
      d1.Normalize();
      d2.Normalize();
      m_vertexDirections1[v - 1] = d1;
      m_vertexDirections2[v - 1] = d2;
    }
    double n[3];
    // The normals must be complete before the triangle frames, the projections into the plane and
    // BranchPoints, which all read them.
    for (int t = 1; t <= nt; ++t) {
      curvature.GetTriangleNormal(t, n);
      m_triangleNormals[t - 1] = QVRMathVector(n);
    }
  }
  std::vector<QVRMathVector> TD1, TD2;
  std::vector<double> W1, W2;
  QVRTqmQuadCoverFrameTools(m_factory, m_work).ComputeCurvatureFrames(m_triangleNormals, TD1, TD2, W1, W2);
  // The loops below index TD1 by triangle, so a list of another length ends the step here.
  if (static_cast<int>(TD1.size()) != nt) return kQuadCoverFailure;
  m_triangleCentres.assign(nt, QVRMathPoint());
  m_triangleDirections1.resize(nt);
  m_triangleDirections2.resize(nt);
  for (int t = 1; t <= nt; ++t) {
    QVRMathPoint p[3];
    m_work->GetTrianglePositions(t, p[0], p[1], p[2]);
    m_triangleCentres[t - 1] = (p[0] + p[1] + p[2]) / 3.0;
    // These projected, normalised copies are for GetTriangleFrames; the smoothing starts from TD1
    // and TD2 as they came.
    m_triangleDirections1[t - 1] = InPlane(TD1[t - 1], m_triangleNormals[t - 1]);
    m_triangleDirections1[t - 1].Normalize();
    m_triangleDirections2[t - 1] = InPlane(TD2[t - 1], m_triangleNormals[t - 1]);
    m_triangleDirections2[t - 1].Normalize();
  }
  QVRRawCollint before;
  BranchPoints(TD1, TD2, before);
  if (m_ignoreBranchPoints) before.RemoveAll();
  QVRTqmQuadCoverAlwaysOut() << " _NbOfbranch_pointsB = " << before.Size() << "\n";
  // Must be stored before SmoothField, which compares its first pass with the size of this list.
  // When branch points are ignored that size is 0, so smoothing ends at the first pass that finds
  // one.
  m_branchPointsB = Positions(before);
  SmoothField(S1, S2, TD1, TD2, W1, W2);
  m_smoothedDirections1.resize(nt);
  m_smoothedDirections2.resize(nt);
  for (int t = 0; t < nt; ++t) {
    // Projected but not normalised, unlike the directions before smoothing. CutAndSolve receives
    // S1 and S2 themselves, without the projection.
    m_smoothedDirections1[t] = InPlane(S1[t], m_triangleNormals[t]);
    m_smoothedDirections2[t] = InPlane(S2[t], m_triangleNormals[t]);
  }
  BranchPoints(S1, S2, m_branchList);
  if (m_ignoreBranchPoints) m_branchList.RemoveAll();
  QVRTqmQuadCoverAlwaysOut() << " _NbOfbranch_pointsA = " << m_branchList.Size() << "\n";
  m_branchPointsA = Positions(m_branchList);
  return kQuadCoverSuccess;
}

// Passes of angle smoothing, each followed by the turn of the frames, while the number of branch
// points does not grow (at most 99 passes, 10 without change).
void QVRTqmMeshToSubdivQuadCoverImpl::SmoothField(std::vector<QVRMathVector>& S1, std::vector<QVRMathVector>& S2,
                                                  const std::vector<QVRMathVector>& TD1,
                                                  const std::vector<QVRMathVector>& TD2,
                                                  const std::vector<double>& W1, const std::vector<double>& W2) {
  const int nt = static_cast<int>(TD1.size());
  std::vector<QVRMathVector> X1 = TD1, X2 = TD2;
  std::vector<double> A(nt, 0.0);
  QVRTqmQuadCoverMeshTools tools(m_work);
  std::vector<QVRTqmRotationBlock> blocks;
  tools.ComputeRotations(X1, X2, m_triangleNormals, blocks);
  const auto start = std::chrono::steady_clock::now();
  int previous = static_cast<int>(m_branchPointsB.size()), stall = 0;
  // Gives the outputs their size, as the loop writes them by index.
  S1 = X1;
  S2 = X2;
  for (int iteration = 1; iteration < 100; ++iteration) {
    tools.SmoothAngles(W1, W2, blocks, 1.0, A);
    for (int t = 0; t < nt; ++t) {
      // Both directions turn by the same angle about their common normal, so the angle between
      // them is kept. X1 and X2 then carry the turned frames into the next pass.
      const QVRMathTransformation r = QVRMathTransformation::Rotation(QVRMathPoint(), X1[t].Cross(X2[t]), A[t]);
      S1[t] = r * X1[t];
      S2[t] = r * X2[t];
      X1[t] = S1[t];
      X2[t] = S2[t];
    }
    // The rotations must be taken again from the turned frames: the branch count below and the
    // next SmoothAngles both read them.
    tools.ComputeRotations(X1, X2, m_triangleNormals, blocks);
    QVRRawCollint list;
    tools.FindBranchPoints(blocks, list);
    const int n = list.Size();
    QVRTqmQuadCoverAlwaysOut() << "ListOfBrpts.Size () = " << n << "\n";
    // S1 and S2 are already written here, so the frames of the pass that ends the loop are the
    // ones returned.
    if (n > previous) break;
    // Starting from 12 points, a pass that finds 8 sets stall to 0 and makes 8 the new bound; ten
    // more passes with 8 bring stall to 10, so the loop ends after 11 passes.
    stall = n == previous ? stall + 1 : 0;
    previous = n;
    if (stall >= 10) break;
  }
  QVRTqmQuadCoverAlwaysOut() << "\n" << " Temps Pour smoothAngles = " << QVRSecondsSince(start) << "\n" << "\n";
}

// Cut graph, template mesh, least-squares solve and the parameter coordinates.
int QVRTqmMeshToSubdivQuadCoverImpl::CutAndSolve(std::vector<QVRMathVector>& S1, std::vector<QVRMathVector>& S2) {
  const int nv = m_work->GetNbVertices(), nt = m_work->GetNbTriangles();
  QVRTqmOwnedListOfEdge edges, cut, tree, primal;
  QVRTqmOwnedListOfVertex holes;
  BuildMeshEdgeList(m_work, edges);
  auto start = std::chrono::steady_clock::now();
  QVRTqmQuadCoverAlwaysOut() << "FIT1 CUTGRAPH" << "\n";
  std::vector<QVRMathPoint> terminals;
  QVRTqmQuadCoverMeshUtil(m_factory, m_work).ComputeCutGraph(nv, nt, edges, m_branchList, cut, tree, primal,
                                                              terminals, holes);
  // Replaces the positions stored by ComputeFields: GetBranchPoints with set 1 hands out the
  // terminals of the cut graph after this step.
  m_branchPointsA = terminals;
  QVRTqmFreeEdges(edges);
  QVRTqmQuadCoverAlwaysOut() << "\n" << " Temps pour ComputeCutGraph  = " << QVRSecondsSince(start) << "\n" << "\n";
  // The end points are copied now, while m_work is set and the records still exist. The cut itself
  // is kept longer because ParameterDomain needs it.
  m_cutGraphSegments = Segments(m_work, cut);
  m_treeSegments = Segments(m_work, tree);
  m_cutPrimalSegments = Segments(m_work, primal);
  QVRTqmFreeEdges(tree);
  QVRTqmFreeEdges(primal);
  int result = kQuadCoverSuccess;
  // A mesh made of discs needs no cut: its template is the mesh itself.
  if (cut.IsEmpty() && !AllComponentsAreDiscs(m_work)) {
    // The parameter step is skipped here and result stays kQuadCoverSuccess, so Run can succeed
    // with no template, no parameter mesh and empty coordinate arrays.
    QVRTqmQuadCoverAlwaysOut() << " ------------  Cutgraph Null size ------------ " << "\n";
  } else {
    result = ParameterDomain(cut, holes, S1, S2);
    // The check compares the template with m_work, so it has to come before m_work is dropped
    // below.
    if (result == kQuadCoverSuccess && !TemplateIsOneDiscPerComponent()) result = kQuadCoverFailure;
  }
  QVRTqmFreeEdges(cut);
  QVRTqmFreeVertices(holes);
  // m_work may point to the mesh held by m_decimated, so the two go together. Nothing that reads
  // m_work can be called after this.
  m_work = nullptr;
  m_decimated.Reset();
  return result;
}

// The template handed out opens every component of the working mesh into one disc, without a
// pinched vertex, a non-manifold edge or a repeated corner; else the parameter domain is dropped.
bool QVRTqmMeshToSubdivQuadCoverImpl::TemplateIsOneDiscPerComponent() {
  const QVRMeshValidity input(m_work);
  const QVRMeshValidity result(m_templateMesh.Get());
  std::string why;
  if (result.GetNbPinchedVertices() > 0 || result.GetNbNonManifoldEdges() > 0 ||
      result.GetNbRepeatedCornerFaces() > 0)
    why = result.Failure();
  else if (result.GetNbComponents() != input.GetNbComponents())
    why = std::to_string(result.GetNbComponents()) + " pieces for " + std::to_string(input.GetNbComponents()) +
          " components";
  // Runs only if no reason was found above, and stops at the first piece that fails.
  // Characteristic and border loops of a piece share the same index.
  for (std::size_t c = 0; why.empty() && c < result.GetEulerCharacteristics().size(); ++c)
    if (result.GetEulerCharacteristics()[c] != 1 || result.GetBorderLoopsPerComponent()[c] != 1)
      why = "a piece that is not a disc";
  if (why.empty()) return true;
  QVRTqmQuadCoverAlwaysOut() << " Template mesh refused: " << why << "\n";
  // The template mesh and its polygon are left to ClearOutputs, which Run calls on the failure
  // this leads to.
  m_paramMesh.Reset();
  m_u.clear();
  m_v.clear();
  return false;
}

int QVRTqmMeshToSubdivQuadCoverImpl::ParameterDomain(const QVRTqmListOfEdge& cut, const QVRTqmListOfVertex& holes,
                                                     std::vector<QVRMathVector>& S1, std::vector<QVRMathVector>& S2) {
  QVRIPolyFactory* factory = QVRPolyFactoryRetriever::GetPolyFactory();
  if (!factory) {
    QVRTqmQuadCoverAlwaysOut() << "error in create PolyFactory" << "\n";
    return kQuadCoverFailure;
  }
  QVRIPolyMesh* mesh = nullptr;
  if (factory->CreatePolyMesh(mesh) != QVR_S_OK || !mesh) {
    QVRTqmQuadCoverAlwaysOut() << "error in create _TemplateMesh" << "\n";
    return kQuadCoverFailure;
  }
  // The holder keeps the mesh alive, so the raw pointer stays usable for the rest of the method.
  m_templateMesh = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(mesh);
  QVRTqmQuadCoverMeshTools tools(m_work);
  std::vector<QVRTqmRotationBlock> blocks;
  // The rotations of SmoothField were local to it, so they are computed again from the final
  // frames.
  tools.ComputeRotations(S1, S2, m_triangleNormals, blocks);
  QVRTqmQuadCoverParameterization parameterization(m_work);
  std::vector<QVRTqmTemplateCorners> corners;
  std::vector<int> origins;
  QVRTqmQuadCoverGraph graph;
  auto start = std::chrono::steady_clock::now();
  parameterization.ComputeTemplateMesh(cut, blocks, holes, S1, S2, corners, origins, graph, mesh);
  QVRTqmQuadCoverAlwaysOut() << "\n" << " Temps pour ComputeTemplateMesh = " << QVRSecondsSince(start) << "\n" << "\n";
  // This copy is what GetTemplatePolygon hands out; the mesh itself stays in m_templateMesh for
  // the disc check.
  m_templatePolygon = CopyToPolygon(mesh);
  QVRIPolyMesh* param = nullptr;
  if (factory->CreatePolyMesh(param) != QVR_S_OK || !param) {
    QVRTqmQuadCoverAlwaysOut() << "error in create _2DMesh" << "\n";
    return kQuadCoverFailure;
  }
  m_paramMesh = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(param);
  start = std::chrono::steady_clock::now();
  // Takes the corners filled by ComputeTemplateMesh and the vertex count of the template, so the
  // template must be finished first.
  const int solved = parameterization.MinimizeEnergyOptimize(corners, mesh->GetNbVertices(), S1, S2, param);
  QVRTqmQuadCoverAlwaysOut() << "\n" << " Temps Pour minimizeEnergyOptimize = " << QVRSecondsSince(start) << "\n" << "\n";
  const int n = param->GetNbVertices();
  // A failed solve leaves the parameter mesh empty.
  if (solved != 0 || n == 0) {
    QVRTqmQuadCoverAlwaysOut() << " ---------------- error In minimizeEnergyOptimize ---------------- " << "\n";
    return kQuadCoverFailure;
  }
  m_u.assign(n, 0.0);
  m_v.assign(n, 0.0);
  m_uMax = m_vMax = 0.0;
  m_uMin = m_vMin = QVRMathInfinite;
  // The solve leaves u and v as x and y of the parameter vertices; vertex i goes to index i - 1.
  for (int i = 1; i <= n; ++i) {
    QVRMathPoint p;
    param->GetVertexPosition(i, p);
    m_u[i - 1] = p.x();
    m_v[i - 1] = p.y();
    m_uMax = std::max(m_uMax, p.x());
    m_vMax = std::max(m_vMax, p.y());
    m_uMin = std::min(m_uMin, p.x());
    m_vMin = std::min(m_vMin, p.y());
  }
  QVRTqmQuadCoverAlwaysOut() << " ------------  debrancher par QHN  Compute Transition, la Mise en continuite .... ------------ "
                             << "\n";
  return kQuadCoverSuccess;
}

// Set 1 hands out the arrays. Set 2 reports the vertex count with null pointers, so callers must
// test the pointers and not the count. Another set leaves all arguments as they were. The pointers
// belong to the operator and stay good as long as it lives, since Run fills the vectors only once.
void QVRTqmMeshToSubdivQuadCoverImpl::GetVertexFrames(int set, int& count, QVRMathVector*& directions1,
                                                      QVRMathVector*& directions2, QVRMathPoint*& points) {
  if (set != 1 && set != 2) return;
  count = static_cast<int>(m_vertexPoints.size());
  directions1 = set == 1 ? DataOrNull(m_vertexDirections1) : nullptr;
  directions2 = set == 1 ? DataOrNull(m_vertexDirections2) : nullptr;
  points = set == 1 ? DataOrNull(m_vertexPoints) : nullptr;
}

void QVRTqmMeshToSubdivQuadCoverImpl::GetTriangleFrames(int set, int& count, QVRMathVector*& directions1,
                                                        QVRMathVector*& directions2, QVRMathPoint*& centres) {
  // Count and centres are written for any set. The directions are written only for 0, before
  // smoothing, and 1, after it; otherwise they keep the values the caller gave them.
  count = static_cast<int>(m_triangleCentres.size());
  centres = DataOrNull(m_triangleCentres);
  if (set == 0) {
    directions1 = DataOrNull(m_triangleDirections1);
    directions2 = DataOrNull(m_triangleDirections2);
  } else if (set == 1) {
    directions1 = DataOrNull(m_smoothedDirections1);
    directions2 = DataOrNull(m_smoothedDirections2);
  }
}

void QVRTqmMeshToSubdivQuadCoverImpl::GetBranchPoints(int set, int& count, QVRMathPoint*& points) {
  // Set 0 holds the points before smoothing and set 1 those after it. Set 2 is answered as an
  // empty list, and other sets change nothing.
  if (set == 0 || set == 1) {
    std::vector<QVRMathPoint>& v = set == 0 ? m_branchPointsB : m_branchPointsA;
    count = static_cast<int>(v.size());
    points = DataOrNull(v);
  } else if (set == 2) {
    count = 0;
    points = nullptr;
  }
}

// The count is in points, two for each edge: 5 tree edges give 10. The two getters below count the
// same way.
void QVRTqmMeshToSubdivQuadCoverImpl::GetTreeSegments(int& count, QVRMathPoint*& points) {
  count = static_cast<int>(m_treeSegments.size());
  points = DataOrNull(m_treeSegments);
}

void QVRTqmMeshToSubdivQuadCoverImpl::GetCutGraphSegments(int& count, QVRMathPoint*& points) {
  count = static_cast<int>(m_cutGraphSegments.size());
  points = DataOrNull(m_cutGraphSegments);
}

void QVRTqmMeshToSubdivQuadCoverImpl::GetCutPrimalSegments(int& count, QVRMathPoint*& points) {
  count = static_cast<int>(m_cutPrimalSegments.size());
  points = DataOrNull(m_cutPrimalSegments);
}

// Each call copies the parameter mesh into a new polygon. The result is null as long as there is
// no parameter mesh, so also after a failed run.
void QVRTqmMeshToSubdivQuadCoverImpl::GetResultPolygon(QVRFyrPolygon*& polygon) {
  polygon = nullptr;
  if (!m_paramMesh.Get()) return;
  QVRFyrPolygon* copy = CopyToPolygon(m_paramMesh.Get());
  if (!copy) return;
  // Earlier copies stay with the factory; only the newest is removed with the operator.
  m_resultPolygon = copy;
  polygon = copy;
}

void QVRTqmMeshToSubdivQuadCoverImpl::GetParameterCoordinatesAndCount(int set, int coordinate, int& count,
                                                                      double*& values, int& extra) {
  // Only set 1 writes extra; for other sets the caller's value stays.
  if (set == 1) extra = 0;
  GetParameterCoordinates(set, coordinate, count, values);
}

// Coordinate 1 selects u and any other value v. Set 2 gives the count with a null array; an
// unknown set nulls the array and leaves the count alone.
void QVRTqmMeshToSubdivQuadCoverImpl::GetParameterCoordinates(int set, int coordinate, int& count, double*& values) {
  values = nullptr;
  if (set != 1 && set != 2) return;
  count = static_cast<int>(m_u.size());
  if (set == 1) values = coordinate == 1 ? DataOrNull(m_u) : DataOrNull(m_v);
}

// No transitions are stored: sets 1 to 3 get a count of 0 and null arrays, and other sets leave
// the arguments untouched.
void QVRTqmMeshToSubdivQuadCoverImpl::GetTransitionArrays(int set, int& count, int*& first, int*& second) {
  if (set < 1 || set > 3) return;
  count = 0;
  first = second = nullptr;
}

void QVRTqmMeshToSubdivQuadCoverImpl::GetTransitionData(int& count, int*& a, int*& b, int*& c) {
  count = 0;
  a = b = c = nullptr;
}

void QVRTqmMeshToSubdivQuadCoverImpl::GetTransitionPoints(int, double*& values, int& count, QVRMathPoint*& points) {
  values = nullptr;
  points = nullptr;
  if (m_paramMesh.Get()) count = 0;
}
