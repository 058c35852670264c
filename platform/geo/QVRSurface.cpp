/*
 * Evaluates the canonical surfaces (plane, cylinder, cone, sphere, torus) from an axis system and
 * two parameters, and builds them for the factory. A creation call packs the limits into a box,
 * passes the frame, the box and any radii through the checks in the unnamed namespace, and only
 * then allocates the surface and hands it to Adopt. The evaluators rely on those checks and test
 * nothing themselves. The cone also has a point projection, which the distance operator runs when
 * its Run is called.
 */
#include "QVRSurface.h"

#include "QVRGeoFactory.h"
#include "QVRMathConstants.h"
#include "QVRMathPlane.h"
#include "QVRPWXError.h"
#include "QVRResult.h"

#include <algorithm>
#include <cmath>

namespace {

// Equal ends pass, so a box may have zero width in either direction.
bool FiniteLimits(const QVRSurLimits& limits) {
  double us, ue, vs, ve;
  limits.GetExtremities(us, ue, vs, ve);
  return std::isfinite(us) && std::isfinite(ue) && std::isfinite(vs) && std::isfinite(ve) && us <= ue && vs <= ve;
}

// Tests finiteness only. Cone projection reads coordinates as dot products with these directions,
// which holds for unit vectors at right angles to each other.
bool FiniteFrame(const QVRMathAxisSystem& axis) {
  if (!axis.GetOrigin().IsFinite()) return false;
  for (int i = 1; i <= 3; ++i) {
    const QVRMathVector& d = axis.GetDirection(i);
    if (!std::isfinite(d[0]) || !std::isfinite(d[1]) || !std::isfinite(d[2])) return false;
  }
  return true;
}

void CheckSurface(const QVRMathAxisSystem& axis, const QVRSurLimits& limits, const char* what) {
  if (!FiniteFrame(axis) || !FiniteLimits(limits)) throw QVRError(what);
}

void CheckRadius(double radius, const char* what) {
  // The negated comparison also rejects NaN, for which radius > 0.0 is false; the second test is
  // there for infinity.
  if (!(radius > 0.0) || !std::isfinite(radius)) throw QVRError(what);
}

// Turns from direction 1 at u = 0 to direction 2 at u = pi/2; callers scale the result by their
// own radius.
QVRMathVector Radial(const QVRMathAxisSystem& a, double u) {
  return a.GetDirection(1) * std::cos(u) + a.GetDirection(2) * std::sin(u);
}

}  // namespace

QVRSurface::QVRSurface(QVRGeoFactory* factory, const QVRMathAxisSystem& axis, const QVRSurLimits& limits)
    : QVRGeoObject(factory), m_axis(axis), m_limits(limits) {}

void QVRSurface::SetLimits(const QVRSurLimits& limits) {
  // Checked before the assignment, so a throw leaves the old box in place.
  if (!FiniteLimits(limits)) throw QVRError("QVRSurface::SetLimits: limits not finite or backwards");
  m_limits = limits;
}

QVRMathPoint QVRPlane::EvalPoint(double u, double v) const {
  const QVRMathAxisSystem& a = GetAxisSystem();
  return a.GetOrigin() + a.GetDirection(1) * u + a.GetDirection(2) * v;
}

QVRMathPoint QVRCylinder::EvalPoint(double u, double v) const {
  const QVRMathAxisSystem& a = GetAxisSystem();
  return a.GetOrigin() + Radial(a, u) * m_radius + a.GetDirection(3) * v;
}

// With radius 2 and angle pi/3 the cosine is 0.5: v = 2 gives 3, and v = -4 gives 0, the apex.
double QVRCone::GetRadiusAt(double v) const { return m_radius + v * std::cos(m_angle); }

QVRMathPoint QVRCone::GetApex() const {
  // For an angle of pi/2 the cosine computes to about 6e-17; the floor holds v at -1e15 times the
  // radius instead of letting it run further out.
  const double c = std::max(std::cos(m_angle), 1.0e-15);
  return EvalPoint(0.0, -m_radius / c);
}

QVRMathPoint QVRCone::EvalPoint(double u, double v) const {
  const QVRMathAxisSystem& a = GetAxisSystem();
  return a.GetOrigin() + Radial(a, u) * GetRadiusAt(v) + a.GetDirection(3) * (v * std::sin(m_angle));
}

void QVRCone::Project(const QVRMathPoint& p, const QVRSurLimits& limits, double& u, double& v,
                      double& distance) const {
  // In the half-plane of p through the axis the side is the segment v -> (r + v cos a, v sin a).
  const QVRMathAxisSystem& a = GetAxisSystem();
  const QVRMathVector w = p - a.GetOrigin();
  const double x = w.Dot(a.GetDirection(1)), y = w.Dot(a.GetDirection(2)), z = w.Dot(a.GetDirection(3));
  const double rho = std::hypot(x, y);
  double us, ue, vs, ve;
  limits.GetExtremities(us, ue, vs, ve);
  const double c = std::cos(m_angle), s = std::sin(m_angle);
  // The unclamped v is the dot product of (rho - r, z) with the side's unit vector (cos a, sin a).
  // For r = 1, a = pi/4, rho = 3, z = 0 it is 2 * 0.7071 = 1.414, where the side has radius 2 and
  // height 1, so the distance is also 1.414. std::clamp needs vs <= ve.
  v = std::clamp((rho - m_radius) * c + z * s, vs, ve);
  distance = std::hypot(rho - GetRadiusAt(v), z - v * s);
  // On the axis every angle is equally near, so the start of the range is taken. The loops then
  // bring u into [us, us + 2 pi) one turn at a time, which needs a finite us.
  u = rho > 0.0 ? std::atan2(y, x) : us;
  while (u < us) u += 2.0 * QVRPI;
  while (u >= us + 2.0 * QVRPI) u -= 2.0 * QVRPI;
}

QVRMathPoint QVRSphere::EvalPoint(double u, double v) const {
  const QVRMathAxisSystem& a = GetAxisSystem();
  return a.GetOrigin() + Radial(a, u) * (m_radius * std::cos(v)) + a.GetDirection(3) * (m_radius * std::sin(v));
}

QVRMathPoint QVRTorus::EvalPoint(double u, double v) const {
  const QVRMathAxisSystem& a = GetAxisSystem();
  return a.GetOrigin() + Radial(a, u) * (m_major + m_minor * std::cos(v)) + a.GetDirection(3) * (m_minor * std::sin(v));
}

long QVRLQZDistanceMinLim::Run() {
  // A null surface also makes the cast yield null, so it fails in the same way. On failure the
  // distance and parameters keep their previous values, -1 for the distance if no run has
  // succeeded yet.
  const auto* cone = dynamic_cast<const QVRCone*>(m_surface);
  if (!cone) return QVR_E_FAIL;
  cone->Project(m_point, m_limits, m_u, m_v, m_distance);
  return QVR_S_OK;
}

QVRLQZDistanceMinLim* QVRLQZCreateDistanceMinLim(QVRGeoFactory*, QVRSoftwareConfiguration*, const QVRMathPoint& point,
                                                 const QVRSurface* surface, const QVRSurLimits& limits, int, int) {
  return new QVRLQZDistanceMinLim(point, surface, limits);
}

QVRPlane* QVRGeoFactory::CreatePlane(const QVRMathPlane& plane) {
  // These bounds go through the same finiteness check as any others, so QVRMathInfinite has to be
  // a finite number and not an IEEE infinity.
  return CreatePlane(plane, QVRSurLimits(-QVRMathInfinite, QVRMathInfinite, -QVRMathInfinite, QVRMathInfinite));
}

QVRPlane* QVRGeoFactory::CreatePlane(const QVRMathPlane& plane, const QVRSurLimits& limits) {
  const QVRMathAxisSystem axis(plane.GetOrigin(), plane.GetFirstDirection(), plane.GetSecondDirection(),
                               plane.GetNormal());
  CheckSurface(axis, limits, "QVRGeoFactory::CreatePlane: frame or limits not finite");
  return Adopt(new QVRPlane(this, axis, limits));
}

QVRCylinder* QVRGeoFactory::CreateCylinder(const QVRMathAxisSystem& axis, double radius, double us, double ue,
                                           double vs, double ve) {
  const QVRSurLimits limits(us, ue, vs, ve);
  CheckSurface(axis, limits, "QVRGeoFactory::CreateCylinder: frame or limits not finite");
  CheckRadius(radius, "QVRGeoFactory::CreateCylinder: bad radius");
  return Adopt(new QVRCylinder(this, axis, radius, limits));
}

QVRCone* QVRGeoFactory::CreateCone(const QVRMathAxisSystem& axis, double radius, double angle, double us, double ue,
                                   double vs, double ve) {
  const QVRSurLimits limits(us, ue, vs, ve);
  CheckSurface(axis, limits, "QVRGeoFactory::CreateCone: frame or limits not finite");
  CheckRadius(radius, "QVRGeoFactory::CreateCone: bad radius");
  // Written as a negated range so that NaN is rejected too. At pi/2 the radius practically stops
  // changing with v and the cone becomes a cylinder.
  if (!(angle > 0.0 && angle <= 0.5 * QVRPI)) throw QVRError("QVRGeoFactory::CreateCone: bad angle");
  return Adopt(new QVRCone(this, axis, radius, angle, limits));
}

QVRSphere* QVRGeoFactory::CreateSphere(const QVRMathAxisSystem& axis, double radius) {
  return CreateSphere(axis, radius, 0.0, 2.0 * QVRPI, -0.5 * QVRPI, 0.5 * QVRPI);
}

QVRSphere* QVRGeoFactory::CreateSphere(const QVRMathAxisSystem& axis, double radius, double us, double ue, double vs,
                                       double ve) {
  const QVRSurLimits limits(us, ue, vs, ve);
  CheckSurface(axis, limits, "QVRGeoFactory::CreateSphere: frame or limits not finite");
  CheckRadius(radius, "QVRGeoFactory::CreateSphere: bad radius");
  return Adopt(new QVRSphere(this, axis, radius, limits));
}

QVRTorus* QVRGeoFactory::CreateTorus(const QVRMathAxisSystem& axis, double major, double minor) {
  // In the longer overload the longitude range stands between the two radii. All arguments are
  // doubles, so a swapped order would still compile.
  return CreateTorus(axis, major, 0.0, 2.0 * QVRPI, minor, 0.0, 2.0 * QVRPI);
}

QVRTorus* QVRGeoFactory::CreateTorus(const QVRMathAxisSystem& axis, double major, double us, double ue, double minor,
                                     double vs, double ve) {
  const QVRSurLimits limits(us, ue, vs, ve);
  CheckSurface(axis, limits, "QVRGeoFactory::CreateTorus: frame or limits not finite");
  CheckRadius(major, "QVRGeoFactory::CreateTorus: bad major radius");
  CheckRadius(minor, "QVRGeoFactory::CreateTorus: bad minor radius");
  return Adopt(new QVRTorus(this, axis, major, minor, limits));
}
