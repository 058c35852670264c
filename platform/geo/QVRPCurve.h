#pragma once

#include <vector>

#include "QVRCurve.h"
#include "QVRMathPoint2D.h"

class QVRSurface;

/// Curve in the parameter plane of a surface (borrowed: it lives in the factory): a parameter t
/// gives surface parameters (u(t), v(t)), and the 3D point is the surface's point there.
class QVRPCurve : public QVRCurve {
public:
  const QVRSurface* GetSurface() const { return m_surface; }
  /// Surface parameters at t (clamped to the curve's range).
  virtual QVRMathPoint2D EvalParam(double t) const = 0;
  void Eval(const QVRCrvParam& param, QVRCrvEvalCommand command, QVRMathPoint* out) const override;

protected:
  QVRPCurve(QVRGeoFactory* factory, const QVRSurface* surface) : QVRCurve(factory), m_surface(surface) {}

private:
  const QVRSurface* m_surface;
};

/// Straight p-curve from one pair of surface parameters to another over t in [0, 1].
class QVRPLine : public QVRPCurve {
public:
  static constexpr int kTypeCode = 0x0D100006;
  int GetTypeCode() const override { return kTypeCode; }
  void GetStartParam(QVRCrvParam& param) const override { param.SetParam(0.0); }
  void GetEndParam(QVRCrvParam& param) const override { param.SetParam(1.0); }
  QVRMathPoint2D EvalParam(double t) const override;

private:
  friend class QVRGeoFactory;
  QVRPLine(QVRGeoFactory* f, const QVRSurface* s, const QVRMathPoint2D& a, const QVRMathPoint2D& b)
      : QVRPCurve(f, s), m_a(a), m_b(b) {}
  QVRMathPoint2D m_a, m_b;
};

/// Degree-1 NURBS p-curve through surface parameters at increasing curve parameters.
class QVRPNurbs : public QVRPCurve {
public:
  static constexpr int kTypeCode = 0x0D100007;
  int GetTypeCode() const override { return kTypeCode; }
  void GetStartParam(QVRCrvParam& param) const override { param.SetParam(m_params.front()); }
  void GetEndParam(QVRCrvParam& param) const override { param.SetParam(m_params.back()); }
  QVRMathPoint2D EvalParam(double t) const override;
  int GetNbControlPoints() const { return static_cast<int>(m_points.size()); }

private:
  friend class QVRGeoFactory;
  QVRPNurbs(QVRGeoFactory* f, const QVRSurface* s, std::vector<QVRMathPoint2D> points, std::vector<double> params)
      : QVRPCurve(f, s), m_points(std::move(points)), m_params(std::move(params)) {}
  std::vector<QVRMathPoint2D> m_points;
  std::vector<double> m_params;
};
