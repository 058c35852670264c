#pragma once

#include "QVRMathPoint.h"
#include "QVRMathVector.h"

/// Infinite line: an origin and a direction (normalised; zero stays zero).
class QVRMathLine {
public:
  QVRMathLine() = default;
  QVRMathLine(const QVRMathPoint& origin, const QVRMathVector& direction) : m_origin(origin), m_dir(direction) {
    m_dir.Normalize();
  }
  const QVRMathPoint& GetOrigin() const { return m_origin; }
  const QVRMathVector& GetDirection() const { return m_dir; }
  /// Parameter of the orthogonal projection of p.
  double Project(const QVRMathPoint& p) const { return (p - m_origin).Dot(m_dir); }
  QVRMathPoint EvalPoint(double t) const { return m_origin + m_dir * t; }
  double DistanceTo(const QVRMathPoint& p) const { return p.DistanceTo(EvalPoint(Project(p))); }

private:
  QVRMathPoint m_origin;
  QVRMathVector m_dir;
};
