#pragma once

class QVRPolyConstrainedTriangulation2D;

/// Regulariser of the triangulation operator: makes the triangles of a constrained triangulation
/// as regular as the constraints allow, by flipping every unconstrained edge whose quadrilateral is
/// convex and whose opposite vertex lies strictly inside the circle of the other triangle (the
/// constrained Delaunay triangulation). Flips keep the triangulation valid: they are decided by
/// exact orientation tests, and only the circle test is made in floating point, with a relative
/// margin so that cocircular points never flip back and forth.
class QVRPolyRegularizeOper2D {
public:
  QVRPolyRegularizeOper2D() = default;
  /// Returns the number of flips made.
  int Run(QVRPolyConstrainedTriangulation2D& triangulation) const;
};
