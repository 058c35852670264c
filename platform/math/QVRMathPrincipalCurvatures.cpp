#include "QVRMathPrincipalCurvatures.h"

#include <algorithm>
#include <cmath>

namespace {

// A non-zero solution (u, v) of (L - kE) u + (M - kF) v = 0 and (M - kF) u + (N - kG) v = 0,
// taken from the row of larger size; false when both rows vanish.
bool Direction(double k, double e, double f, double g, double l, double m, double n, double dir[2]) {
  const double a = l - k * e, b = m - k * f, c = n - k * g;
  const double row1 = a * a + b * b, row2 = b * b + c * c;
  if (row1 == 0.0 && row2 == 0.0) return false;
  if (row1 >= row2) {
    dir[0] = -b;
    dir[1] = a;
  } else {
    dir[0] = c;
    dir[1] = -b;
  }
  return true;
}

}  // namespace

bool QVRMathPrincipalCurvatures(const QVRMathVector& su, const QVRMathVector& sv, const QVRMathVector& suu,
                                const QVRMathVector& suv, const QVRMathVector& svv, double& k1, double& k2,
                                double dir1[2], double dir2[2]) {
  QVRMathVector normal = su.Cross(sv);
  if (!(normal.Norm() > 0.0) || !std::isfinite(normal.Norm())) return false;
  normal.Normalize();
  const double e = su.Dot(su), f = su.Dot(sv), g = sv.Dot(sv);
  const double l = suu.Dot(normal), m = suv.Dot(normal), n = svv.Dot(normal);
  if (!std::isfinite(l) || !std::isfinite(m) || !std::isfinite(n)) return false;
  // det(II - k I) = 0.
  const double qa = e * g - f * f, qb = e * n - 2.0 * f * m + g * l, qc = l * n - m * m;
  const double mean = qb / (2.0 * qa);
  const double disc = std::max(0.0, mean * mean - qc / qa);
  const double root = std::sqrt(disc);
  const double low = mean - root, high = mean + root;
  double d1[2], d2[2];
  if (!Direction(low, e, f, g, l, m, n, d1)) {
    // Umbilic: any direction; the u axis and its orthogonal one.
    d1[0] = 1.0;
    d1[1] = 0.0;
  }
  if (!Direction(high, e, f, g, l, m, n, d2) || root == 0.0) {
    // Orthogonal to d1 in the metric (E, F, G).
    d2[0] = -(f * d1[0] + g * d1[1]);
    d2[1] = e * d1[0] + f * d1[1];
  }
  k1 = low;
  k2 = high;
  dir1[0] = d1[0];
  dir1[1] = d1[1];
  dir2[0] = d2[0];
  dir2[1] = d2[1];
  return true;
}
