#pragma once

#include <vector>

#include "QVRMathPoint.h"
#include "QVRMathVector.h"

class QVRGeoFactory;
class QVRSoftwareConfiguration;
class QVRSurface;

/// Projection of a point onto a canonical or NURBS surface within the surface's limits. Without
/// direction the single solution is the foot of the point (on a canonical surface the nearest
/// point of its full shape, kept only when its parameters lie in the limits; on a NURBS surface
/// its closest point within the limits); with a direction the solutions are the points
/// where the line through the point along the direction crosses the surface inside its limits, in
/// increasing order along the line (a line that only touches the surface is not counted).
class QVRLQZProjection {
public:
  QVRLQZProjection(const QVRMathPoint& point, const QVRSurface* surface, const QVRMathVector* direction);
  /// QVR_S_OK; QVR_E_FAIL (no solution) for a null surface, a non-finite point or a zero direction.
  long Run();
  int GetNumberOfSolutions() const { return static_cast<int>(m_solutions.size()); }
  /// Parameters of solution k (1-based; 1 is the current solution); (0, 0) out of range.
  void GetParam(int k, double& u, double& v) const;

private:
  /// Parameters of a point of the surface's shape; false when they fall outside the limits.
  bool ParamsInLimits(const QVRMathPoint& p, double& u, double& v) const;
  /// Signed distance-like value of a point to the surface's full shape (zero on it).
  double Implicit(const QVRMathPoint& p) const;
  void ProjectAlongDirection();

  QVRMathPoint m_point;
  const QVRSurface* m_surface;
  QVRMathVector m_direction;
  bool m_hasDirection;
  std::vector<std::pair<double, double>> m_solutions;
};

/// New projection (deleted by the caller); the factory, configuration and flag are accepted for
/// compatibility.
QVRLQZProjection* QVRLQZCreateProjection(QVRGeoFactory* factory, QVRSoftwareConfiguration* configuration,
                                         const QVRMathPoint& point, const QVRSurface* surface,
                                         const QVRMathVector* direction, int = 0);
