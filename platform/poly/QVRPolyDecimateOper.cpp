/*
 * Reduces the triangles of a mesh by collapsing edges, cheapest first, with the cost measured by
 * error quadrics. Decimate checks the options, then has a Decimator copy the mesh (Read), collapse
 * edges on the copy (Run) and transfer the result (WriteBack); the mesh is not modified before
 * that last step. Read also locks the vertices that must stay and gives each vertex the planes of
 * its surroundings. Run takes candidates from a heap, where stamps per vertex tell outdated ones
 * apart, and Apply queues the edges around each kept vertex again.
 */
#include "QVRPolyDecimateOper.h"

#include "QVRIPolyMesh.h"
#include "QVRMathVector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <queue>
#include <vector>

namespace {

/// Symmetric 4x4 error quadric of planes n.x + d = 0: the sum of (n.x + d)^2.
struct Quadric {
  // xx xy xz xd yy yz yd zz zd dd
  std::array<double, 10> q{};

  // With a unit normal and weight 1 this adds the squared distance to the plane. For z = 2, n =
  // (0,0,1) and d = -2 set zz = 1, zd = -2, dd = 4; Error at (0,0,5) is then 25 - 20 + 4 = 9, the
  // square of 3.
  void AddPlane(const QVRMathVector& n, double d, double weight) {
    const double a = n[0], b = n[1], c = n[2];
    const double v[10] = {a * a, a * b, a * c, a * d, b * b, b * c, b * d, c * c, c * d, d * d};
    for (int i = 0; i < 10; ++i) q[i] += weight * v[i];
  }
  Quadric& operator+=(const Quadric& o) {
    for (int i = 0; i < 10; ++i) q[i] += o.q[i];
    return *this;
  }
  double Error(const QVRMathPoint& p) const {
    const double x = p[0], y = p[1], z = p[2];
    const double e = q[0] * x * x + 2 * q[1] * x * y + 2 * q[2] * x * z + 2 * q[3] * x + q[4] * y * y +
                     2 * q[5] * y * z + 2 * q[6] * y + q[7] * z * z + 2 * q[8] * z + q[9];
    // A sum of squares cannot be negative, but rounding can make it slightly so near the planes.
    return e > 0.0 ? e : 0.0;
  }
  /// The point of least error; false when the 3x3 part is too close to singular.
  bool Minimum(QVRMathPoint& p) const {
    const double a = q[0], b = q[1], c = q[2], e = q[4], f = q[5], i = q[7];
    const double det = a * (e * i - f * f) - b * (b * i - f * c) + c * (b * f - e * c);
    const double scale = (a + e + i) / 3.0;
    // The determinant is compared with the cube of the mean diagonal term, so the test does not
    // depend on how many planes were added. In a flat region the normals are all parallel, the
    // determinant is about 0 and there is no single best point.
    if (!(std::fabs(det) > 1e-9 * scale * scale * scale)) return false;
    const double r0 = -q[3], r1 = -q[6], r2 = -q[8];
    p[0] = (r0 * (e * i - f * f) - b * (r1 * i - f * r2) + c * (r1 * f - e * r2)) / det;
    p[1] = (a * (r1 * i - f * r2) - r0 * (b * i - f * c) + c * (b * r2 - r1 * c)) / det;
    p[2] = (a * (e * r2 - r1 * f) - b * (b * r2 - r1 * c) + r0 * (b * f - e * c)) / det;
    return p.IsFinite();
  }
};

struct Triangle {
  std::array<int, 3> v;
  int number;     // mesh number
  bool selected;  // in the decimated set
  bool alive = true;
  bool changed = false;
};

struct Candidate {
  double cost;
  int from, to;  // `from` collapses into `to`
  unsigned stampFrom, stampTo;
  // Makes std::greater give a heap with the lowest cost on top. Equal costs are ordered by vertex
  // numbers, so the sequence of collapses does not depend on the order of insertion.
  bool operator>(const Candidate& o) const {
    if (cost != o.cost) return cost > o.cost;
    if (to != o.to) return to > o.to;
    return from > o.from;
  }
};

struct Collapse {
  int from = 0, to = 0;
  QVRMathPoint position;
  double cost = 0.0;
};

/// The working state of one decimation: the mesh's live triangles with their fans, the vertices'
/// positions, quadrics and locks.
class Decimator {
public:
  Decimator(QVRIPolyMesh* mesh, int type, bool freezeBoundary) : m_mesh(mesh), m_type(type), m_freeze(freezeBoundary) {}

  bool Read(const QVRRawCollint* selection);
  int Run(int criterion, int count, double deviation);
  void WriteBack();

private:
  bool HasCorner(const Triangle& t, int v) const { return t.v[0] == v || t.v[1] == v || t.v[2] == v; }
  void Lock();
  void LockSingularVertex(int v);
  void BuildQuadrics();
  void Neighbours(int v, std::vector<int>& out) const;
  int EdgeTriangles(int a, int b, int opposite[2]) const;
  bool Allowed(int from, int to) const;
  bool KeepsShape(int from, int to, const QVRMathPoint& p) const;
  bool Evaluate(int a, int b, Collapse& best) const;
  bool EvaluateDirection(int from, int to, Collapse& c) const;
  void Push(int a, int b);
  void Apply(const Collapse& c);

  QVRIPolyMesh* m_mesh;
  // 0 lets the kept vertex move to the point of least error; otherwise it stays where it is.
  int m_type;
  bool m_freeze;
  double m_areaFloor = 0.0;
  std::vector<Triangle> m_tris;
  // Holds indices into m_tris, each at most once per vertex; slot 0 is unused because vertex
  // numbers start at 1.
  std::vector<std::vector<int>> m_fan;  // indexed by vertex number
  std::vector<QVRMathPoint> m_pos;
  std::vector<Quadric> m_quadric;
  std::vector<unsigned char> m_locked, m_border, m_alive, m_moved;
  // Raised whenever a collapse involves the vertex; a queued candidate is current only while both
  // its stamps still match.
  std::vector<unsigned> m_stamp;
  int m_selectedAlive = 0;
  std::priority_queue<Candidate, std::vector<Candidate>, std::greater<Candidate>> m_heap;
};

// Not normalized: its length is twice the area of the triangle, which KeepsShape uses as its
// measure of size.
QVRMathVector Normal(const QVRMathPoint& a, const QVRMathPoint& b, const QVRMathPoint& c) {
  return (b - a).Cross(c - a);
}

bool Decimator::Read(const QVRRawCollint* selection) {
  const int nv = m_mesh->GetMaxVertexNumber();
  m_fan.assign(nv + 1, {});
  m_pos.assign(nv + 1, QVRMathPoint());
  m_locked.assign(nv + 1, 0);
  m_border.assign(nv + 1, 0);
  m_alive.assign(nv + 1, 0);
  m_moved.assign(nv + 1, 0);
  m_stamp.assign(nv + 1, 0);
  for (int v = 1; v <= nv; ++v)
    if (m_mesh->IsAVertex(v) && m_mesh->GetVertexPosition(v, m_pos[v])) m_alive[v] = 1;

  const int nt = m_mesh->GetMaxTriangleNumber();
  // Without a selection every triangle is chosen; numbers out of range in a selection are ignored.
  std::vector<unsigned char> chosen(nt + 1, selection ? 0 : 1);
  if (selection)
    for (int i = 1; i <= selection->Size(); ++i)
      if ((*selection)[i] >= 1 && (*selection)[i] <= nt) chosen[(*selection)[i]] = 1;
  QVRMathBox box;
  for (int t = 1; t <= nt; ++t) {
    int v[3];
    if (!m_mesh->IsATriangle(t) || !m_mesh->GetTriangle(t, v)) continue;
    Triangle tri{{v[0], v[1], v[2]}, t, chosen[t] != 0};
    const int index = static_cast<int>(m_tris.size());
    m_tris.push_back(tri);
    for (int k = 0; k < 3; ++k) {
      // A corner that is not a readable vertex ends the whole operation, since the position and
      // fan tables could not describe it.
      if (v[k] < 1 || v[k] > nv || !m_alive[v[k]]) return false;
      // A triangle with a repeated corner enters that vertex's fan once: corners 5, 5, 7 go to the
      // fans of 5 and 7.
      if (k == 0 || (v[k] != v[0] && (k == 1 || v[k] != v[1]))) m_fan[v[k]].push_back(index);
      if (m_pos[v[k]].IsFinite()) box.AddInside(m_pos[v[k]]);
    }
    if (tri.selected) ++m_selectedAlive;
  }
  const double diagonal = box.GetDiagonal();
  // Tied to the size of the model, so that the test for vanishing triangles works at any scale: a
  // diagonal of 10 gives 1e-12.
  m_areaFloor = 1e-14 * diagonal * diagonal;
  Lock();
  BuildQuadrics();
  return true;
}

/// Locks the vertices that must neither move nor go.
void Decimator::Lock() {
  // Locking the corners of unselected triangles keeps those triangles exactly as they are, and
  // also means that a vertex which goes has only selected triangles around it.
  for (const Triangle& t : m_tris) {
    const bool repeated = t.v[0] == t.v[1] || t.v[1] == t.v[2] || t.v[2] == t.v[0];
    const bool finite = m_pos[t.v[0]].IsFinite() && m_pos[t.v[1]].IsFinite() && m_pos[t.v[2]].IsFinite();
    if (!t.selected || repeated || !finite)
      for (int k = 0; k < 3; ++k) m_locked[t.v[k]] = 1;
  }
  for (int v = 1; v < static_cast<int>(m_fan.size()); ++v)
    if (!m_fan[v].empty()) LockSingularVertex(v);
}

/// The sides opposite v in its triangles must form one path (a border vertex) or one cycle, each
/// side run the other way by the next triangle; anything else locks v (and, for an edge of more
/// than two triangles, its other end through that end's own test).
void Decimator::LockSingularVertex(int v) {
  // For triangles (v,1,2) and (v,2,3) the links are 1-2 and 2-3. Only 1 is a start without being
  // an end, so v is on a border and the walk goes 1, 2, 3. A further triangle (v,3,1) closes the
  // cycle and leaves no free start.
  std::vector<std::pair<int, int>> links;  // (next, previous) corner around v in each triangle
  for (int index : m_fan[v]) {
    const Triangle& t = m_tris[index];
    for (int k = 0; k < 3; ++k)
      if (t.v[k] == v) links.emplace_back(t.v[(k + 1) % 3], t.v[(k + 2) % 3]);
  }
  std::vector<int> starts, ends;
  for (const auto& l : links) {
    starts.push_back(l.first);
    ends.push_back(l.second);
  }
  std::sort(starts.begin(), starts.end());
  std::sort(ends.begin(), ends.end());
  const bool uniqueStarts = std::adjacent_find(starts.begin(), starts.end()) == starts.end();
  const bool uniqueEnds = std::adjacent_find(ends.begin(), ends.end()) == ends.end();
  // A repeated start or end means that two triangles run along the same side at v in the same
  // direction, through opposed orientations or too many triangles on the side.
  if (!uniqueStarts || !uniqueEnds) {
    m_locked[v] = 1;
    return;
  }
  // Walk from a side whose start ends no other side (a border fan), or from any side.
  std::vector<int> free;
  std::set_difference(starts.begin(), starts.end(), ends.begin(), ends.end(), std::back_inserter(free));
  // Several free starts are several open fans that touch only at v.
  if (free.size() > 1) {
    m_locked[v] = 1;
    return;
  }
  m_border[v] = free.empty() ? 0 : 1;
  int current = free.empty() ? links.front().first : free.front();
  std::vector<unsigned char> visited(links.size(), 0);
  size_t walked = 0;
  for (; walked < links.size(); ++walked) {
    size_t k = 0;
    while (k < links.size() && (visited[k] || links[k].first != current)) ++k;
    if (k == links.size()) break;
    visited[k] = 1;
    current = links[k].second;
  }
  // The walk closed or ended before using each link, so v joins separate fans.
  if (walked != links.size()) m_locked[v] = 1;
  if (m_border[v] && m_freeze) m_locked[v] = 1;
}

void Decimator::BuildQuadrics() {
  m_quadric.assign(m_fan.size(), Quadric());
  for (const Triangle& t : m_tris) {
    if (!t.selected) continue;
    const QVRMathPoint &a = m_pos[t.v[0]], &b = m_pos[t.v[1]], &c = m_pos[t.v[2]];
    QVRMathVector n = Normal(a, b, c);
    if (!(n.Norm() > 0.0) || !a.IsFinite() || !b.IsFinite() || !c.IsFinite()) continue;
    n.Normalize();
    // Puts the plane n.x + d = 0 through corner a.
    const double d = -n.Dot(a.AsVector());
    for (int k = 0; k < 3; ++k) m_quadric[t.v[k]].AddPlane(n, d, 1.0);
    // Border sides: the plane through the side across the surface keeps the border in place.
    for (int k = 0; k < 3; ++k) {
      const int p = t.v[k], q = t.v[(k + 1) % 3];
      int opposite[2];
      // Unselected triangles are counted too, so the rim of a selection inside the surface is not
      // taken for a border.
      if (EdgeTriangles(p, q, opposite) != 1) continue;
      // Lies in the triangle's plane, perpendicular to the side. For a side along x in the plane z
      // = 0 it points along y: sliding along the border costs nothing, while leaving it by 2 costs
      // 4.
      QVRMathVector across = (m_pos[q] - m_pos[p]).Cross(n);
      if (!(across.Norm() > 0.0)) continue;
      across.Normalize();
      const double dd = -across.Dot(m_pos[p].AsVector());
      m_quadric[p].AddPlane(across, dd, 1.0);
      m_quadric[q].AddPlane(across, dd, 1.0);
    }
  }
}

void Decimator::Neighbours(int v, std::vector<int>& out) const {
  out.clear();
  for (int index : m_fan[v]) {
    const Triangle& t = m_tris[index];
    for (int k = 0; k < 3; ++k)
      if (t.v[k] != v && std::find(out.begin(), out.end(), t.v[k]) == out.end()) out.push_back(t.v[k]);
  }
}

/// Number of live triangles on the edge a-b, with the opposite corners of the first two.
int Decimator::EdgeTriangles(int a, int b, int opposite[2]) const {
  // Counts past two so that callers can recognize an edge with too many triangles; `opposite` is
  // written only for the triangles found, up to two.
  int count = 0;
  for (int index : m_fan[a]) {
    const Triangle& t = m_tris[index];
    if (!HasCorner(t, b)) continue;
    if (count < 2)
      for (int k = 0; k < 3; ++k)
        if (t.v[k] != a && t.v[k] != b) opposite[count] = t.v[k];
    ++count;
  }
  return count;
}

/// Topological test of the collapse of `from` into `to`.
bool Decimator::Allowed(int from, int to) const {
  // Only the vertex that goes has to be unlocked. A locked `to` is accepted, and EvaluateDirection
  // then leaves it in place.
  if (!m_alive[from] || !m_alive[to] || m_locked[from]) return false;
  int opposite[2] = {0, 0};
  const int onEdge = EdgeTriangles(from, to, opposite);
  if (onEdge < 1 || onEdge > 2) return false;
  // A border vertex may slide only along a border edge; collapsing it across the surface would
  // pull the border inwards.
  if (m_border[from] && onEdge != 1) return false;
  if (onEdge == 1 && !m_border[from]) return false;
  // Link condition: the common neighbours are exactly the opposite corners of the edge.
  std::vector<int> nFrom, nTo;
  Neighbours(from, nFrom);
  Neighbours(to, nTo);
  int common = 0;
  for (int w : nFrom)
    if (w != to && std::find(nTo.begin(), nTo.end(), w) != nTo.end()) {
      // A further common neighbour w would have its edges to both ends merged into one, which
      // would then carry the triangles of both.
      if (w != opposite[0] && (onEdge < 2 || w != opposite[1])) return false;
      ++common;
    }
  if (common != onEdge) return false;
  // An opposite corner must keep a triangle, and no two triangles may end on the same corners.
  for (int k = 0; k < onEdge; ++k) {
    int left = 0;
    for (int index : m_fan[opposite[k]])
      if (!HasCorner(m_tris[index], from) || !HasCorner(m_tris[index], to)) ++left;
    if (left == 0) return false;
  }
  // In a tetrahedron each vertex has three neighbours, and a collapse would leave two triangles on
  // the same three corners.
  if (onEdge == 2 && nFrom.size() <= 3 && nTo.size() <= 3) return false;
  // The kept vertex must keep a triangle: a lone triangle does not vanish.
  return static_cast<int>(m_fan[from].size() + m_fan[to].size()) > 2 * onEdge;
}

/// No triangle that moves folds over or loses its area.
bool Decimator::KeepsShape(int from, int to, const QVRMathPoint& p) const {
  for (int moving : {from, to}) {
    for (int index : m_fan[moving]) {
      const Triangle& t = m_tris[index];
      // These triangles disappear in the collapse, so their shape afterwards does not matter.
      if (HasCorner(t, from) && HasCorner(t, to)) continue;
      QVRMathPoint before[3], after[3];
      for (int k = 0; k < 3; ++k) {
        before[k] = m_pos[t.v[k]];
        after[k] = (t.v[k] == from || t.v[k] == to) ? p : before[k];
      }
      // Triangles that stay put are not judged, so a sliver already present at a kept vertex that
      // does not move cannot block the collapse.
      if (after[0] == before[0] && after[1] == before[1] && after[2] == before[2]) continue;
      const QVRMathVector n0 = Normal(before[0], before[1], before[2]);
      const QVRMathVector n1 = Normal(after[0], after[1], after[2]);
      const double l0 = n0.Norm(), l1 = n1.Norm();
      if (!(l1 > m_areaFloor)) return false;
      // The cosine between old and new normal must be at least 0.1, a turn of at most about 84
      // degrees. A triangle without area before has no direction to compare.
      if (l0 > 0.0 && n0.Dot(n1) < 0.1 * l0 * l1) return false;
    }
  }
  return true;
}

bool Decimator::EvaluateDirection(int from, int to, Collapse& c) const {
  if (!Allowed(from, to)) return false;
  Quadric q = m_quadric[from];
  q += m_quadric[to];
  QVRMathPoint p = m_pos[to];
  if (m_type == 0 && !m_locked[to]) {
    QVRMathPoint best;
    // Without a unique minimum the choice is between the two ends and the middle. The strict
    // comparison prefers the position of `to` on ties, so nothing moves in a flat region.
    if (!q.Minimum(best)) {
      best = m_pos[to];
      for (const QVRMathPoint& other : {m_pos[from], (m_pos[from] + m_pos[to]) * 0.5})
        if (q.Error(other) < q.Error(best)) best = other;
    }
    p = best;
  }
  if (!KeepsShape(from, to, p)) {
    // If the best point folds a triangle, the collapse gets a second chance with the kept vertex
    // left where it is, at the cost computed for that place.
    if (p == m_pos[to] || !KeepsShape(from, to, m_pos[to])) return false;
    p = m_pos[to];
  }
  c.from = from;
  c.to = to;
  c.position = p;
  c.cost = q.Error(p);
  return true;
}

/// The cheaper allowed direction of the edge a-b; the lower vertex number is kept on ties.
bool Decimator::Evaluate(int a, int b, Collapse& best) const {
  const int low = std::min(a, b), high = std::max(a, b);
  Collapse c1, c2;
  const bool keepLow = EvaluateDirection(high, low, c1);
  const bool keepHigh = EvaluateDirection(low, high, c2);
  if (!keepLow && !keepHigh) return false;
  best = (keepLow && (!keepHigh || c1.cost <= c2.cost)) ? c1 : c2;
  return true;
}

// Queues the edge under its present stamps, or not at all when neither direction is possible; it
// can return when a later collapse changes one of its ends.
void Decimator::Push(int a, int b) {
  Collapse c;
  if (Evaluate(a, b, c)) m_heap.push({c.cost, c.from, c.to, m_stamp[c.from], m_stamp[c.to]});
}

// Expects a collapse that EvaluateDirection has just accepted. The fan of `to` goes first: it
// marks the triangles on the edge dead, and the loop over the fan of `from` relies on that to skip
// them.
void Decimator::Apply(const Collapse& c) {
  std::vector<int> keep;
  for (int index : m_fan[c.to]) {
    Triangle& t = m_tris[index];
    if (HasCorner(t, c.from)) {
      t.alive = false;
      --m_selectedAlive;
    } else {
      keep.push_back(index);
    }
  }
  for (int index : m_fan[c.from]) {
    Triangle& t = m_tris[index];
    if (!t.alive) continue;
    for (int k = 0; k < 3; ++k)
      if (t.v[k] == c.from) t.v[k] = c.to;
    t.changed = true;
    keep.push_back(index);
  }
  m_fan[c.to] = keep;
  m_fan[c.from].clear();
  // The opposite corners lose the collapsed triangles from their fans.
  std::vector<int> around;
  Neighbours(c.to, around);
  for (int w : around) {
    auto& fan = m_fan[w];
    fan.erase(std::remove_if(fan.begin(), fan.end(), [this](int index) { return !m_tris[index].alive; }), fan.end());
  }
  if (m_pos[c.to] != c.position) {
    m_pos[c.to] = c.position;
    m_moved[c.to] = 1;
  }
  // The kept vertex takes over the planes of the vertices merged into it, so later costs measure
  // the distance from the surface as read, not from the last intermediate one.
  m_quadric[c.to] += m_quadric[c.from];
  m_alive[c.from] = 0;
  // Outdates the queued candidates at both ends without searching the heap.
  ++m_stamp[c.to];
  ++m_stamp[c.from];
  for (int w : around) Push(c.to, w);
}

int Decimator::Run(int criterion, int count, double deviation) {
  for (int v = 1; v < static_cast<int>(m_fan.size()); ++v) {
    // An edge between two unlocked vertices is queued from its lower end, one with a locked end
    // from the other end, and one with both ends locked not at all.
    if (m_locked[v] || m_fan[v].empty()) continue;
    std::vector<int> around;
    Neighbours(v, around);
    for (int w : around)
      if (m_locked[w] || v < w) Push(v, w);
  }
  const int start = m_selectedAlive;
  // Costs are sums of squared distances, so the deviation is squared: 0.1 gives 0.01. As no single
  // term exceeds the sum, the limit also holds for each plane by itself.
  const double limit = deviation * deviation;
  while (!m_heap.empty()) {
    // The count refers to selected triangles. An inner edge takes two at once, so a target of 10
    // reached from 11 can end at 9.
    if (criterion == 1 && m_selectedAlive <= count) break;
    const Candidate top = m_heap.top();
    m_heap.pop();
    if (!m_alive[top.from] || !m_alive[top.to] || top.stampFrom != m_stamp[top.from] || top.stampTo != m_stamp[top.to])
      continue;
    Collapse c;
    // Stamps cover only the two ends, while collapses nearby may have changed the triangles around
    // them, so validity and position are worked out again.
    if (!EvaluateDirection(top.from, top.to, c)) continue;
    // The cost can rise when the point chosen earlier would now fold a triangle. The candidate
    // then goes back to its proper place in the heap; the small margins absorb rounding, also for
    // a cost of 0.
    if (c.cost > top.cost * (1.0 + 1e-12) + 1e-300) {
      m_heap.push({c.cost, c.from, c.to, top.stampFrom, top.stampTo});
      continue;
    }
    // The heap yields rising costs, so the first one above the limit ends the work.
    if (criterion == 2 && c.cost > limit) break;
    Apply(c);
  }
  return start - m_selectedAlive;
}

/// New triangles first, then the old ones go with the vertices they leave without triangle.
void Decimator::WriteBack() {
  // Adding before removing keeps a vertex whose triangles are all replaced from being without a
  // triangle in between, which would take it away with the old ones.
  for (const Triangle& t : m_tris)
    if (t.alive && t.changed) m_mesh->AddTriangle(t.v[0], t.v[1], t.v[2]);
  for (int v = 1; v < static_cast<int>(m_pos.size()); ++v)
    if (m_alive[v] && m_moved[v]) m_mesh->SetVertexPosition(v, m_pos[v]);
  for (const Triangle& t : m_tris)
    if (!t.alive || t.changed) m_mesh->RemoveTriangle(t.number, 1);
}

}  // namespace

QVRPolyDecimateOper::QVRPolyDecimateOper(QVRIPolyMesh* mesh, QVRPolyBarCollapseOper*) : m_mesh(mesh) {}

int QVRPolyDecimateOper::Run() { return Decimate(nullptr); }

int QVRPolyDecimateOper::RunOnSelectedTriangles(const QVRRawCollint& triangles) { return Decimate(&triangles); }

// Returns the number of triangles removed, -1 without a mesh or when it cannot be read, -2 for
// options out of range.
int QVRPolyDecimateOper::Decimate(const QVRRawCollint* selection) {
  if (!m_mesh) return -1;
  if ((m_type != 0 && m_type != 1) || (m_criterion != 1 && m_criterion != 2)) return -2;
  // Written as a negation so that a NaN deviation is refused along with negative and infinite
  // ones.
  if (m_criterion == 2 && !(m_chordalDeviation >= 0.0 && std::isfinite(m_chordalDeviation))) return -2;
  Decimator decimator(m_mesh, m_type, m_freezeBoundary);
  if (!decimator.Read(selection)) return -1;
  const int removed = decimator.Run(m_criterion, m_triangleCount, m_chordalDeviation);
  decimator.WriteBack();
  return removed;
}
