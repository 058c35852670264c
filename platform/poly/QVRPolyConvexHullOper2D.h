#pragma once

#include "QVRPolyExactArithmetic.h"
#include "QVRPolyPolygon2D.h"

/// Convex hull of the vertices of a planar polygon, with exact orientation tests on the grid of
/// the arithmetic frame (the input coordinates themselves are not moved).
class QVRPolyConvexHullOper2D {
public:
  explicit QVRPolyConvexHullOper2D(const QVRPolyExactArithmetic& arithmetic) : m_arithmetic(arithmetic) {}

  /// Computes the hull of `polygon`'s vertices into `hull` (emptied first): its corners
  /// counter-clockwise from the lowest-leftmost one, collinear and repeated points left out, not
  /// closed. Returns 0; a negative value for a polygon with a non-finite coordinate (hull empty).
  int Run(const QVRPolyPolygon2D& polygon, QVRPolyPolygon2D& hull) const;

private:
  QVRPolyExactArithmetic m_arithmetic;
};
