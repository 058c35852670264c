/*
 * Holds three components with the products, norms and angle used for directions in space. Norm,
 * normalisation and angle all build on the squared norm and the dot and cross products, and the
 * operator forms forward to the named ones. Only Normalize guards against a zero or non-finite
 * length; divisions and indices are unchecked.
 */
#pragma once

#include <cmath>

/// Vector of 3D space.
class QVRMathVector {
public:
  QVRMathVector() : m_c{0.0, 0.0, 0.0} {}
  QVRMathVector(double x, double y, double z) : m_c{x, y, z} {}
  // Reads three consecutive doubles; explicit prevents a silent conversion from a pointer.
  explicit QVRMathVector(const double* xyz) : m_c{xyz[0], xyz[1], xyz[2]} {}

  double x() const { return m_c[0]; }
  double y() const { return m_c[1]; }
  double z() const { return m_c[2]; }
  double& operator[](int i) { return m_c[i]; }
  double operator[](int i) const { return m_c[i]; }
  void SetCoord(double x, double y, double z) { m_c[0] = x; m_c[1] = y; m_c[2] = z; }
  void GetCoord(double* xyz) const { xyz[0] = m_c[0]; xyz[1] = m_c[1]; xyz[2] = m_c[2]; }
  // Points into this object, so it must not outlive the vector.
  const double* GetCoordinates() const { return m_c; }

  double SquareNorm() const { return m_c[0] * m_c[0] + m_c[1] * m_c[1] + m_c[2] * m_c[2]; }
  double Norm() const { return std::sqrt(SquareNorm()); }
  /// Scales to unit length. A zero vector (or one with a non-finite norm) becomes zero; returns
  /// the former norm.
  double Normalize() {
    // (3, 0, 4) becomes (0.6, 0, 0.8) and 5 is returned. For a non-finite norm the result is that
    // infinity or NaN, not 0, so the caller can tell the two zeroed cases apart.
    double n = Norm();
    if (n > 0.0 && std::isfinite(n)) {
      m_c[0] /= n; m_c[1] /= n; m_c[2] /= n;
    } else {
      m_c[0] = m_c[1] = m_c[2] = 0.0;
    }
    return n;
  }
  double Dot(const QVRMathVector& o) const { return m_c[0] * o.m_c[0] + m_c[1] * o.m_c[1] + m_c[2] * o.m_c[2]; }
  // Right-handed: (1, 0, 0) x (0, 1, 0) = (0, 0, 1). Swapping the operands flips the sign, and
  // parallel vectors give zero.
  QVRMathVector Cross(const QVRMathVector& o) const {
    return {m_c[1] * o.m_c[2] - m_c[2] * o.m_c[1], m_c[2] * o.m_c[0] - m_c[0] * o.m_c[2],
            m_c[0] * o.m_c[1] - m_c[1] * o.m_c[0]};
  }
  /// Angle to another vector in radians, in [0, pi]; 0 when either is zero.
  double GetAngleTo(const QVRMathVector& o) const {
    // These are the sine and cosine of the angle, both scaled by the product of the lengths, so no
    // normalising is needed. Unlike an arc cosine, atan2 stays accurate near 0 and pi. (1, 0, 0)
    // and (1, 1, 0) give c = 1, d = 1 and pi/4.
    double c = Cross(o).Norm(), d = Dot(o);
    if (c == 0.0 && d == 0.0) return 0.0;
    return std::atan2(c, d);
  }
  double AngleTo(const QVRMathVector& o) const { return GetAngleTo(o); }

  QVRMathVector operator+(const QVRMathVector& o) const { return {m_c[0] + o.m_c[0], m_c[1] + o.m_c[1], m_c[2] + o.m_c[2]}; }
  QVRMathVector operator-(const QVRMathVector& o) const { return {m_c[0] - o.m_c[0], m_c[1] - o.m_c[1], m_c[2] - o.m_c[2]}; }
  QVRMathVector operator-() const { return {-m_c[0], -m_c[1], -m_c[2]}; }
  QVRMathVector operator*(double s) const { return {m_c[0] * s, m_c[1] * s, m_c[2] * s}; }
  // The divisor must be non-zero.
  QVRMathVector operator/(double s) const { return {m_c[0] / s, m_c[1] / s, m_c[2] / s}; }
  /// Dot product.
  double operator*(const QVRMathVector& o) const { return Dot(o); }
  /// Cross product.
  QVRMathVector operator^(const QVRMathVector& o) const { return Cross(o); }
  QVRMathVector& operator+=(const QVRMathVector& o) { m_c[0] += o.m_c[0]; m_c[1] += o.m_c[1]; m_c[2] += o.m_c[2]; return *this; }
  QVRMathVector& operator-=(const QVRMathVector& o) { m_c[0] -= o.m_c[0]; m_c[1] -= o.m_c[1]; m_c[2] -= o.m_c[2]; return *this; }
  QVRMathVector& operator*=(double s) { m_c[0] *= s; m_c[1] *= s; m_c[2] *= s; return *this; }
  QVRMathVector& operator/=(double s) { m_c[0] /= s; m_c[1] /= s; m_c[2] /= s; return *this; }
  // Exact, component by component; computed vectors that differ by rounding are unequal.
  bool operator==(const QVRMathVector& o) const { return m_c[0] == o.m_c[0] && m_c[1] == o.m_c[1] && m_c[2] == o.m_c[2]; }
  bool operator!=(const QVRMathVector& o) const { return !(*this == o); }

private:
  double m_c[3];
};

// Allows the scalar on the left, with the same result as v * s.
inline QVRMathVector operator*(double s, const QVRMathVector& v) { return v * s; }
