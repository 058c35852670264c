#include "QVRMathPointSetTree.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {
constexpr int kLeafSize = 8;
constexpr int kMaxDepth = 64;  // a node below this depth is a leaf
}

void QVRMathPointSetTree::Build(std::vector<QVRMathPoint> points) {
  m_points = std::move(points);
  m_order.resize(m_points.size());
  for (int i = 0; i < GetNbPoints(); ++i) m_order[i] = i;
  m_nodes.clear();
  // A leaf holds more than half the leaf size unless the set is small: about 2n / 4 nodes.
  m_nodes.reserve(m_points.size() / 2 + 1);
  std::vector<std::pair<double, int>> keys;
  if (!m_points.empty()) BuildNode(0, GetNbPoints(), 0, keys);
  // The leaves scan their points in tree order: keep them side by side.
  m_ordered.resize(m_points.size());
  for (int i = 0; i < GetNbPoints(); ++i) m_ordered[i] = m_points[m_order[i]];
}

int QVRMathPointSetTree::BuildNode(int first, int last, int depth, std::vector<std::pair<double, int>>& keys) {
  int index = static_cast<int>(m_nodes.size());
  m_nodes.push_back(Node{first, last, -1, 0.0, -1, -1});
  if (last - first <= kLeafSize || depth > kMaxDepth) return MakeLeaf(index);
  // Split across the widest extent of the node's points.
  double low[3] = {m_points[m_order[first]][0], m_points[m_order[first]][1], m_points[m_order[first]][2]};
  double high[3] = {low[0], low[1], low[2]};
  for (int i = first + 1; i < last; ++i)
    for (int c = 0; c < 3; ++c) {
      low[c] = std::min(low[c], m_points[m_order[i]][c]);
      high[c] = std::max(high[c], m_points[m_order[i]][c]);
    }
  int axis = 0;
  for (int c = 1; c < 3; ++c)
    if (high[c] - low[c] > high[axis] - low[axis]) axis = c;
  if (!(high[axis] > low[axis])) return MakeLeaf(index);
  int middle = first + (last - first) / 2;
  // A total order, non-finite coordinates last, so that the partition stays well defined. The
  // coordinates go beside the numbers: the same comparisons, so the same partition, without a
  // lookup into the points for each.
  auto less = [](const std::pair<double, int>& a, const std::pair<double, int>& b) {
    return std::isnan(b.first) ? !std::isnan(a.first) : a.first < b.first;
  };
  keys.clear();
  for (int i = first; i < last; ++i) keys.emplace_back(m_points[m_order[i]][axis], m_order[i]);
  std::nth_element(keys.begin(), keys.begin() + (middle - first), keys.end(), less);
  for (int i = first; i < last; ++i) m_order[i] = keys[i - first].second;
  double split = keys[middle - first].first;
  int left = BuildNode(first, middle, depth + 1, keys);
  int right = BuildNode(middle, last, depth + 1, keys);
  Node& node = m_nodes[index];
  node.axis = axis;
  node.split = split;
  node.left = left;
  node.right = right;
  for (int c = 0; c < 3; ++c) {
    node.low[c] = std::min(m_nodes[left].low[c], m_nodes[right].low[c]);
    node.high[c] = std::max(m_nodes[left].high[c], m_nodes[right].high[c]);
  }
  return index;
}

// The box of a leaf's coordinates. A NaN coordinate stays out of it: its point's distance is NaN,
// which never wins against a number.
int QVRMathPointSetTree::MakeLeaf(int index) {
  Node& leaf = m_nodes[index];
  for (int c = 0; c < 3; ++c) {
    leaf.low[c] = std::numeric_limits<double>::infinity();
    leaf.high[c] = -std::numeric_limits<double>::infinity();
  }
  for (int i = leaf.first; i < leaf.last; ++i)
    for (int c = 0; c < 3; ++c) {
      const double x = m_points[m_order[i]][c];
      if (x < leaf.low[c]) leaf.low[c] = x;
      if (x > leaf.high[c]) leaf.high[c] = x;
    }
  return index;
}

// No point of the node is nearer to p than this bound. Each coordinate difference to a point of
// the box is at least the one to the box's face, and both sums of squares are taken in the same
// order: the point's computed squared distance is never below the bound, so a node whose bound
// exceeds the best distance holds neither a nearer point nor a tie.
double QVRMathPointSetTree::BoxBound(const Node& node, const QVRMathPoint& p) const {
  double offsets[3];
  for (int c = 0; c < 3; ++c)
    offsets[c] = p[c] < node.low[c] ? p[c] - node.low[c] : (p[c] > node.high[c] ? p[c] - node.high[c] : 0.0);
  return offsets[0] * offsets[0] + offsets[1] * offsets[1] + offsets[2] * offsets[2];
}

int QVRMathPointSetTree::Nearest(const QVRMathPoint& p, double& squareDistance) const {
  if (m_nodes.empty()) return -1;
  int best = -1;
  double bestDistance = 0.0;
  // Depth first, the near side of a split before its far side. A far side waits with the square
  // of p's offset to the split: points at exactly the best distance there may carry a lower
  // number, so it is visited unless it lies strictly farther.
  struct Pending {
    int node;
    double planeBound;
  };
  Pending stack[kMaxDepth + 2];
  int size = 0;
  stack[size++] = {0, 0.0};
  while (size > 0) {
    const Pending top = stack[--size];
    if (best >= 0 && !(top.planeBound <= bestDistance)) continue;
    int index = top.node;
    while (true) {
      const Node& node = m_nodes[index];
      if (best >= 0 && BoxBound(node, p) > bestDistance) break;
      if (node.axis < 0) {
        for (int i = node.first; i < node.last; ++i) {
          double d = p.SquareDistanceTo(m_ordered[i]);
          if (best < 0 || d < bestDistance || (d == bestDistance && m_order[i] < best)) {
            best = m_order[i];
            bestDistance = d;
          }
        }
        break;
      }
      const double delta = p[node.axis] - node.split;
      stack[size++] = {delta < 0.0 ? node.right : node.left, delta * delta};
      index = delta < 0.0 ? node.left : node.right;
    }
  }
  squareDistance = bestDistance;
  return best;
}
