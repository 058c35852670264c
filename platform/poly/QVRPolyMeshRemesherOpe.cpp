/*
 * Remeshes a triangle mesh towards a target edge length. Run reads the mesh into indexed arrays,
 * lets Remesh do rounds of splitting, collapsing, flipping and relaxing on its own copy, then
 * empties the mesh and appends the result. The mesh is not edited until the rounds are over, so
 * points are reprojected on the original shape and an early return leaves it as it was. Within
 * Remesh, edits go through AddTriangle, Replace and Drop, which keep the triangle lists at the
 * vertices in step.
 */
#include "QVRPolyMeshRemesherOpe.h"

#include "QVRIPolyMesh.h"
#include "QVRPolyIndexedTriangles.h"
#include "QVRPolyPointMeshDistanceAccelerator.h"
#include "QVRResult.h"
#include "QVRTolerance.h"
#include "QVRRefHolder.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Edges above 4/3 of the target are split and edges below 4/5 are candidates for collapse: for a
// target of 15, those over 20 and those under 12. Lengths in between are left alone by both steps.
constexpr double kLongFactor = 4.0 / 3.0;
constexpr double kShortFactor = 4.0 / 5.0;
// A remesh that would make more triangles than this is refused.
constexpr double kMaximumTriangles = 1.0e7;

// Working mesh of the remesher: triangles with the list of triangles at each vertex; removed
// triangles and vertices are flagged, not erased, until the mesh is written back.
class Remesh {
public:
  struct Settings {
    double length;
    double degenerateArea;  // twice the area below which a triangle is degenerate
    bool keepBorders;
    int relaxationSteps;
    const QVRPolyPointMeshDistanceAccelerator* surface;  // null: no reprojection
  };

  Remesh(const QVRPolyIndexedTriangles& mesh, const Settings& settings);
  void Round();
  void Output(QVRPolyIndexedTriangles& out) const;

private:
  // Edge a-b and its triangles: count, and up to two of them.
  int EdgeTriangles(int a, int b, int found[2]) const;
  std::vector<int> Neighbours(int v) const;
  std::vector<std::array<int, 2>> Edges() const;
  double SquareLength(int a, int b) const { return m_pos[a].SquareDistanceTo(m_pos[b]); }
  QVRMathVector Cross(int t) const;
  QVRMathVector Cross(int a, int b, int c) const;
  QVRMathPoint OnSurface(const QVRMathPoint& p) const;
  void Replace(int t, const std::array<int, 3>& corners);
  int AddTriangle(const std::array<int, 3>& corners);
  void Drop(int t);

  void SplitLongEdges();
  bool BesideLongKeptBorder(const int found[2], int n, double limit) const;
  void Split(int a, int b);
  void CollapseShortEdges();
  bool TryCollapse(int a, int b);
  void FlipEdges();
  bool TryFlip(int a, int b);
  void Relax();

  Settings m_set;
  std::vector<QVRMathPoint> m_pos;
  // Set for the ends of edges with one triangle and for the midpoints of split border edges. Such
  // vertices are neither relaxed nor collapsed away.
  std::vector<char> m_border;
  std::vector<char> m_vertexDead;
  std::vector<std::array<int, 3>> m_tri;
  std::vector<char> m_triDead;
  // For each vertex, the live triangles that have it as a corner, in no particular order. The edge
  // and neighbour queries rest on it, so a change of m_tri must update it too.
  std::vector<std::vector<int>> m_around;
};

Remesh::Remesh(const QVRPolyIndexedTriangles& mesh, const Settings& settings)
    : m_set(settings), m_pos(mesh.positions), m_border(mesh.positions.size(), 0),
      m_vertexDead(mesh.positions.size(), 0), m_around(mesh.positions.size()) {
  for (const auto& t : mesh.triangles) AddTriangle(t);
  for (const auto& entry : mesh.EdgeTriangleCounts())
    if (entry.second == 1) {
      // The key packs the two vertex indices of an edge, one in each 32-bit half.
      m_border[static_cast<size_t>(entry.first & 0xffffffffu)] = 1;
      m_border[static_cast<size_t>(entry.first >> 32)] = 1;
    }
}

void Remesh::Round() {
  SplitLongEdges();
  CollapseShortEdges();
  FlipEdges();
  for (int k = 0; k < m_set.relaxationSteps; ++k) Relax();
}

void Remesh::Output(QVRPolyIndexedTriangles& out) const {
  out.positions.clear();
  out.triangles.clear();
  // Vertices are numbered at their first use by a live triangle, so collapsed and unused ones drop
  // out. If the first live triangle is (5, 2, 9), it is written as (0, 1, 2).
  std::vector<int> number(m_pos.size(), -1);
  for (size_t t = 0; t < m_tri.size(); ++t) {
    if (m_triDead[t]) continue;
    std::array<int, 3> c = m_tri[t];
    for (int& v : c) {
      if (number[v] < 0) {
        number[v] = static_cast<int>(out.positions.size());
        out.positions.push_back(m_pos[v]);
      }
      v = number[v];
    }
    out.triangles.push_back(c);
  }
}

// The count may exceed 2, but `found` then holds just the first two, and entries beyond the count
// are not set. Callers must check the count before they read it.
int Remesh::EdgeTriangles(int a, int b, int found[2]) const {
  int n = 0;
  for (int t : m_around[a]) {
    const auto& c = m_tri[t];
    if (c[0] == b || c[1] == b || c[2] == b) {
      if (n < 2) found[n] = t;
      ++n;
    }
  }
  return n;
}

std::vector<int> Remesh::Neighbours(int v) const {
  std::vector<int> out;
  for (int t : m_around[v])
    for (int w : m_tri[t])
      if (w != v && std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
  return out;
}

// The list is a snapshot. The passes edit the mesh while they walk it, so they look each pair up
// again before acting on it.
std::vector<std::array<int, 2>> Remesh::Edges() const {
  std::vector<std::array<int, 2>> edges;
  for (size_t t = 0; t < m_tri.size(); ++t) {
    if (m_triDead[t]) continue;
    for (int k = 0; k < 3; ++k) {
      const int a = m_tri[t][k], b = m_tri[t][(k + 1) % 3];
      int found[2];
      // Each edge once: from the lower-numbered of its triangles, along that triangle's side.
      const int n = EdgeTriangles(a, b, found);
      const int first = n >= 2 ? std::min(found[0], found[1]) : found[0];
      if (n >= 1 && first == static_cast<int>(t)) edges.push_back({a, b});
    }
  }
  return edges;
}

// The length of this vector is twice the triangle's area and its direction follows the corner
// order; the degenerate and turn-over tests use both.
QVRMathVector Remesh::Cross(int a, int b, int c) const { return (m_pos[b] - m_pos[a]).Cross(m_pos[c] - m_pos[a]); }

QVRMathVector Remesh::Cross(int t) const { return Cross(m_tri[t][0], m_tri[t][1], m_tri[t][2]); }

QVRMathPoint Remesh::OnSurface(const QVRMathPoint& p) const {
  if (!m_set.surface) return p;
  int triangle = 0;
  QVRMathPoint corners[3], foot;
  double distance = 0.0;
  // Without a closest point the position is returned unchanged.
  return m_set.surface->Closest(p, triangle, corners, foot, distance) ? foot : p;
}

// Changes the lists at old and new corners, even for a corner that stays. A caller must not walk
// one of these lists by reference while replacing.
void Remesh::Replace(int t, const std::array<int, 3>& corners) {
  for (int v : m_tri[t]) {
    auto& list = m_around[v];
    list.erase(std::remove(list.begin(), list.end(), t), list.end());
  }
  m_tri[t] = corners;
  for (int v : corners) m_around[v].push_back(t);
}

int Remesh::AddTriangle(const std::array<int, 3>& corners) {
  // Slots of dropped triangles are not reused, so a triangle index keeps its meaning throughout
  // the work.
  const int t = static_cast<int>(m_tri.size());
  m_tri.push_back(corners);
  m_triDead.push_back(0);
  for (int v : corners) m_around[v].push_back(t);
  return t;
}

void Remesh::Drop(int t) {
  for (int v : m_tri[t]) {
    auto& list = m_around[v];
    list.erase(std::remove(list.begin(), list.end(), t), list.end());
  }
  m_triDead[t] = 1;
}

void Remesh::SplitLongEdges() {
  // Squared, to compare with SquareLength without taking roots.
  const double limit = kLongFactor * kLongFactor * m_set.length * m_set.length;
  // Each sweep halves the long edges; a few dozen sweeps reach any length the size cap allows.
  for (int sweep = 0; sweep < 64; ++sweep) {
    bool split = false;
    for (const auto& e : Edges()) {
      int found[2];
      const int n = EdgeTriangles(e[0], e[1], found);
      if (n == 0 || SquareLength(e[0], e[1]) <= limit) continue;
      if (m_set.keepBorders && (n == 1 || BesideLongKeptBorder(found, n, limit))) continue;
      Split(e[0], e[1]);
      split = true;
    }
    // Edges made by a split are not in this sweep's list, so another sweep is needed until one
    // finds nothing to split.
    if (!split) return;
  }
}

// Whether one of the triangles has a border side longer than `limit`: with the borders kept,
// splitting its other sides would only make it thinner, never shorten that side.
bool Remesh::BesideLongKeptBorder(const int found[2], int n, double limit) const {
  for (int k = 0; k < n && k < 2; ++k)
    for (int side = 0; side < 3; ++side) {
      const int x = m_tri[found[k]][side], y = m_tri[found[k]][(side + 1) % 3];
      int ignored[2];
      if (SquareLength(x, y) > limit && EdgeTriangles(x, y, ignored) == 1) return true;
    }
  return false;
}

void Remesh::Split(int a, int b) {
  int found[2];
  const int n = EdgeTriangles(a, b, found);
  const QVRMathPoint mid = (m_pos[a] + m_pos[b]) * 0.5;
  const int m = static_cast<int>(m_pos.size());
  // The midpoint of a border edge stays on the straight edge and becomes a border vertex; any
  // other midpoint is put on the surface. The four per-vertex arrays must grow together, before
  // the triangles below refer to m.
  m_pos.push_back(n == 1 ? mid : OnSurface(mid));
  m_border.push_back(n == 1 ? 1 : 0);
  m_vertexDead.push_back(0);
  m_around.emplace_back();
  for (int k = 0; k < n && k < 2; ++k) {
    const int t = found[k];
    std::array<int, 3> c = m_tri[t];
    // Rotate so that the edge is the side c[0] -> c[1].
    while (!((c[0] == a && c[1] == b) || (c[0] == b && c[1] == a))) std::rotate(c.begin(), c.begin() + 1, c.end());
    // Both halves keep the winding: (a, b, c) becomes (a, m, c) and (m, b, c).
    Replace(t, {c[0], m, c[2]});
    AddTriangle({m, c[1], c[2]});
  }
}

void Remesh::CollapseShortEdges() {
  const double limit = kShortFactor * kShortFactor * m_set.length * m_set.length;
  for (const auto& e : Edges()) {
    // An earlier collapse in this pass may have removed an end of the pair.
    if (m_vertexDead[e[0]] || m_vertexDead[e[1]]) continue;
    int found[2];
    if (EdgeTriangles(e[0], e[1], found) == 0 || SquareLength(e[0], e[1]) >= limit) continue;
    // The second try keeps the other end. It matters, for example, when e[1] is on the border and
    // e[0] is not: the first try is refused, but e[0] may still collapse into e[1].
    if (!TryCollapse(e[0], e[1])) TryCollapse(e[1], e[0]);
  }
}

// Collapses `gone` into `keep`, which stays where it is.
bool Remesh::TryCollapse(int keep, int gone) {
  // Every test comes before the first edit, so a refused collapse changes nothing.
  int found[2];
  const int n = EdgeTriangles(keep, gone, found);
  if (n != 2 || m_border[gone]) return false;  // border edges stay; a border vertex never moves
  const double limit = kLongFactor * kLongFactor * m_set.length * m_set.length;
  // Link condition: the common neighbours are the two opposite corners, and these keep at least
  // three triangles (two at a border).
  std::vector<int> opposite;
  for (int k = 0; k < 2; ++k)
    for (int v : m_tri[found[k]])
      if (v != keep && v != gone) opposite.push_back(v);
  // Equal opposite corners mean that the two triangles lie on the same three vertices.
  if (opposite[0] == opposite[1]) return false;
  const std::vector<int> keepRing = Neighbours(keep);
  for (int w : Neighbours(gone)) {
    const bool common = std::find(keepRing.begin(), keepRing.end(), w) != keepRing.end();
    // Another common neighbour would have its edges to `keep` and `gone` fall together, putting
    // too many triangles on one edge.
    if (common && w != opposite[0] && w != opposite[1]) return false;
    // Otherwise the collapse would create an edge that the next round splits again.
    if (w != keep && m_pos[keep].SquareDistanceTo(m_pos[w]) > limit) return false;
  }
  for (int o : opposite)
    if (static_cast<int>(m_around[o].size()) < (m_border[o] ? 2 : 4)) return false;
  // No triangle may turn over or lose its area.
  for (int t : m_around[gone]) {
    if (t == found[0] || t == found[1]) continue;
    std::array<int, 3> c = m_tri[t];
    for (int& v : c)
      if (v == gone) v = keep;
    const QVRMathVector before = Cross(t), after = Cross(c[0], c[1], c[2]);
    // A dot product of zero or less means that the normal would turn by 90 degrees or more.
    if (after.Norm() <= m_set.degenerateArea || before.Dot(after) <= 0.0) return false;
  }
  // Dropped first, so that the list at `gone` holds only the triangles to move; these two would
  // end up with `keep` twice.
  Drop(found[0]);
  Drop(found[1]);
  // A copy, because Replace takes each triangle out of the list at `gone`.
  const std::vector<int> moving = m_around[gone];
  for (int t : moving) {
    std::array<int, 3> c = m_tri[t];
    for (int& v : c)
      if (v == gone) v = keep;
    Replace(t, c);
  }
  m_vertexDead[gone] = 1;
  return true;
}

void Remesh::FlipEdges() {
  for (const auto& e : Edges()) TryFlip(e[0], e[1]);
}

// Flips a-b into c-d when that brings the four valences nearer 6 (4 on the border).
bool Remesh::TryFlip(int a, int b) {
  int found[2];
  // Also passes over pairs that earlier flips in this pass have taken apart.
  if (EdgeTriangles(a, b, found) != 2) return false;
  // v must be a corner of t or the loop would not end. This holds here because both triangles
  // contain a and b.
  auto startingAt = [](std::array<int, 3> t, int v) {
    while (t[0] != v) std::rotate(t.begin(), t.begin() + 1, t.end());
    return t;
  };
  // t1 runs a -> b, t2 runs b -> a.
  if (startingAt(m_tri[found[0]], a)[1] != b) std::swap(found[0], found[1]);
  const std::array<int, 3> t1 = startingAt(m_tri[found[0]], a), t2 = startingAt(m_tri[found[1]], b);
  // Fails when the two triangles run the edge in the same direction, since the new pair could then
  // not match both.
  if (t1[1] != b || t2[1] != a) return false;
  const int c = t1[2], d = t2[2];
  if (c == d) return false;
  const std::vector<int> ring = Neighbours(c);
  // If c and d are already joined, the flip would add two more triangles to their edge.
  if (std::find(ring.begin(), ring.end(), d) != ring.end()) return false;
  auto valence = [&](int v) { return static_cast<int>(Neighbours(v).size()); };
  auto deviation = [&](int v, int change) {
    const int target = m_border[v] ? 4 : 6;
    return std::abs(valence(v) + change - target);
  };
  // With four inner vertices of valence 7, 7, 5 and 5 for a, b, c and d, the sum falls from 4 to 0
  // and the flip is worthwhile. With all four at 6 it would rise from 0 to 4.
  const int before = deviation(a, 0) + deviation(b, 0) + deviation(c, 0) + deviation(d, 0);
  const int after = deviation(a, -1) + deviation(b, -1) + deviation(c, 1) + deviation(d, 1);
  // An equal sum is refused too, so an edge is not flipped back and forth without gain.
  if (after >= before) return false;
  const QVRMathVector normal = Cross(found[0]) + Cross(found[1]);
  const QVRMathVector n1 = Cross(c, a, d), n2 = Cross(d, b, c);
  if (n1.Norm() <= m_set.degenerateArea || n2.Norm() <= m_set.degenerateArea) return false;
  // Both new triangles must face the same way as the old pair; in a concave quadrilateral one of
  // them would turn over.
  if (n1.Dot(normal) <= 0.0 || n2.Dot(normal) <= 0.0) return false;
  // The outer sides keep their direction, and the new edge runs d to c in one triangle and c to d
  // in the other.
  Replace(found[0], {c, a, d});
  Replace(found[1], {d, b, c});
  return true;
}

void Remesh::Relax() {
  // All targets are computed from the old positions, so the result of this loop does not depend on
  // the vertex order.
  std::vector<QVRMathPoint> next(m_pos);
  for (size_t v = 0; v < m_pos.size(); ++v) {
    if (m_vertexDead[v] || m_border[v] || m_around[v].size() < 3) continue;
    const std::vector<int> ring = Neighbours(static_cast<int>(v));
    QVRMathPoint centre;
    for (int w : ring) centre += m_pos[w];
    centre /= static_cast<double>(ring.size());
    QVRMathVector normal;
    for (int t : m_around[v]) normal += Cross(t);
    // Triangle vectors that cancel out give no normal to slide along.
    if (normal.Normalize() == 0.0) continue;
    const QVRMathVector move = centre - m_pos[v];
    // Only the part of the move across the normal is used: with normal (0, 0, 1), a move of (3, 0,
    // 2) becomes (3, 0, 0). The vertex thus slides along the surface instead of shrinking the
    // shape.
    next[v] = OnSurface(m_pos[v] + (move - normal * move.Dot(normal)));
  }
  // A move that would turn a triangle over is not made.
  for (size_t v = 0; v < m_pos.size(); ++v) {
    // Moves are applied one at a time, so each test sees the neighbours as already moved or
    // refused.
    if (next[v] == m_pos[v]) continue;
    const QVRMathPoint old = m_pos[v];
    bool sound = true;
    std::vector<QVRMathVector> before;
    for (int t : m_around[v]) before.push_back(Cross(t));
    // Set before the test because Cross reads m_pos; the old position is put back when a triangle
    // fails.
    m_pos[v] = next[v];
    for (size_t k = 0; k < m_around[v].size() && sound; ++k) {
      const QVRMathVector after = Cross(m_around[v][k]);
      sound = after.Norm() > m_set.degenerateArea && after.Dot(before[k]) > 0.0;
    }
    if (!sound) m_pos[v] = old;
  }
}

// Run divides this by the area of one target triangle to estimate the count: an area of 433 with
// length 1 gives about 1000 triangles.
double SurfaceArea(const QVRPolyIndexedTriangles& mesh) {
  double area = 0.0;
  for (const auto& t : mesh.triangles)
    area += 0.5 * (mesh.positions[t[1]] - mesh.positions[t[0]]).Cross(mesh.positions[t[2]] - mesh.positions[t[0]]).Norm();
  return area;
}

}  // namespace

QVRPolyMeshRemesherOpe::QVRPolyMeshRemesherOpe(QVRIPolyMesh* mesh, double length, const QVRTolerance* tolerance)
    : m_mesh(mesh), m_length(length),
      m_confusion((tolerance ? tolerance : QVRGetDefaultTolerance())->GetLength()) {}

long QVRPolyMeshRemesherOpe::Run(int rounds) {
  if (!m_mesh) return QVR_E_POINTER;
  // Written as a negation so that NaN is refused too.
  if (!(m_length > 0.0) || !std::isfinite(m_length)) return QVR_E_FAIL;
  QVRPolyIndexedTriangles input;
  if (!input.Read(m_mesh, true)) return QVR_E_FAIL;
  if (input.triangles.empty()) return QVR_S_OK;
  // An equilateral triangle of the target side has the area sqrt(3) / 4 L^2.
  if (SurfaceArea(input) / (0.4330127 * m_length * m_length) > kMaximumTriangles) return QVR_E_FAIL;

  // Built before the mesh is emptied. With reprojection off it is null and OnSurface returns its
  // argument.
  auto surface = QVRRefHolder<QVRPolyPointMeshDistanceAccelerator>::Adopt(
      m_reproject ? QVRPolyPointMeshDistanceAccelerator::New(m_mesh, nullptr) : nullptr);
  // A length, squared below for comparison with doubled areas. With a confusion of 0.001 and a
  // target of 10, it is the smaller of 0.001 and 0.1, giving a limit of 1e-6.
  const double degenerate = std::min(m_confusion, 0.01 * m_length);
  Remesh work(input, {m_length, degenerate * degenerate, m_keepBorders, m_relaxationSteps, surface.Get()});
  // A round count below 1 still gives one round.
  for (int round = 0; round < std::max(rounds, 1); ++round) work.Round();
  surface.Reset();  // the rounds are done: no reprojection after
  QVRPolyIndexedTriangles output;
  work.Output(output);

  for (int t = 1; t <= m_mesh->GetMaxTriangleNumber(); ++t)
    if (m_mesh->IsATriangle(t)) m_mesh->RemoveTriangle(t, 1);
  // Triangles and vertices are numbered afresh by the rewrite, so numbers a caller held before Run
  // no longer apply.
  m_mesh->Compact();
  output.AppendTo(m_mesh);
  m_mesh->Compact();
  return QVR_S_OK;
}
