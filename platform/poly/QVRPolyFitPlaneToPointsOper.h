#pragma once

class QVRMathPlane;

/// Least-squares plane of a set of points, through their centre and spanned by their two
/// principal axes: the average plane of QVRBuildAveragePlane, with its signs.
class QVRPolyFitPlaneToPointsOper {
public:
  /// Fits the plane to the n points xyz[0 .. 3n - 1]. QVR_S_OK; QVR_E_POINTER for null points;
  /// QVR_E_FAIL (plane untouched) for fewer than 3 points, a non-finite one or points on a line.
  long Fit(int n, const double* xyz, QVRMathPlane& plane) const;
};
