/*
 * Builds the frame of a plane and converts between space points and (u, v) parameters. Project
 * takes plain dot products, which are the right parameters only while the directions are unit
 * length and perpendicular.
 */
#include "QVRMathPlane.h"

#include <cmath>

namespace {
// A unit vector orthogonal to n (n unit), taken from the axis least aligned with n.
QVRMathVector AnyOrthogonal(const QVRMathVector& n) {
  QVRMathVector axis(1, 0, 0);
  double ax = std::fabs(n[0]), ay = std::fabs(n[1]), az = std::fabs(n[2]);
  if (ay <= ax && ay <= az) axis = QVRMathVector(0, 1, 0);
  else if (az <= ax && az <= ay) axis = QVRMathVector(0, 0, 1);
  // With the least aligned axis, this difference cannot come near zero length. For n = (0, 0, 1)
  // the axis is y, so the first direction is (0, 1, 0) and the second n x u = (-1, 0, 0).
  QVRMathVector u = axis - n * axis.Dot(n);
  u.Normalize();
  return u;
}
}  // namespace

QVRMathPlane::QVRMathPlane() : m_u(1, 0, 0), m_v(0, 1, 0), m_n(0, 0, 1) {}

QVRMathPlane::QVRMathPlane(const QVRMathPoint& origin, const QVRMathVector& normal) : m_origin(origin), m_n(normal) {
  if (m_n.Normalize() == 0.0) m_n = QVRMathVector(0, 0, 1);
  m_u = AnyOrthogonal(m_n);
  m_v = m_n.Cross(m_u);
}

QVRMathPlane::QVRMathPlane(const QVRMathPoint& origin, const QVRMathVector& first, const QVRMathVector& second)
    : m_origin(origin), m_u(first) {
  if (m_u.Normalize() == 0.0) m_u = QVRMathVector(1, 0, 0);
  m_v = second - m_u * second.Dot(m_u);
  // Nothing is left of a second direction that is zero or parallel to the first, so a
  // perpendicular one is chosen.
  if (m_v.Normalize() == 0.0) m_v = m_u.Cross(AnyOrthogonal(m_u));
  m_n = m_u.Cross(m_v);
  m_n.Normalize();
}

void QVRMathPlane::Project(const QVRMathPoint& p, double& u, double& v) const {
  QVRMathVector d = p - m_origin;
  u = d.Dot(m_u);
  v = d.Dot(m_v);
}

QVRMathPoint QVRMathPlane::Project(const QVRMathPoint& p) const {
  double u, v;
  Project(p, u, v);
  return EvalPoint(u, v);
}

QVRMathPoint QVRMathPlane::EvalPoint(double u, double v) const { return m_origin + m_u * u + m_v * v; }
