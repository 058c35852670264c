/*
 * Fits a plane to points by principal component analysis. Compute averages the points, builds the
 * covariance of their offsets from that centre, and takes the eigenvectors of the two largest
 * eigenvalues as the plane's u and v directions. It then projects the points to find their (u, v)
 * box. Results reach the members only after the last failure exit, so the getters see either the
 * previous fit or a complete new one.
 */
#include "QVRBuildAveragePlane.h"

#include "QVRMathNxNFullSymMatrix.h"
#include "QVRMathSetOfPoints.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// Gives the axis the sign that makes its largest component positive.
QVRMathVector Signed(QVRMathVector axis) {
  // The strict comparison keeps the first component on ties: (-2, 2, 1) picks -2 and becomes (2,
  // -2, -1).
  int largest = 0;
  for (int k = 1; k < 3; ++k)
    if (std::fabs(axis[k]) > std::fabs(axis[largest])) largest = k;
  return axis[largest] < 0.0 ? -axis : axis;
}

}  // namespace

QVRBuildAveragePlane::QVRBuildAveragePlane(const QVRTolerance* tolerance) : m_tolerance(tolerance) {}

int QVRBuildAveragePlane::Compute(const QVRMathSetOfPoints& points, int, int) {
  const int n = points.GetNbPoints();
  if (n < 3) return 1;
  QVRMathPoint centre;
  for (const QVRMathPoint& p : points.Vector()) {
    if (!p.IsFinite()) return 1;
    centre += p;
  }
  centre /= n;
  QVRMathNxNFullSymMatrix covariance(3);
  for (int i = 0; i < 3; ++i)
    for (int j = i; j < 3; ++j) {
      double sum = 0.0;
      for (const QVRMathPoint& p : points.Vector()) sum += (p[i] - centre[i]) * (p[j] - centre[j]);
      covariance.Set(i, j, sum / n);
    }
  QVRMathNxNMatrix vectors;
  std::vector<double> values;
  if (!covariance.EvalEigenVal(0.0, vectors, values, 0)) return 1;
  // The values are read as ascending, so index 2 is the largest variance. Variances are squared
  // spreads: spreads of 1 and 1e-10 give a ratio of 1e-20, the limit. The negated tests also
  // refuse NaN.
  if (!(values[2] > 0.0) || !(values[1] > 1e-20 * values[2])) return 1;
  const QVRMathVector first = Signed(QVRMathVector(vectors(0, 2), vectors(1, 2), vectors(2, 2)));
  const QVRMathVector second = Signed(QVRMathVector(vectors(0, 1), vectors(1, 1), vectors(2, 1)));
  const QVRMathPlane plane(centre, first, second);
  double limits[4] = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (const QVRMathPoint& p : points.Vector()) {
    double u = 0.0, v = 0.0;
    plane.Project(p, u, v);
    limits[0] = std::min(limits[0], u);
    limits[1] = std::min(limits[1], v);
    limits[2] = std::max(limits[2], u);
    limits[3] = std::max(limits[3], v);
  }
  m_plane = plane;
  std::copy(limits, limits + 4, m_limits);
  m_done = true;
  return 0;
}

bool QVRBuildAveragePlane::GetPlane(QVRMathPlane& plane) const {
  if (!m_done) return false;
  plane = m_plane;
  return true;
}

bool QVRBuildAveragePlane::GetLimits(double& uMin, double& vMin, double& uMax, double& vMax) const {
  if (!m_done) return false;
  uMin = m_limits[0];
  vMin = m_limits[1];
  uMax = m_limits[2];
  vMax = m_limits[3];
  return true;
}

QVRBuildAveragePlane* CreateBuildAveragePlane(const QVRTolerance* tolerance, int mode) {
  if (!tolerance || mode != 2) return nullptr;
  // Null also when memory runs out, since this form of new does not throw.
  return new (std::nothrow) QVRBuildAveragePlane(tolerance);
}
