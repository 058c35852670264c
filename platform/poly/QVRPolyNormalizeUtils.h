#pragma once

#include "QVRPolyExactArithmetic.h"

class QVRMathBox;
class QVRMathPoint2D;

/// Set-up of the exact arithmetic of a mesh from its bounding box.
class QVRPolyNormalizeUtils {
public:
  /// The frame whose grid holds every point of the box (QVRPolyExactArithmetic::ForExtent of the
  /// largest absolute coordinate of its corners). False, `arithmetic` untouched, for an empty box,
  /// a box with a non-finite corner or one reduced to the origin.
  static bool NormalizeBoundingBox(const QVRMathBox& box, QVRPolyExactArithmetic& arithmetic);
  /// The frame of n planar points, as above for their box (z = 0); the points are not moved.
  /// Returns QVR_S_OK with `arithmetic` a new frame that the caller deletes; QVR_E_POINTER for a
  /// null array, QVR_E_FAIL for n < 1, a non-finite coordinate or points all at the origin, with
  /// `arithmetic` null.
  static long NormalizePoints(const QVRMathPoint2D* points, int n, QVRPolyExactArithmetic*& arithmetic);
};
