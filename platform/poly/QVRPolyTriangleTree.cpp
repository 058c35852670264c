/*
 * Finds the closest point on a set of triangles through a tree of bounding boxes. The constructor
 * gathers the usable triangles with their centroids, Build reorders them by median splits while
 * laying the nodes out parent first, and the final order is kept as the triangle list that leaves
 * index by range. Closest walks the nodes with its own stack and skips boxes farther than the best
 * hit; Classify turns a foot into a vertex, side or face location. Boxes are fixed at construction
 * while positions are read from the store during a query, so both agree only as long as the store
 * is unchanged.
 */
#include "QVRPolyTriangleTree.h"

#include "QVRPolyMeshStore.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int kLeafSize = 4;

// Projects p on the line and clamps the parameter to the segment: from x = 0 to x = 4, a point at
// x = 6 gives 24 / 16 = 1.5, clamped to 1, hence b. A segment of no length returns a, which avoids
// dividing by zero.
QVRMathPoint ClosestOnSegment(const QVRMathPoint& p, const QVRMathPoint& a, const QVRMathPoint& b) {
  QVRMathVector ab = b - a;
  double len2 = ab.SquareNorm();
  if (len2 == 0.0) return a;
  double t = std::clamp((p - a).Dot(ab) / len2, 0.0, 1.0);
  return a + ab * t;
}

}  // namespace

QVRPolyTriangleTree::QVRPolyTriangleTree(const QVRPolyMeshStore& store) : m_store(store) {
  std::vector<Entry> entries;
  entries.reserve(store.LiveTriangles());
  for (int t = 1; t <= store.TriangleBound(); ++t) {
    if (!store.IsTriangle(t)) continue;
    const std::array<int, 3>& c = store.Corners(t);
    const QVRMathPoint &a = store.Position(c[0]), &b = store.Position(c[1]), &d = store.Position(c[2]);
    if (a.IsFinite() && b.IsFinite() && d.IsFinite()) entries.push_back({t, (a + b + d) / 3.0});
  }
  // With no entries there is no root node, which is how Closest recognises an empty tree.
  if (entries.empty()) return;
  m_nodes.reserve(2 * entries.size() / kLeafSize + 1);
  Build(entries, 0, static_cast<int>(entries.size()));
  m_triangles.reserve(entries.size());
  // Copied only after Build, which permutes the entries; the begin and end of a leaf refer to that
  // final order.
  for (const Entry& e : entries) m_triangles.push_back(e.triangle);
}

int QVRPolyTriangleTree::Build(std::vector<Entry>& entries, int begin, int end) {
  int index = static_cast<int>(m_nodes.size());
  // The node is pushed before its children so that the left child lands at index + 1. It is
  // addressed by index from here on, because the recursion can reallocate m_nodes and leave a
  // reference dangling.
  m_nodes.push_back({{0, 0, 0}, {0, 0, 0}, begin, end, -1});
  QVRMathBox box;
  if (end - begin <= kLeafSize) {
    for (int k = begin; k < end; ++k)
      for (int v : m_store.Corners(entries[k].triangle)) box.AddInside(m_store.Position(v));
  } else {
    QVRMathBox centres;
    for (int k = begin; k < end; ++k) centres.AddInside(entries[k].centroid);
    QVRMathVector extent = centres.GetHighLimit() - centres.GetLowLimit();
    int axis = extent[0] >= extent[1] ? (extent[0] >= extent[2] ? 0 : 2) : (extent[1] >= extent[2] ? 1 : 2);
    // Splitting by count, not by position, keeps both halves non-empty even when all centroids
    // coincide: five entries give 2 and 3.
    int mid = begin + (end - begin) / 2;
    // Equal centroids may fall on either side: the queries break ties by triangle number.
    std::nth_element(entries.begin() + begin, entries.begin() + mid, entries.begin() + end,
                     [axis](const Entry& x, const Entry& y) { return x.centroid[axis] < y.centroid[axis]; });
    int left = Build(entries, begin, mid);
    int right = Build(entries, mid, end);
    m_nodes[index].right = right;
    for (int child : {left, right}) {
      box.AddInside(QVRMathPoint(m_nodes[child].lo));
      box.AddInside(QVRMathPoint(m_nodes[child].hi));
    }
  }
  for (int i = 0; i < 3; ++i) {
    m_nodes[index].lo[i] = box.GetLowLimit()[i];
    m_nodes[index].hi[i] = box.GetHighLimit()[i];
  }
  return index;
}

double QVRPolyTriangleTree::SquareDistanceToBox(const Node& n, const QVRMathPoint& p) const {
  double d2 = 0.0;
  for (int i = 0; i < 3; ++i) {
    // An axis on which p lies between the limits adds nothing, so a point inside the box has
    // distance 0. The sum is a lower bound for everything in the box, which is what lets Closest
    // skip it.
    double d = p[i] < n.lo[i] ? n.lo[i] - p[i] : (p[i] > n.hi[i] ? p[i] - n.hi[i] : 0.0);
    d2 += d * d;
  }
  return d2;
}

QVRPolyTriangleTree::Hit QVRPolyTriangleTree::Closest(const QVRMathPoint& p) const {
  Hit best;
  if (m_nodes.empty()) return best;
  best.squareDistance = std::numeric_limits<double>::infinity();
  // Pending nodes with their box distances; the depth of a median-split tree stays far below 64
  // levels, and each level leaves at most one pending sibling.
  struct Pending {
    int node;
    double d2;
  };
  Pending stack[128];
  int top = 0;
  stack[top++] = {0, SquareDistanceToBox(m_nodes[0], p)};
  while (top > 0) {
    Pending cur = stack[--top];
    // The test is strict: a box at exactly the best distance may still hold a triangle with a
    // lower number.
    if (cur.d2 > best.squareDistance) continue;
    const Node& n = m_nodes[cur.node];
    if (n.right < 0) {
      for (int k = n.begin; k < n.end; ++k) {
        int t = m_triangles[k];
        const std::array<int, 3>& c = m_store.Corners(t);
        QVRMathPoint q = ClosestOnTriangle(p, m_store.Position(c[0]), m_store.Position(c[1]), m_store.Position(c[2]));
        double d2 = q.SquareDistanceTo(p);
        if (d2 < best.squareDistance || (d2 == best.squareDistance && t < best.triangle)) best = {t, q, d2};
      }
      continue;
    }
    // Visit the nearer child first: push it last.
    Pending left{cur.node + 1, SquareDistanceToBox(m_nodes[cur.node + 1], p)};
    Pending right{n.right, SquareDistanceToBox(m_nodes[n.right], p)};
    // After the swap the names no longer tell the sides: `right` holds the nearer child. With
    // distances 1 and 4, the child at 1 is popped first and may rule out the other.
    if (left.d2 <= right.d2) std::swap(left, right);
    stack[top++] = left;
    stack[top++] = right;
  }
  return best;
}

// Closest point by the Voronoi regions of the corners, sides and face (Ericson, Real-Time
// Collision Detection, 5.1.5).
QVRMathPoint QVRPolyTriangleTree::ClosestOnTriangle(const QVRMathPoint& p, const QVRMathPoint& a,
                                                    const QVRMathPoint& b, const QVRMathPoint& c) {
  QVRMathVector ab = b - a, ac = c - a;
  // Without area the weights below would sum to zero, so the nearest point of the three sides is
  // taken instead.
  if (ab.Cross(ac).SquareNorm() == 0.0) {
    QVRMathPoint q[3] = {ClosestOnSegment(p, a, b), ClosestOnSegment(p, b, c), ClosestOnSegment(p, c, a)};
    int k = 0;
    for (int i = 1; i < 3; ++i)
      if (q[i].SquareDistanceTo(p) < q[k].SquareDistanceTo(p)) k = i;
    return q[k];
  }
  QVRMathVector ap = p - a;
  double d1 = ab.Dot(ap), d2 = ac.Dot(ap);
  if (d1 <= 0.0 && d2 <= 0.0) return a;
  QVRMathVector bp = p - b;
  double d3 = ab.Dot(bp), d4 = ac.Dot(bp);
  if (d3 >= 0.0 && d4 <= d3) return b;
  double vc = d1 * d4 - d3 * d2;
  // vc is the unnormalised weight of c; when it is not positive, p projects on or beyond side ab.
  // The divisor d1 - d3 equals the squared length of ab, which is not zero here.
  if (vc <= 0.0 && d1 >= 0.0 && d3 <= 0.0) return a + ab * (d1 / (d1 - d3));
  QVRMathVector cp = p - c;
  double d5 = ab.Dot(cp), d6 = ac.Dot(cp);
  if (d6 >= 0.0 && d5 <= d6) return c;
  double vb = d5 * d2 - d1 * d6;
  if (vb <= 0.0 && d2 >= 0.0 && d6 <= 0.0) return a + ac * (d2 / (d2 - d6));
  double va = d3 * d6 - d5 * d4;
  if (va <= 0.0 && d4 - d3 >= 0.0 && d5 - d6 >= 0.0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  // All three weights are positive here, so dividing by their sum gives the barycentric
  // coordinates of the projection on the face.
  double denom = 1.0 / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

void QVRPolyTriangleTree::Classify(const QVRPolyMeshStore& store, double scale, QVRPolyLocation& loc) {
  const double eps = 1e-10 * scale;
  const std::array<int, 3>& c = store.Corners(loc.triangle);
  int corner = 0;
  double dCorner = std::numeric_limits<double>::infinity();
  for (int i = 0; i < 3; ++i) {
    double d = loc.foot.DistanceTo(store.Position(c[i]));
    if (d < dCorner) dCorner = d, corner = i;
  }
  // Corners are tested before sides, since a foot on a corner also lies on two sides.
  if (dCorner <= eps) {
    loc.kind = 0, loc.number = c[corner], loc.second = 0;
    return;
  }
  int side = 0;
  double dSide = std::numeric_limits<double>::infinity();
  for (int s = 0; s < 3; ++s) {
    const QVRMathPoint &a = store.Position(c[s]), &b = store.Position(c[(s + 1) % 3]);
    double d = loc.foot.DistanceTo(ClosestOnSegment(loc.foot, a, b));
    if (d < dSide) dSide = d, side = s;
  }
  if (dSide <= eps) {
    loc.kind = 1;
    // Ordering the pair makes the location independent of the triangle it was found from: corners
    // 9 and 4 give 4, 9 either way round.
    loc.number = std::min(c[side], c[(side + 1) % 3]);
    loc.second = std::max(c[side], c[(side + 1) % 3]);
    return;
  }
  loc.kind = 2, loc.number = loc.triangle, loc.second = 0;
}
