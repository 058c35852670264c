#include "QVRTqmBaseMeshDriver.h"

#include "QVRTqmBorderPrint.h"
#include "QVRTqmExtrapoleMeshSteps.h"
#include "QVRTqmPolygonGeometry.h"
#include "QVRTqmSwitches.h"
#include "QVRTqmTypeOfFlow.h"

#include "QVRFyrPolygon.h"
#include "QVRMathConstants.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

namespace {

using Flow = std::vector<QVRMathPoint>;

// Shortest and longest sound flows, over the bounding-box diagonal of the conversion polygon.
constexpr double kShortestFlow = 0.02;
constexpr double kLongestFlow = 20.0;

/// One flow of the type (1 gradient, 0 iso) through the point; false (flow empty) when it fails.
bool Trace(QVRTqmPolygonToBaseMesh* op, const double point[3], int type, Flow& flow) {
  flow.clear();
  int count = 0;
  QVRMathPoint* points = nullptr;
  const int rc = op->ComputeFlowThroughPoint(point, type, count, points);
  // The array is owned before the checks, so the early return frees it as well; the flow gets its
  // own copy of the points.
  std::unique_ptr<QVRMathPoint[]> owned(points);
  if (rc != 0 || !points || count < 1) return false;
  flow.assign(points, points + count);
  return true;
}

double Length(const Flow& flow) {
  double length = 0.0;
  for (size_t k = 1; k < flow.size(); ++k) length += flow[k].DistanceTo(flow[k - 1]);
  return length;
}

// Times the flow comes back to its first point after leaving it: a loop closes once.
int Returns(const Flow& flow) {
  if (flow.size() < 3) return 0;
  // Leaving takes twice the distance that counts as coming back, so points hovering around one
  // threshold are not counted repeatedly. With 101 points over a length of 100 the mean spacing is
  // 1: the flow must get beyond 4 from its start, then within 2 of it, to count one return.
  const double near = 2.0 * Length(flow) / static_cast<double>(flow.size() - 1);
  int returns = 0;
  bool away = false;
  for (const QVRMathPoint& p : flow) {
    const double d = p.DistanceTo(flow.front());
    if (!away && d > 2.0 * near) {
      away = true;
    } else if (away && d < near) {
      ++returns;
      away = false;
    }
  }
  return returns;
}

void SetSeed(double seed[3], const QVRMathPoint& p) {
  for (int c = 0; c < 3; ++c) seed[c] = p[c];
}

/// Centroid of a polygon triangle.
QVRMathPoint Centroid(QVRFyrPolygon* polygon, int triangle, const QVRMathPoint& fallback) {
  int v[3];
  if (!polygon->GetTriangle(triangle, v)) return fallback;
  QVRMathPoint sum(0.0, 0.0, 0.0);
  for (int c = 0; c < 3; ++c) {
    QVRMathPoint p;
    polygon->GetVertexCoordinates(v[c], p);
    sum += p;
  }
  return sum / 3.0;
}

/// The polygon triangle a point lies on, 0 when none: the first triangle round a vertex, the
/// second triangle of an edge (the first when there is no second) and, with `inside`, the
/// triangle that holds it.
int TriangleAt(QVRFyrPolygon* polygon, const QVRMathPoint& point, bool inside) {
  QVRMathPoint foot;
  int kind = -1, number = 0, second = 0;
  if (polygon->LocatePoint(foot, point, kind, number, second, 0.0) < 0) return 0;
  // The kinds are read as 0 for a vertex, 1 for an edge given by its two end vertices and 2 for
  // the inside of a triangle.
  if (kind == 0) {
    QVRRawCollint around;
    return polygon->GetTrianglesAroundVertex(number, around) > 0 ? around[1] : 0;
  }
  if (kind == 1) {
    int t1 = 0, t2 = 0;
    polygon->GetTrianglesAroundEdge(number, second, t1, t2);
    return t2 != 0 ? t2 : t1;
  }
  // Without `inside`, a point in the interior of a triangle gives 0, which tells the caller to
  // leave it where it is.
  return inside && kind == 2 ? number : 0;
}

/// The closest point of the polygon, or the point itself when it cannot be located.
QVRMathPoint ClosestOn(QVRFyrPolygon* polygon, const QVRMathPoint& point) {
  QVRMathPoint foot;
  int kind = -1, number = 0, second = 0;
  return polygon->LocatePoint(foot, point, kind, number, second, 0.0) < 0 ? point : foot;
}

bool IsPointConstraint(const QVRTqmP2QConstraint* c) { return c && c->GetNbVertices() == 1; }

bool Closed(const Flow& flow, double resolution) {
  return flow.size() >= 2 && flow.front().DistanceTo(flow.back()) < resolution;
}

void AppendImposed(const QVRRawColldouble& seeds, QVRTqmTypeOfFlow type, QVRListPtrQVRTqmP2QFlowImposedPoint& list) {
  // The seeds are a flat, 1-based list of x, y, z. The bound drops an incomplete last triple: with
  // 7 values only k = 1 and k = 4 are used.
  for (int k = 1; k + 2 <= seeds.Size(); k += 3) {
    double xyz[3] = {seeds[k], seeds[k + 1], seeds[k + 2]};
    if (QVRTqmP2QFlowImposedPoint* p = QVRTqmCreateP2QFlowImposedPoint(xyz, type)) list.Append(p);
  }
}

}  // namespace

// Spreads points at nearly equal arc length along a polyline, as flat triples in `out`. An open
// line keeps both its ends, while a closed one does not repeat its start. For a closed square of
// side 10 given by 4 corners and n = 5, the total is 40 and the spacing 10; the break at 40 falls
// back on the start and is dropped, which leaves the 4 corners.
void QVRTqmBaseMeshDriver::ComputeFixedPoints(bool closed, int nb, const QVRMathPoint* points, int n,
                                              QVRRawColldouble& out, double& step) {
  step = 0.0;
  out.RemoveAll();
  if (n < 2 || nb < 2 || !points) return;
  // Sub-points: n per segment at t = i / (n - 1), both ends included; a closed line gets its
  // closing segment when its ends differ.
  std::vector<QVRMathPoint> sub;
  sub.reserve(static_cast<size_t>(nb) * n);
  double total = 0.0;
  auto addSegment = [&](const QVRMathPoint& a, const QVRMathPoint& b) {
    for (int i = 0; i < n; ++i) {
      const double t = static_cast<double>(i) / (n - 1);
      // Inner joints are stored twice, once per segment. The copies are at distance 0 from each
      // other, so they add nothing to the arc sums.
      sub.push_back(a * (1.0 - t) + b * t);
    }
    total += a.DistanceTo(b);
  };
  for (int j = 0; j + 1 < nb; ++j) addSegment(points[j], points[j + 1]);
  if (closed && points[nb - 1] != points[0]) addSegment(points[nb - 1], points[0]);
  const double a = total / (n - 1);
  const int m = static_cast<int>(sub.size());

  // Breaks every arc length a; the relative margin keeps rounding in the sums from missing one.
  const double reach = a * (1.0 - 1.0e-9);
  std::vector<int> breaks{0};
  std::vector<double> arc{0.0};
  // `accumulated` restarts at each break while `along` runs on from the start of the line. The
  // overshoot past the spacing is not carried over, so a coarse line can give fewer points than
  // asked.
  double accumulated = 0.0, along = 0.0;
  for (int k = 1; k < m; ++k) {
    const double d = sub[k].DistanceTo(sub[k - 1]);
    accumulated += d;
    along += d;
    if (a > 0.0 && accumulated >= reach) {
      if (breaks.back() != k) {
        breaks.push_back(k);
        arc.push_back(along);
      }
      accumulated = 0.0;
    }
  }
  // An open line must end on its last sub-point. For n = 2 the spacing is the whole length, and a
  // break met just before the end is dropped so that only the two ends remain.
  if (!closed) {
    if (breaks.back() != m - 1) {
      if (n == 2) breaks.resize(1);
      breaks.push_back(m - 1);
    }
  } else if (breaks.size() > 1 && total - arc.back() < 0.5 * a) {
    // The last break closes the loop at its start point.
    breaks.pop_back();
  }
  for (int k : breaks)
    for (int c = 0; c < 3; ++c) out.Append(sub[k][c]);
  if (breaks.size() >= 2)
    step = sub[breaks.back()].DistanceTo(sub[breaks[breaks.size() - 2]]) / static_cast<double>(breaks.size() - 1);
}

// Shares out about the same number of faces, (iso - 1) * (grd - 1), in proportion to the two
// lengths. With lenG = 200, lenI = 100 and 11 flows of each kind, p = 100 and r = 0.5, so longer =
// ceil(14.14) = 15 and shorter = ceil(7.5) = 8. The longer gradient flow is crossed by more iso
// flows: iso = 15, grd = 8.
bool QVRTqmBaseMeshDriver::RebalanceFlows(double lenG, double lenI, int& grd, int& iso) {
  // The negated comparisons also refuse NaN. On refusal both numbers keep their values.
  if (!(lenG > 0.0) || !(lenI > 0.0) || !std::isfinite(lenG) || !std::isfinite(lenI)) return false;
  const double p = static_cast<double>(iso - 1) * (grd - 1);
  int longer = 0, shorter = 0;
  const double r = lenG > lenI ? lenI / lenG : lenG / lenI;
  longer = static_cast<int>(std::ceil(std::sqrt(p / r)));
  shorter = static_cast<int>(std::ceil(longer * r));
  // Below two flows of a kind there is no face between them.
  longer = std::max(longer, 2);
  shorter = std::max(shorter, 2);
  if (lenG > lenI) {
    iso = longer;
    grd = shorter;
  } else {
    grd = longer;
    iso = shorter;
  }
  return true;
}

// One return is allowed because a closed loop is a valid flow; a second one means the flow winds
// round again.
bool QVRTqmBaseMeshDriver::IsSoundFlow(const std::vector<QVRMathPoint>& flow, double shortest, double longest) {
  const double length = Length(flow);
  return length >= shortest && length <= longest && Returns(flow) <= 1;
}

bool QVRTqmBaseMeshDriver::TraceFlow(QVRTqmPolygonToBaseMesh* op, const double point[3], int type, Flow& flow) const {
  if (!Trace(op, point, type, flow)) return false;
  QVRFyrPolygon* polygon = m_state.conversionPolygon;
  const double diagonal = polygon ? polygon->GetBoundingBox().GetDiagonal() : 0.0;
  // Without a positive diagonal there is no scale to judge by, and the flow is accepted as traced.
  // For a diagonal of 100 the length must lie between 2 and 2000.
  if (!(diagonal > 0.0) || IsSoundFlow(flow, kShortestFlow * diagonal, kLongestFlow * diagonal)) return true;
  flow.clear();
  return false;
}

int QVRTqmBaseMeshDriver::TraceFirstPair(QVRTqmPolygonToBaseMesh* op, QVRFyrPolygon* working, Flow& G, Flow& I) {
  // A seed whose flows are stubs or wound loops is no seed: its two-ring neighbours are tried.
  if (TraceFlow(op, m_state.flowSeedPoint, 1, G) && TraceFlow(op, m_state.flowSeedPoint, 0, I)) return 0;
  QVRRawCollint ring;
  int* ringStarts = nullptr;
  working->GetNeighbourVertices(m_state.flowSeedVertex, 2, ring, ringStarts);
  delete[] ringStarts;
  for (int k = 2; k <= ring.Size(); ++k) {
    QVRMathPoint p;
    if (!working->GetVertexCoordinates(ring[k], p)) continue;
    SetSeed(m_state.flowSeedPoint, p);
    if (TraceFlow(op, m_state.flowSeedPoint, 1, G) && TraceFlow(op, m_state.flowSeedPoint, 0, I)) return 0;
  }
  return 1;
}

int QVRTqmBaseMeshDriver::RetraceIsoFromGradientMiddle(QVRTqmPolygonToBaseMesh* op, const Flow& G, Flow& I) {
  QVRFyrPolygon* polygon = m_state.conversionPolygon;
  I.clear();
  const int h = static_cast<int>(0.5 * G.size());
  // Candidates go from the middle of G back towards its start: 9 points give the indices 4, 3, 2,
  // 1. Index 0 is tried only when G has a single point, and an empty G falls through to the
  // failure code.
  for (int i = h; i >= (h == 0 ? 0 : 1); --i) {
    if (i >= static_cast<int>(G.size())) continue;
    QVRMathPoint s = G[i];
    // A seed on a vertex or an edge moves to the centroid of an adjacent triangle; one already
    // inside a triangle stays in place.
    if (const int triangle = TriangleAt(polygon, s, false)) s = Centroid(polygon, triangle, s);
    SetSeed(m_state.flowSeedPoint, s);
    if (TraceFlow(op, m_state.flowSeedPoint, 0, I)) return 0;
  }
  return 1;
}

void QVRTqmBaseMeshDriver::LongestGradient(QVRTqmPolygonToBaseMesh* op, const Flow& I, Flow& G) {
  double lenG = Length(G);
  QVRRawColldouble spread;
  double step = 0.0;
  ComputeFixedPoints(false, static_cast<int>(I.size()), I.data(), 7, spread, step);
  for (int k = 2; k + 1 <= spread.Size() / 3; ++k) {
    const double p[3] = {spread[3 * k - 2], spread[3 * k - 1], spread[3 * k]};
    Flow candidate;
    if (!TraceFlow(op, p, 1, candidate)) continue;
    const double length = Length(candidate);
    if (length > lenG) {
      G.swap(candidate);
      lenG = length;
    }
  }
}

bool QVRTqmBaseMeshDriver::ReachesBorder(const Flow& flow, const QVRRawCollint& border) const {
  QVRFyrPolygon* polygon = m_state.conversionPolygon;
  if (flow.size() < 2) return false;
  // Twice the mean spacing of the flow's points.
  const double reach = 2.0 * Length(flow) / static_cast<double>(flow.size() - 1);
  for (const QVRMathPoint& end : {flow.front(), flow.back()}) {
    const QVRMathPoint p = ClosestOn(polygon, end);
    // The border distance comes back squared, hence the root before the comparison. Both ends must
    // pass, and a NaN or a flow of zero length counts as not reaching.
    const double squared = DistancePtToBorder_(m_rules.flows.scale, p.GetCoordinates(), polygon, border, 2);
    if (!(std::sqrt(squared) < reach)) return false;
  }
  return true;
}

// A flow that stops short of the largest border (a saddle, a hole) is traced again through points
// along the complete one; the longest new trace is kept. 0, or 1 when the last trace failed.
int QVRTqmBaseMeshDriver::CompleteFirstPair(QVRTqmPolygonToBaseMesh* op, Flow& G, Flow& I) {
  const auto start = std::chrono::steady_clock::now();
  QVRRawCollint border;
  if (ComputeLargestBorder_(m_state.factory, m_state.conversionPolygon, border) != 0 || border.Size() < 2) return 0;
  const bool gComplete = ReachesBorder(G, border), iComplete = ReachesBorder(I, border);
  // With both flows complete there is nothing to do, and with neither complete there is no full
  // flow to take seeds from.
  if (gComplete == iComplete) return 0;
  QVRTqmExtrapoleSteps::Say(gComplete ? " Print Qhn : Le flux en Iso n'est pas complet "
                                      : " Print Qhn : Le flux en Gradient n'est pas complet ");
  const Flow& along = gComplete ? G : I;
  Flow& missing = gComplete ? I : G;
  const int type = gComplete ? 0 : 1;
  const double before = Length(missing);
  const int c = static_cast<int>(along.size());
  // The stride is a tenth of the points, at least 1: 50 points give a stride of 5 and nine traces,
  // at i = 5 to 45.
  const int k = std::max(1, static_cast<int>(0.1 * c));
  int status = 0, traces = 0;
  Flow kept;
  for (int i = k; i < c; i += k) {
    // The middle of two flow points can leave the surface where the flow bends, so it is brought
    // back onto the polygon before tracing.
    const QVRMathPoint p = ClosestOn(m_state.conversionPolygon, (along[i] + along[i - k]) * 0.5);
    const double xyz[3] = {p[0], p[1], p[2]};
    Flow candidate;
    ++traces;
    status = TraceFlow(op, xyz, type, candidate) ? 0 : 1;
    if (status == 0 && Length(candidate) > before) kept.swap(candidate);
  }
  if (!kept.empty()) missing.swap(kept);
  if (QVRPWXOutput* out = QVRTqmBorderTqmPrintOut())
    *out << " Temps pour verifier le flux principal Grd/Iso = "
         << std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
         << "      NbFlowsComputed " << traces << "\n";
  return status;
}

void QVRTqmBaseMeshDriver::SeedsOnTriangles(QVRRawColldouble& seeds) const {
  QVRFyrPolygon* polygon = m_state.conversionPolygon;
  const int n = seeds.Size() / 3;
  // The first and last seeds are skipped so that they stay on the ends of the flow; of 4 seeds,
  // only 2 and 3 move.
  for (int k = 2; k < n; ++k) {
    const QVRMathPoint p(seeds[3 * k - 2], seeds[3 * k - 1], seeds[3 * k]);
    const int triangle = TriangleAt(polygon, p, true);
    if (triangle == 0) continue;  // an unlocated point keeps its place
    const QVRMathPoint c = Centroid(polygon, triangle, p);
    for (int d = 0; d < 3; ++d) seeds[3 * k - 2 + d] = c[d];
  }
}

int QVRTqmBaseMeshDriver::ImposedFlowsFunction(QVRTqmPolygonToBaseMesh* op, QVRListPtrQVRTqmP2QFlowImposedPoint& list) {
  QVRFyrPolygon* working = m_state.fallbackPolygon ? m_state.fallbackPolygon : m_state.conversionPolygon;
  if (!op || !working) return 1;
  // The entries hold references, which must be released before the list forgets them.
  for (int k = 1; k <= list.Size(); ++k)
    if (list[k]) list[k]->Release();
  list.RemoveAll();
  const QVRTqmDriveFlowRules& extrapolation = m_rules.flows;
  if (extrapolation.enabled) m_state.numberOfFacesReached = false;

  Flow G, I;
  if (TraceFirstPair(op, working, G, I) != 0) return 1;
  int status = 0;
  if (extrapolation.enabled && extrapolation.checkCompleteness) status = CompleteFirstPair(op, G, I);
  if (!extrapolation.enabled) LongestGradient(op, I, G);
  if (!m_state.firstBorderVertices.IsEmpty()) {
    if (RetraceIsoFromGradientMiddle(op, G, I) != 0) return 1;
    status = 0;
  }

  const QVRTqmP2QConstraint* first = m_state.firstConstraint.Get();
  const QVRTqmP2QConstraint* second = m_state.secondConstraint.Get();
  const int borderConstraints = (first ? 1 : 0) + (second ? 1 : 0);
  // The cut comes before the lengths are measured, so the flow numbers and the iso seeds both
  // follow the shortened G. A flow of 15 points keeps 13.
  if (borderConstraints < 2) G.resize(static_cast<size_t>(0.9 * G.size()));
  const double lenG = Length(G), lenI = Length(I);
  if (extrapolation.enabled) {
    if (QVRPWXOutput* out = QVRTqmBorderTqmPrintOut(); out && extrapolation.checkCompleteness)
      PrintFlowsOffBorder(*out, G, I);
    if (ExtrapolationFlowNumbers(lenG, lenI) != 0) return 1;
  } else if (!m_state.flowNumbersRebalanced &&
             !RebalanceFlows(lenG, lenI, m_state._NumberOfFlows_Grd, m_state._NumberOfFlows_Iso)) {
    return 1;
  }
  // This minimum comes after the balancing, which can itself bring the number down to 2.
  if ((borderConstraints == 0 || IsPointConstraint(first) || IsPointConstraint(second)) &&
      m_state._NumberOfFlows_Iso <= 2)
    m_state._NumberOfFlows_Iso = 4;

  double step = 0.0;
  const bool isoClosed = m_state.circularMode || Closed(I, m_state.resolution);
  // A closed spread drops the point that repeats its start, so asking for 4 gives 3 distinct seeds
  // when the spacing is even.
  if (isoClosed && m_state._NumberOfFlows_Grd < 4) m_state._NumberOfFlows_Grd = 4;
  // The numbers cross over: gradient seeds are spread along the iso flow, and iso seeds along the
  // gradient flow.
  ComputeFixedPoints(isoClosed, static_cast<int>(I.size()), I.data(), m_state._NumberOfFlows_Grd,
                     m_state.gradientSeedPoints, step);
  if (!isoClosed && extrapolation.seedsOnTriangles) SeedsOnTriangles(m_state.gradientSeedPoints);
  const bool grdClosed = Closed(G, m_state.resolution);
  if (grdClosed && m_state._NumberOfFlows_Iso < 4) m_state._NumberOfFlows_Iso = 4;
  ComputeFixedPoints(grdClosed, static_cast<int>(G.size()), G.data(), m_state._NumberOfFlows_Iso,
                     m_state.isoSeedPoints, step);
  if (!grdClosed && extrapolation.seedsOnTriangles) SeedsOnTriangles(m_state.isoSeedPoints);

  AppendImposed(m_state.gradientSeedPoints, QVRTqmGradientFlow, list);
  AppendImposed(m_state.isoSeedPoints, QVRTqmIsoFlow, list);
  return status;
}
