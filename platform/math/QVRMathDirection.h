#pragma once

#include "QVRMathVector.h"

/// Unit direction of 3D space; a zero vector gives the zero direction.
class QVRMathDirection {
public:
  QVRMathDirection() = default;
  explicit QVRMathDirection(const QVRMathVector& v) : m_v(v) { m_v.Normalize(); }
  QVRMathDirection(double x, double y, double z) : m_v(x, y, z) { m_v.Normalize(); }
  const QVRMathVector& GetVector() const { return m_v; }
  double operator[](int i) const { return m_v[i]; }

private:
  QVRMathVector m_v;
};
