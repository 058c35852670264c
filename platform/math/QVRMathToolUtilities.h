#pragma once

class QVRMathPlane;
class QVRMathSetOfPoints;

/// Small geometric tools of the mathematics library.
class QVRMathToolUtilities {
public:
  /// Turns the plane's two directions about its normal (origin and normal kept) so that the box
  /// of the points' (u, v) in the plane has the smallest area; the plane is changed only when that
  /// area is below `gain` times the area of the box in the given directions. `box` receives the
  /// uMin, vMin, uMax, vMax of the points in the final directions, then the box areas before and
  /// after; `turned` is 1 when the plane was changed, else 0. The tolerance and the two flags are
  /// accepted for compatibility. Returns 0, or 1 (nothing written) for fewer than 3 points or a
  /// non-finite one.
  static int MinimizeUVBOX(const QVRMathSetOfPoints& points, QVRMathPlane& plane, double box[6], int& turned,
                           double gain, double tolerance, int, int);
};
