#pragma once

#include <vector>

#include "QVRMathPoint.h"

/// Nearest-point queries on a fixed set of points, numbered from 0 in the order given (a k-d tree
/// built once). Among points at the same distance the lowest number wins, so the answer is the
/// one a scan in number order keeping the first strictly closer point would give.
class QVRMathPointSetTree {
public:
  QVRMathPointSetTree() = default;
  explicit QVRMathPointSetTree(std::vector<QVRMathPoint> points) { Build(std::move(points)); }

  /// Replaces the set and builds the tree.
  void Build(std::vector<QVRMathPoint> points);
  int GetNbPoints() const { return static_cast<int>(m_points.size()); }
  const QVRMathPoint& GetPoint(int k) const { return m_points[k]; }
  /// Number of the point nearest to p and its squared distance; -1 (distance untouched) for an
  /// empty set.
  int Nearest(const QVRMathPoint& p, double& squareDistance) const;

private:
  struct Node {
    double split = 0.0;
    int first = 0;   // range of m_order held by the node
    int last = 0;
    int axis = -1;   // -1 for a leaf
    int right = -1;  // the left child is the next node
  };
  int BuildNode(int first, int last, int depth);

  std::vector<QVRMathPoint> m_points;
  std::vector<int> m_order;
  std::vector<Node> m_nodes;
};
