#include "QVRPolyConstrainedTriangulation2D.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

// Grid coordinates stay below 2^60 in absolute value, so that differences fit in 61 bits and the
// products of an orientation test in 122.
constexpr double kGridLimit = 1152921504606846976.0;  // 2^60

int Sign(__int128 d) { return d > 0 ? 1 : (d < 0 ? -1 : 0); }

int Next(int i) { return i == 2 ? 0 : i + 1; }
int Prev(int i) { return i == 0 ? 2 : i - 1; }

}  // namespace

int QVRPolyConstrainedTriangulation2D::AddPoint(double x, double y) {
  m_x.push_back(x);
  m_y.push_back(y);
  return static_cast<int>(m_x.size()) - 1;
}

int QVRPolyConstrainedTriangulation2D::Orientation(int a, int b, int c) const {
  const __int128 d = static_cast<__int128>(m_gx[b] - m_gx[a]) * (m_gy[c] - m_gy[a]) -
                     static_cast<__int128>(m_gy[b] - m_gy[a]) * (m_gx[c] - m_gx[a]);
  return Sign(d);
}

bool QVRPolyConstrainedTriangulation2D::OnOpenSegment(int a, int b, int c) const {
  if (c == a || c == b || Orientation(a, b, c) != 0) return false;
  const __int128 fromA = static_cast<__int128>(m_gx[c] - m_gx[a]) * (m_gx[b] - m_gx[a]) +
                         static_cast<__int128>(m_gy[c] - m_gy[a]) * (m_gy[b] - m_gy[a]);
  const __int128 fromB = static_cast<__int128>(m_gx[c] - m_gx[b]) * (m_gx[a] - m_gx[b]) +
                         static_cast<__int128>(m_gy[c] - m_gy[b]) * (m_gy[a] - m_gy[b]);
  return fromA > 0 && fromB > 0;
}

bool QVRPolyConstrainedTriangulation2D::CrossesProperly(int a, int b, int c, int d) const {
  return Orientation(a, b, c) * Orientation(a, b, d) < 0 && Orientation(c, d, a) * Orientation(c, d, b) < 0;
}

int QVRPolyConstrainedTriangulation2D::NewTriangle(int a, int b, int c) {
  Triangle t{{a, b, c}, {-1, -1, -1}, {false, false, false}};
  m_triangles.push_back(t);
  const int index = static_cast<int>(m_triangles.size()) - 1;
  m_vertexTriangle[a] = m_vertexTriangle[b] = m_vertexTriangle[c] = index;
  return index;
}

void QVRPolyConstrainedTriangulation2D::Link(int t, int side, int u, int uSide) {
  if (t >= 0) m_triangles[t].n[side] = u;
  if (u >= 0) m_triangles[u].n[uSide] = t;
}

int QVRPolyConstrainedTriangulation2D::SideOf(int t, int a, int b) const {
  const Triangle& tr = m_triangles[t];
  for (int i = 0; i < 3; ++i)
    if (tr.v[i] == a && tr.v[Next(i)] == b) return i;
  return -1;
}

// ---------------------------------------------------------------------------------------------
// Triangulation of the convex hull: the points are taken in lexicographic order, so that each
// new point lies outside the hull of the earlier ones and sees a chain of its edges.

bool QVRPolyConstrainedTriangulation2D::Build() {
  const int n = GetNbPoints();
  m_triangles.clear();
  m_gx.assign(n, 0);
  m_gy.assign(n, 0);
  for (int i = 0; i < n; ++i) {
    const double qx = m_x[i] / m_arithmetic.GetStep(), qy = m_y[i] / m_arithmetic.GetStep();
    if (!std::isfinite(qx) || !std::isfinite(qy) || std::fabs(qx) > kGridLimit || std::fabs(qy) > kGridLimit)
      return false;
    m_gx[i] = std::llround(qx);
    m_gy[i] = std::llround(qy);
  }
  m_vertexTriangle.assign(n, -1);
  m_hullNext.assign(n, -1);
  m_hullPrev.assign(n, -1);
  m_hullTriangle.assign(n, -1);
  std::vector<int> order(n);
  for (int i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [this](int a, int b) {
    if (m_gx[a] != m_gx[b]) return m_gx[a] < m_gx[b];
    if (m_gy[a] != m_gy[b]) return m_gy[a] < m_gy[b];
    return a < b;
  });
  for (int i = 1; i < n; ++i)
    if (m_gx[order[i]] == m_gx[order[i - 1]] && m_gy[order[i]] == m_gy[order[i - 1]]) return false;
  int inserted = 0;
  if (!StartHull(order, inserted)) return true;  // all points on one line: no triangle
  for (int i = inserted; i < n; ++i)
    if (!InsertOnHull(order[i], order[i - 1])) {
      m_triangles.clear();
      return false;
    }
  return true;
}

// The first points up to the first one off their line: a fan from that point onto the chain.
bool QVRPolyConstrainedTriangulation2D::StartHull(const std::vector<int>& order, int& inserted) {
  const int n = static_cast<int>(order.size());
  if (n < 3) return false;
  int j = 2;
  while (j < n && Orientation(order[0], order[1], order[j]) == 0) ++j;
  if (j == n) return false;
  const int p = order[j];
  const bool left = Orientation(order[0], order[1], p) > 0;
  int previous = -1;
  for (int i = 0; i + 1 < j; ++i) {
    const int a = order[i], b = order[i + 1];
    if (left) {
      const int t = NewTriangle(a, b, p);  // sides: a-b hull, b-p, p-a
      if (previous >= 0) Link(previous, 1, t, 2);
      m_hullTriangle[a] = t;
      previous = t;
    } else {
      const int t = NewTriangle(b, a, p);  // sides: b-a hull, a-p, p-b
      if (previous >= 0) Link(previous, 2, t, 1);
      m_hullTriangle[b] = t;
      previous = t;
    }
  }
  const int first = 0, last = static_cast<int>(m_triangles.size()) - 1;
  if (left) {
    // Counter-clockwise hull: order[0] -> ... -> order[j-1] -> p -> order[0].
    for (int i = 0; i + 1 < j; ++i) {
      m_hullNext[order[i]] = order[i + 1];
      m_hullPrev[order[i + 1]] = order[i];
    }
    m_hullNext[order[j - 1]] = p, m_hullPrev[p] = order[j - 1], m_hullTriangle[order[j - 1]] = last;
    m_hullNext[p] = order[0], m_hullPrev[order[0]] = p, m_hullTriangle[p] = first;
  } else {
    // Counter-clockwise hull: order[0] -> p -> order[j-1] -> ... -> order[0].
    for (int i = 0; i + 1 < j; ++i) {
      m_hullNext[order[i + 1]] = order[i];
      m_hullPrev[order[i]] = order[i + 1];
    }
    m_hullNext[order[0]] = p, m_hullPrev[p] = order[0], m_hullTriangle[order[0]] = first;
    m_hullNext[p] = order[j - 1], m_hullPrev[order[j - 1]] = p, m_hullTriangle[p] = last;
  }
  inserted = j + 1;
  return true;
}

// p lies outside the hull; `last` (the point inserted before it) is a hull vertex next to the
// hull edges p sees.
bool QVRPolyConstrainedTriangulation2D::InsertOnHull(int p, int last) {
  int end = last;
  while (Orientation(end, m_hullNext[end], p) < 0) {
    end = m_hullNext[end];
    if (end == last) return false;
  }
  int start = last;
  while (Orientation(m_hullPrev[start], start, p) < 0) {
    start = m_hullPrev[start];
    if (start == last) return false;
  }
  if (start == end) return false;
  int previous = -1, first = -1;
  std::vector<int> made;
  for (int a = start; a != end;) {
    const int b = m_hullNext[a];
    const int old = m_hullTriangle[a];
    const int t = NewTriangle(b, a, p);  // sides: b-a against the old hull edge, a-p, p-b
    Link(t, 0, old, SideOf(old, a, b));
    if (previous >= 0) Link(previous, 2, t, 1);
    if (first < 0) first = t;
    previous = t;
    made.push_back(t);
    if (a != start) m_hullNext[a] = m_hullPrev[a] = -1;
    a = b;
  }
  m_hullNext[start] = p, m_hullPrev[p] = start, m_hullTriangle[start] = first;
  m_hullNext[p] = end, m_hullPrev[end] = p, m_hullTriangle[p] = previous;
  for (int t : made) Legalize(t, 0);
  return true;
}

// Flips away the edges opposite the newest point that are not Delaunay, so that the hull
// triangulation stays a Delaunay one and a regulariser later has little to do.
void QVRPolyConstrainedTriangulation2D::Legalize(int t, int side) {
  std::vector<std::pair<int, int>> stack{{t, side}};
  while (!stack.empty()) {
    const auto [cur, s] = stack.back();
    stack.pop_back();
    if (IsLocallyDelaunay(cur, s)) continue;
    const int other = m_triangles[cur].n[s];
    if (!Flip(cur, s)) continue;
    // The newest point is corner 0 of `cur` and corner 2 of `other`; the sides facing it are
    // side 1 of `cur` and side 0 of `other`.
    stack.push_back({cur, 1});
    stack.push_back({other, 0});
  }
}

// ---------------------------------------------------------------------------------------------
// Queries and flips.

int QVRPolyConstrainedTriangulation2D::FindDirectedSide(int a, int b, int& side) const {
  side = -1;
  if (a < 0 || a >= GetNbPoints() || m_vertexTriangle.empty()) return -1;
  const int start = m_vertexTriangle[a];
  if (start < 0) return -1;
  // Turn one way round a, then, when the hull stops the turn, the other way.
  for (int pass = 0; pass < 2; ++pass) {
    int t = start;
    do {
      const Triangle& tr = m_triangles[t];
      int i = tr.v[0] == a ? 0 : (tr.v[1] == a ? 1 : 2);
      if (tr.v[Next(i)] == b) {
        side = i;
        return t;
      }
      t = pass == 0 ? tr.n[i] : tr.n[Prev(i)];
    } while (t >= 0 && t != start);
    if (t == start) return -1;
  }
  return -1;
}

bool QVRPolyConstrainedTriangulation2D::Flip(int t, int side) {
  if (t < 0 || t >= static_cast<int>(m_triangles.size()) || side < 0 || side > 2) return false;
  Triangle& t1 = m_triangles[t];
  const int t2i = t1.n[side];
  if (t2i < 0 || t1.fixed[side]) return false;
  const int u = t1.v[side], v = t1.v[Next(side)], x = t1.v[Prev(side)];
  Triangle& t2 = m_triangles[t2i];
  const int s2 = SideOf(t2i, v, u);
  if (s2 < 0) return false;
  const int y = t2.v[Prev(s2)];
  if (Orientation(x, y, u) * Orientation(x, y, v) >= 0) return false;
  const int a = t1.n[Next(side)], b = t1.n[Prev(side)], c = t2.n[Next(s2)], d = t2.n[Prev(s2)];
  const bool fa = t1.fixed[Next(side)], fb = t1.fixed[Prev(side)], fc = t2.fixed[Next(s2)], fd = t2.fixed[Prev(s2)];
  // (u, v, x) and (v, u, y) become (x, u, y) and (y, v, x).
  t1 = Triangle{{x, u, y}, {b, c, t2i}, {fb, fc, false}};
  t2 = Triangle{{y, v, x}, {d, a, t}, {fd, fa, false}};
  if (c >= 0) m_triangles[c].n[SideOf(c, y, u)] = t;
  if (a >= 0) m_triangles[a].n[SideOf(a, x, v)] = t2i;
  // Hull sides that changed triangle.
  if (c < 0 && !m_hullNext.empty() && m_hullNext[u] == y) m_hullTriangle[u] = t;
  if (a < 0 && !m_hullNext.empty() && m_hullNext[v] == x) m_hullTriangle[v] = t2i;
  m_vertexTriangle[u] = t, m_vertexTriangle[x] = t, m_vertexTriangle[y] = t, m_vertexTriangle[v] = t2i;
  return true;
}

bool QVRPolyConstrainedTriangulation2D::IsLocallyDelaunay(int t, int side) const {
  const Triangle& tr = m_triangles[t];
  if (tr.n[side] < 0 || tr.fixed[side]) return true;
  const int s2 = SideOf(tr.n[side], tr.v[Next(side)], tr.v[side]);
  if (s2 < 0) return true;
  const int a = tr.v[0], b = tr.v[1], c = tr.v[2], d = m_triangles[tr.n[side]].v[Prev(s2)];
  // In-circle determinant of the counter-clockwise (a, b, c) with d, on grid coordinates taken
  // relative to d (exact differences); positive when d lies inside.
  const long double adx = m_gx[a] - m_gx[d], ady = m_gy[a] - m_gy[d];
  const long double bdx = m_gx[b] - m_gx[d], bdy = m_gy[b] - m_gy[d];
  const long double cdx = m_gx[c] - m_gx[d], cdy = m_gy[c] - m_gy[d];
  const long double al = adx * adx + ady * ady, bl = bdx * bdx + bdy * bdy, cl = cdx * cdx + cdy * cdy;
  const long double bc = bdx * cdy - cdx * bdy, ca = cdx * ady - adx * cdy, ab = adx * bdy - bdx * ady;
  const long double det = al * bc + bl * ca + cl * ab;
  const long double permanent = al * std::fabs(bc) + bl * std::fabs(ca) + cl * std::fabs(ab);
  return !(det > 1e-12L * permanent);
}

// ---------------------------------------------------------------------------------------------
// Constraints: the edges crossed by the segment are flipped away one by one (a crossed edge
// whose quadrilateral is not convex waits for its neighbours), which ends because no point lies
// on the open segment.

bool QVRPolyConstrainedTriangulation2D::InsertConstraint(int a, int b) {
  const int n = GetNbPoints();
  if (a < 0 || b < 0 || a >= n || b >= n || m_triangles.empty()) return false;
  std::vector<std::pair<int, int>> pending{{a, b}};
  while (!pending.empty()) {
    const auto [s, e] = pending.back();
    pending.pop_back();
    if (s == e || FixExistingEdge(s, e)) continue;
    std::vector<std::pair<int, int>> crossed;
    int split = -1;
    if (!CollectCrossedEdges(s, e, crossed, split)) return false;
    if (split >= 0) {
      pending.push_back({split, e});
      pending.push_back({s, split});
      continue;
    }
    if (!FlipCrossedEdges(s, e, crossed) || !FixExistingEdge(s, e)) return false;
  }
  return true;
}

bool QVRPolyConstrainedTriangulation2D::FixExistingEdge(int a, int b) {
  int side = -1;
  int t = FindDirectedSide(a, b, side);
  if (t < 0) t = FindDirectedSide(b, a, side);
  if (t < 0) return false;
  Triangle& tr = m_triangles[t];
  tr.fixed[side] = true;
  if (tr.n[side] >= 0) {
    const int other = SideOf(tr.n[side], tr.v[Next(side)], tr.v[side]);
    if (other >= 0) m_triangles[tr.n[side]].fixed[other] = true;
  }
  return true;
}

bool QVRPolyConstrainedTriangulation2D::CollectCrossedEdges(int a, int b, std::vector<std::pair<int, int>>& crossed,
                                                            int& split) {
  // The triangle at a whose angle holds the direction of b.
  const int first = m_vertexTriangle[a];
  if (first < 0) return false;
  int t = -1, right = -1, left = -1;
  for (int pass = 0; pass < 2 && t < 0; ++pass) {
    int cur = first;
    do {
      const Triangle& tr = m_triangles[cur];
      const int i = tr.v[0] == a ? 0 : (tr.v[1] == a ? 1 : 2);
      const int c = tr.v[Next(i)], d = tr.v[Prev(i)];
      if (OnOpenSegment(a, b, c) || OnOpenSegment(a, b, d)) {
        split = OnOpenSegment(a, b, c) ? c : d;
        return true;
      }
      if (Orientation(a, c, b) > 0 && Orientation(a, d, b) < 0) {
        t = cur, right = c, left = d;
        break;
      }
      cur = pass == 0 ? tr.n[i] : tr.n[Prev(i)];
    } while (cur >= 0 && cur != first);
    if (cur == first) break;
  }
  if (t < 0) return false;
  const int limit = static_cast<int>(m_triangles.size()) + 1;
  for (int step = 0; step < limit; ++step) {
    const int side = SideOf(t, right, left);
    if (side < 0 || m_triangles[t].fixed[side]) return false;
    crossed.push_back({right, left});
    const int u = m_triangles[t].n[side];
    if (u < 0) return false;
    const int us = SideOf(u, left, right);
    if (us < 0) return false;
    const int e = m_triangles[u].v[Prev(us)];
    if (e == b) return true;
    if (OnOpenSegment(a, b, e)) {
      split = e;
      return true;
    }
    const int o = Orientation(a, b, e);
    if (o == 0) return false;
    if (o < 0) right = e;
    else left = e;
    t = u;
  }
  return false;
}

bool QVRPolyConstrainedTriangulation2D::FlipCrossedEdges(int a, int b, std::vector<std::pair<int, int>>& crossed) {
  std::deque<std::pair<int, int>> queue(crossed.begin(), crossed.end());
  const long long k = static_cast<long long>(queue.size());
  const long long limit = 16 * k * k + 64;
  for (long long iteration = 0; !queue.empty(); ++iteration) {
    if (iteration > limit) return false;
    const auto [u, v] = queue.front();
    queue.pop_front();
    int side = -1;
    const int t = FindDirectedSide(u, v, side);
    if (t < 0) return false;
    const int t2 = m_triangles[t].n[side];
    if (t2 < 0) return false;
    const int x = m_triangles[t].v[Prev(side)];
    const int s2 = SideOf(t2, v, u);
    const int y = m_triangles[t2].v[Prev(s2)];
    if (!Flip(t, side)) {
      queue.push_back({u, v});
      continue;
    }
    if (CrossesProperly(a, b, x, y)) queue.push_back({x, y});
  }
  return true;
}
