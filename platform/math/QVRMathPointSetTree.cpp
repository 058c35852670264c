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

void QVRMathPointSetTree::Search(int index, const QVRMathPoint& p, int& best, double& bestDistance) const {
  const Node& node = m_nodes[index];
  if (node.axis < 0) {
    for (int i = node.first; i < node.last; ++i) {
      int k = m_order[i];
      double d = p.SquareDistanceTo(m_points[k]);
      if (best < 0 || d < bestDistance || (d == bestDistance && k < best)) {
        best = k;
        bestDistance = d;
      }
    }
    return;
  }
  double delta = p[node.axis] - node.split;
  int nearSide = delta < 0.0 ? node.left : node.right;
  int farSide = delta < 0.0 ? node.right : node.left;
  Search(nearSide, p, best, bestDistance);
  // Points at exactly the best distance on the far side may carry a lower number: visit it
  // unless it lies strictly farther.
  if (best < 0 || delta * delta <= bestDistance) Search(farSide, p, best, bestDistance);
}

int QVRMathPointSetTree::Nearest(const QVRMathPoint& p, double& squareDistance) const {
  if (m_nodes.empty()) return -1;
  int best = -1;
  double bestDistance = 0.0;
  Search(0, p, best, bestDistance);
  squareDistance = bestDistance;
  return best;
}
