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

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr double kDefaultProximity = 0.001;

std::int64_t CellIndex(double x, double cell) { return static_cast<std::int64_t>(std::floor(x / cell)); }

std::uint64_t CellKey(std::int64_t i, std::int64_t j, std::int64_t k) {
  const std::uint64_t mask = (1u << 21) - 1;
  return (static_cast<std::uint64_t>(i) & mask) | ((static_cast<std::uint64_t>(j) & mask) << 21) |
         ((static_cast<std::uint64_t>(k) & mask) << 42);
}

std::vector<QVRDylVertex*> Corners(const QVRDylFace* face) {
  std::vector<QVRDylVertex*> corners;
  for (int k = 1; k <= face->GetNbVertices(); ++k) corners.push_back(face->GetVertex(k));
  return corners;
}

// The edge between two vertices, whichever way it runs.
QVRDylEdge* EdgeOf(const QVRDylMesh* mesh, const QVRDylVertex* a, const QVRDylVertex* b) {
  QVRDylEdge* e = mesh->FindEdge(a, b);
  return e ? e : mesh->FindEdge(b, a);
}

QVRDylEdge* EdgeBetween(QVRDylMesh* mesh, QVRDylVertex* a, QVRDylVertex* b) {
  QVRDylEdge* e = EdgeOf(mesh, a, b);
  return e ? e : mesh->CreateEdge(a, b);
}

QVRDylFace* OtherFace(const QVRDylEdge* e, const QVRDylFace* f) {
  return e->GetFirstFace() == f ? e->GetSecondFace() : e->GetFirstFace();
}

QVRDylFace* FaceOnCorners(QVRDylMesh* mesh, const std::vector<QVRDylVertex*>& corners) {
  QVRListPtrQVRDylEdge loop;
  const size_t n = corners.size();
  for (size_t k = 0; k < n; ++k) {
    QVRDylEdge* e = EdgeBetween(mesh, corners[k], corners[(k + 1) % n]);
    if (!e) return nullptr;
    loop.Append(e);
  }
  return mesh->CreateFace(loop);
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

// Closes by one face every border loop of the mesh that has no edge along the polygon's border, and
// the loops beside the border found by FindHolesBesideBorder.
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
  std::unordered_set<const QVRDylEdge*> besideBorder;
  const QVRDylDiag found = FindHolesBesideBorder(mesh, proximity, besideBorder);
  if (found != QVRDylDiag_OK) return found;
  for (const QVRDylEdge* e : besideBorder) skipped.erase(e);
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
    bool alongBorder = false, beside = false;
    for (QVRDylEdge* e : loop.Vector()) {
      if (!e) return QVRDylDiag_NullEdge;
      alongBorder = alongBorder || IsEdgeOnPolygonBorder(proximity, e);
      beside = beside || besideBorder.count(e);
    }
    alongBorder = alongBorder && !beside;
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

QVRDylDiag QVRTqmBaseMeshGeneration::FindHolesBesideBorder(QVRDylMesh* mesh, double proximity,
                                                          std::unordered_set<const QVRDylEdge*>& holeEdges) const {
  holeEdges.clear();
  int polygonLoops = 0;
  for (int k = 1; k <= m_boundaryLoops.Size(); ++k)
    if (m_boundaryLoops[k] >= 0 && (k == 1 || m_boundaryLoops[k - 1] < 0)) ++polygonLoops;
  QVRListPtrQVRDylEdge* edges = nullptr;
  if (mesh) mesh->GetEdges(edges);
  if (polygonLoops == 0 || !edges) return QVRDylDiag_OK;
  // Every border loop with an edge along the polygon's border, with its share of such edges.
  struct Touching {
    double share;
    std::vector<const QVRDylEdge*> edges;
  };
  std::vector<Touching> touching;
  std::unordered_set<const QVRDylEdge*> walked;
  for (QVRDylEdge* seed : edges->Vector()) {
    if (!seed) return QVRDylDiag_NullEdge;
    if (seed->GetTag() != QVRDylEdge::kBorderTag || walked.count(seed)) continue;
    QVRListPtrQVRDylEdge loop;
    const QVRDylDiag walk = ComputeBorderOfEdges_(seed, loop, mesh);
    if (walk != QVRDylDiag_OK) return walk;
    walked.insert(seed);
    // A walk through a pinched vertex may leave its seed out and come round a loop met before:
    // that loop is counted once.
    int on = 0;
    bool again = false;
    Touching t{0.0, {}};
    for (QVRDylEdge* e : loop.Vector()) {
      if (!e) return QVRDylDiag_NullEdge;
      again = again || (e != seed && walked.count(e));
      on += IsEdgeOnPolygonBorder(proximity, e) ? 1 : 0;
      t.edges.push_back(e);
    }
    walked.insert(t.edges.begin(), t.edges.end());
    if (on == 0 || again) continue;
    t.share = static_cast<double>(on) / loop.Size();
    touching.push_back(std::move(t));
  }
  if (static_cast<int>(touching.size()) <= polygonLoops) return QVRDylDiag_OK;
  std::stable_sort(touching.begin(), touching.end(),
                   [](const Touching& a, const Touching& b) { return a.share > b.share; });
  for (size_t k = polygonLoops; k < touching.size(); ++k)
    holeEdges.insert(touching[k].edges.begin(), touching[k].edges.end());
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

std::vector<std::pair<QVRMathPoint, QVRMathPoint>> QVRTqmBaseMeshGeneration::FilledHoleSides() const {
  std::vector<std::pair<QVRMathPoint, QVRMathPoint>> sides;
  if (!m_polygon) return sides;
  auto filled = [this](int t) {
    return t >= 1 && t <= static_cast<int>(m_holeFillFlags.size()) && m_holeFillFlags[t - 1] == 1;
  };
  for (int t : m_holeFillTriangles.Vector()) {
    int v[3];
    if (!filled(t) || !m_polygon->GetTriangle(t, v)) continue;
    for (int k = 0; k < 3; ++k) {
      const int a = v[k], b = v[(k + 1) % 3];
      int t1 = 0, t2 = 0;
      m_polygon->GetTrianglesAroundEdge(a, b, t1, t2);
      const int other = t1 == t ? t2 : t1;
      QVRMathPoint pa, pb;
      if (filled(other) || !m_polygon->GetVertexCoordinates(a, pa) || !m_polygon->GetVertexCoordinates(b, pb)) continue;
      sides.emplace_back(pa, pb);
    }
  }
  return sides;
}

// Where a filled hole is cut out again, the cells the hole border crosses near a node of the
// layout leave triangles on the rim: one side on the hole, the third corner off it. Two such
// triangles on either side of a hole vertex, with the quad between their sides from that vertex,
// make a hexagon with three consecutive corners off the hole; a vertex inside, between the hole
// vertex and the two triangles' corners, cuts it into three quads, two of them on the rim with one
// side each on the hole. Nothing on the hole changes; a hexagon that would not give three convex
// quads is left as it is, and so is the whole mesh when a face is refused or the check fails.
QVRDylDiag QVRTqmBaseMeshGeneration::QuadRimTriangles() {
  if (m_holeFillTriangles.IsEmpty() || !m_baseMesh) return QVRDylDiag_OK;
  const std::vector<std::pair<QVRMathPoint, QVRMathPoint>> sides = FilledHoleSides();
  if (sides.empty()) return QVRDylDiag_OK;
  double length = 0.0;
  for (const auto& side : sides) length += std::sqrt(side.first.SquareDistanceTo(side.second));
  const double near = 0.05 * length / static_cast<double>(sides.size());
  if (!(near > 0.0)) return QVRDylDiag_OK;
  QVRDylMesh* mesh = m_baseMesh.Get();
  std::unordered_map<const QVRDylVertex*, bool> onHoleCache;
  auto onHole = [&](const QVRDylVertex* v) {
    auto found = onHoleCache.find(v);
    if (found != onHoleCache.end()) return found->second;
    bool on = false;
    const QVRMathPoint& p = v->GetPoint();
    for (size_t k = 0; !on && k < sides.size(); ++k)
      on = PointSegmentSquareDistance(m_tolerance, p, sides[k].first, sides[k].second) < near * near;
    onHoleCache[v] = on;
    return on;
  };
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  if (!edges) return QVRDylDiag_OK;
  // The hole edges at each hole vertex.
  std::unordered_map<QVRDylVertex*, std::vector<QVRDylEdge*>> holeEdges;
  for (QVRDylEdge* e : edges->Vector()) {
    if (!e || e->IsRemoved() || e->GetNbFaces() != 1) continue;
    QVRDylVertex *a = nullptr, *b = nullptr;
    e->GetVertices(a, b);
    if (!a || !b || !onHole(a) || !onHole(b)) continue;
    holeEdges[a].push_back(e);
    holeEdges[b].push_back(e);
  }
  if (holeEdges.empty()) return QVRDylDiag_OK;

  // Two triangles of the rim on either side of a hole vertex, and the quad between their sides
  // from it, make a hexagon: a vertex inside cuts it into three quads, two of them on the rim.
  struct Change {
    std::vector<QVRDylFace*> faces;
    std::vector<QVRDylEdge*> sides;
    std::vector<QVRDylVertex*> hexagon;  // from the hole vertex, in the faces' order
    QVRMathPoint centre;
  };
  std::vector<Change> changes;
  std::unordered_set<const QVRDylEdge*> walked;
  std::unordered_set<const QVRDylFace*> taken;
  for (QVRDylEdge* seed : edges->Vector()) {
    if (!seed || seed->IsRemoved() || walked.count(seed)) continue;
    QVRDylVertex *s0 = nullptr, *s1 = nullptr;
    seed->GetVertices(s0, s1);
    if (!holeEdges.count(s0) || !holeEdges.count(s1)) continue;
    // The loop's edges e[k] from h[k] to h[k + 1].
    std::vector<QVRDylEdge*> loop;
    std::vector<QVRDylVertex*> at;
    QVRDylEdge* e = seed;
    QVRDylVertex* v = s0;
    bool closed = false;
    while (e && !walked.count(e)) {
      walked.insert(e);
      loop.push_back(e);
      at.push_back(v);
      QVRDylVertex *a = nullptr, *b = nullptr;
      e->GetVertices(a, b);
      v = a == v ? b : a;
      const std::vector<QVRDylEdge*>& around = holeEdges[v];
      if (around.size() != 2) break;
      e = around[0] == e ? around[1] : around[0];
      closed = e == seed;
    }
    const int n = static_cast<int>(loop.size());
    // A hole border that leaves the hole somewhere is taken as a row of faces from end to end.
    if (n < 2) continue;
    std::vector<QVRDylFace*> faces(n, nullptr);
    std::vector<bool> triangle(n, false);
    for (int k = 0; k < n; ++k) {
      QVRDylFace* f = loop[k]->GetFirstFace() ? loop[k]->GetFirstFace() : loop[k]->GetSecondFace();
      faces[k] = f;
      if (!f || f->GetNbEdges() != 3) continue;
      int off = 0;
      for (QVRDylVertex* c : Corners(f)) off += onHole(c) ? 0 : 1;
      triangle[k] = off == 1;
    }
    // Start after a place that is no pair, so that a run of triangles is paired from its start.
    int start = 0;
    while (closed && start < n && triangle[start]) ++start;
    for (int step = 0; step < (closed ? n : n - 1); ++step) {
      const int k = (start + step) % n, next = (k + 1) % n;
      if (!triangle[k] || !triangle[next] || taken.count(faces[k]) || taken.count(faces[next])) continue;
      QVRDylVertex* h = at[next];
      QVRListPtrQVRDylEdge* star = nullptr;
      if (h->GetValence() != 4 || !h->GetEdges(star) || !star) continue;
      QVRDylEdge *first = nullptr, *second = nullptr;
      for (QVRDylEdge* r : star->Vector()) {
        if (r == loop[k] || r == loop[next] || r->GetNbFaces() != 2) continue;
        if (r->GetFirstFace() == faces[k] || r->GetSecondFace() == faces[k]) first = r;
        if (r->GetFirstFace() == faces[next] || r->GetSecondFace() == faces[next]) second = r;
      }
      if (!first || !second || first == second) continue;
      QVRDylFace* middle = OtherFace(first, faces[k]);
      if (!middle || middle != OtherFace(second, faces[next]) || middle->GetNbEdges() != 4 || taken.count(middle))
        continue;
      int onIt = 0;
      for (QVRDylVertex* c : Corners(middle)) onIt += onHole(c) ? 1 : 0;
      if (onIt != 1) continue;
      // The hexagon: the faces' directed sides without the two shared ones, chained.
      std::unordered_map<QVRDylVertex*, QVRDylVertex*> after;
      bool sound = true;
      for (QVRDylFace* f : {faces[k], middle, faces[next]}) {
        const std::vector<QVRDylVertex*> c = Corners(f);
        for (size_t j = 0; j < c.size(); ++j) {
          QVRDylVertex *from = c[j], *to = c[(j + 1) % c.size()];
          if ((from == h || to == h) && (EdgeOf(mesh, from, to) == first || EdgeOf(mesh, from, to) == second))
            continue;
          sound = sound && !after.count(from);
          after[from] = to;
        }
      }
      if (!sound || after.size() != 6 || !after.count(h)) continue;
      Change change;
      for (QVRDylVertex* w = h; change.hexagon.size() < 7 && after.count(w); w = after[w]) {
        change.hexagon.push_back(w);
        if (after[w] == h) break;
      }
      if (change.hexagon.size() != 6 || after[change.hexagon[5]] != h) continue;
      // The inner vertex on the hole side of the chord between the triangles' corners off the
      // hole, nearer the hole first: the quad between the triangles keeps its corner there convex.
      const QVRMathPoint& ph = change.hexagon[0]->GetPoint();
      const QVRMathPoint chord = (change.hexagon[2]->GetPoint() + change.hexagon[4]->GetPoint()) * 0.5;
      bool convex = false;
      QVRMathPoint centre;
      for (double w : {0.5, 0.35, 0.65}) {
        centre = ph * w + chord * (1.0 - w);
        QVRMathVector normal(0.0, 0.0, 0.0);
        for (size_t j = 0; j < 6; ++j) {
          const QVRMathPoint& p = change.hexagon[j]->GetPoint();
          const QVRMathPoint& q = change.hexagon[(j + 1) % 6]->GetPoint();
          normal = normal + ((p - centre) ^ (q - centre));
        }
        convex = normal.Norm() > 0.0;
        for (size_t j = 0; convex && j < 6; j += 2) {
          const QVRMathPoint quad[4] = {centre, change.hexagon[j]->GetPoint(), change.hexagon[j + 1]->GetPoint(),
                                        change.hexagon[(j + 2) % 6]->GetPoint()};
          for (int c = 0; convex && c < 4; ++c)
            convex = ((quad[c] - quad[(c + 3) % 4]) ^ (quad[(c + 1) % 4] - quad[c])) * normal > 0.0;
        }
        if (convex) break;
      }
      if (!convex) continue;
      change.centre = centre;
      change.faces = {faces[k], middle, faces[next]};
      change.sides = {first, second};
      for (QVRDylFace* f : change.faces) taken.insert(f);
      changes.push_back(change);
    }
  }
  if (changes.empty()) return QVRDylDiag_OK;

  auto before = QVRTqmRefHolder<QVRDylMesh>::Adopt(QVRDylCreateMesh(mesh, 0));
  if (!before) return QVRDylDiag_OK;
  auto restore = [&]() {
    m_baseMesh = before;
    return QVRDylDiag_OK;
  };
  for (Change& change : changes) {
    for (QVRDylFace* f : change.faces)
      if (mesh->RemoveFace(f) != QVRDylDiag_OK) return restore();
    for (QVRDylEdge* side : change.sides)
      if (mesh->RemoveEdge(side) != QVRDylDiag_OK) return restore();
    QVRDylVertex* centre = mesh->CreateVertex(change.centre);
    if (!centre) return restore();
    const std::vector<QVRDylVertex*>& x = change.hexagon;
    for (size_t j = 0; j < 6; j += 2)
      if (!FaceOnCorners(mesh, {centre, x[j], x[j + 1], x[(j + 2) % 6]})) return restore();
  }
  if (CheckMesh(mesh) != QVRDylDiag_OK) return restore();
  return QVRDylDiag_OK;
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
