/*
 * Maps points and vectors by p -> A p + t, with the matrix and the translation stored separately.
 * Points receive both parts, vectors only the linear one. Rotation fills both so that the points
 * of its axis stay fixed, and the default object is the identity.
 */
#pragma once

#include <cmath>

#include "QVRMathPoint.h"
#include "QVRMathVector.h"

/// Affine transformation: a 3 x 3 linear part (row major) and a translation.
class QVRMathTransformation {
public:
  QVRMathTransformation() : m_a{1, 0, 0, 0, 1, 0, 0, 0, 1}, m_t{0, 0, 0} {}
  // Copies nine values, row by row, and three more; the arrays must hold at least that many.
  QVRMathTransformation(const double* linear9, const double* translation3) {
    for (int i = 0; i < 9; ++i) m_a[i] = linear9[i];
    for (int i = 0; i < 3; ++i) m_t[i] = translation3[i];
  }
  /// Rotation by `angle` radians about the line through `origin` along `axis` (right-handed; a
  /// zero axis gives the identity).
  static QVRMathTransformation Rotation(const QVRMathPoint& origin, const QVRMathVector& axis, double angle) {
    QVRMathVector k = axis;
    // A zero axis stays zero here, which the test below uses to return r while it is still the
    // identity.
    k.Normalize();
    const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
    QVRMathTransformation r;
    if (k.SquareNorm() == 0.0) return r;
    const double x = k.x(), y = k.y(), z = k.z();
    // Rodrigues' rotation formula, which needs the unit axis. For axis (0, 0, 1) and angle pi/2, c
    // = 0, s = 1 and t = 1, so (1, 0, 0) goes to (0, 1, 0).
    const double a[9] = {t * x * x + c,     t * x * y - s * z, t * x * z + s * y,
                         t * x * y + s * z, t * y * y + c,     t * y * z - s * x,
                         t * x * z - s * y, t * y * z + s * x, t * z * z + c};
    for (int i = 0; i < 9; ++i) r.m_a[i] = a[i];
    // origin + R (p - origin) = R p + (origin - R origin).
    for (int i = 0; i < 3; ++i)
      r.m_t[i] = origin[i] - (a[3 * i] * origin[0] + a[3 * i + 1] * origin[1] + a[3 * i + 2] * origin[2]);
    return r;
  }
  double& Linear(int row, int col) { return m_a[3 * row + col]; }
  double Linear(int row, int col) const { return m_a[3 * row + col]; }
  double& Translation(int i) { return m_t[i]; }
  double Translation(int i) const { return m_t[i]; }
  // Expansion along the first row: 1 for a rotation up to rounding, negative when the map mirrors,
  // 0 when it flattens space.
  double Determinant() const {
    return m_a[0] * (m_a[4] * m_a[8] - m_a[5] * m_a[7]) - m_a[1] * (m_a[3] * m_a[8] - m_a[5] * m_a[6]) +
           m_a[2] * (m_a[3] * m_a[7] - m_a[4] * m_a[6]);
  }
  QVRMathPoint operator*(const QVRMathPoint& p) const {
    QVRMathPoint r;
    for (int i = 0; i < 3; ++i) r[i] = m_a[3 * i] * p[0] + m_a[3 * i + 1] * p[1] + m_a[3 * i + 2] * p[2] + m_t[i];
    return r;
  }
  // A vector is a difference of two points, in which the translation cancels.
  QVRMathVector operator*(const QVRMathVector& v) const {
    QVRMathVector r;
    for (int i = 0; i < 3; ++i) r[i] = m_a[3 * i] * v[0] + m_a[3 * i + 1] * v[1] + m_a[3 * i + 2] * v[2];
    return r;
  }

private:
  double m_a[9];
  double m_t[3];
};
