#pragma once

#include "QVRMathPlane.h"

class QVRMathSetOfPoints;
class QVRTolerance;

/// Average-plane builder: the least-squares plane of a set of points, through their centre and
/// spanned by their two principal axes (largest spread first). An axis has no sign of its own: each
/// is given the sign that makes its component of largest magnitude positive (the first such
/// component on ties); the normal is the first axis times the second. Made by
/// CreateBuildAveragePlane and deleted by the caller.
class QVRBuildAveragePlane {
public:
  explicit QVRBuildAveragePlane(const QVRTolerance* tolerance);

  /// Fits the plane to the points. The two flags are accepted for compatibility. 0 on success; 1
  /// (the previous plane and limits kept) for fewer than 3 points, a non-finite point, or points
  /// that span no plane (all on one line, to 1e-10 of their largest spread).
  int Compute(const QVRMathSetOfPoints& points, int = 0, int = 1);
  /// The plane of the last successful Compute; false (plane untouched) before one.
  bool GetPlane(QVRMathPlane& plane) const;
  /// Box of the points' (u, v) in that plane; false (outputs untouched) before a successful Compute.
  bool GetLimits(double& uMin, double& vMin, double& uMax, double& vMax) const;
  /// The tolerance object given at creation (not owned).
  const QVRTolerance* GetTolerance() const { return m_tolerance; }

private:
  const QVRTolerance* m_tolerance;
  QVRMathPlane m_plane;
  double m_limits[4] = {0.0, 0.0, 0.0, 0.0};
  bool m_done = false;
};

/// A new average-plane builder; mode 2 (least squares) is the only one: another mode, or no
/// tolerance object, gives null. The caller deletes the builder.
QVRBuildAveragePlane* CreateBuildAveragePlane(const QVRTolerance* tolerance, int mode);
