/*
 * Finds the surface parameters of a point's foot, or of the crossings of a line with the surface.
 * Run clears the solutions, checks the input and picks one of two paths. Without a direction,
 * ParamsInLimits converts the point straight to parameters on a canonical shape, while a NURBS
 * surface does its own closest-point search. With a direction, the line is handed to the NURBS
 * surface, solved directly for a plane, or scanned for sign changes of Implicit on the other
 * shapes. Casts follow the type code, so a new surface type needs its own case in ParamsInLimits,
 * Implicit and Extent.
 */
#include "QVRSurfaceProjection.h"

#include "QVRMathBox.h"
#include "QVRMathConstants.h"
#include "QVRResult.h"
#include "QVRSurface.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;
// Relative to the width of a range, but never applied to less than a width of 1, so that narrow
// ranges still absorb rounding.
constexpr double kLimitSlack = 1e-9;

/// Coordinates of p in the surface's axis system.
void Local(const QVRSurface& s, const QVRMathPoint& p, double& x, double& y, double& z) {
  const QVRMathAxisSystem& a = s.GetAxisSystem();
  const QVRMathVector d = p - a.GetOrigin();
  x = d.Dot(a.GetDirection(1)), y = d.Dot(a.GetDirection(2)), z = d.Dot(a.GetDirection(3));
}

/// An angle brought into [low, low + 2 pi), then checked against [low, high].
bool AngleInRange(double& angle, double low, double high) {
  const double width = std::max(high - low, 1.0);
  // The inner fmod may be negative; adding a turn and reducing again gives a value in [0, 2 pi).
  angle = low + std::fmod(std::fmod(angle - low, kTwoPi) + kTwoPi, kTwoPi);
  // Rounding just below low lands almost a full turn too high. With the range [0, pi/2], an angle
  // of -1e-12 becomes 2 pi - 1e-12 and is moved back here, where the slack accepts it.
  if (angle > high + kLimitSlack * width && angle - kTwoPi >= low - kLimitSlack * width) angle -= kTwoPi;
  return angle >= low - kLimitSlack * width && angle <= high + kLimitSlack * width;
}

bool InRange(double value, double low, double high) {
  const double slack = kLimitSlack * std::max(high - low, 1.0);
  return value >= low - slack && value <= high + slack;
}

/// Half-width of a box around the origin of the surface that holds its bounded part.
double Extent(const QVRSurface& s) {
  double us, ue, vs, ve;
  s.GetLimits().GetExtremities(us, ue, vs, ve);
  const double reach = std::max(std::fabs(vs), std::fabs(ve));
  switch (s.GetTypeCode()) {
    case QVRCylinder::kTypeCode: return static_cast<const QVRCylinder&>(s).GetRadius() + reach;
    // At side position v the radius is at most r + |v| and the height at most |v|, hence twice the
    // reach.
    case QVRCone::kTypeCode: return static_cast<const QVRCone&>(s).GetRadius() + 2.0 * reach;
    case QVRSphere::kTypeCode: return static_cast<const QVRSphere&>(s).GetRadius();
    case QVRTorus::kTypeCode: {
      const auto& t = static_cast<const QVRTorus&>(s);
      return t.GetMajorRadius() + t.GetMinorRadius();
    }
    default: return 0.0;
  }
}

}  // namespace

// A null direction selects the foot search. The flag records this, because the zero vector stored
// in its place could not be told from a zero direction that Run must refuse. The surface pointer
// is kept and has to stay valid until Run.
QVRLQZProjection::QVRLQZProjection(const QVRMathPoint& point, const QVRSurface* surface,
                                   const QVRMathVector* direction)
    : m_point(point), m_surface(surface), m_direction(direction ? *direction : QVRMathVector()),
      m_hasDirection(direction != nullptr) {}

void QVRLQZProjection::GetParam(int k, double& u, double& v) const {
  // Zeros can also be a real solution, so callers should go by GetNumberOfSolutions.
  u = v = 0.0;
  if (k < 1 || k > GetNumberOfSolutions()) return;
  u = m_solutions[k - 1].first, v = m_solutions[k - 1].second;
}

bool QVRLQZProjection::ParamsInLimits(const QVRMathPoint& p, double& u, double& v) const {
  const QVRSurface& s = *m_surface;
  double us, ue, vs, ve, x, y, z;
  s.GetLimits().GetExtremities(us, ue, vs, ve);
  Local(s, p, x, y, z);
  const double rho = std::hypot(x, y);
  switch (s.GetTypeCode()) {
    case QVRPlane::kTypeCode:
      u = x, v = y;
      return InRange(u, us, ue) && InRange(v, vs, ve);
    case QVRCylinder::kTypeCode:
      u = std::atan2(y, x), v = z;
      return AngleInRange(u, us, ue) && InRange(v, vs, ve);
    case QVRSphere::kTypeCode:
      // The latitude from atan2 with rho >= 0 already lies in [-pi/2, pi/2], so it needs no
      // wrapping, unlike the torus's meridian angle.
      u = std::atan2(y, x), v = std::atan2(z, rho);
      return AngleInRange(u, us, ue) && InRange(v, vs, ve);
    case QVRTorus::kTypeCode:
      u = std::atan2(y, x);
      // Angle seen from the centre of the tube: with major radius 5, a point at rho = 3, z = 0
      // gives atan2(0, -2) = pi, the inner side.
      v = std::atan2(z, rho - static_cast<const QVRTorus&>(s).GetMajorRadius());
      return AngleInRange(u, us, ue) && AngleInRange(v, vs, ve);
    case QVRCone::kTypeCode: {
      const auto& cone = static_cast<const QVRCone&>(s);
      double distance = 0.0;
      // The side range is opened wide so that Project does not clamp v to the limits; otherwise a
      // foot beyond them would pass the test below.
      cone.Project(p, QVRSurLimits(us, us + kTwoPi, -QVRMathInfinite, QVRMathInfinite), u, v, distance);
      return AngleInRange(u, us, ue) && InRange(v, vs, ve);
    }
    default: return false;
  }
}

// Negative inside the round shapes and positive outside, which is what the sign scan relies on.
// For a cylinder of radius 2, a point at x = 3, y = 4 gives 5 - 2 = 3.
double QVRLQZProjection::Implicit(const QVRMathPoint& p) const {
  const QVRSurface& s = *m_surface;
  double x, y, z;
  Local(s, p, x, y, z);
  const double rho = std::hypot(x, y);
  switch (s.GetTypeCode()) {
    case QVRCylinder::kTypeCode: return rho - static_cast<const QVRCylinder&>(s).GetRadius();
    case QVRSphere::kTypeCode: return std::hypot(rho, z) - static_cast<const QVRSphere&>(s).GetRadius();
    case QVRTorus::kTypeCode: {
      const auto& t = static_cast<const QVRTorus&>(s);
      return std::hypot(rho - t.GetMajorRadius(), z) - t.GetMinorRadius();
    }
    case QVRCone::kTypeCode: {
      const auto& c = static_cast<const QVRCone&>(s);
      return (rho - c.GetRadius()) * std::sin(c.GetAngle()) - z * std::cos(c.GetAngle());
    }
    default: return z;
  }
}

void QVRLQZProjection::ProjectAlongDirection() {
  // With a unit direction, positions along the line are lengths and can be compared with the
  // reach. Run has already refused a zero norm.
  const QVRMathVector d = m_direction / m_direction.Norm();
  if (m_surface->GetTypeCode() == QVRNurbsSurface::kTypeCode) {
    const auto& nurbs = static_cast<const QVRNurbsSurface&>(*m_surface);
    // Crossings within a ten-millionth of the control net's size.
    QVRMathBox box;
    for (int i = 1; i <= nurbs.GetNbControlPointsU(); ++i)
      for (int j = 1; j <= nurbs.GetNbControlPointsV(); ++j) box.AddInside(nurbs.GetControlPoint(i, j));
    m_solutions = nurbs.IntersectLine(m_point, d, 1e-7 * box.GetDiagonal());
    return;
  }
  // The crossings belong to the full, unbounded shape; those outside the limits are dropped here.
  auto keep = [this](const QVRMathPoint& p) {
    double u, v;
    if (ParamsInLimits(p, u, v)) m_solutions.emplace_back(u, v);
  };
  if (m_surface->GetTypeCode() == QVRPlane::kTypeCode) {
    const QVRMathVector& n = m_surface->GetAxisSystem().GetDirection(3);
    const double dn = d.Dot(n);
    // A line parallel to the plane gives no solution, even when it lies in the plane.
    if (dn == 0.0) return;
    keep(m_point + d * (-Implicit(m_point) / dn));
    return;
  }
  // The line meets the bounded shape within the reach of its box: scan that stretch for sign
  // changes and refine each by bisection.
  const double reach = (m_point - m_surface->GetAxisSystem().GetOrigin()).Norm() + 2.0 * Extent(*m_surface);
  constexpr int kSteps = 512;
  double t0 = -reach, f0 = Implicit(m_point + d * t0);
  for (int i = 1; i <= kSteps; ++i) {
    const double t1 = -reach + 2.0 * reach * i / kSteps, f1 = Implicit(m_point + d * t1);
    // Zero counts as the negative side, so a sample exactly on the surface is not reported by both
    // of its neighbouring steps: 0.1, 0, -0.1 changes side once.
    if ((f0 <= 0.0) != (f1 <= 0.0)) {
      double a = t0, b = t1, fa = f0;
      for (int k = 0; k < 80; ++k) {
        const double m = 0.5 * (a + b), fm = Implicit(m_point + d * m);
        if ((fm <= 0.0) == (fa <= 0.0)) a = m, fa = fm;
        else b = m;
      }
      keep(m_point + d * (0.5 * (a + b)));
    }
    t0 = t1, f0 = f1;
  }
}

long QVRLQZProjection::Run() {
  // Cleared before the checks, so a failed run does not leave earlier solutions behind.
  m_solutions.clear();
  if (!m_surface || !m_point.IsFinite()) return QVR_E_FAIL;
  if (m_hasDirection) {
    const double n = m_direction.Norm();
    if (!(n > 0.0) || !std::isfinite(n)) return QVR_E_FAIL;
    ProjectAlongDirection();
    return QVR_S_OK;
  }
  if (m_surface->GetTypeCode() == QVRNurbsSurface::kTypeCode) {
    // The foot on a NURBS surface: its closest point within the limits.
    double u = 0.0, v = 0.0, distance = 0.0;
    if (static_cast<const QVRNurbsSurface*>(m_surface)->ClosestPoint(m_point, u, v, distance))
      m_solutions.emplace_back(u, v);
    return QVR_S_OK;
  }
  // The parameters of the point itself are those of its foot on every canonical shape.
  double u, v;
  // A foot outside the limits still returns QVR_S_OK, with no solutions.
  if (ParamsInLimits(m_point, u, v)) m_solutions.emplace_back(u, v);
  return QVR_S_OK;
}

QVRLQZProjection* QVRLQZCreateProjection(QVRGeoFactory*, QVRSoftwareConfiguration*, const QVRMathPoint& point,
                                         const QVRSurface* surface, const QVRMathVector* direction, int) {
  return new QVRLQZProjection(point, surface, direction);
}
