#pragma once

#include <vector>

#include "QVRMathPoint.h"

class QVRPolyMeshStore;
struct QVRPolyLocation;

/// Bounding-volume tree over the live triangles of a store whose corners are finite, for
/// closest-point queries. It reads the store's positions: the store discards it on every edit.
class QVRPolyTriangleTree {
public:
  struct Hit {
    int triangle = 0;  // 0 when the tree is empty
    QVRMathPoint foot;
    double squareDistance = 0.0;
  };

  explicit QVRPolyTriangleTree(const QVRPolyMeshStore& store);

  /// Closest point to p; on equal distances the lowest triangle number wins.
  Hit Closest(const QVRMathPoint& p) const;

  /// Kind and numbers of a location whose foot and triangle are set: a vertex when the foot lies
  /// within 1e-10 x `scale` of a corner, else an edge when it lies that close to a side, else the
  /// triangle.
  static void Classify(const QVRPolyMeshStore& store, double scale, QVRPolyLocation& loc);

  /// Closest point of triangle abc to p (of its sides when the triangle has no area).
  static QVRMathPoint ClosestOnTriangle(const QVRMathPoint& p, const QVRMathPoint& a, const QVRMathPoint& b,
                                        const QVRMathPoint& c);

private:
  struct Node {
    double lo[3];
    double hi[3];
    int begin;
    int end;
    int right;  // index of the right child, -1 for a leaf; the left child follows its parent
  };
  struct Entry {
    int triangle;
    QVRMathPoint centroid;
  };

  int Build(std::vector<Entry>& entries, int begin, int end);
  double SquareDistanceToBox(const Node& n, const QVRMathPoint& p) const;

  const QVRPolyMeshStore& m_store;
  std::vector<Node> m_nodes;
  std::vector<int> m_triangles;
};
