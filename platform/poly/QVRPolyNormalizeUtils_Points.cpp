/*
 * Gathers planar points into a box at z = 0, lets NormalizeBoundingBox choose the frame and
 * returns a heap copy of it.
 */
#include "QVRPolyNormalizeUtils.h"

#include "QVRMathBox.h"
#include "QVRMathPoint2D.h"
#include "QVRResult.h"

#include <cmath>
#include <new>

long QVRPolyNormalizeUtils::NormalizePoints(const QVRMathPoint2D* points, int n, QVRPolyExactArithmetic*& arithmetic) {
  arithmetic = nullptr;
  if (!points) return QVR_E_POINTER;
  if (n < 1) return QVR_E_FAIL;
  QVRMathBox box;
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(points[i].x()) || !std::isfinite(points[i].y())) return QVR_E_FAIL;
    box.AddInside(QVRMathPoint(points[i].x(), points[i].y(), 0.0));
  }
  QVRPolyExactArithmetic frame;
  if (!NormalizeBoundingBox(box, frame)) return QVR_E_FAIL;
  // Allocated last, so no earlier return has a frame to free; a failed allocation leaves the
  // pointer null and gives QVR_E_FAIL.
  arithmetic = new (std::nothrow) QVRPolyExactArithmetic(frame);
  return arithmetic ? QVR_S_OK : QVR_E_FAIL;
}
