/*
 * Copies packed coordinates into a point set, has the average-plane builder fit it and turns the
 * outcome into a result code.
 */
#include "QVRPolyFitPlaneToPointsOper.h"

#include "QVRBuildAveragePlane.h"
#include "QVRMathSetOfPoints.h"
#include "QVRResult.h"
#include "QVRTolerance.h"

long QVRPolyFitPlaneToPointsOper::Fit(int n, const double* xyz, QVRMathPlane& plane) const {
  if (!xyz) return QVR_E_POINTER;
  if (n < 3) return QVR_E_FAIL;
  QVRMathSetOfPoints points(n);
  // Point 2, for example, reads entries 6 to 8.
  for (int i = 0; i < n; ++i) points.SetPoint(i, QVRMathPoint(xyz + 3 * i));
  QVRBuildAveragePlane builder(QVRGetDefaultTolerance());
  if (builder.Compute(points) != 0) return QVR_E_FAIL;
  builder.GetPlane(plane);
  return QVR_S_OK;
}
