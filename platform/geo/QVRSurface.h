#pragma once

#include <utility>
#include <vector>

#include "QVRGeoObject.h"
#include "QVRMathAxisSystem.h"
#include "QVRMathPoint.h"
#include "QVRMathVector.h"

/// Parameter box [us, ue] x [vs, ve] of a surface.
class QVRSurLimits {
public:
  QVRSurLimits() = default;
  QVRSurLimits(double us, double ue, double vs, double ve) : m_us(us), m_ue(ue), m_vs(vs), m_ve(ve) {}
  void SetExtremities(double us, double ue, double vs, double ve) { *this = QVRSurLimits(us, ue, vs, ve); }
  /// us, ue, vs, ve in that order.
  void GetExtremities(double& us, double& ue, double& vs, double& ve) const {
    us = m_us, ue = m_ue, vs = m_vs, ve = m_ve;
  }

private:
  double m_us = 0.0, m_ue = 0.0, m_vs = 0.0, m_ve = 0.0;
};

/// Bounded parametric surface of a geometry factory, defined on an axis system (O; d1, d2, d3).
class QVRSurface : public QVRGeoObject {
public:
  const QVRMathAxisSystem& GetAxisSystem() const { return m_axis; }
  const QVRSurLimits& GetLimits() const { return m_limits; }
  /// Sets the parameter box; the platform's error (QVRError) for a box that is not finite or
  /// runs backwards, the surface being then unchanged.
  void SetLimits(const QVRSurLimits& limits);
  /// The point at (u, v); the parameters need not lie in the limits.
  virtual QVRMathPoint EvalPoint(double u, double v) const = 0;

protected:
  QVRSurface(QVRGeoFactory* factory, const QVRMathAxisSystem& axis, const QVRSurLimits& limits);

private:
  QVRMathAxisSystem m_axis;
  QVRSurLimits m_limits;
};

/// Plane O + u d1 + v d2.
class QVRPlane : public QVRSurface {
public:
  static constexpr int kTypeCode = 0x0D110001;
  int GetTypeCode() const override { return kTypeCode; }
  QVRMathPoint EvalPoint(double u, double v) const override;

private:
  friend class QVRGeoFactory;
  using QVRSurface::QVRSurface;
};

/// Cylinder O + r (cos u d1 + sin u d2) + v d3: u the angle, v the axial position.
class QVRCylinder : public QVRSurface {
public:
  static constexpr int kTypeCode = 0x0D110002;
  int GetTypeCode() const override { return kTypeCode; }
  double GetRadius() const { return m_radius; }
  QVRMathPoint EvalPoint(double u, double v) const override;

private:
  friend class QVRGeoFactory;
  QVRCylinder(QVRGeoFactory* f, const QVRMathAxisSystem& a, double r, const QVRSurLimits& l)
      : QVRSurface(f, a, l), m_radius(r) {}
  double m_radius;
};

/// Cone O + (r + v cos a) (cos u d1 + sin u d2) + v sin a d3: u the angle, v the length along the
/// side from the circle of radius r in the plane (O, d1, d2); a in ]0, pi/2] is the angle between
/// the side and that plane, so that the radius shrinks towards -d3 (the apex lies at v = -r / cos a).
class QVRCone : public QVRSurface {
public:
  static constexpr int kTypeCode = 0x0D110003;
  int GetTypeCode() const override { return kTypeCode; }
  double GetRadius() const { return m_radius; }
  double GetAngle() const { return m_angle; }
  /// Radius of the circle at side position v (negative past the apex).
  double GetRadiusAt(double v) const;
  /// The apex; a point far away (beyond 1e15 r) on the axis for a = pi/2.
  QVRMathPoint GetApex() const;
  QVRMathPoint EvalPoint(double u, double v) const override;
  /// Foot of p on the cone within the side range of `limits` (the angle range is taken as a full
  /// turn from its start): parameters and distance.
  void Project(const QVRMathPoint& p, const QVRSurLimits& limits, double& u, double& v, double& distance) const;

private:
  friend class QVRGeoFactory;
  QVRCone(QVRGeoFactory* f, const QVRMathAxisSystem& a, double r, double angle, const QVRSurLimits& l)
      : QVRSurface(f, a, l), m_radius(r), m_angle(angle) {}
  double m_radius, m_angle;
};

/// Sphere O + r (cos v cos u d1 + cos v sin u d2 + sin v d3): u the longitude, v the latitude.
class QVRSphere : public QVRSurface {
public:
  static constexpr int kTypeCode = 0x0D110004;
  int GetTypeCode() const override { return kTypeCode; }
  double GetRadius() const { return m_radius; }
  QVRMathPoint EvalPoint(double u, double v) const override;

private:
  friend class QVRGeoFactory;
  QVRSphere(QVRGeoFactory* f, const QVRMathAxisSystem& a, double r, const QVRSurLimits& l)
      : QVRSurface(f, a, l), m_radius(r) {}
  double m_radius;
};

/// Torus O + (R + r cos v) (cos u d1 + sin u d2) + r sin v d3: u the longitude, v the meridian angle.
class QVRTorus : public QVRSurface {
public:
  static constexpr int kTypeCode = 0x0D110005;
  int GetTypeCode() const override { return kTypeCode; }
  double GetMajorRadius() const { return m_major; }
  double GetMinorRadius() const { return m_minor; }
  QVRMathPoint EvalPoint(double u, double v) const override;

private:
  friend class QVRGeoFactory;
  QVRTorus(QVRGeoFactory* f, const QVRMathAxisSystem& a, double major, double minor, const QVRSurLimits& l)
      : QVRSurface(f, a, l), m_major(major), m_minor(minor) {}
  double m_major, m_minor;
};

/// Minimum distance from a point to a surface within parameter limits (cones only).
/// Tensor-product NURBS surface: degrees p (along u) and q (along v), clamped or open knot vectors,
/// nu x nv control points (point (i, j), 0-based, at i + nu j) and positive weights (none: all 1).
/// Its limits are the knot ranges [u_p, u_nu] x [v_q, v_nv]; its axis system is the identity.
class QVRNurbsSurface : public QVRSurface {
public:
  static constexpr int kTypeCode = 0x0D110006;
  int GetTypeCode() const override { return kTypeCode; }
  int GetDegreeU() const { return m_p; }
  int GetDegreeV() const { return m_q; }
  int GetNbControlPointsU() const { return m_nu; }
  int GetNbControlPointsV() const { return m_nv; }
  /// Control point (i, j), 1-based.
  const QVRMathPoint& GetControlPoint(int i, int j) const { return m_points[(i - 1) + m_nu * (j - 1)]; }
  /// The point at (u, v), each parameter clamped to its knot range.
  QVRMathPoint EvalPoint(double u, double v) const override;
  /// First partial derivatives at (u, v) (central differences of the exact point evaluation,
  /// one-sided at the limits).
  void EvalFirstDerivatives(double u, double v, QVRMathVector& su, QVRMathVector& sv) const;
  /// The point of the surface within its limits closest to p: its parameters and the distance.
  /// A grid of starts over every knot span is refined by projected Newton steps. False for a
  /// point that is not finite.
  bool ClosestPoint(const QVRMathPoint& p, double& u, double& v, double& distance) const;
  /// The points where the line through p along d crosses the surface within its limits (within
  /// `tolerance`), as parameters in increasing order along d; tangent contacts are found as well.
  std::vector<std::pair<double, double>> IntersectLine(const QVRMathPoint& p, const QVRMathVector& d,
                                                       double tolerance) const;

private:
  friend class QVRGeoFactory;
  QVRNurbsSurface(QVRGeoFactory* f, int p, int q, std::vector<double> knotsU, std::vector<double> knotsV, int nu,
                  int nv, std::vector<QVRMathPoint> points, std::vector<double> weights);
  /// Starting parameters: a few per knot span along each direction.
  std::vector<double> Starts(const std::vector<double>& knots, int degree, int count) const;

  int m_p, m_q, m_nu, m_nv;
  std::vector<double> m_knotsU, m_knotsV;
  std::vector<QVRMathPoint> m_points;
  std::vector<double> m_weights;
};

class QVRLQZDistanceMinLim {
public:
  QVRLQZDistanceMinLim(const QVRMathPoint& point, const QVRSurface* surface, const QVRSurLimits& limits)
      : m_point(point), m_surface(surface), m_limits(limits) {}
  void SetPoint(const QVRMathPoint& point) { m_point = point; }
  /// QVR_S_OK; QVR_E_FAIL for a surface that is not a cone (nothing computed).
  long Run();
  double GetDistance() const { return m_distance; }
  /// Parameters of the foot.
  void GetParam(double& u, double& v) const { u = m_u, v = m_v; }

private:
  QVRMathPoint m_point;
  const QVRSurface* m_surface;
  QVRSurLimits m_limits;
  double m_distance = -1.0, m_u = 0.0, m_v = 0.0;
};

class QVRSoftwareConfiguration;
/// New distance operator (deleted by the caller); the factory, configuration and flags are
/// accepted for compatibility.
QVRLQZDistanceMinLim* QVRLQZCreateDistanceMinLim(QVRGeoFactory* factory, QVRSoftwareConfiguration* configuration,
                                                 const QVRMathPoint& point, const QVRSurface* surface,
                                                 const QVRSurLimits& limits, int = 1, int = 0);
