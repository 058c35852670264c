#pragma once

#include <utility>
#include <vector>

#include "QVRPolyExactArithmetic.h"
#include "QVRRawColl.h"

class QVRIPolyMesh;

/// Finds the pairs of triangles of a poly mesh that intersect, with exact predicates on the
/// vertex positions snapped to the grid of an exact arithmetic (the positions a normalised mesh
/// holds). Candidate pairs come from a bounding-box tree over the triangles.
///
/// Two triangles intersect when they share a point other than through their common vertices and
/// edge: triangles of one edge intersect only when they are coplanar and lie on the same side of
/// it; triangles of one vertex when one's opposite side meets the other; triangles without a
/// common vertex when they meet at all (touching included). Three common vertices (a duplicate)
/// count as an intersection. Degenerate triangles (a repeated corner, collinear grid corners or a
/// non-finite corner) are reported apart and take part in no pair.
class QVRPolySelfIntersectOper {
public:
  explicit QVRPolySelfIntersectOper(const QVRPolyExactArithmetic& arithmetic) : m_arithmetic(arithmetic) {}

  /// Runs on the mesh (borrowed). Returns the number of intersecting pairs; -1 without mesh, -2
  /// when a position lies outside the arithmetic's range (the lists are then empty).
  int Run(QVRIPolyMesh* mesh);

  int GetNbIntersectingTrianglePairs() const { return static_cast<int>(m_pairs.size()); }
  /// Pair i (1-based) in increasing order, t1 < t2; false (outputs untouched) outside 1..count.
  bool GetIntersectingPair(int i, int& t1, int& t2) const;
  int GetNbDegenerateTriangles() const { return m_degenerate.Size(); }
  /// The degenerate triangles in increasing number.
  void GetDegenerateTriangles(QVRRawCollint& triangles) const { triangles = m_degenerate; }

private:
  QVRPolyExactArithmetic m_arithmetic;
  std::vector<std::pair<int, int>> m_pairs;
  QVRRawCollint m_degenerate;
};
