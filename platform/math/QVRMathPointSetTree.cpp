#include "QVRMathPointSetTree.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
constexpr int kLeafSize = 8;
}

void QVRMathPointSetTree::Build(std::vector<QVRMathPoint> points) {
  m_points = std::move(points);
  m_order.resize(m_points.size());
  for (int i = 0; i < GetNbPoints(); ++i) m_order[i] = i;
  m_nodes.clear();
  if (!m_points.empty()) BuildNode(0, GetNbPoints(), 0);
  // The leaves scan their points in tree order: keep them side by side.
  m_ordered.resize(m_points.size());
  for (int i = 0; i < GetNbPoints(); ++i) m_ordered[i] = m_points[m_order[i]];
}

int QVRMathPointSetTree::BuildNode(int first, int last, int depth) {
  int index = static_cast<int>(m_nodes.size());
  m_nodes.push_back(Node{first, last, -1, 0.0, -1, -1});
  if (last - first <= kLeafSize || depth > 64) return index;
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
  if (!(high[axis] > low[axis])) return index;
  int middle = first + (last - first) / 2;
  // A total order, non-finite coordinates last, so that the partition stays well defined.
  auto less = [&](int a, int b) {
    double x = m_points[a][axis], y = m_points[b][axis];
    return std::isnan(y) ? !std::isnan(x) : x < y;
  };
  std::nth_element(m_order.begin() + first, m_order.begin() + middle, m_order.begin() + last, less);
  double split = m_points[m_order[middle]][axis];
  int left = BuildNode(first, middle, depth + 1);
  int right = BuildNode(middle, last, depth + 1);
  Node& node = m_nodes[index];
  node.axis = axis;
  node.split = split;
  node.left = left;
  node.right = right;
  return index;
}

// `offsets` holds, per axis, how far p lies outside the node's points along that axis (0 when
// unknown). A point beyond them is at least as far in every coordinate difference, so its squared
// distance, summed in the same order, is never below the bound summed from the offsets: a side
// whose bound exceeds the best distance cannot hold a nearer point nor a tie.
void QVRMathPointSetTree::Search(int index, const QVRMathPoint& p, double offsets[3], int& best,
                                 double& bestDistance) const {
  const Node& node = m_nodes[index];
  if (node.axis < 0) {
    for (int i = node.first; i < node.last; ++i) {
      double d = p.SquareDistanceTo(m_ordered[i]);
      if (best < 0 || d < bestDistance || (d == bestDistance && m_order[i] < best)) {
        best = m_order[i];
        bestDistance = d;
      }
    }
    return;
  }
  const double delta = p[node.axis] - node.split;
  const int nearSide = delta < 0.0 ? node.left : node.right;
  const int farSide = delta < 0.0 ? node.right : node.left;
  Search(nearSide, p, offsets, best, bestDistance);
  // Points at exactly the best distance on the far side may carry a lower number: visit it unless
  // it lies strictly farther.
  if (!(delta * delta <= bestDistance)) return;
  const double saved = offsets[node.axis];
  offsets[node.axis] = delta;
  const double bound = offsets[0] * offsets[0] + offsets[1] * offsets[1] + offsets[2] * offsets[2];
  if (bound <= bestDistance) Search(farSide, p, offsets, best, bestDistance);
  offsets[node.axis] = saved;
}

int QVRMathPointSetTree::Nearest(const QVRMathPoint& p, double& squareDistance) const {
  if (m_nodes.empty()) return -1;
  int best = -1;
  double bestDistance = 0.0;
  double offsets[3] = {0.0, 0.0, 0.0};
  Search(0, p, offsets, best, bestDistance);
  squareDistance = bestDistance;
  return best;
}
