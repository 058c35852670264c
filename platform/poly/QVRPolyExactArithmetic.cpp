/*
 * Rounds coordinates to whole grid steps and derives a step from an extent.
 */
#include "QVRPolyExactArithmetic.h"

#include <cmath>

long long QVRPolyExactArithmetic::Snap(double x) const { return std::llround(x / m_step); }

QVRPolyExactArithmetic QVRPolyExactArithmetic::ForExtent(double extent) {
  // NaN fails the comparison too and gets the default step.
  if (!(extent > 0.0) || !std::isfinite(extent)) return QVRPolyExactArithmetic();
  return QVRPolyExactArithmetic(std::ldexp(extent, -40));
}
