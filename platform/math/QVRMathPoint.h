/*
 * Holds three coordinates with arithmetic that keeps points and vectors apart: two points subtract
 * to a vector, and a point moved by a vector is a point. Sums and scalings of points work
 * coordinate by coordinate, so a barycentre is a running sum followed by one division. Indices are
 * not checked and must be 0 to 2.
 */
#pragma once

#include <cmath>

#include "QVRMathVector.h"

/// Point of 3D space.
class QVRMathPoint {
public:
  QVRMathPoint() : m_c{0.0, 0.0, 0.0} {}
  QVRMathPoint(double x, double y, double z) : m_c{x, y, z} {}
  // Reads three consecutive doubles; explicit keeps a pointer from turning into a point silently.
  explicit QVRMathPoint(const double* xyz) : m_c{xyz[0], xyz[1], xyz[2]} {}

  double x() const { return m_c[0]; }
  double y() const { return m_c[1]; }
  double z() const { return m_c[2]; }
  double& operator[](int i) { return m_c[i]; }
  double operator[](int i) const { return m_c[i]; }
  void SetCoord(double x, double y, double z) { m_c[0] = x; m_c[1] = y; m_c[2] = z; }
  void SetCoord(const double* xyz) { m_c[0] = xyz[0]; m_c[1] = xyz[1]; m_c[2] = xyz[2]; }
  void GetCoord(double* xyz) const { xyz[0] = m_c[0]; xyz[1] = m_c[1]; xyz[2] = m_c[2]; }
  // Points into this object, so it is valid only during the point's lifetime and shows later
  // changes.
  const double* GetCoordinates() const { return m_c; }
  bool IsFinite() const { return std::isfinite(m_c[0]) && std::isfinite(m_c[1]) && std::isfinite(m_c[2]); }

  // Enough for comparing distances without a square root. From (0, 0, 0) to (1, 2, 2) it gives 9,
  // and DistanceTo gives 3.
  double SquareDistanceTo(const QVRMathPoint& o) const {
    double dx = m_c[0] - o.m_c[0], dy = m_c[1] - o.m_c[1], dz = m_c[2] - o.m_c[2];
    return dx * dx + dy * dy + dz * dz;
  }
  double DistanceTo(const QVRMathPoint& o) const { return std::sqrt(SquareDistanceTo(o)); }

  // The vector leads from o to this point: (3, 2, 1) - (1, 1, 1) = (2, 1, 0).
  QVRMathVector operator-(const QVRMathPoint& o) const { return {m_c[0] - o.m_c[0], m_c[1] - o.m_c[1], m_c[2] - o.m_c[2]}; }
  QVRMathPoint operator+(const QVRMathVector& v) const { return {m_c[0] + v[0], m_c[1] + v[1], m_c[2] + v[2]}; }
  QVRMathPoint operator-(const QVRMathVector& v) const { return {m_c[0] - v[0], m_c[1] - v[1], m_c[2] - v[2]}; }
  QVRMathPoint& operator+=(const QVRMathVector& v) { m_c[0] += v[0]; m_c[1] += v[1]; m_c[2] += v[2]; return *this; }
  QVRMathPoint& operator-=(const QVRMathVector& v) { m_c[0] -= v[0]; m_c[1] -= v[1]; m_c[2] -= v[2]; return *this; }
  /// Affine helpers: sums and scalings of points (for barycentres).
  QVRMathPoint operator+(const QVRMathPoint& o) const { return {m_c[0] + o.m_c[0], m_c[1] + o.m_c[1], m_c[2] + o.m_c[2]}; }
  QVRMathPoint operator*(double s) const { return {m_c[0] * s, m_c[1] * s, m_c[2] * s}; }
  // The divisor must be non-zero. The midpoint of (0, 0, 0) and (2, 4, 6) is their sum over 2, (1,
  // 2, 3).
  QVRMathPoint operator/(double s) const { return {m_c[0] / s, m_c[1] / s, m_c[2] / s}; }
  QVRMathPoint& operator+=(const QVRMathPoint& o) { m_c[0] += o.m_c[0]; m_c[1] += o.m_c[1]; m_c[2] += o.m_c[2]; return *this; }
  QVRMathPoint& operator*=(double s) { m_c[0] *= s; m_c[1] *= s; m_c[2] *= s; return *this; }
  QVRMathPoint& operator/=(double s) { m_c[0] /= s; m_c[1] /= s; m_c[2] /= s; return *this; }
  // Exact comparison without tolerance; a NaN coordinate makes a point differ even from itself.
  bool operator==(const QVRMathPoint& o) const { return m_c[0] == o.m_c[0] && m_c[1] == o.m_c[1] && m_c[2] == o.m_c[2]; }
  bool operator!=(const QVRMathPoint& o) const { return !(*this == o); }

  /// The point's position vector.
  QVRMathVector AsVector() const { return {m_c[0], m_c[1], m_c[2]}; }

private:
  double m_c[3];
};

inline QVRMathPoint operator*(double s, const QVRMathPoint& p) { return p * s; }
