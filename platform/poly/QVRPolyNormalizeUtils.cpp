/*
 * Derives the exact arithmetic from a box's largest absolute coordinate, once the box is known to
 * give a finite, positive extent.
 */
#include "QVRPolyNormalizeUtils.h"

#include <algorithm>
#include <cmath>

#include "QVRMathBox.h"

bool QVRPolyNormalizeUtils::NormalizeBoundingBox(const QVRMathBox& box, QVRPolyExactArithmetic& arithmetic) {
  if (box.IsEmpty()) return false;
  double extent = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double lo = box.GetLowLimit()[i], hi = box.GetHighLimit()[i];
    if (!std::isfinite(lo) || !std::isfinite(hi)) return false;
    // Both limits count: a box from -8 to 3 has extent 8.
    extent = std::max({extent, std::fabs(lo), std::fabs(hi)});
  }
  if (!(extent > 0.0)) return false;
  arithmetic = QVRPolyExactArithmetic::ForExtent(extent);
  return true;
}
