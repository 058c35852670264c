/*
 * Turns a curve into a list of points with the curve parameter of each. Run walks the control
 * polygon of an edge's degree-1 support when m_polyline is set, and otherwise tessellates the
 * curve. If the length is unknown or not positive, or the chosen way fails, the two end points are
 * the result. Both ways fill m_points and m_params together, and GetParams hands out a copy of the
 * parameters after a run.
 */
#include "QVRTqmCurveSamplingOper.h"

#include "QVRCurve.h"
#include "QVRGeoFactory.h"
#include "QVRMathConstants.h"
#include "QVRResult.h"
#include "QVRTolerance.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// A missing properties object is reported through known, which lets Run tell it from a measured
// length of 0, though both lead to the end points.
double LengthOf(QVRGeoFactory* factory, const QVRCurve& curve, bool& known) {
  std::unique_ptr<QVRLQZMassProperties1D> properties(QVRLQZCreateMassProperties1D(factory, nullptr, &curve));
  known = properties != nullptr;
  return known ? properties->GetLength() : 0.0;
}

QVRCrvParam Between(const QVRCrvParam& a, const QVRCrvParam& b, double ratio) {
  return QVRCrvParam(a.GetParam() + ratio * (b.GetParam() - a.GetParam()));
}

// Parameter of the point at `ratio` of the way from control point i to i + 1 of a degree-1 curve,
// between their parameters a and b: the span is linear in the homogeneous coordinates, so with
// weights w0, w1 the point at ratio r is reached at s = r w0 / (r w0 + (1 - r) w1).
QVRCrvParam OnSpan(const QVRNurbsCurve& curve, int i, const QVRCrvParam& a, const QVRCrvParam& b, double ratio) {
  const double w0 = curve.GetWeight(i), w1 = curve.GetWeight(i + 1);
  // With w0 = 1, w1 = 3 and ratio 0.5, s is 0.5 / (0.5 + 1.5) = 0.25: the heavier end pulls the
  // curve, so the midpoint comes early. Equal weights give s = ratio.
  const double s = ratio * w0 / (ratio * w0 + (1.0 - ratio) * w1);
  return Between(a, b, s);
}

}  // namespace

const QVRMetaClass* QVRTqmCurveSamplingOper::MetaObject() {
  static const QVRMetaClass meta(ClassName(), &QVRMetaClass::OfBaseUnknown(), "QVRNull", "QVRWendrel");
  return &meta;
}

bool QVRTqmCurveSamplingOper::Run(QVRGeoFactory* factory, QVRCurve* curve, double step, double sag) {
  m_factory = factory;
  if (!factory || !curve) return false;
  const double resolution = factory->GetResolution(0);
  bool known = false;
  const double length = LengthOf(factory, *curve, known);
  if (known && length > 0.0) {
    m_params.clear();
    m_sampled = false;
    const auto* edge = dynamic_cast<const QVREdgeCurve*>(curve);
    const QVRNurbsCurve* support = edge ? edge->GetSupport() : nullptr;
    // A step below the resolution, 0 included, would give a huge or undefined number of pieces per
    // span, so a tenth of the length replaces it.
    const bool sampled = m_polyline && support && support->GetDegree() == 1
                             ? SamplePolyline(*support, resolution > step ? 0.1 * length : step)
                             : SampleByTessellation(*curve, length, step, sag);
    if (sampled) return m_sampled = true;
  }
  // No length, or a failed sampling: the two end points.
  QVRCrvParam start, end;
  curve->GetStartParam(start);
  curve->GetEndParam(end);
  m_params = {start, end};
  m_points = QVRMathSetOfPoints(2);
  m_points.SetPoint(0, curve->EvalPoint(start.GetParam()));
  m_points.SetPoint(1, curve->EvalPoint(end.GetParam()));
  return m_sampled = true;
}

void QVRTqmCurveSamplingOper::GetParams(int& count, QVRCrvParam*& params) const {
  count = 0;
  // The caller must pass a null pointer; otherwise it is left alone and count stays 0. On success
  // the caller owns the array and releases it with delete[].
  if (params || !m_sampled || m_params.empty()) return;
  params = new QVRCrvParam[m_params.size()];
  std::copy(m_params.begin(), m_params.end(), params);
  count = static_cast<int>(m_params.size());
}

bool QVRTqmCurveSamplingOper::SampleControlPolygon(const QVRNurbsCurve& curve, std::vector<QVRMathPoint>& points,
                                                   std::vector<QVRCrvParam>& params) const {
  const int n = curve.GetNbControlPoints();
  if (n < 1) return false;
  for (int i = 1; i <= n; ++i) points.push_back(curve.GetControlPoint(i));
  // The curve passes through control point i at its Greville abscissa, the mean of the knots
  // i .. i + p - 1 (0-based): the curve's own parameter of that point, whatever the knot spacing.
  const std::vector<double>& knots = curve.GetKnots();
  const int p = curve.GetDegree();
  for (int i = 0; i < n; ++i) {
    double sum = 0.0;
    // For degree 1 the mean is the single knot i + 1: knots 0 0 1 2 2 give the three control
    // points the parameters 0, 1 and 2. Run admits only degree 1, where the curve does pass
    // through its control points.
    for (int j = i + 1; j <= i + p; ++j) sum += knots[j];
    params.emplace_back(sum / p);
  }
  return true;
}

bool QVRTqmCurveSamplingOper::SamplePolyline(const QVRNurbsCurve& curve, double step) {
  std::vector<QVRMathPoint> corners, points;
  std::vector<QVRCrvParam> cornerParams, params;
  if (!SampleControlPolygon(curve, corners, cornerParams)) return false;
  for (size_t i = 0; i + 1 < corners.size(); ++i) {
    points.push_back(corners[i]);
    params.push_back(cornerParams[i]);
    const double d = (corners[i + 1] - corners[i]).Norm();
    // A span no longer than the step, coincident corners included, adds just its start corner; the
    // last corner is appended after the loop.
    if (!(d > step)) continue;
    // The pieces come out shorter than the step: d = 10 with step 4 gives 3 pieces of 3.33, and d
    // = 8 gives 3 of 2.67, not 2 of 4.
    const int m = static_cast<int>(d / step + 1.0);
    for (int k = 1; k < m; ++k) {
      const double ratio = static_cast<double>(k) / m;
      points.push_back(corners[i] + (corners[i + 1] - corners[i]) * ratio);
      params.push_back(OnSpan(curve, static_cast<int>(i) + 1, cornerParams[i], cornerParams[i + 1], ratio));
    }
  }
  points.push_back(corners.back());
  params.push_back(cornerParams.back());
  m_points.Vector() = points;
  m_params = params;
  return true;
}

bool QVRTqmCurveSamplingOper::SampleByTessellation(const QVRCurve& curve, double length, double step, double sag) {
  if (!m_factory) return false;
  const double resolution = m_factory->GetResolution(0);
  const QVRTolerance* tolerance = m_factory->GetToleranceObject();
  if (!tolerance) tolerance = QVRGetDefaultTolerance();
  if (tolerance->GetResolution() > step) step = std::max(resolution, 0.1 * length);
  // The step has to be settled first, because the replacement sag derives from it: for a length of
  // 50 with step and sag both 0, the step becomes 5 and the sag 1, provided the resolution is
  // smaller.
  if (tolerance->GetResolution() > sag) sag = std::max(resolution, 0.2 * step);
  std::unique_ptr<QVRPWXCurveTessellator> tessellator(QVRPWXCreateCurveTessellator(sag, QVRPI / 4.0));
  if (!tessellator) return false;
  QVRCrvParam start, end;
  curve.GetStartParam(start);
  curve.GetEndParam(end);
  tessellator->SetMaxStep(step);
  tessellator->SetCurve(&curve, start.GetParam(), end.GetParam());
  if (QVRFailed(tessellator->Run()) || tessellator->GetPoints().empty()) return false;
  m_points.Vector() = tessellator->GetPoints();
  m_params.clear();
  for (double t : tessellator->GetParams()) m_params.emplace_back(t);
  return true;
}
