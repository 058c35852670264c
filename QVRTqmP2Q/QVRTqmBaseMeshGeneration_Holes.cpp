// Hole phase of the base-mesh creation: the borders of the new mesh that do not follow the
// polygon's border are closed by one face each and remeshed; then the border loops are counted.

#include "QVRTqmBaseMeshGeneration.h"

#include "QVRTqmBaseMeshBorders.h"
#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmFlowGeometry.h"
#include "QVRTqmP2QPrint.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"

#include <cmath>
#include <unordered_set>

namespace {

constexpr double kDefaultProximity = 0.001;

std::int64_t CellIndex(double x, double cell) { return static_cast<std::int64_t>(std::floor(x / cell)); }

std::uint64_t CellKey(std::int64_t i, std::int64_t j, std::int64_t k) {
  const std::uint64_t mask = (1u << 21) - 1;
  return (static_cast<std::uint64_t>(i) & mask) | ((static_cast<std::uint64_t>(j) & mask) << 21) |
         ((static_cast<std::uint64_t>(k) & mask) << 42);
}

}  // namespace

double QVRTqmBaseMeshGeneration::ComputeBorderProximity() const {
  const double byDefault = m_factory ? m_factory->GetResolution(0) : kDefaultProximity;
  if (!m_polygon || m_boundaryLoops.IsEmpty()) return byDefault;
  double sum = 0.0;
  int pairs = 0;
  for (int k = 1; k < m_boundaryLoops.Size(); ++k) {
    const int a = m_boundaryLoops[k], b = m_boundaryLoops[k + 1];
    if (a < 0 || b < 0) continue;
    int t1 = 0, t2 = 0;
    m_polygon->GetTrianglesAroundEdge(a, b, t1, t2);
    const int t = t1 != 0 ? t1 : t2;
    int v[3];
    if (t == 0 || !m_polygon->GetTriangle(t, v)) continue;
    int other = 0, found = 0;
    for (int c : v) {
      if (c == a || c == b)
        ++found;
      else
        other = c;
    }
    QVRMathPoint pa, pb, po;
    if (found != 2 || other == 0 || !m_polygon->GetVertexCoordinates(a, pa) || !m_polygon->GetVertexCoordinates(b, pb) ||
        !m_polygon->GetVertexCoordinates(other, po))
      continue;
    sum += po.SquareDistanceTo((pa + pb) * 0.5);
    ++pairs;
  }
  // No side of the boundary loops qualifies: no edge of the base mesh lies along the border.
  if (pairs == 0) return -1.0;
  return std::sqrt(0.1 * sum / pairs);
}

// The sides of the boundary loops, bucketed on a grid whose cells are `distance` wide, so that an
// end point meets only the sides that may lie within `distance` of it.
void QVRTqmBaseMeshGeneration::PrepareBorderSides(double distance) const {
  if (m_sideGridCell == distance && m_sidesReady) return;
  m_sidesReady = true;
  m_sideGridCell = distance;
  m_sides.clear();
  m_sideGrid.clear();
  if (!m_polygon || !(distance > 0.0) || !std::isfinite(distance)) return;
  for (int k = 1; k < m_boundaryLoops.Size(); ++k) {
    const int a = m_boundaryLoops[k], b = m_boundaryLoops[k + 1];
    QVRMathPoint pa, pb;
    if (a < 0 || b < 0 || !m_polygon->GetVertexCoordinates(a, pa) || !m_polygon->GetVertexCoordinates(b, pb)) continue;
    if (!pa.IsFinite() || !pb.IsFinite()) continue;
    const int side = static_cast<int>(m_sides.size());
    m_sides.emplace_back(pa, pb);
    std::int64_t lo[3], hi[3];
    for (int c = 0; c < 3; ++c) {
      lo[c] = CellIndex(std::min(pa[c], pb[c]) - distance, distance);
      hi[c] = CellIndex(std::max(pa[c], pb[c]) + distance, distance);
    }
    for (std::int64_t i = lo[0]; i <= hi[0]; ++i)
      for (std::int64_t j = lo[1]; j <= hi[1]; ++j)
        for (std::int64_t l = lo[2]; l <= hi[2]; ++l) m_sideGrid[CellKey(i, j, l)].push_back(side);
  }
}

bool QVRTqmBaseMeshGeneration::IsEdgeOnPolygonBorder(double distance, QVRDylEdge* edge) const {
  if (!edge || !m_polygon || !(distance > 0.0)) return false;
  QVRDylVertex* start = edge->GetStartVertex();
  QVRDylVertex* end = edge->GetEndVertex();
  if (!start || !end) return false;
  PrepareBorderSides(distance);
  const double limit = distance * distance;
  for (const QVRDylVertex* v : {start, end}) {
    const QVRMathPoint& p = v->GetPoint();
    if (!p.IsFinite()) return false;
    auto cell = m_sideGrid.find(CellKey(CellIndex(p[0], distance), CellIndex(p[1], distance), CellIndex(p[2], distance)));
    if (cell == m_sideGrid.end()) return false;
    bool near = false;
    for (int side : cell->second) {
      if (PointSegmentSquareDistance(m_tolerance, p, m_sides[side].first, m_sides[side].second) < limit) {
        near = true;
        break;
      }
    }
    if (!near) return false;
  }
  return true;
}

QVRDylDiag QVRTqmBaseMeshGeneration::RunHolePhase() {
  QVRTqmRefHolder<QVRDylMesh> before;
  if (m_repairOption) before = QVRTqmRefHolder<QVRDylMesh>::Adopt(QVRDylCreateMesh(m_baseMesh.Get(), 0));
  if (!m_polygon) return QVRDylDiag_NoMesh;
  QVRDylMesh* mesh = m_baseMesh.Get();
  const bool hasBorder = mesh->IsClosed() == 0;
  QVRListPtrQVRDylFace holeFaces;
  QVRDylDiag h = CloseLayoutHoles(ComputeBorderProximity(), holeFaces);
  if (h != QVRDylDiag_OK) return h;
  if (hasBorder) h = RemeshLayoutHoles(holeFaces);
  mesh = m_baseMesh.Get();
  if (h == QVRDylDiag_InvalidValenceTwoVertex && mesh) h = DetectAndRepairInternalValenceTwoVertices(mesh);
  if (m_repairOption && mesh) {
    QVRListPtrQVRDylEdge seeds;
    int longest = 0;
    const QVRDylDiag found = QVRTqmBaseMeshServices::DetectSeedHolesOfBaseMesh(mesh, seeds, longest);
    const int constraints = m_constraints ? m_constraints->Size() : 0;
    // A remeshing that leaves fewer holes than constraints (but some) is undone.
    if (!(found == QVRDylDiag_OK && (seeds.IsEmpty() || constraints <= seeds.Size()))) m_baseMesh = before;
    if (m_baseMesh && m_baseMesh->Check() == QVRDylDiag_OK) m_baseMesh->CheckValidity();
  }
  return h;
}

// Closes by one face every border loop of the mesh that has no edge along the polygon's border.
QVRDylDiag QVRTqmBaseMeshGeneration::CloseLayoutHoles(double proximity, QVRListPtrQVRDylFace& holeFaces) {
  QVRDylMesh* mesh = m_baseMesh.Get();
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  if (!edges) return QVRDylDiag_MissingList;
  std::unordered_set<const QVRDylEdge*> skipped;
  for (QVRDylEdge* e : edges->Vector()) {
    if (!e) return QVRDylDiag_NullEdge;
    if (e->GetTag() == QVRDylEdge::kBorderTag && IsEdgeOnPolygonBorder(proximity, e)) skipped.insert(e);
  }
  while (mesh->IsClosed() == 0) {
    mesh->GetEdges(edges);
    if (!edges) return QVRDylDiag_MissingList;
    QVRDylEdge* seed = nullptr;
    for (QVRDylEdge* e : edges->Vector()) {
      if (!e) return QVRDylDiag_NullEdge;
      if (e->GetTag() == QVRDylEdge::kBorderTag && !skipped.count(e)) {
        seed = e;
        break;
      }
    }
    if (!seed) break;
    QVRListPtrQVRDylEdge loop;
    const QVRDylDiag walk = ComputeBorderOfEdges_(seed, loop, mesh);
    if (walk != QVRDylDiag_OK) return walk;
    bool alongBorder = false;
    for (QVRDylEdge* e : loop.Vector()) {
      if (!e) return QVRDylDiag_NullEdge;
      alongBorder = alongBorder || IsEdgeOnPolygonBorder(proximity, e);
    }
    if (alongBorder) {
      // A border of the surface: the whole loop stays open and is never walked again, nor is the
      // seed, which a walk through a pinched vertex may leave out of the loop it closes.
      for (QVRDylEdge* e : loop.Vector()) skipped.insert(e);
      skipped.insert(seed);
      continue;
    }
    QVRDylFace* face = CreateConsistentFace(mesh, loop);
    if (!face) return QVRDylDiag_FaceRefused;
    holeFaces.Append(face);
  }
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmBaseMeshGeneration::RemeshLayoutHoles(QVRListPtrQVRDylFace& holeFaces) {
  ClearConstraintScans();
  int h = ComputeConstraintAssociation(holeFaces);
  if (h != 0) {
    QVRTqmP2QAlwaysOut() << "@@@@ Erreur dans ComputeConstraintAssociation(...), Diag is "
                         << ToString(static_cast<QVRDylDiag>(h)) << "\n";
    return static_cast<QVRDylDiag>(h);
  }
  QVRDylMesh* mesh = m_baseMesh.Get();
  for (int k = 1; k <= holeFaces.Size() && h == 0; ++k) {
    QVRDylFace* face = holeFaces[k];
    if (!face) return QVRDylDiag_FaceRefused;
    h = RemeshHole(face, GetHoleConstraint(k), mesh);
  }
  if (h == 0 && mesh) h = CheckMesh(mesh);
  return static_cast<QVRDylDiag>(h);
}

int QVRTqmBaseMeshGeneration::CountHoles(QVRDylMesh* mesh) const {
  QVRListPtrQVRDylEdge seeds;
  int longest = 0;
  QVRTqmBaseMeshServices::DetectSeedHolesOfBaseMesh(mesh, seeds, longest);
  return seeds.Size();
}

int QVRTqmBaseMeshGeneration::ExpectedHoleCount() const {
  if (m_boundaryLoops.IsEmpty()) return 0;
  int loops = 1;
  for (int k = 1; k < m_boundaryLoops.Size(); ++k)
    if (m_boundaryLoops[k] < 0) ++loops;
  return loops;
}
