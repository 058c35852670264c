/*
 * Evaluates curves, measures their length and turns them into polylines. Everything works through
 * Eval and GetBreaks: the breaks split the parameter range where a NURBS curve may lose
 * smoothness, and both the length integral and the tessellator treat the intervals between them
 * separately. CreateNurbsCurve checks the knots, points and weights once, and the evaluation code
 * relies on those checks.
 */
#include "QVRCurve.h"

#include "QVRGeoFactory.h"
#include "QVRMathVector.h"
#include "QVRPWXError.h"
#include "QVRResult.h"

#include <algorithm>
#include <cmath>

// By default the whole parameter range is one smooth interval.
std::vector<double> QVRCurve::GetBreaks() const {
  QVRCrvParam start, end;
  GetStartParam(start);
  GetEndParam(end);
  return {start.GetParam(), end.GetParam()};
}

QVRMathPoint QVRCurve::EvalPoint(double t) const {
  QVRMathPoint p;
  Eval(QVRCrvParam(t), QVRCrvEvalCommand::EvalPoint, &p);
  return p;
}

QVRMathPoint QVRNurbsCurve::Point(double t) const {
  // De Boor's algorithm on the homogeneous control points.
  const int p = m_degree, n = static_cast<int>(m_points.size());
  // A parameter outside the valid knot range gives the nearest end point; the curve is not
  // extrapolated.
  t = std::clamp(t, m_knots[p], m_knots[n]);
  // Finds the knot interval that holds t. Degree 2 with 4 points and knots 0 0 0 1 2 2 2 gives
  // span 3 for t = 1; the limit n - 1 keeps t = 2 there too, so the control point index stays
  // below n.
  int span = p;
  while (span < n - 1 && t >= m_knots[span + 1]) ++span;
  std::vector<double> x(p + 1), y(p + 1), z(p + 1), w(p + 1);
  for (int j = 0; j <= p; ++j) {
    const int i = span - p + j;
    const double wi = m_weights.empty() ? 1.0 : m_weights[i];
    x[j] = m_points[i].x() * wi, y[j] = m_points[i].y() * wi, z[j] = m_points[i].z() * wi, w[j] = wi;
  }
  // Each round blends neighbouring entries in place. j runs downwards because x[j - 1] must still
  // hold the value of the round before.
  for (int r = 1; r <= p; ++r)
    for (int j = p; j >= r; --j) {
      const int i = span - p + j;
      const double d = m_knots[i + p - r + 1] - m_knots[i];
      // Repeated knots can make the interval zero wide; the ratio is then 0 instead of a division
      // by zero.
      const double a = d > 0.0 ? (t - m_knots[i]) / d : 0.0;
      x[j] = (1.0 - a) * x[j - 1] + a * x[j];
      y[j] = (1.0 - a) * y[j - 1] + a * y[j];
      z[j] = (1.0 - a) * z[j - 1] + a * z[j];
      w[j] = (1.0 - a) * w[j - 1] + a * w[j];
    }
  // Dividing by the blended weight returns from homogeneous to ordinary coordinates; it cannot be
  // zero as the weights are positive.
  return QVRMathPoint(x[p] / w[p], y[p] / w[p], z[p] / w[p]);
}

void QVRNurbsCurve::Eval(const QVRCrvParam& param, QVRCrvEvalCommand command, QVRMathPoint* out) const {
  if (!out) return;
  const double t = param.GetParam();
  if (command == QVRCrvEvalCommand::EvalPoint) {
    *out = Point(t);
    return;
  }
  // One-sided near the ends so that the derivative stays inside the parameter range.
  const double lo = m_knots[m_degree], hi = m_knots[m_points.size()];
  // The step scales with the parameter range: over 0 to 2 it is 2e-6. At t = 0 the difference is
  // taken from 0 to 2e-6, and inside the range over t - h to t + h.
  const double h = 1e-6 * std::max(hi - lo, 1e-12);
  const double a = std::max(lo, t - h), b = std::min(hi, t + h);
  const QVRMathVector d = (Point(b) - Point(a)) / (b - a);
  *out = QVRMathPoint(d.x(), d.y(), d.z());
}

std::vector<double> QVRNurbsCurve::GetBreaks() const {
  std::vector<double> breaks;
  // Repeated knots are merged and those outside the valid range left out: degree 2 with knots 0 0
  // 0 1 2 2 2 gives 0, 1, 2.
  for (size_t i = m_degree; i <= m_points.size(); ++i)
    if (breaks.empty() || m_knots[i] > breaks.back()) breaks.push_back(m_knots[i]);
  return breaks;
}

QVRNurbsCurve* QVRGeoFactory::CreateNurbsCurve(int degree, const std::vector<double>& knots,
                                               const std::vector<QVRMathPoint>& points,
                                               const std::vector<double>& weights) {
  const size_t n = points.size();
  // The order matters: the sizes are tested before knots[degree] and knots[n] are read. The last
  // test demands a parameter range that is not empty.
  bool valid = degree >= 1 && n >= static_cast<size_t>(degree) + 1 && knots.size() == n + degree + 1 &&
               (weights.empty() || weights.size() == n) && knots[degree] < knots[n];
  // Once valid is false the loops stop, so no element is read after a size mismatch. Equal
  // neighbouring knots are allowed, falling ones are not.
  for (size_t i = 0; valid && i < knots.size(); ++i)
    valid = std::isfinite(knots[i]) && (i == 0 || knots[i] >= knots[i - 1]);
  for (size_t i = 0; valid && i < n; ++i) valid = points[i].IsFinite() && (weights.empty() || weights[i] > 0.0);
  if (!valid) throw QVRError("QVRGeoFactory::CreateNurbsCurve: bad degree, knots, points or weights");
  return Adopt(new QVRNurbsCurve(this, degree, knots, points, weights));
}

QVREdgeCurve* QVRGeoFactory::CreateEdgeCurve(QVRNurbsCurve* support) {
  return Adopt(new QVREdgeCurve(this, QVRPWXnull(support)));
}

QVRLQZMassProperties1D::QVRLQZMassProperties1D(const QVRCurve& curve) {
  // Five-point Gauss-Legendre rule on 32 pieces of every break interval.
  static const double x[5] = {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831,
                              0.9061798459386640};
  static const double w[5] = {0.2369268850561891, 0.4786286704993665, 0.5688888888888889, 0.4786286704993665,
                              0.2369268850561891};
  // Integrating between breaks keeps a jump in the derivative out of the inside of a piece. Breaks
  // 0, 1, 2 give 64 pieces and 320 evaluations.
  const std::vector<double> breaks = curve.GetBreaks();
  for (size_t b = 0; b + 1 < breaks.size(); ++b)
    for (int k = 0; k < 32; ++k) {
      const double a = breaks[b] + (breaks[b + 1] - breaks[b]) * k / 32.0;
      const double c = breaks[b] + (breaks[b + 1] - breaks[b]) * (k + 1) / 32.0;
      for (int q = 0; q < 5; ++q) {
        QVRMathPoint d;
        // Maps the node from -1..1 to the piece a..c; the half width 0.5 * (c - a) scales the sum
        // to match. The weights add up to 2, so speed 3 over a piece of width 0.5 contributes 0.25
        // * 2 * 3 = 1.5.
        curve.Eval(QVRCrvParam(0.5 * (a + c) + 0.5 * (c - a) * x[q]), QVRCrvEvalCommand::EvalFirstDeriv, &d);
        m_length += 0.5 * (c - a) * w[q] * std::sqrt(d.x() * d.x() + d.y() * d.y() + d.z() * d.z());
      }
    }
}

// The result is allocated with new and belongs to the caller; a null curve gives null.
QVRLQZMassProperties1D* QVRLQZCreateMassProperties1D(QVRGeoFactory*, QVRSoftwareConfiguration*,
                                                     const QVRCurve* curve) {
  return curve ? new QVRLQZMassProperties1D(*curve) : nullptr;
}

// Earlier results are cleared first, so a failed run leaves both lists empty. The start point is
// added here and Split adds just the end of each accepted piece, so joints between pieces are not
// doubled.
long QVRPWXCurveTessellator::Run() {
  m_points.clear();
  m_params.clear();
  // Written as negated comparisons so that NaN bounds or a NaN sag fail as well.
  if (!m_curve || !(m_end >= m_start) || !(m_sag > 0.0)) return QVR_E_FAIL;
  std::vector<double> breaks;
  // Breaks at the ends are left out here because m_start and m_end are put in themselves.
  for (double b : m_curve->GetBreaks())
    if (b > m_start && b < m_end) breaks.push_back(b);
  breaks.insert(breaks.begin(), m_start);
  breaks.push_back(m_end);
  QVRMathPoint previous = m_curve->EvalPoint(m_start);
  m_points.push_back(previous);
  m_params.push_back(m_start);
  for (size_t i = 1; i < breaks.size(); ++i) {
    // With m_start equal to m_end this skips the single interval, and the result is one point.
    if (breaks[i] <= breaks[i - 1]) continue;
    const QVRMathPoint next = m_curve->EvalPoint(breaks[i]);
    Split(breaks[i - 1], previous, breaks[i], next, 0);
    previous = next;
  }
  return QVR_S_OK;
}

// Halves the parameter interval until the piece is flat, short and straight enough, or depth 30 is
// reached. The cap ends the recursion where the limits cannot be met, so a piece accepted there
// may exceed them.
void QVRPWXCurveTessellator::Split(double t0, const QVRMathPoint& p0, double t1, const QVRMathPoint& p1, int depth) {
  const double tm = 0.5 * (t0 + t1);
  const QVRMathPoint pm = m_curve->EvalPoint(tm);
  const QVRMathVector chord = p1 - p0;
  const double length = chord.Norm();
  // Distance of the middle point to the chord.
  const QVRMathVector w = pm - p0;
  // The cross product over the chord length is the distance to the chord's line: chord (4,0,0) and
  // w = (2,1,0) give 4 / 4 = 1. Where the ends coincide there is no line, so the distance to p0 is
  // used.
  const double sag = length > 0.0 ? w.Cross(chord).Norm() / length : w.Norm();
  QVRMathPoint d0, d1;
  m_curve->Eval(QVRCrvParam(t0), QVRCrvEvalCommand::EvalFirstDeriv, &d0);
  m_curve->Eval(QVRCrvParam(t1), QVRCrvEvalCommand::EvalFirstDeriv, &d1);
  // The angle between the end tangents catches an S-shaped piece whose middle point happens to lie
  // on the chord.
  const double turn = QVRMathVector(d0.x(), d0.y(), d0.z()).GetAngleTo(QVRMathVector(d1.x(), d1.y(), d1.z()));
  // A step of 0 or less switches the length limit off.
  const bool tooLong = m_step > 0.0 && length > m_step;
  if (depth < 30 && (sag > m_sag || tooLong || turn > m_angle)) {
    // The first half goes before the second so that points and parameters come out in rising
    // order.
    Split(t0, p0, tm, pm, depth + 1);
    Split(tm, pm, t1, p1, depth + 1);
    return;
  }
  m_points.push_back(p1);
  m_params.push_back(t1);
}

QVRPWXCurveTessellator* QVRPWXCreateCurveTessellator(double sag, double angle) {
  return new QVRPWXCurveTessellator(sag, angle);
}
