/*
 * Holds a pair of plane coordinates with unchecked indexing (0 or 1), distances and exact
 * equality.
 */
#pragma once

#include <cmath>

/// Point of the plane.
class QVRMathPoint2D {
public:
  QVRMathPoint2D() : m_c{0.0, 0.0} {}
  QVRMathPoint2D(double u, double v) : m_c{u, v} {}
  double x() const { return m_c[0]; }
  double y() const { return m_c[1]; }
  double& operator[](int i) { return m_c[i]; }
  double operator[](int i) const { return m_c[i]; }
  void SetCoord(double u, double v) { m_c[0] = u; m_c[1] = v; }
  // Saves the square root when distances are only compared: (0, 0) to (3, 4) gives 25, and
  // DistanceTo gives 5.
  double SquareDistanceTo(const QVRMathPoint2D& o) const {
    double du = m_c[0] - o.m_c[0], dv = m_c[1] - o.m_c[1];
    return du * du + dv * dv;
  }
  double DistanceTo(const QVRMathPoint2D& o) const { return std::sqrt(SquareDistanceTo(o)); }
  bool operator==(const QVRMathPoint2D& o) const { return m_c[0] == o.m_c[0] && m_c[1] == o.m_c[1]; }

private:
  double m_c[2];
};
