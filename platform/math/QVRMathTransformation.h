#pragma once

#include "QVRMathPoint.h"
#include "QVRMathVector.h"

/// Affine transformation: a 3 x 3 linear part (row major) and a translation.
class QVRMathTransformation {
public:
  QVRMathTransformation() : m_a{1, 0, 0, 0, 1, 0, 0, 0, 1}, m_t{0, 0, 0} {}
  QVRMathTransformation(const double* linear9, const double* translation3) {
    for (int i = 0; i < 9; ++i) m_a[i] = linear9[i];
    for (int i = 0; i < 3; ++i) m_t[i] = translation3[i];
  }
  double& Linear(int row, int col) { return m_a[3 * row + col]; }
  double Linear(int row, int col) const { return m_a[3 * row + col]; }
  double& Translation(int i) { return m_t[i]; }
  double Translation(int i) const { return m_t[i]; }
  double Determinant() const {
    return m_a[0] * (m_a[4] * m_a[8] - m_a[5] * m_a[7]) - m_a[1] * (m_a[3] * m_a[8] - m_a[5] * m_a[6]) +
           m_a[2] * (m_a[3] * m_a[7] - m_a[4] * m_a[6]);
  }
  QVRMathPoint operator*(const QVRMathPoint& p) const {
    QVRMathPoint r;
    for (int i = 0; i < 3; ++i) r[i] = m_a[3 * i] * p[0] + m_a[3 * i + 1] * p[1] + m_a[3 * i + 2] * p[2] + m_t[i];
    return r;
  }
  QVRMathVector operator*(const QVRMathVector& v) const {
    QVRMathVector r;
    for (int i = 0; i < 3; ++i) r[i] = m_a[3 * i] * v[0] + m_a[3 * i + 1] * v[1] + m_a[3 * i + 2] * v[2];
    return r;
  }

private:
  double m_a[9];
  double m_t[3];
};
