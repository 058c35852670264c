/*
 * Evaluates tensor-product NURBS surfaces and searches them for closest points and line crossings.
 * EvalPoint is the base of everything: derivatives are differences of it, and both searches start
 * Newton iterations from a grid of parameters supplied by Starts. ClosestPoint refines the best
 * grid point only, while IntersectLine refines every one and merges equal results. The factory
 * validates knots, points and weights before construction, and the evaluation code indexes its
 * arrays on the strength of that.
 */
#include "QVRSurface.h"

#include "QVRGeoFactory.h"
#include "QVRPWXError.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace {

// Homogeneous de Boor along one direction: the point of degree `p` on `knots` at t from the p + 1
// weighted points of its span (x, y, z, w each).
void DeBoor(int p, const std::vector<double>& knots, int span, double t, std::vector<std::array<double, 4>>& d) {
  // Works in place and leaves the result in d[p]. j runs downwards because d[j] needs d[j - 1]
  // from the previous level, which an upward loop would already have overwritten.
  for (int r = 1; r <= p; ++r)
    for (int j = p; j >= r; --j) {
      const int i = span - p + j;
      const double den = knots[i + p - r + 1] - knots[i];
      // An empty knot interval gives a = 0 instead of a division by zero. For p = 1, knots 0, 0,
      // 1, 1 and t = 0.25, a is 0.25 and the result is 0.75 d[0] + 0.25 d[1].
      const double a = den > 0.0 ? (t - knots[i]) / den : 0.0;
      for (int c = 0; c < 4; ++c) d[j][c] = (1.0 - a) * d[j - 1][c] + a * d[j][c];
    }
}

// A t on an interior knot belongs to the span on its right, and the stop at n - 1 keeps the end of
// the range in the last span. With p = 2, n = 4 and knots 0, 0, 0, 1, 2, 2, 2, both t = 1 and t =
// 2 give span 3.
int SpanOf(int p, int n, const std::vector<double>& knots, double t) {
  int span = p;
  while (span < n - 1 && t >= knots[span + 1]) ++span;
  return span;
}

bool ValidKnots(const std::vector<double>& knots, int degree, int n) {
  // Tested first, since the checks below index by degree and n. Degree 2 with 4 points needs 7
  // knots.
  if (degree < 1 || n < degree + 1 || static_cast<int>(knots.size()) != n + degree + 1) return false;
  for (std::size_t i = 0; i < knots.size(); ++i)
    if (!std::isfinite(knots[i]) || (i > 0 && knots[i] < knots[i - 1])) return false;
  // The usable range must have some width, because the derivative steps are fractions of it and
  // are divided by.
  return knots[degree] < knots[n];
}

}  // namespace

// The base class is initialised before the members, so the limits are read from the knot arguments
// before these are moved away. Nothing is checked here; the indices rely on CreateNurbsSurface.
QVRNurbsSurface::QVRNurbsSurface(QVRGeoFactory* f, int p, int q, std::vector<double> knotsU,
                                 std::vector<double> knotsV, int nu, int nv, std::vector<QVRMathPoint> points,
                                 std::vector<double> weights)
    : QVRSurface(f, QVRMathAxisSystem(), QVRSurLimits(knotsU[p], knotsU[nu], knotsV[q], knotsV[nv])),
      m_p(p), m_q(q), m_nu(nu), m_nv(nv), m_knotsU(std::move(knotsU)), m_knotsV(std::move(knotsV)),
      m_points(std::move(points)), m_weights(std::move(weights)) {}

QVRMathPoint QVRNurbsSurface::EvalPoint(double u, double v) const {
  u = std::clamp(u, m_knotsU[m_p], m_knotsU[m_nu]);
  v = std::clamp(v, m_knotsV[m_q], m_knotsV[m_nv]);
  const int su = SpanOf(m_p, m_nu, m_knotsU, u), sv = SpanOf(m_q, m_nv, m_knotsV, v);
  // Along u for each of the q + 1 rows of the span, then along v.
  std::vector<std::array<double, 4>> rows(m_q + 1), row(m_p + 1);
  for (int l = 0; l <= m_q; ++l) {
    const int j = sv - m_q + l;
    for (int k = 0; k <= m_p; ++k) {
      const int i = su - m_p + k;
      const QVRMathPoint& c = m_points[i + m_nu * j];
      const double w = m_weights.empty() ? 1.0 : m_weights[i + m_nu * j];
      // Coordinates are multiplied by the weight so that plain linear blending works; the division
      // at the end undoes it. Halfway between 0 (weight 1) and 10 (weight 3) at degree 1, this
      // gives 15 / 2 = 7.5.
      row[k] = {c.x() * w, c.y() * w, c.z() * w, w};
    }
    DeBoor(m_p, m_knotsU, su, u, row);
    rows[l] = row[m_p];
  }
  DeBoor(m_q, m_knotsV, sv, v, rows);
  const std::array<double, 4>& h = rows[m_q];
  // Positive weights keep the divisor above zero, as the blending inside the knot range only
  // averages them.
  return QVRMathPoint(h[0] / h[3], h[1] / h[3], h[2] / h[3]);
}

void QVRNurbsSurface::EvalFirstDerivatives(double u, double v, QVRMathVector& su, QVRMathVector& sv) const {
  double us, ue, vs, ve;
  GetLimits().GetExtremities(us, ue, vs, ve);
  const double hu = 1e-6 * (ue - us), hv = 1e-6 * (ve - vs);
  // At a limit one side of the step is cut off, so the quotients below divide by the actual gap
  // and not by twice the step. This needs (u, v) inside the limits and a box with width in both
  // directions.
  const double u0 = std::max(us, u - hu), u1 = std::min(ue, u + hu);
  const double v0 = std::max(vs, v - hv), v1 = std::min(ve, v + hv);
  su = (EvalPoint(u1, v) - EvalPoint(u0, v)) / (u1 - u0);
  sv = (EvalPoint(u, v1) - EvalPoint(u, v0)) / (v1 - v0);
}

std::vector<double> QVRNurbsSurface::Starts(const std::vector<double>& knots, int degree, int count) const {
  std::vector<double> starts;
  const int n = static_cast<int>(knots.size()) - degree - 1;
  for (int s = degree; s < n; ++s) {
    if (!(knots[s + 1] > knots[s])) continue;
    // The half offset keeps these starts off the knots. Degree 1 on knots 0, 0, 1, 1 with count 4
    // gives 0.125, 0.375, 0.625 and 0.875; the two ends of the range are added after the loop.
    for (int k = 0; k < count; ++k) starts.push_back(knots[s] + (knots[s + 1] - knots[s]) * (k + 0.5) / count);
  }
  starts.push_back(knots[degree]);
  starts.push_back(knots[n]);
  return starts;
}

bool QVRNurbsSurface::ClosestPoint(const QVRMathPoint& p, double& u, double& v, double& distance) const {
  // On this return u, v and distance are left untouched.
  if (!p.IsFinite()) return false;
  double us, ue, vs, ve;
  GetLimits().GetExtremities(us, ue, vs, ve);
  const std::vector<double> startsU = Starts(m_knotsU, m_p, 2 * m_p + 2), startsV = Starts(m_knotsV, m_q, 2 * m_q + 2);
  double best = std::numeric_limits<double>::infinity();
  for (double a : startsU)
    for (double b : startsV) {
      const double d = (EvalPoint(a, b) - p).SquareNorm();
      if (d < best) best = d, u = a, v = b;
    }
  // Newton steps on the gradient of the squared distance, with the Gauss-Newton matrix of the
  // first derivatives, kept inside the limits and accepted only when they bring the point closer.
  for (int iteration = 0; iteration < 50; ++iteration) {
    QVRMathVector su, sv;
    EvalFirstDerivatives(u, v, su, sv);
    const QVRMathVector r = EvalPoint(u, v) - p;
    const double a = su.Dot(su), b = su.Dot(sv), c = sv.Dot(sv), gu = su.Dot(r), gv = sv.Dot(r);
    const double det = a * c - b * b;
    // The determinant vanishes where the two derivatives are parallel or one is zero, as on an
    // edge collapsed to a point. The best position so far is then the answer.
    if (!(det > 0.0)) break;
    double du = -(c * gu - b * gv) / det, dv = -(a * gv - b * gu) / det;
    bool improved = false;
    // Up to 20 trials, each half as long as the one before. Only a strictly smaller distance is
    // accepted, so best always matches the current u and v and the iteration cannot cycle.
    for (int halving = 0; halving < 20 && !improved; ++halving, du *= 0.5, dv *= 0.5) {
      const double nu = std::clamp(u + du, us, ue), nv = std::clamp(v + dv, vs, ve);
      const double d = (EvalPoint(nu, nv) - p).SquareNorm();
      if (d < best) best = d, u = nu, v = nv, improved = true;
    }
    if (!improved || (std::fabs(du) <= 1e-15 * (ue - us) && std::fabs(dv) <= 1e-15 * (ve - vs))) break;
  }
  // best holds a squared distance up to this point.
  distance = std::sqrt(best);
  return true;
}

std::vector<std::pair<double, double>> QVRNurbsSurface::IntersectLine(const QVRMathPoint& p, const QVRMathVector& d,
                                                                      double tolerance) const {
  std::vector<std::pair<double, double>> found;
  std::vector<double> along;
  const double norm = d.Norm();
  if (!p.IsFinite() || !(norm > 0.0)) return found;
  const QVRMathVector e = d / norm;
  double us, ue, vs, ve;
  GetLimits().GetExtremities(us, ue, vs, ve);
  const std::vector<double> startsU = Starts(m_knotsU, m_p, 2 * m_p + 2), startsV = Starts(m_knotsV, m_q, 2 * m_q + 2);
  // Every start is refined, since a line can cross the surface several times. A single span of
  // degree 3 both ways gives 10 x 10 = 100 runs.
  for (double a : startsU)
    for (double b : startsV) {
      // Newton on S(u, v) - (p + t e) = 0 over (u, v, t), the distance to the line decreasing.
      double u = a, v = b;
      for (int iteration = 0; iteration < 40; ++iteration) {
        QVRMathVector su, sv;
        EvalFirstDerivatives(u, v, su, sv);
        QVRMathVector r = EvalPoint(u, v) - p;
        // With e = (0, 0, 1), r = (3, 4, 7) becomes (3, 4, 0), at distance 5 from the line.
        r -= e * r.Dot(e);  // the part off the line
        // Derivatives of that part: the components of su, sv across the line.
        const QVRMathVector pu = su - e * su.Dot(e), pv = sv - e * sv.Dot(e);
        const double A = pu.Dot(pu), B = pu.Dot(pv), C = pv.Dot(pv), gu = pu.Dot(r), gv = pv.Dot(r);
        const double det = A * C - B * B;
        // Stopping early does not discard the start: the position reached is still measured
        // against the tolerance below, as is one that ran out of iterations.
        if (!(det > 0.0)) break;
        const double du = -(C * gu - B * gv) / det, dv = -(A * gv - B * gu) / det;
        u = std::clamp(u + du, us, ue), v = std::clamp(v + dv, vs, ve);
        if (std::fabs(du) <= 1e-14 * (ue - us) && std::fabs(dv) <= 1e-14 * (ve - vs)) break;
      }
      QVRMathVector r = EvalPoint(u, v) - p;
      const double t = r.Dot(e);
      if ((r - e * t).Norm() > tolerance) continue;
      bool known = false;
      // Compares points in space and not parameters, so a crossing on the seam of a closed
      // surface, reached from both ends of the range, counts once.
      for (std::size_t k = 0; k < found.size() && !known; ++k)
        known = (EvalPoint(found[k].first, found[k].second) - EvalPoint(u, v)).Norm() <= tolerance;
      if (known) continue;
      found.emplace_back(u, v);
      along.push_back(t);
    }
  // Sorts indices, because the positions along the line are held in a separate array parallel to
  // the parameters.
  std::vector<std::size_t> order(found.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) { return along[x] < along[y]; });
  std::vector<std::pair<double, double>> sorted;
  for (std::size_t k : order) sorted.push_back(found[k]);
  return sorted;
}

QVRNurbsSurface* QVRGeoFactory::CreateNurbsSurface(int p, int q, const std::vector<double>& knotsU,
                                                   const std::vector<double>& knotsV, int nu, int nv,
                                                   const std::vector<QVRMathPoint>& points,
                                                   const std::vector<double>& weights) {
  // Negative counts become 0 here, as converting them directly to size_t would give huge values.
  const std::size_t n = static_cast<std::size_t>(std::max(nu, 0)) * static_cast<std::size_t>(std::max(nv, 0));
  bool valid = ValidKnots(knotsU, p, nu) && ValidKnots(knotsV, q, nv) && points.size() == n &&
               (weights.empty() || weights.size() == n);
  // Runs only while everything so far is valid, so the sizes are known to match before points and
  // weights are indexed. A NaN weight fails the comparison.
  for (std::size_t i = 0; valid && i < n; ++i) valid = points[i].IsFinite() && (weights.empty() || weights[i] > 0.0);
  if (!valid) throw QVRError("QVRGeoFactory::CreateNurbsSurface: bad degrees, knots, points or weights");
  return Adopt(new QVRNurbsSurface(this, p, q, knotsU, knotsV, nu, nv, points, weights));
}
