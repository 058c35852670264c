#pragma once

/// Monomials of an implicit quadric in the order x², y², z², xy, xz, yz, x, y, z, 1, and the rows
/// Gx, Gy, Gz with grad f = (Gx . c, Gy . c, Gz . c).
namespace QVRTqmQuadricMonomials {

constexpr int kCount = 10;

inline void Values(double x, double y, double z, double m[kCount]) {
  m[0] = x * x; m[1] = y * y; m[2] = z * z;
  m[3] = x * y; m[4] = x * z; m[5] = y * z;
  m[6] = x; m[7] = y; m[8] = z; m[9] = 1.0;
}

inline void GradientRows(double x, double y, double z, double gx[kCount], double gy[kCount], double gz[kCount]) {
  for (int k = 0; k < kCount; ++k) gx[k] = gy[k] = gz[k] = 0.0;
  gx[0] = 2.0 * x; gx[3] = y; gx[4] = z; gx[6] = 1.0;
  gy[1] = 2.0 * y; gy[3] = x; gy[5] = z; gy[7] = 1.0;
  gz[2] = 2.0 * z; gz[4] = x; gz[5] = y; gz[8] = 1.0;
}

inline double Eval(const double c[kCount], double x, double y, double z) {
  return c[0] * x * x + c[1] * y * y + c[2] * z * z + c[3] * x * y + c[4] * x * z + c[5] * y * z + c[6] * x +
         c[7] * y + c[8] * z + c[9];
}

inline void Gradient(const double c[kCount], double x, double y, double z, double g[3]) {
  g[0] = 2.0 * c[0] * x + c[3] * y + c[4] * z + c[6];
  g[1] = 2.0 * c[1] * y + c[3] * x + c[5] * z + c[7];
  g[2] = 2.0 * c[2] * z + c[4] * x + c[5] * y + c[8];
}

/// f^2 / |grad f|^2 at a point: the first-order squared distance to the surface. Where the
/// gradient vanishes the squared value itself is taken, so that a singular point adds no NaN.
inline double OrthogonalTerm(const double c[kCount], double x, double y, double z) {
  const double f = Eval(c, x, y, z);
  double g[3];
  Gradient(c, x, y, z, g);
  const double g2 = g[0] * g[0] + g[1] * g[1] + g[2] * g[2];
  return g2 > 0.0 ? f * f / g2 : f * f;
}

}  // namespace QVRTqmQuadricMonomials
