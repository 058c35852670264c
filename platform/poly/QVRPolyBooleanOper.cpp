/*
 * Cuts the first mesh in place along the curves where it meets the second, as found by
 * QVRPolyBooleanSegmentsOper. Splitter gathers the triangles these curves touch and gives each to
 * a LocalTriangulation, which refines it in its own plane and reports new triangles and cut sides.
 * This works on provisional vertex numbers above the mesh's bound, kept in one shared NewPoints
 * list, so that neighbouring triangles name a common point alike. The untouched triangles then
 * join the results, OpenCuts duplicates vertices along the cut sides, and only WriteBack, the last
 * step, changes the mesh.
 */
#include "QVRPolyBooleanOper.h"

#include "QVRDisjointSets.h"

#include "QVRIPolyMesh.h"
#include "QVRMathVector.h"
#include "QVRPolyBooleanSegmentsOper.h"
#include "QVRRawColl.h"
#include "QVRResult.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <vector>

namespace {

using Edge = std::pair<int, int>;

// Puts the smaller number first, so that the two triangles of a side, which run along it in
// opposite directions, build the same key.
Edge MakeEdge(int a, int b) { return {std::min(a, b), std::max(a, b)}; }

/// Points made during a split, numbered after the mesh's vertex bound.
struct NewPoints {
  // Highest vertex number of the mesh when the split starts. A number c above it means positions[c
  // - base - 1]: with base 100, the first point added is 101 and sits at index 0.
  int base = 0;
  std::vector<QVRMathPoint> positions;
  int Add(const QVRMathPoint& p) {
    positions.push_back(p);
    return base + static_cast<int>(positions.size());
  }
};

/// Triangulation of one triangle of the split mesh in its own plane, refined through the points
/// and along the segments of the crossing curves. Vertices carry global numbers; triangles turn
/// counter-clockwise in the plane's frame, that is as the triangle itself.
class LocalTriangulation {
public:
  LocalTriangulation(const std::array<int, 3>& ids, const std::array<QVRMathPoint, 3>& corners);

  /// Inserts the points of side s (from corner s to corner s + 1), given in their order along it.
  void InsertSide(int s, const std::vector<std::pair<int, QVRMathPoint>>& points);
  /// Inserts a point of the inside; returns its local index (an existing vertex when it lies on it).
  int InsertInside(int id, const QVRMathPoint& p);
  /// Makes the segment between two local vertices a chain of sides and marks them cut.
  void InsertSegment(int p, int q, NewPoints& made);
  int Local(int id) const {
    auto it = m_local.find(id);
    return it == m_local.end() ? -1 : it->second;
  }

  /// The triangles in global numbers, and the cut sides.
  void Results(std::vector<std::array<int, 3>>& triangles, std::set<Edge>& cut) const;

private:
  // The plane coordinates x and y serve the geometric tests only; position keeps the point in
  // space as it was given, so results do not suffer from the projection.
  struct Vertex {
    double x, y;
    QVRMathPoint position;
    int id;
  };
  int AddVertex(int id, const QVRMathPoint& p);
  double Cross(int o, int a, int b) const;
  void SplitEdge(int a, int b, int m);
  void SplitTriangle(int t, int m);
  void Replace(int t, const std::array<int, 3>& first, const std::array<int, 3>& others);
  int AddTriangle(const std::array<int, 3>& c);
  int CountEdgeTriangles(int a, int b) const;
  void Mark(int a, int b) { m_cut.insert(MakeEdge(a, b)); }

  QVRMathPoint m_origin;
  QVRMathVector m_u, m_w;
  double m_scale = 0.0;
  std::vector<Vertex> m_vertices;
  std::vector<std::array<int, 3>> m_triangles;
  // 0 for a replaced triangle. It keeps its slot, so the indices stored in m_incident stay valid.
  std::vector<unsigned char> m_alive;
  // Per vertex, the live triangles that have it as a corner. Replace takes dead ones out, so walks
  // around a vertex need no look at m_alive.
  std::vector<std::vector<int>> m_incident;
  std::set<Edge> m_cut;  // local indices
  // Global number to local index. The corners are added first and take 0, 1 and 2, which
  // InsertSide counts on.
  std::map<int, int> m_local;
};

// Needs a triangle with area, which Retriangulate checks beforehand. m_w is the part of e2 square
// to m_u, so the third corner has a positive y and the triangle turns counter-clockwise: (0,0,0),
// (2,0,0), (1,3,0) become (0,0), (2,0), (1,3), with Cross = 6.
LocalTriangulation::LocalTriangulation(const std::array<int, 3>& ids, const std::array<QVRMathPoint, 3>& corners)
    : m_origin(corners[0]) {
  const QVRMathVector e1 = corners[1] - corners[0], e2 = corners[2] - corners[0];
  m_u = e1;
  m_u.Normalize();
  m_w = e1.Cross(e2).Cross(m_u);
  m_w.Normalize();
  m_scale = std::max({e1.Norm(), e2.Norm(), (corners[2] - corners[1]).Norm()});
  for (int k = 0; k < 3; ++k) AddVertex(ids[k], corners[k]);
  AddTriangle({0, 1, 2});
}

// The vertex belongs to no triangle yet; the caller must split a side or a triangle at it to
// connect it.
int LocalTriangulation::AddVertex(int id, const QVRMathPoint& p) {
  const QVRMathVector d = p - m_origin;
  m_vertices.push_back({d.Dot(m_u), d.Dot(m_w), p, id});
  m_incident.emplace_back();
  const int index = static_cast<int>(m_vertices.size()) - 1;
  m_local.emplace(id, index);
  return index;
}

/// Twice the signed area of (o, a, b) in the plane's frame.
double LocalTriangulation::Cross(int o, int a, int b) const {
  const Vertex &O = m_vertices[o], &A = m_vertices[a], &B = m_vertices[b];
  return (A.x - O.x) * (B.y - O.y) - (A.y - O.y) * (B.x - O.x);
}

int LocalTriangulation::AddTriangle(const std::array<int, 3>& c) {
  m_triangles.push_back(c);
  m_alive.push_back(1);
  const int t = static_cast<int>(m_triangles.size()) - 1;
  for (int v : c) m_incident[v].push_back(t);
  return t;
}

// Callers give the new corners in the turning order of t, which carries its orientation over. The
// arguments must not refer into m_triangles, whose storage AddTriangle can move.
void LocalTriangulation::Replace(int t, const std::array<int, 3>& first, const std::array<int, 3>& others) {
  m_alive[t] = 0;
  for (int v : m_triangles[t]) {
    auto& around = m_incident[v];
    around.erase(std::remove(around.begin(), around.end(), t), around.end());
  }
  AddTriangle(first);
  AddTriangle(others);
}

// 0 when a and b are not joined, 1 for an outer side of the triangulation, 2 for an inner one.
int LocalTriangulation::CountEdgeTriangles(int a, int b) const {
  int count = 0;
  for (int t : m_incident[a]) {
    const auto& c = m_triangles[t];
    if (c[0] == b || c[1] == b || c[2] == b) ++count;
  }
  return count;
}

/// Splits the sides a-b of its triangles at the new vertex m, each (a, b, c) in its own corner
/// order becoming (a, m, c) and (m, b, c).
void LocalTriangulation::SplitEdge(int a, int b, int m) {
  // Collected before any split, because Replace edits m_incident[a], the list walked here.
  std::vector<int> on;
  for (int t : m_incident[a]) {
    const auto& c = m_triangles[t];
    if (c[0] == b || c[1] == b || c[2] == b) on.push_back(t);
  }
  for (int t : on) {
    // A copy, not a reference: Replace appends to m_triangles and can move its storage.
    const auto c = m_triangles[t];
    int k = 0;
    while (!((c[k] == a && c[(k + 1) % 3] == b) || (c[k] == b && c[(k + 1) % 3] == a))) ++k;
    // x and y follow this triangle's own direction. The neighbour sees the side from b to a, so
    // there x is b, and both keep their turning sense.
    const int x = c[k], y = c[(k + 1) % 3], z = c[(k + 2) % 3];
    Replace(t, {x, m, z}, {m, y, z});
  }
  // A side already cut by an earlier segment stays cut in both halves.
  if (m_cut.erase(MakeEdge(a, b))) {
    Mark(a, m);
    Mark(m, b);
  }
}

void LocalTriangulation::SplitTriangle(int t, int m) {
  // Copied for the same reason as in SplitEdge; the third triangle is built after m_triangles has
  // grown.
  const auto c = m_triangles[t];
  Replace(t, {c[0], c[1], m}, {c[1], c[2], m});
  AddTriangle({c[2], c[0], m});
}

// Each point splits what is left of the side: P and Q on side 0 give 0-P, P-Q and Q-1. This is why
// the points must come in their order along the side.
void LocalTriangulation::InsertSide(int s, const std::vector<std::pair<int, QVRMathPoint>>& points) {
  int previous = s;
  const int end = (s + 1) % 3;
  for (const auto& [id, p] : points) {
    if (Local(id) >= 0) continue;
    const int m = AddVertex(id, p);
    SplitEdge(previous, end, m);
    previous = m;
  }
}

// Finds the triangle by barycentric weights: the live one whose smallest weight is largest. This
// still gives an answer when rounding puts the point slightly outside them all.
int LocalTriangulation::InsertInside(int id, const QVRMathPoint& p) {
  if (Local(id) >= 0) return Local(id);
  const int m = AddVertex(id, p);
  int best = -1;
  double bestScore = -1e300;
  std::array<double, 3> bestWeights{};
  for (int t = 0; t < static_cast<int>(m_triangles.size()); ++t) {
    if (!m_alive[t]) continue;
    const auto& c = m_triangles[t];
    const double area = Cross(c[0], c[1], c[2]);
    // Flat or reversed triangles are passed over, since the weights are divided by this area.
    if (!(area > 0.0)) continue;
    const std::array<double, 3> w{Cross(c[1], c[2], m) / area, Cross(c[2], c[0], m) / area,
                                  Cross(c[0], c[1], m) / area};
    const double score = std::min({w[0], w[1], w[2]});
    if (score > bestScore) {
      bestScore = score;
      best = t;
      bestWeights = w;
    }
  }
  // With no triangle of positive area the vertex stays unconnected.
  if (best < 0) return m;
  const auto c = m_triangles[best];
  const double near = 1e-12;
  int small = 0, smallCorner = -1;
  for (int k = 0; k < 3; ++k)
    if (bestWeights[k] < near) {
      ++small;
      smallCorner = k;
    }
  // One vanishing weight means the point is on the side opposite that corner. In (0,0), (1,0),
  // (0,1) the point (0.5,0.5) has weights 0, 0.5, 0.5, so it lies on the side between corners 1
  // and 2.
  if (small == 1) {
    // On the side opposite that corner: split it, unless it is a side of the triangle itself.
    const int a = c[(smallCorner + 1) % 3], b = c[(smallCorner + 2) % 3];
    // Points of an outer side are given to both mesh triangles through InsertSide. Splitting such
    // a side here would leave the neighbour without the vertex and open a gap.
    if (CountEdgeTriangles(a, b) == 2) {
      SplitEdge(a, b, m);
      return m;
    }
  }
  SplitTriangle(best, m);
  return m;
}

// Walks p towards q. Each turn steps to a neighbour on the segment, or to where the segment leaves
// the triangle facing q, and marks the side just walked as cut.
void LocalTriangulation::InsertSegment(int p, int q, NewPoints& made) {
  const double tolerance = 1e-9 * m_scale;
  for (int guard = 0; p != q && guard < 4 * static_cast<int>(m_triangles.size()) + 16; ++guard) {
    const Vertex &P = m_vertices[p], &Q = m_vertices[q];
    const double dx = Q.x - P.x, dy = Q.y - P.y, length = std::hypot(dx, dy);
    if (CountEdgeTriangles(p, q) > 0 || !(length > 0.0)) {
      Mark(p, q);
      return;
    }
    // A neighbour on the segment: walk to the nearest one.
    int onSegment = -1;
    double nearest = 2.0;
    int wedge = -1;
    double wedgeScore = -1e300;
    for (int t : m_incident[p]) {
      const auto& c = m_triangles[t];
      int k = 0;
      while (c[k] != p) ++k;
      const int a = c[(k + 1) % 3], b = c[(k + 2) % 3];
      for (int r : {a, b}) {
        const Vertex& R = m_vertices[r];
        // along is 0 at p and 1 at q; off is the distance from the line, in the same unit as
        // tolerance.
        const double along = ((R.x - P.x) * dx + (R.y - P.y) * dy) / (length * length);
        const double off = std::fabs(Cross(p, q, r)) / length;
        if (off <= tolerance && along > 0.0 && along < nearest) {
          nearest = along;
          onSegment = r;
        }
      }
      const double la = std::hypot(m_vertices[a].x - P.x, m_vertices[a].y - P.y);
      const double lb = std::hypot(m_vertices[b].x - P.x, m_vertices[b].y - P.y);
      if (!(la > 0.0) || !(lb > 0.0)) continue;
      // These are the sines of the angles from a to q and from q to b, seen from p. Both are
      // positive only when q lies between a and b: with a at 0, q at 45 and b at 90 degrees both
      // are about 0.71. The largest minimum picks the triangle that faces q.
      const double score = std::min(Cross(p, a, q) / (la * length), Cross(p, q, b) / (lb * length));
      if (score > wedgeScore) {
        wedgeScore = score;
        wedge = t;
      }
    }
    if (onSegment >= 0) {
      Mark(p, onSegment);
      p = onSegment;
      continue;
    }
    if (wedge < 0) return;
    const auto& c = m_triangles[wedge];
    int k = 0;
    while (c[k] != p) ++k;
    const int a = c[(k + 1) % 3], b = c[(k + 2) % 3];
    const Vertex &A = m_vertices[a], &B = m_vertices[b];
    const double ex = B.x - A.x, ey = B.y - A.y;
    const double den = ex * dy - ey * dx;
    // den is 0 when the segment is parallel to a-b. A count other than 2 means an outer side,
    // which must not be split from within. In both cases the walk ends and keeps the sides marked
    // so far.
    if (!(std::fabs(den) > 0.0) || CountEdgeTriangles(a, b) != 2) return;
    // Position of the crossing along a-b, 0 at a and 1 at b. For P (0,0), Q (4,4), A (2,0), B
    // (0,2): den = -16, s = -8 / -16 = 0.5, so the segment crosses at (1,1).
    const double s = ((P.x - A.x) * dy - (P.y - A.y) * dx) / den;
    // So close to an end, the existing vertex is taken; a new one beside it would give needle-thin
    // triangles.
    if (s <= 1e-9 || s >= 1.0 - 1e-9) {
      const int r = s <= 1e-9 ? a : b;
      Mark(p, r);
      p = r;
      continue;
    }
    // Interpolated in space, so the point lies on the side itself. It is computed before
    // AddVertex, which can move the vertices A and B refer to.
    const QVRMathPoint position = A.position + (B.position - A.position) * s;
    const int m = AddVertex(made.Add(position), position);
    // p is the corner opposite a-b, so this split also joins p to m, and the side marked next
    // exists.
    SplitEdge(a, b, m);
    Mark(p, m);
    p = m;
  }
}

void LocalTriangulation::Results(std::vector<std::array<int, 3>>& triangles, std::set<Edge>& cut) const {
  for (size_t t = 0; t < m_triangles.size(); ++t)
    if (m_alive[t])
      triangles.push_back(
          {m_vertices[m_triangles[t][0]].id, m_vertices[m_triangles[t][1]].id, m_vertices[m_triangles[t][2]].id});
  for (const Edge& e : m_cut) cut.insert(MakeEdge(m_vertices[e.first].id, m_vertices[e.second].id));
}


/// The split of one mesh by the crossings.
class Splitter {
public:
  Splitter(QVRIPolyMesh* mesh, const QVRPolyBooleanSegments& crossings, bool separatingCutsOnly)
      : m_mesh(mesh), m_crossings(crossings), m_separatingOnly(separatingCutsOnly) {}
  void Run();

private:
  // A changed row is written as a new triangle, and its old number, unless 0, is then removed. An
  // unchanged row stays in the mesh and only takes part in the search for fans.
  struct Result {
    std::array<int, 3> v;
    int number;  // mesh number of an unchanged triangle, 0 for a new one
    bool changed;
  };
  int GlobalOfPoint(int point) const;
  void CollectTriangles();
  void Retriangulate(int t);
  void OpenCuts();
  void WriteBack();

  QVRIPolyMesh* m_mesh;
  const QVRPolyBooleanSegments& m_crossings;
  bool m_separatingOnly;
  NewPoints m_made;
  std::map<int, std::vector<int>> m_segmentsOf;     // triangle -> segment numbers
  std::map<Edge, std::vector<int>> m_pointsOnEdge;  // mesh edge -> point numbers
  std::set<int> m_retriangulated;
  std::vector<int> m_replaced;
  std::vector<Result> m_results;
  std::set<Edge> m_cut;
};

// A crossing point on a mesh vertex keeps that vertex's number; any other takes base + point, for
// instance 103 for point 3 with base 100. Points are numbered from 1.
int Splitter::GlobalOfPoint(int point) const {
  const QVRPolyBooleanCell& cell = m_crossings.points[point - 1].onFirst;
  return cell.kind == 0 ? cell.a : m_made.base + point;
}

/// The triangles to remake: those a segment passes through and those with a point on a side.
void Splitter::CollectTriangles() {
  for (const auto& c : m_crossings.crossings) {
    auto& list = m_segmentsOf[c.firstTriangle];
    // Several crossings can name the same triangle and segment; the list holds the segment once.
    if (std::find(list.begin(), list.end(), c.segment) == list.end()) list.push_back(c.segment);
    m_retriangulated.insert(c.firstTriangle);
  }
  for (size_t k = 0; k < m_crossings.points.size(); ++k) {
    const QVRPolyBooleanCell& cell = m_crossings.points[k].onFirst;
    if (cell.kind != 1) continue;
    // Retriangulate looks sides up through MakeEdge, so cell.a must be the smaller number for the
    // point to be found.
    m_pointsOnEdge[{cell.a, cell.b}].push_back(static_cast<int>(k) + 1);
    QVRRawCollint around;
    // The triangles on this edge must all get the point, even one that no segment enters;
    // otherwise it would keep an unsplit side beside a split one.
    m_mesh->GetTrianglesAroundVertex(cell.a, around);
    for (int i = 1; i <= around.Size(); ++i) {
      int v[3];
      if (m_mesh->GetTriangle(around[i], v) && (v[0] == cell.b || v[1] == cell.b || v[2] == cell.b))
        m_retriangulated.insert(around[i]);
    }
  }
}

void Splitter::Retriangulate(int t) {
  int v[3];
  std::array<QVRMathPoint, 3> corners;
  if (!m_mesh->GetTriangle(t, v) || !m_mesh->GetTrianglePositions(t, corners[0], corners[1], corners[2])) return;
  const QVRMathVector normal = (corners[1] - corners[0]).Cross(corners[2] - corners[0]);
  // Without area or with a repeated corner there is no plane to work in, so the triangle is kept
  // as it is.
  if (!(normal.Norm() > 0.0) || v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) {
    m_results.push_back({{v[0], v[1], v[2]}, t, false});
    return;
  }
  LocalTriangulation local({v[0], v[1], v[2]}, corners);
  for (int s = 0; s < 3; ++s) {
    const int a = v[s], b = v[(s + 1) % 3];
    auto it = m_pointsOnEdge.find(MakeEdge(a, b));
    if (it == m_pointsOnEdge.end()) continue;
    // One order along the edge for both of its triangles: from its lower vertex number.
    const QVRMathPoint& low = corners[a < b ? s : (s + 1) % 3];
    const QVRMathVector direction = corners[a < b ? (s + 1) % 3 : s] - low;
    std::vector<std::pair<double, int>> order;
    for (int point : it->second) order.emplace_back(direction.Dot(m_crossings.points[point - 1].position - low), point);
    std::sort(order.begin(), order.end());
    // On a side running from 7 to 3 the distances are taken from 3. Points at 0.2 and 0.6 are
    // therefore inserted as 0.6, 0.2, the order met when coming from 7.
    if (a > b) std::reverse(order.begin(), order.end());
    std::vector<std::pair<int, QVRMathPoint>> points;
    for (const auto& [along, point] : order)
      points.emplace_back(GlobalOfPoint(point), m_crossings.points[point - 1].position);
    local.InsertSide(s, points);
  }
  auto it = m_segmentsOf.find(t);
  if (it != m_segmentsOf.end()) {
    auto localOf = [&](int point) {
      const int id = GlobalOfPoint(point);
      const int existing = local.Local(id);
      return existing >= 0 ? existing : local.InsertInside(id, m_crossings.points[point - 1].position);
    };
    // The ends of all segments go in before the first one is traced, so a segment that runs over
    // another's end meets it as a vertex.
    for (int segment : it->second) {
      const auto& s = m_crossings.segments[segment - 1];
      localOf(s.first);
      localOf(s.second);
    }
    for (int segment : it->second) {
      const auto& s = m_crossings.segments[segment - 1];
      local.InsertSegment(localOf(s.first), localOf(s.second), m_made);
    }
  }
  std::vector<std::array<int, 3>> triangles;
  // m_cut gathers the cut sides of all remade triangles, in global numbers; OpenCuts needs the
  // complete set.
  local.Results(triangles, m_cut);
  for (const auto& c : triangles) m_results.push_back({c, 0, true});
  m_replaced.push_back(t);
}

/// Gives every vertex of a cut one copy per fan of its triangles between cut sides (or, with the
/// option, per connected piece of the split surface).
void Splitter::OpenCuts() {
  std::set<int> onCut;
  for (const Edge& e : m_cut) {
    onCut.insert(e.first);
    onCut.insert(e.second);
  }
  std::map<int, std::vector<int>> around;  // cut vertex -> results
  std::map<Edge, std::vector<int>> sides;
  for (int r = 0; r < static_cast<int>(m_results.size()); ++r)
    for (int k = 0; k < 3; ++k) {
      const int a = m_results[r].v[k], b = m_results[r].v[(k + 1) % 3];
      if (onCut.count(a)) around[a].push_back(r);
      if (m_separatingOnly) sides[MakeEdge(a, b)].push_back(r);
    }
  // Joins triangles across uncut sides into the connected pieces of the surface. This has to come
  // before corners are renumbered below.
  QVRDisjointSets pieces(static_cast<int>(m_results.size()));
  if (m_separatingOnly)
    for (const auto& [e, list] : sides)
      if (!m_cut.count(e))
        for (size_t i = 1; i < list.size(); ++i) pieces.Join(list[0], list[i]);
  for (const auto& [v, list] : around) {
    std::map<int, int> groupOf;  // result -> local group
    QVRDisjointSets fans(static_cast<int>(list.size()));
    for (size_t i = 0; i < list.size(); ++i) groupOf[list[i]] = static_cast<int>(i);
    for (size_t i = 0; i < list.size(); ++i)
      for (size_t j = i + 1; j < list.size(); ++j) {
        const auto &x = m_results[list[i]].v, &y = m_results[list[j]].v;
        // With the option, two triangles of one piece stay together even when a cut runs between
        // them at v.
        bool joined = m_separatingOnly && pieces.Find(list[i]) == pieces.Find(list[j]);
        for (int k = 0; k < 3 && !joined; ++k) {
          const int w = x[k];
          // Sharing a second corner w means sharing the side v-w, which joins the triangles unless
          // it is cut. Six triangles around v with two opposite cut sides form two fans of three;
          // with a single cut side they stay one fan, connected the other way round.
          if (w == v || m_cut.count(MakeEdge(v, w))) continue;
          if (y[0] == w || y[1] == w || y[2] == w) joined = true;
        }
        if (joined) fans.Join(static_cast<int>(i), static_cast<int>(j));
      }
    std::map<int, int> copyOf;  // fan root -> vertex number
    QVRMathPoint position;
    if (v > m_made.base)
      position = m_made.positions[v - m_made.base - 1];
    else
      m_mesh->GetVertexPosition(v, position);
    for (size_t i = 0; i < list.size(); ++i) {
      const int root = fans.Find(static_cast<int>(i));
      // The fan with root 0 keeps the number v, so a vertex with that one fan is not copied.
      if (root == 0) continue;
      auto it = copyOf.find(root);
      const int copy = it != copyOf.end() ? it->second : (copyOf[root] = m_made.Add(position));
      Result& r = m_results[list[i]];
      for (int& c : r.v)
        if (c == v) c = copy;
      // This also reaches triangles that merely touch the cut with a corner; their old version
      // must be replaced too.
      r.changed = true;
    }
  }
}

/// New vertices and triangles first, then the replaced triangles go.
void Splitter::WriteBack() {
  // Mesh vertices are made on first use and shared by the triangles that name the point. Made
  // points that no changed triangle uses never enter the mesh.
  std::map<int, int> number;  // made point -> mesh vertex
  for (Result& r : m_results) {
    if (!r.changed) continue;
    for (int& c : r.v) {
      if (c <= m_made.base) continue;
      auto it = number.find(c);
      if (it == number.end()) it = number.emplace(c, m_mesh->AddVertex(m_made.positions[c - m_made.base - 1])).first;
      c = it->second;
    }
  }
  for (const Result& r : m_results)
    if (r.changed) m_mesh->AddTriangle(r.v[0], r.v[1], r.v[2]);
  for (const Result& r : m_results)
    if (r.changed && r.number) m_mesh->RemoveTriangle(r.number, 0);
  for (int t : m_replaced) m_mesh->RemoveTriangle(t, 0);
}

void Splitter::Run() {
  // Crossing point k, when it is not a vertex of the mesh, is numbered base + k; the points made
  // by the split come after them.
  m_made.base = m_mesh->GetMaxVertexNumber();
  m_made.positions.reserve(m_crossings.points.size());
  for (const auto& p : m_crossings.points) m_made.positions.push_back(p.position);
  CollectTriangles();
  for (int t : m_retriangulated) Retriangulate(t);
  // Untouched triangles are listed as well, because one with a corner on a cut belongs to a fan
  // there and may need the copy.
  for (int t = 1; t <= m_mesh->GetMaxTriangleNumber(); ++t) {
    int v[3];
    if (!m_retriangulated.count(t) && m_mesh->GetTriangle(t, v)) m_results.push_back({{v[0], v[1], v[2]}, t, false});
  }
  OpenCuts();
  WriteBack();
}

}  // namespace

long QVRPolyBooleanOper::Run(QVRIPolyMesh* first, QVRIPolyMesh* second) {
  if (!first || !second) return QVR_E_POINTER;
  if (m_operation != 2) return QVR_E_FAIL;
  QVRPolyBooleanSegmentsOper segments(m_exact, first, second);
  segments.SetOperation(m_operation);
  const long code = segments.Run();
  if (code != QVR_S_OK) return code;
  const QVRPolyBooleanSegments* crossings = segments.GetIntersectionSegments();
  if (!crossings) return QVR_S_OK;
  // Splitter refers to the crossings without copying them, so segments has to stay in scope until
  // Run returns.
  Splitter(first, *crossings, m_separatingCutsOnly).Run();
  return QVR_S_OK;
}
