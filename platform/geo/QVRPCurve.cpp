#include "QVRPCurve.h"

#include "QVRGeoFactory.h"
#include "QVRPWXOutput.h"
#include "QVRSurface.h"

#include <algorithm>
#include <cmath>

void QVRPCurve::Eval(const QVRCrvParam& param, QVRCrvEvalCommand command, QVRMathPoint* out) const {
  if (!out) return;
  const double t = param.GetParam();
  auto at = [this](double s) {
    const QVRMathPoint2D uv = EvalParam(s);
    return m_surface->EvalPoint(uv[0], uv[1]);
  };
  if (command == QVRCrvEvalCommand::EvalPoint) {
    *out = at(t);
    return;
  }
  QVRCrvParam start, end;
  GetStartParam(start);
  GetEndParam(end);
  const double h = 1e-6 * std::max(end.GetParam() - start.GetParam(), 1e-12);
  const double a = std::max(t - h, start.GetParam()), b = std::min(t + h, end.GetParam());
  *out = QVRMathPoint() + (at(b) - at(a)) / (b - a);
}

QVRMathPoint2D QVRPLine::EvalParam(double t) const {
  t = std::clamp(t, 0.0, 1.0);
  return {m_a[0] + t * (m_b[0] - m_a[0]), m_a[1] + t * (m_b[1] - m_a[1])};
}

QVRMathPoint2D QVRPNurbs::EvalParam(double t) const {
  if (t <= m_params.front()) return m_points.front();
  if (t >= m_params.back()) return m_points.back();
  const size_t k = static_cast<size_t>(std::upper_bound(m_params.begin(), m_params.end(), t) - m_params.begin());
  const double s = (t - m_params[k - 1]) / (m_params[k] - m_params[k - 1]);
  const QVRMathPoint2D &a = m_points[k - 1], &b = m_points[k];
  return {a[0] + s * (b[0] - a[0]), a[1] + s * (b[1] - a[1])};
}

QVRPLine* QVRGeoFactory::CreatePLine(const QVRSurface* surface, const QVRMathPoint2D& start,
                                     const QVRMathPoint2D& end) {
  if (!surface || !std::isfinite(start[0] + start[1] + end[0] + end[1])) {
    QVRPWXOutput::GetOut() << "QVRGeoFactory::CreatePLine: a surface and finite parameters are needed\n";
    return nullptr;
  }
  return Adopt(new QVRPLine(this, surface, start, end));
}

QVRPNurbs* QVRGeoFactory::CreatePNurbs(const std::vector<QVRMathPoint2D>& points, int, int,
                                       const std::vector<double>& params, const QVRSurface* surface) {
  bool valid = surface && points.size() >= 2 && params.size() == points.size();
  for (size_t k = 0; valid && k < points.size(); ++k)
    valid = std::isfinite(points[k][0] + points[k][1] + params[k]) && (k == 0 || params[k] > params[k - 1]);
  if (!valid) {
    QVRPWXOutput::GetOut() << "QVRGeoFactory::CreatePNurbs: a surface, two or more finite points and increasing "
                              "parameters are needed\n";
    return nullptr;
  }
  return Adopt(new QVRPNurbs(this, surface, points, params));
}
