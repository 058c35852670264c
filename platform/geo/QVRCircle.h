#pragma once

#include "QVRCurve.h"
#include "QVRMathPlane.h"

/// Circle of a geometry factory (QVRGeoFactory::CreateCircle): centre at the origin of its plane,
/// point at parameter t = centre + r (cos t d1 + sin t d2) with d1, d2 the plane's directions, for
/// t from 0 to 2 pi (counter-clockwise seen from the plane's normal).
class QVRCircle : public QVRCurve {
public:
  static constexpr int kTypeCode = 0x0D100003;
  int GetTypeCode() const override { return kTypeCode; }

  double GetRadius() const { return m_radius; }
  const QVRMathPlane& GetPlane() const { return m_plane; }
  void GetStartParam(QVRCrvParam& param) const override { param.SetParam(0.0); }
  void GetEndParam(QVRCrvParam& param) const override;
  /// Writes the point (EvalPoint) or the first derivative (EvalFirstDeriv, as a point holding the
  /// vector's coordinates) at the parameter into `out`; nothing for a null `out`.
  void Eval(const QVRCrvParam& param, QVRCrvEvalCommand command, QVRMathPoint* out) const override;

private:
  friend class QVRGeoFactory;
  QVRCircle(QVRGeoFactory* factory, const QVRMathPlane& plane, double radius)
      : QVRCurve(factory), m_plane(plane), m_radius(radius) {}

  QVRMathPlane m_plane;
  double m_radius;
};
