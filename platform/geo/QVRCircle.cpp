/*
 * Evaluates a circle from the two directions of its plane and checks the input before making one.
 */
#include "QVRCircle.h"

#include "QVRGeoFactory.h"
#include "QVRMathConstants.h"
#include "QVRPWXOutput.h"

#include <cmath>

void QVRCircle::GetEndParam(QVRCrvParam& param) const { param.SetParam(2.0 * QVRPI); }

void QVRCircle::Eval(const QVRCrvParam& param, QVRCrvEvalCommand command, QVRMathPoint* out) const {
  if (!out) return;
  const double t = param.GetParam(), c = std::cos(t), s = std::sin(t);
  const QVRMathVector& d1 = m_plane.GetFirstDirection();
  const QVRMathVector& d2 = m_plane.GetSecondDirection();
  // At t = 0 the point is the origin plus radius times d1, and the derivative is radius times d2,
  // with no origin added because it is a vector.
  if (command == QVRCrvEvalCommand::EvalPoint)
    *out = m_plane.GetOrigin() + (d1 * c + d2 * s) * m_radius;
  else
    *out = QVRMathPoint() + (d2 * c - d1 * s) * m_radius;
}

QVRCircle* QVRGeoFactory::CreateCircle(const QVRMathPlane& plane, double radius) {
  // The negated comparison also refuses a NaN radius.
  if (!(radius > 0.0) || !std::isfinite(radius) || !plane.GetOrigin().IsFinite()) {
    QVRPWXOutput::GetOut() << "QVRGeoFactory::CreateCircle: the radius must be a positive number and the centre finite\n";
    return nullptr;
  }
  return Adopt(new QVRCircle(this, plane, radius));
}
