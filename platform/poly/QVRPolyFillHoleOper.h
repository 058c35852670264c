#pragma once

#include "QVRPolyModOper.h"
#include "QVRRawColl.h"

/// Closes one hole of a poly mesh with triangles between its border vertices (no vertex is
/// added): the triangulation of least total area, with no side that is already an edge of the
/// mesh and no triangle without area where another choice exists, oriented like the triangles
/// along the border.
class QVRPolyFillHoleOper : public QVRPolyModOper {
public:
  /// Largest number of distinct border vertices the operator triangulates.
  static constexpr int kMaxHoleSize = 400;

  /// Fills the hole whose border passes through `hole` in order (a closing repeat of the first
  /// vertex is allowed). Returns the number of triangles added; negative, mesh unchanged, when
  /// there is no mesh (-1), the loop has fewer than three distinct live vertices (-2), more than
  /// kMaxHoleSize (-3), or cannot be triangulated without an existing edge (-4).
  int Run(const QVRRawCollint& hole);
};
