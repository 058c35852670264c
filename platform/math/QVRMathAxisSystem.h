#pragma once

#include "QVRMathPoint.h"
#include "QVRMathVector.h"

/// Frame of 3D space: an origin and three directions (the third is the axis of the surfaces of
/// revolution built on it).
class QVRMathAxisSystem {
public:
  /// The world frame at the origin.
  QVRMathAxisSystem() : m_origin(0.0, 0.0, 0.0), m_d{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}} {}
  QVRMathAxisSystem(const QVRMathPoint& origin, const QVRMathVector& first, const QVRMathVector& second,
                    const QVRMathVector& third)
      : m_origin(origin), m_d{first, second, third} {}

  const QVRMathPoint& GetOrigin() const { return m_origin; }
  void SetOrigin(const QVRMathPoint& origin) { m_origin = origin; }
  /// Direction 1, 2 or 3.
  const QVRMathVector& GetDirection(int i) const { return m_d[i - 1]; }

private:
  QVRMathPoint m_origin;
  QVRMathVector m_d[3];
};
