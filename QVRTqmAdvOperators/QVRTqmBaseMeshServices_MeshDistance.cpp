/*
 * Measures one polygon against another by nearest-point projection, offsets a polygon along its
 * vertex normals, counts the smooth sectors around a base-mesh vertex and tells whether a closed
 * polygon is oriented outwards. The polygon services first open a session on each polygon, then
 * load the reference as projection target, then walk the other mesh through a poly-mesh view.
 * Points that fail to project are left out of the statistics instead of failing the call. The
 * sector count works separately, on the ordered edge list of a vertex and its tags.
 */
#include "QVRTqmBaseMeshServices.h"

#include "QVRTqmDirProjectOper.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmPolygonView.h"
#include "QVRTqmServicesPrint.h"

#include "QVRDylEdge.h"
#include "QVRDylVertex.h"
#include "QVRFyrPolygon.h"
#include "QVRIPolyMesh.h"
#include "QVRMathBox.h"
#include "QVRPolyGeoUtil.h"
#include "QVRPolyGetHolesOper.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

using MeshHolder = QVRTqmRefHolder<QVRIPolyMesh>;
using IteratorHolder = QVRTqmRefHolder<QVRIPolySurfaceIterator>;

constexpr char kNoVertexIterator[] = " ERROR QVRIPolySurfaceVertexIterator  ";

/// Nearest-point projection onto the poly mesh of a reference polygon, for one service call.
class NearestProjection {
public:
  /// False when the operator, the reference's poly mesh or the load is missing.
  bool Load(QVRFyrPolygon* reference) {
    // The view is kept as a member because the operator goes on projecting onto it after this
    // method returns. Project dereferences the operator unchecked, so it may be called only after
    // a successful Load.
    m_operator.reset(QVRTqmDirProjectOper::NewOperator());
    m_reference = QVRTqmPolygonView(reference);
    if (!m_operator || !m_reference) return false;
    QVRListPtrQVRIPolySurface targets;
    targets.Append(m_reference.Get());
    if (!m_operator->LoadTargets(targets, false)) return false;
    m_operator->SetProjectionMode(0);
    return true;
  }
  /// The projection of p, or false when it did not succeed.
  bool Project(const QVRMathPoint& p, QVRMathPoint& foot) {
    return m_operator->Run(p) && m_operator->GetResult(foot) != 0;
  }

private:
  std::unique_ptr<QVRTqmDirProjectOper> m_operator;
  MeshHolder m_reference;
};

/// The live vertex numbers of the mesh in iterator order; false without iterator (printed).
bool VertexNumbers(QVRIPolyMesh* mesh, std::vector<int>& vertices) {
  IteratorHolder iterator = QVRTqmMeshIterator(mesh, false);
  if (!iterator) {
    QVRTqmServicesAlwaysOut() << kNoVertexIterator << "\n";
    return false;
  }
  for (iterator->Begin(); !iterator->End(); iterator->Next()) vertices.push_back(iterator->Get());
  return true;
}

/// Effective tags of the edges around a vertex: a border edge counts as tag 0. A null entry is
/// reported through `null`.
class EdgeRing {
public:
  // Callers index the ring from 0 while the list counts from 1. The list is held by reference and
  // must outlive the ring. The null flag is never cleared, so one check after several reads covers
  // them all.
  explicit EdgeRing(const QVRListPtrQVRDylEdge& edges) : m_edges(edges), m_n(edges.Size()) {}
  int Size() const { return m_n; }
  bool HadNull() const { return m_null; }
  QVRDylEdge* At(int i) {
    QVRDylEdge* e = m_edges[i + 1];
    if (!e) m_null = true;
    return e;
  }
  // Unlike Tag, this keeps the tag of a border edge; NextBoundary needs the difference for its
  // fallback.
  int RawTag(int i) {
    QVRDylEdge* e = At(i);
    return e ? static_cast<int>(e->GetTag()) : 0;
  }
  int Tag(int i) {
    QVRDylEdge* e = At(i);
    return e && !e->IsOnBorder() ? static_cast<int>(e->GetTag()) : 0;
  }
  bool ShareAFace(int i, int j) {
    QVRDylEdge *a = At(i), *b = At(j);
    if (!a || !b) return false;
    // An edge may lack one of its faces, so null is skipped; otherwise two border edges would seem
    // to share a face.
    for (QVRDylFace* f : {a->GetFirstFace(), a->GetSecondFace()})
      if (f && (f == b->GetFirstFace() || f == b->GetSecondFace())) return true;
    return false;
  }

private:
  const QVRListPtrQVRDylEdge& m_edges;
  int m_n;
  bool m_null = false;
};

/// The next sector boundary after `cur` in the ring; see NumberOfSmoothAreaOnAVertex.
int NextBoundary(EdgeRing& ring, int cur) {
  const int n = ring.Size();
  const int next = (cur + 1) % n;
  QVRDylEdge* e = ring.At(next);
  if (e && !e->IsOnBorder() && e->GetTag() >= 1) return ring.ShareAFace(next, cur) ? next : cur;
  int lastNonZero = 0;
  // The search wraps and can come back to `cur`: with four edges and only edge 0 tagged, starting
  // from 0 it tries 1, 2, 3 and returns 0. If no edge qualifies, the last one whose raw tag is not
  // zero is used, or edge 0.
  for (int k = 0; k < 2 * n && !ring.HadNull(); ++k) {
    const int j = (cur + 1 + k) % n;
    if (ring.Tag(j) >= 1) return j;
    if (ring.RawTag(j) != 0) lastNonZero = j;
  }
  return lastNonZero;
}

}  // namespace

// Returns 0 once at least one vertex was projected. On failure it returns 1 with both distances at
// zero and the vertex list empty, because results are gathered in locals and handed over at the
// end. With distances 1, 2 and 6 and a threshold of 2, `largest` is 6, `mean` is 3 and two
// vertices are close, the limit being included.
int QVRTqmBaseMeshServices::DistanceMeshOnMesh(QVRFyrPolygon* reference, QVRFyrPolygon* measured, double threshold,
                                               QVRRawCollint& closeVertices, double& largest, double& mean) {
  largest = mean = 0.0;
  closeVertices.RemoveAll();
  if (!reference || !measured) return 1;
  QVRTqmPolygonSession referenceSession(reference), measuredSession(measured);
  NearestProjection projection;
  if (!projection.Load(reference)) return 1;
  MeshHolder mesh = QVRTqmPolygonView(measured);
  std::vector<int> vertices;
  if (!mesh || !VertexNumbers(mesh.Get(), vertices)) return 1;
  int projected = 0;
  double sum = 0.0, biggest = 0.0;
  QVRRawCollint close;
  for (int v : vertices) {
    QVRMathPoint p, foot;
    if (!mesh->GetVertexPosition(v, p) || !projection.Project(p, foot)) continue;
    const double d = p.DistanceTo(foot);
    ++projected;
    sum += d;
    if (d > biggest) biggest = d;
    if (d <= threshold) close.Append(v);
  }
  if (projected == 0) return 1;
  largest = biggest;
  mean = sum / projected;
  closeVertices.Swap(close);
  return 0;
}

// Each triangle is judged by its centroid alone and counts once whatever its area: with 4
// centroids projected and 3 nearer than the tolerance, the result is 75. The percentage stays 0
// when nothing could be measured.
void QVRTqmBaseMeshServices::ProjectMeshOnMesh(QVRFyrPolygon* reference, QVRFyrPolygon* measured, double tolerance,
                                               double& percentage) {
  percentage = 0.0;
  if (!reference || !measured) return;
  QVRTqmPolygonSession referenceSession(reference), measuredSession(measured);
  NearestProjection projection;
  if (!projection.Load(reference)) return;
  MeshHolder mesh = QVRTqmPolygonView(measured);
  if (!mesh) return;
  IteratorHolder triangles = QVRTqmMeshIterator(mesh.Get(), true);
  if (!triangles) {
    if (QVRPWXOutput* out = QVRTqmServicesOut())
      *out << " POINTEUR NULL  "
           << "\n";
    return;
  }
  int projected = 0, close = 0;
  for (triangles->Begin(); !triangles->End(); triangles->Next()) {
    QVRMathPoint a, b, c, foot;
    if (!mesh->GetTrianglePositions(triangles->Get(), a, b, c)) continue;
    const QVRMathPoint centroid = (a + b + c) / 3.0;
    if (!projection.Project(centroid, foot)) continue;
    ++projected;
    if (centroid.SquareDistanceTo(foot) < tolerance * tolerance) ++close;
  }
  if (projected > 0) percentage = 100.0 * static_cast<double>(close) / static_cast<double>(projected);
}

int QVRTqmBaseMeshServices::DeformMeshAccordingDistance(QVRFyrPolygon* reference, QVRFyrPolygon* deformed,
                                                        QVRRawCollint& fixedVertices, double distance,
                                                        unsigned char freezeBorders) {
  if (!reference || !deformed) return 1;
  // A NaN or infinite distance would spoil the position of every vertex that moves, so it is
  // refused before the mesh is touched.
  if (!std::isfinite(distance)) {
    QVRTqmReportBadInput("DeformMeshAccordingDistance", "distance not finite");
    return 1;
  }
  QVRTqmPolygonSession referenceSession(reference);
  QVRTqmPolygonSession deformedSession(deformed);
  NearestProjection projection;
  if (!projection.Load(reference)) return 1;
  MeshHolder mesh = QVRTqmPolygonView(deformed);
  if (!mesh) return 1;

  // Indexed directly by vertex number, which starts at 1, hence the extra entry. `fix` ignores
  // numbers outside the range, so the caller's list may hold some.
  std::vector<unsigned char> fixed(mesh->GetMaxVertexNumber() + 1, 0);
  auto fix = [&fixed](int v) {
    if (v >= 1 && v < static_cast<int>(fixed.size())) fixed[v] = 1;
  };
  if (freezeBorders) {
    QVRPolyGetHolesOper holes(mesh.Get());
    // A result of zero or below is taken as a mesh without borders: nothing is frozen and the
    // deformation goes on.
    if (holes.Run() <= 0) {
      if (QVRPWXOutput* out = QVRTqmServicesOut())
        *out << " Closed Mesh "
             << "\n";
    } else {
      for (int h = 1; h <= holes.GetNbHoles(); ++h)
        for (int v : holes.GetHole(h).Vector()) fix(v);
    }
  }
  for (int v : fixedVertices.Vector()) fix(v);

  QVRPolyGeoUtil util(mesh.Get());
  std::vector<int> vertices;
  if (!VertexNumbers(mesh.Get(), vertices)) return 1;
  // Every normal is taken on the undeformed mesh before any vertex moves.
  std::vector<std::pair<int, QVRMathPoint>> moved;
  for (int v : vertices) {
    QVRMathPoint p;
    if (fixed[v] || !mesh->GetVertexPosition(v, p)) continue;
    QVRMathVector n(0.0, 0.0, 0.0);
    util.GetVertexNormal(v, n, 0);
    n.Normalize();
    // A negative distance moves the vertex against its normal.
    moved.emplace_back(v, p + n * distance);
  }
  for (const auto& [v, p] : moved) mesh->SetVertexPosition(v, p);
  // Left to the end of the scope, the view and sessions would still be open during Refresh; they
  // are released by hand so that it runs after them.
  referenceSession.Close();
  mesh.Reset();
  deformedSession.Close();
  deformed->Refresh();
  return 0;
}

// Walks once around the edge ring from boundary to boundary and counts the jumps. `sharpTag` only
// picks the starting edge; from there an inner edge of tag 1 or more is a boundary. Four edges
// with 0 and 2 tagged give the jumps 0 to 2 and 2 to 0, so 2; with no tags the result is 1.
int QVRTqmBaseMeshServices::NumberOfSmoothAreaOnAVertex(QVRDylVertex* vertex, int sharpTag) {
  if (!vertex) return 0;
  QVRListPtrQVRDylEdge* edges = nullptr;
  vertex->GetEdges(edges);
  if (!edges || edges->Size() == 0) return 0;
  EdgeRing ring(*edges);
  const int n = ring.Size();
  int start = 0;
  for (int i = 0; i < n; ++i) {
    const int tag = ring.Tag(i);
    if (ring.HadNull()) return 1;
    if (tag >= sharpTag) {
      start = i;
      break;
    }
  }
  if (n == 1) return 0;
  int cur = start, stop = start, count = 0;
  for (int turn = 1;; ++turn) {
    // Bounds the walk when it does not land on its starting edge again: after two turns' worth of
    // steps, or more than 31 sectors, the answer is 0.
    if (turn > 2 * n || count > 31) return 0;
    if (turn == 1) stop = (start + 1) % n;
    const int boundary = NextBoundary(ring, cur);
    if (ring.HadNull()) return 1;
    if (boundary == cur) {
      cur = (cur + 1) % n;
    } else {
      ++count;
      cur = boundary;
    }
    // `stop` is the edge after `start`, so this holds exactly when the walk is back on `start`.
    if ((cur + 1) % n == stop) break;
  }
  return count >= 1 && count <= 31 ? count : 0;
}

// The return value says whether an orientation could be determined; `outward` has a meaning only
// when it is 1. An empty, open or boxless polygon gives 0, as does one without exactly one closed
// component when that is required.
unsigned char QVRTqmBaseMeshServices::OutwardsOrientation_wud(QVRFyrPolygon* polygon,
                                                              unsigned char requireOneClosedComponent,
                                                              unsigned char& outward) {
  outward = 0;
  if (!polygon || !polygon->HasTriangles() || !polygon->IsClosed213()) return 0;
  const QVRMathBox box = polygon->GetBoundingBox();
  if (box.IsEmpty()) return 0;
  double limits[6];
  box.GetLimits(limits);
  // A box size beyond the largest corner: outside the mesh.
  double reference[3] = {2.0 * limits[1] - limits[0], 2.0 * limits[3] - limits[2], 2.0 * limits[5] - limits[4]};
  double areaMoment[3], volumeMoment[3], area = 0.0, volume = 0.0;
  int components = 0, closedComponents = 0;
  if (requireOneClosedComponent) {
    ComputePolygonGeometricalProperties_wud(polygon, areaMoment, volumeMoment, area, volume, components,
                                            closedComponents, reference);
    if (components != 1 || closedComponents != 1) return 0;
  }
  polygon->Update258();
  ComputePolygonGeometricalProperties_wud(polygon, areaMoment, volumeMoment, area, volume, components, closedComponents,
                                          reference);
  // Each triangle adds n . (reference - c0) / 6: the total is minus the enclosed volume when the
  // normals point outwards.
  outward = volume < 0.0 ? 1 : 0;
  return 1;
}
