/*
 * Turns the usable triangles of a mesh into integer grid points, then tests pairs of them for
 * contact by integer signs alone. Run filters first: degenerate triangles are listed and left out,
 * so the predicates may rely on a non-zero area. BoxTree then proposes the pairs whose boxes meet,
 * and TrianglesIntersect decides each by the number of vertices the two share. Contact comes down
 * to signs of Orient3d or, for coplanar input, of 2D areas in the projection that PlaneOf picks.
 */
#include "QVRPolySelfIntersectOper.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "QVRIPolyMesh.h"

namespace {

using Wide = __int128;
using GridPoint = std::array<long long, 3>;

// Grid coordinates stay within 2^40 (plus rounding): every determinant below then fits in 127 bits.
constexpr double kMaxGrid = 1099511627776.0 + 16.0;

int Sign(Wide v) { return (v > 0) - (v < 0); }

// Sign of det[b - a, c - a, d - a].
int Orient3d(const GridPoint& a, const GridPoint& b, const GridPoint& c, const GridPoint& d) {
  // Positive when d lies on the side to which (b - a) x (c - a) points, 0 when the four points are
  // coplanar.
  const Wide bx = b[0] - a[0], by = b[1] - a[1], bz = b[2] - a[2];
  const Wide cx = c[0] - a[0], cy = c[1] - a[1], cz = c[2] - a[2];
  const Wide dx = d[0] - a[0], dy = d[1] - a[1], dz = d[2] - a[2];
  return Sign(bx * (cy * dz - cz * dy) - by * (cx * dz - cz * dx) + bz * (cx * dy - cy * dx));
}

// Coplanar tests run in the coordinate plane that leaves out `drop`, the axis of the largest
// normal component, where the triangle's projection keeps its area.
struct Plane2d {
  // Leaving out y gives the axes (x, z), which mirrors the orientation seen along the normal. This
  // does no harm because signs are only compared with each other or with 0.
  int u, v;
  explicit Plane2d(int drop) : u(drop == 0 ? 1 : 0), v(drop == 2 ? 1 : 2) {}

  int Orient(const GridPoint& a, const GridPoint& b, const GridPoint& c) const {
    return Sign(Wide(b[u] - a[u]) * Wide(c[v] - a[v]) - Wide(b[v] - a[v]) * Wide(c[u] - a[u]));
  }
  // x on the segment ab, knowing the three are collinear.
  bool Between(const GridPoint& x, const GridPoint& a, const GridPoint& b) const {
    return std::min(a[u], b[u]) <= x[u] && x[u] <= std::max(a[u], b[u]) && std::min(a[v], b[v]) <= x[v] &&
           x[v] <= std::max(a[v], b[v]);
  }
  bool SegmentsMeet(const GridPoint& a, const GridPoint& b, const GridPoint& c, const GridPoint& d) const {
    const int o1 = Orient(a, b, c), o2 = Orient(a, b, d), o3 = Orient(c, d, a), o4 = Orient(c, d, b);
    // A proper crossing has the ends of each segment strictly on opposite sides of the other; the
    // zero cases after it catch touching ends and collinear overlap.
    if (o1 * o2 < 0 && o3 * o4 < 0) return true;
    return (o1 == 0 && Between(c, a, b)) || (o2 == 0 && Between(d, a, b)) || (o3 == 0 && Between(a, c, d)) ||
           (o4 == 0 && Between(b, c, d));
  }
  bool InTriangle(const GridPoint& x, const GridPoint& p, const GridPoint& q, const GridPoint& r) const {
    // Only mixed signs put x outside, so either winding works and a zero, with x on a side, counts
    // as inside.
    const int s1 = Orient(p, q, x), s2 = Orient(q, r, x), s3 = Orient(r, p, x);
    return !((s1 < 0 || s2 < 0 || s3 < 0) && (s1 > 0 || s2 > 0 || s3 > 0));
  }
  bool SegmentMeetsTriangle(const GridPoint& a, const GridPoint& b, const GridPoint& p, const GridPoint& q,
                            const GridPoint& r) const {
    return InTriangle(a, p, q, r) || InTriangle(b, p, q, r) || SegmentsMeet(a, b, p, q) || SegmentsMeet(a, b, q, r) ||
           SegmentsMeet(a, b, r, p);
  }
};

Plane2d PlaneOf(const GridPoint& p, const GridPoint& q, const GridPoint& r) {
  const Wide e1[3] = {q[0] - p[0], q[1] - p[1], q[2] - p[2]};
  const Wide e2[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
  // For (0,0,0), (4,0,0), (0,3,1) the normal is (0,-4,12), so z is dropped and the projected
  // doubled area is 12. That area is 0 only when the whole normal is 0, which Run uses to find
  // collinear corners.
  Wide n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
  int drop = 0;
  for (int i = 0; i < 3; ++i) {
    if (n[i] < 0) n[i] = -n[i];
    if (n[i] > n[drop]) drop = i;
  }
  return Plane2d(drop);
}

// Whether the closed segment ab meets the closed triangle pqr.
bool SegmentMeetsTriangle(const GridPoint& a, const GridPoint& b, const GridPoint& p, const GridPoint& q,
                          const GridPoint& r) {
  const int oa = Orient3d(p, q, r, a), ob = Orient3d(p, q, r, b);
  if (oa * ob > 0) return false;
  // With both ends in the plane the three signs below would all be 0 and accept everything, so
  // this case goes to the 2D test.
  if (oa == 0 && ob == 0) return PlaneOf(p, q, r).SegmentMeetsTriangle(a, b, p, q, r);
  // The segment reaches the plane: the line ab must pass through the triangle.
  const int s1 = Orient3d(a, b, p, q), s2 = Orient3d(a, b, q, r), s3 = Orient3d(a, b, r, p);
  return !((s1 < 0 || s2 < 0 || s3 < 0) && (s1 > 0 || s2 > 0 || s3 > 0));
}

// Vertex numbers decide what two triangles share, grid points where they lie. Two vertices with
// different numbers at one position are not common, so triangles touching there count as
// intersecting.
struct Tri {
  int number;
  std::array<int, 3> v;
  std::array<GridPoint, 3> p;
  GridPoint lo, hi;
};

bool BoxesMeet(const GridPoint& alo, const GridPoint& ahi, const GridPoint& blo, const GridPoint& bhi) {
  for (int i = 0; i < 3; ++i)
    if (ahi[i] < blo[i] || bhi[i] < alo[i]) return false;
  return true;
}

// Corner k of b at the position of corner `corner` of a, or -1.
int CommonCorner(const Tri& a, int corner, const Tri& b) {
  for (int k = 0; k < 3; ++k)
    if (b.v[k] == a.v[corner]) return k;
  return -1;
}

bool TrianglesIntersect(const Tri& a, const Tri& b) {
  int inB[3], shared = 0;
  for (int i = 0; i < 3; ++i) shared += (inB[i] = CommonCorner(a, i, b)) >= 0;
  if (shared == 3) return true;
  if (shared == 2) {
    // Corners of the common edge and the two opposite corners.
    const int ia = inB[0] < 0 ? 0 : inB[1] < 0 ? 1 : 2;
    // With a.v = (5,8,9) and b.v = (8,5,2), inB is (1,0,-1): ia is 2, and ib passes over 0 and 1
    // to stop at 2.
    int ib = 0;
    while (ib == inB[(ia + 1) % 3] || ib == inB[(ia + 2) % 3]) ++ib;
    const GridPoint &s = a.p[(ia + 1) % 3], &t = a.p[(ia + 2) % 3], &c = a.p[ia], &d = b.p[ib];
    // Two different planes meet in the line of the common edge, so nothing beyond the edge can be
    // shared. In one plane, a positive product means that both triangles lie on the same side of
    // the edge and overlap.
    if (Orient3d(s, t, c, d) != 0) return false;
    const Plane2d plane = PlaneOf(s, t, c);
    return plane.Orient(s, t, c) * plane.Orient(s, t, d) > 0;
  }
  if (shared == 1) {
    const int ia = inB[0] >= 0 ? 0 : inB[1] >= 0 ? 1 : 2;
    const int ib = inB[ia];
    // If the two share another point, the ray from the common vertex through it leaves one
    // triangle first, through its opposite side and while still in the other. Testing the two
    // opposite sides is therefore enough.
    return SegmentMeetsTriangle(a.p[(ia + 1) % 3], a.p[(ia + 2) % 3], b.p[0], b.p[1], b.p[2]) ||
           SegmentMeetsTriangle(b.p[(ib + 1) % 3], b.p[(ib + 2) % 3], a.p[0], a.p[1], a.p[2]);
  }
  // No common vertex: a triangle wholly on one side of the other's plane cannot meet it.
  for (int pass = 0; pass < 2; ++pass) {
    const Tri& s = pass == 0 ? a : b;
    const Tri& t = pass == 0 ? b : a;
    const int o0 = Orient3d(t.p[0], t.p[1], t.p[2], s.p[0]), o1 = Orient3d(t.p[0], t.p[1], t.p[2], s.p[1]),
              o2 = Orient3d(t.p[0], t.p[1], t.p[2], s.p[2]);
    if (o0 != 0 && o0 == o1 && o1 == o2) return false;
  }
  // Otherwise their common part, when there is one, has a point on a side of one of them.
  for (int k = 0; k < 3; ++k) {
    if (SegmentMeetsTriangle(a.p[k], a.p[(k + 1) % 3], b.p[0], b.p[1], b.p[2])) return true;
    if (SegmentMeetsTriangle(b.p[k], b.p[(k + 1) % 3], a.p[0], a.p[1], a.p[2])) return true;
  }
  return false;
}

// Bounding-box tree over the triangles; a node's children are consecutive ranges of `order`.
class BoxTree {
public:
  // Keeps a reference to tris, which must outlive the tree unchanged; building reorders only the
  // indices in m_order.
  explicit BoxTree(const std::vector<Tri>& tris) : m_tris(tris) {
    m_order.resize(tris.size());
    for (std::size_t i = 0; i < tris.size(); ++i) m_order[i] = static_cast<int>(i);
    if (!tris.empty()) Build(0, static_cast<int>(tris.size()));
  }

  // Calls visit(i, j) once for every pair of distinct triangles whose boxes meet.
  template <class Visit>
  void ForEachCandidatePair(Visit&& visit) const {
    if (m_nodes.empty()) return;
    std::vector<std::pair<int, int>> stack{{0, 0}};
    while (!stack.empty()) {
      const auto [i, j] = stack.back();
      stack.pop_back();
      const Node &a = m_nodes[i], &b = m_nodes[j];
      if (!BoxesMeet(a.lo, a.hi, b.lo, b.hi)) continue;
      if (a.right < 0 && b.right < 0) {
        VisitLeaves(a, b, i == j, visit);
      } else if (i == j) {
        // A node paired with itself splits into left-left, right-right and left-right; adding
        // right-left would report its pairs twice.
        stack.push_back({i + 1, i + 1});
        stack.push_back({a.right, a.right});
        stack.push_back({i + 1, a.right});
      } else if (b.right < 0 || (a.right >= 0 && a.end - a.begin >= b.end - b.begin)) {
        stack.push_back({i + 1, j});
        stack.push_back({a.right, j});
      } else {
        stack.push_back({i, j + 1});
        stack.push_back({i, b.right});
      }
    }
  }

private:
  struct Node {
    GridPoint lo, hi;
    int begin, end;
    int right;  // -1 for a leaf; the left child follows its parent
  };
  static constexpr int kLeafSize = 4;

  template <class Visit>
  void VisitLeaves(const Node& a, const Node& b, bool same, Visit& visit) const {
    // Within one leaf y starts after x, which skips (x, x) and the mirrored pairs.
    for (int x = a.begin; x < a.end; ++x)
      for (int y = same ? x + 1 : b.begin; y < b.end; ++y) {
        const Tri &s = m_tris[m_order[x]], &t = m_tris[m_order[y]];
        if (BoxesMeet(s.lo, s.hi, t.lo, t.hi)) visit(m_order[x], m_order[y]);
      }
  }

  int Build(int begin, int end) {
    const int index = static_cast<int>(m_nodes.size());
    // The node goes in before its children, so the left child gets index + 1. Recursion can
    // reallocate m_nodes, which is why nodes are reached by index and not held by reference.
    m_nodes.push_back(Node{m_tris[m_order[begin]].lo, m_tris[m_order[begin]].hi, begin, end, -1});
    GridPoint lo = m_nodes[index].lo, hi = m_nodes[index].hi;
    for (int k = begin; k < end; ++k)
      for (int i = 0; i < 3; ++i) {
        lo[i] = std::min(lo[i], m_tris[m_order[k]].lo[i]);
        hi[i] = std::max(hi[i], m_tris[m_order[k]].hi[i]);
      }
    m_nodes[index].lo = lo;
    m_nodes[index].hi = hi;
    if (end - begin <= kLeafSize) return index;
    int axis = 0;
    for (int i = 1; i < 3; ++i)
      if (hi[i] - lo[i] > hi[axis] - lo[axis]) axis = i;
    const int middle = begin + (end - begin) / 2;
    // lo + hi is twice the box centre, enough for ordering. Splitting by count keeps both halves
    // non-empty even when all centres agree: 10 triangles give 5 and 5, then leaves of 2 and 3.
    std::nth_element(m_order.begin() + begin, m_order.begin() + middle, m_order.begin() + end, [&](int x, int y) {
      return m_tris[x].lo[axis] + m_tris[x].hi[axis] < m_tris[y].lo[axis] + m_tris[y].hi[axis];
    });
    Build(begin, middle);
    const int right = Build(middle, end);
    m_nodes[index].right = right;
    return index;
  }

  const std::vector<Tri>& m_tris;
  std::vector<int> m_order;
  std::vector<Node> m_nodes;
};

}  // namespace

bool QVRPolySelfIntersectOper::GetIntersectingPair(int i, int& t1, int& t2) const {
  if (i < 1 || i > GetNbIntersectingTrianglePairs()) return false;
  t1 = m_pairs[i - 1].first;
  t2 = m_pairs[i - 1].second;
  return true;
}

int QVRPolySelfIntersectOper::Run(QVRIPolyMesh* mesh) {
  m_pairs.clear();
  m_degenerate.RemoveAll();
  if (!mesh) return -1;
  const double step = m_arithmetic.GetStep();
  std::vector<Tri> tris;
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    Tri tri;
    QVRMathPoint corners[3];
    if (!mesh->IsATriangle(t) || !mesh->GetTriangle(t, tri.v.data()) ||
        !mesh->GetTrianglePositions(t, corners[0], corners[1], corners[2]))
      continue;
    tri.number = t;
    bool finite = true;
    for (int k = 0; k < 3; ++k) {
      finite = finite && corners[k].IsFinite();
      for (int i = 0; finite && i < 3; ++i) {
        // Tested before Snap so that no larger coordinate reaches the determinants. m_pairs is
        // filled after this loop, hence only the degenerate list needs emptying again.
        if (!(std::fabs(corners[k][i] / step) <= kMaxGrid)) {
          m_degenerate.RemoveAll();
          return -2;
        }
        tri.p[k][i] = m_arithmetic.Snap(corners[k][i]);
      }
    }
    const bool repeated = tri.v[0] == tri.v[1] || tri.v[1] == tri.v[2] || tri.v[0] == tri.v[2];
    // The order of the tests matters: after a non-finite corner tri.p is partly unset, and the
    // first test keeps PlaneOf from reading it.
    if (!finite || repeated || PlaneOf(tri.p[0], tri.p[1], tri.p[2]).Orient(tri.p[0], tri.p[1], tri.p[2]) == 0) {
      m_degenerate.Append(t);
      continue;
    }
    for (int i = 0; i < 3; ++i) {
      tri.lo[i] = std::min({tri.p[0][i], tri.p[1][i], tri.p[2][i]});
      tri.hi[i] = std::max({tri.p[0][i], tri.p[1][i], tri.p[2][i]});
    }
    tris.push_back(tri);
  }
  BoxTree(tris).ForEachCandidatePair([&](int i, int j) {
    if (TrianglesIntersect(tris[i], tris[j]))
      m_pairs.emplace_back(std::min(tris[i].number, tris[j].number), std::max(tris[i].number, tris[j].number));
  });
  // The tree yields pairs in its own order, but each only once, so sorting is enough and no
  // duplicates need removing.
  std::sort(m_pairs.begin(), m_pairs.end());
  return GetNbIntersectingTrianglePairs();
}
