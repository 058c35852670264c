#pragma once

#include "QVRMathPoint.h"
#include "QVRMathVector.h"

/// Plane of 3D space: an origin and two orthonormal directions; the normal is their cross product.
class QVRMathPlane {
public:
  /// The plane z = 0.
  QVRMathPlane();
  /// Plane through origin with the given normal; the directions are chosen orthonormal to it.
  QVRMathPlane(const QVRMathPoint& origin, const QVRMathVector& normal);
  /// Plane through origin spanned by two directions; the second is orthonormalised to the first.
  QVRMathPlane(const QVRMathPoint& origin, const QVRMathVector& first, const QVRMathVector& second);

  const QVRMathPoint& GetOrigin() const { return m_origin; }
  void SetOrigin(const QVRMathPoint& origin) { m_origin = origin; }
  const QVRMathVector& GetFirstDirection() const { return m_u; }
  const QVRMathVector& GetSecondDirection() const { return m_v; }
  const QVRMathVector& GetNormal() const { return m_n; }

  /// Parameters (u, v) of the orthogonal projection of p.
  void Project(const QVRMathPoint& p, double& u, double& v) const;
  /// Orthogonal projection of p onto the plane.
  QVRMathPoint Project(const QVRMathPoint& p) const;
  QVRMathPoint EvalPoint(double u, double v) const;
  /// Signed distance of p along the normal.
  double Distance(const QVRMathPoint& p) const { return (p - m_origin).Dot(m_n); }

private:
  QVRMathPoint m_origin;
  QVRMathVector m_u, m_v, m_n;
};
