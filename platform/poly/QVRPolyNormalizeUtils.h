#pragma once

#include "QVRPolyExactArithmetic.h"

class QVRMathBox;

/// Set-up of the exact arithmetic of a mesh from its bounding box.
class QVRPolyNormalizeUtils {
public:
  /// The frame whose grid holds every point of the box (QVRPolyExactArithmetic::ForExtent of the
  /// largest absolute coordinate of its corners). False, `arithmetic` untouched, for an empty box,
  /// a box with a non-finite corner or one reduced to the origin.
  static bool NormalizeBoundingBox(const QVRMathBox& box, QVRPolyExactArithmetic& arithmetic);
};
