#include "QVRMathPointSetTree.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
constexpr int kLeafSize = 8;
constexpr int kMaxDepth = 64;

// Nodes of the trees of m and of m + 1 points when every node of more than kLeafSize points is
// split in halves: at least as many as the build makes (it also stops at points that do not
// spread). The halves of m and m + 1 points are trees of m / 2 and m / 2 + 1 points.
std::pair<int, int> NodeCountBounds(int m) {
  if (m + 1 <= kLeafSize) return {1, 1};
  const auto [half, halfAndOne] = NodeCountBounds(m / 2);
  if (m % 2 == 0) return {m <= kLeafSize ? 1 : 1 + 2 * half, 1 + half + halfAndOne};
  return {1 + half + halfAndOne, 1 + 2 * halfAndOne};
}
}  // namespace

void QVRMathPointSetTree::Build(std::vector<QVRMathPoint> points) {
  m_points = std::move(points);
  const int n = GetNbPoints();
  m_order.resize(n);
  for (int i = 0; i < n; ++i) m_order[i] = i;
  m_nodes.clear();
  m_nodes.reserve(n > 0 ? NodeCountBounds(n).first : 0);
  if (n > 0) BuildNode(0, n, 0);
}

int QVRMathPointSetTree::BuildNode(int first, int last, int depth) {
  const int index = static_cast<int>(m_nodes.size());
  m_nodes.emplace_back();
  m_nodes[index].first = first;
  m_nodes[index].last = last;
  if (last - first <= kLeafSize || depth > kMaxDepth) return index;
  // Split across the widest extent of the node's points.
  const QVRMathPoint& start = m_points[m_order[first]];
  double low[3] = {start[0], start[1], start[2]};
  double high[3] = {low[0], low[1], low[2]};
  for (int i = first + 1; i < last; ++i) {
    const QVRMathPoint& q = m_points[m_order[i]];
    for (int c = 0; c < 3; ++c) {
      low[c] = std::min(low[c], q[c]);
      high[c] = std::max(high[c], q[c]);
    }
  }
  int axis = 0;
  for (int c = 1; c < 3; ++c)
    if (high[c] - low[c] > high[axis] - low[axis]) axis = c;
  if (!(high[axis] > low[axis])) return index;
  const int middle = first + (last - first) / 2;
  // A total order, non-finite coordinates last, so that the partition stays well defined.
  auto less = [&](int a, int b) {
    double x = m_points[a][axis], y = m_points[b][axis];
    return std::isnan(y) ? !std::isnan(x) : x < y;
  };
  std::nth_element(m_order.begin() + first, m_order.begin() + middle, m_order.begin() + last, less);
  const double split = m_points[m_order[middle]][axis];
  BuildNode(first, middle, depth + 1);
  const int right = BuildNode(middle, last, depth + 1);
  Node& node = m_nodes[index];
  node.axis = axis;
  node.split = split;
  node.right = right;
  return index;
}

// Depth first, the side of a split holding p first. The far side is visited unless it lies
// strictly farther than the best so far across the split: points at exactly the best distance
// there may carry a lower number.
int QVRMathPointSetTree::Nearest(const QVRMathPoint& p, double& squareDistance) const {
  if (m_nodes.empty()) return -1;
  // The far sides left on the way down, with the square of p's distance to their split.
  int farSide[kMaxDepth + 2];
  double farSquareDelta[kMaxDepth + 2];
  int pending = 0;
  int best = -1;
  double bestDistance = 0.0;
  int index = 0;
  for (;;) {
    const Node* node = &m_nodes[index];
    while (node->axis >= 0) {
      const double delta = p[node->axis] - node->split;
      farSide[pending] = delta < 0.0 ? node->right : index + 1;
      farSquareDelta[pending++] = delta * delta;
      index = delta < 0.0 ? index + 1 : node->right;
      node = &m_nodes[index];
    }
    for (int i = node->first; i < node->last; ++i) {
      const int k = m_order[i];
      const double d = p.SquareDistanceTo(m_points[k]);
      if (best < 0 || d < bestDistance || (d == bestDistance && k < best)) {
        best = k;
        bestDistance = d;
      }
    }
    do {
      if (pending == 0) {
        squareDistance = bestDistance;
        return best;
      }
      --pending;
    } while (!(best < 0 || farSquareDelta[pending] <= bestDistance));
    index = farSide[pending];
  }
}
