/*
 * Chooses the points through which flow lines are imposed: gradient flows are seeded along an iso
 * flow, and iso flows along a gradient flow. ImposedFlowsFunction traces a first pair through one
 * point, looks for a longer gradient flow, balances the two flow counts by the lengths and spaces
 * the seeds with ComputeFixedPoints. The seed point, the counts and the seed lists live in m_state
 * and change on the way, so a failed call can leave them altered.
 */
#include "QVRTqmBaseMeshDriver.h"

#include "QVRTqmTypeOfFlow.h"

#include "QVRFyrPolygon.h"
#include "QVRMathConstants.h"

#include <cmath>
#include <memory>

namespace {

using Flow = std::vector<QVRMathPoint>;

/// One flow of the type (1 gradient, 0 iso) through the point; false (flow empty) when it fails.
bool Trace(QVRTqmPolygonToBaseMesh* op, const double point[3], int type, Flow& flow) {
  flow.clear();
  int count = 0;
  QVRMathPoint* points = nullptr;
  const int rc = op->ComputeFlowThroughPoint(point, type, count, points);
  // The array is taken over before the result code is tested, so it is freed on failure too.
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

void SetSeed(double seed[3], const QVRMathPoint& p) {
  for (int c = 0; c < 3; ++c) seed[c] = p[c];
}

/// Centroid of a polygon triangle.
QVRMathPoint Centroid(QVRFyrPolygon* polygon, int triangle, const QVRMathPoint& fallback) {
  // The fallback is returned when the triangle cannot be read, so the caller's point then stays
  // where it was.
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

bool IsPointConstraint(const QVRTqmP2QConstraint* c) { return c && c->GetNbVertices() == 1; }

// A flow of one point is never closed, and a gap equal to the resolution still counts as open.
bool Closed(const Flow& flow, double resolution) {
  return flow.size() >= 2 && flow.front().DistanceTo(flow.back()) < resolution;
}

// Seeds are flat x, y, z triples read from entry 1. The created reference stays with the list and
// is released by the next ImposedFlowsFunction call on it; a point that cannot be created is
// skipped.
void AppendImposed(const QVRRawColldouble& seeds, QVRTqmTypeOfFlow type, QVRListPtrQVRTqmP2QFlowImposedPoint& list) {
  for (int k = 1; k + 2 <= seeds.Size(); k += 3) {
    double xyz[3] = {seeds[k], seeds[k + 1], seeds[k + 2]};
    if (QVRTqmP2QFlowImposedPoint* p = QVRTqmCreateP2QFlowImposedPoint(xyz, type)) list.Append(p);
  }
}

}  // namespace

// Spreads about n points evenly by arc length over a polyline of nb points and writes them as x,
// y, z triples. An open line from 0 to 10 with n = 5 gives 0, 2.5, 5, 7.5 and 10. A closed square
// of side 10 with n = 5 gives only its four corners, because the fifth break falls on the start.
// With fewer than two points or n below 2 the output is empty.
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
      // The overshoot past the spacing is dropped, not carried over, so gaps can run slightly long
      // and fewer than n breaks may result.
      accumulated = 0.0;
    }
  }
  if (!closed) {
    if (breaks.back() != m - 1) {
      // With n = 2 the result is exactly the two ends, even if a break fell just before the last
      // sub-point.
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

// Shares the faces between both directions in proportion to the lengths. Five flows of each kind
// give p = 16; with lenG 20 and lenI 5, r is 0.25, longer is the root of 64, or 8, and shorter is
// 2. Iso flows are seeded along the gradient flow, so a longer gradient flow gets more of them:
// iso 8, grd 2. Lengths that are zero, negative or not finite leave the counts unchanged.
bool QVRTqmBaseMeshDriver::RebalanceFlows(double lenG, double lenI, int& grd, int& iso) {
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

// Both flows must come from the same point. If the stored seed fails, vertices around the seed
// vertex are tried in turn, and flowSeedPoint keeps the last one tried, successful or not.
int QVRTqmBaseMeshDriver::TraceFirstPair(QVRTqmPolygonToBaseMesh* op, QVRFyrPolygon* working, Flow& G, Flow& I) {
  if (Trace(op, m_state.flowSeedPoint, 1, G) && Trace(op, m_state.flowSeedPoint, 0, I)) return 0;
  QVRRawCollint ring;
  int* ringStarts = nullptr;
  working->GetNeighbourVertices(m_state.flowSeedVertex, 2, ring, ringStarts);
  delete[] ringStarts;
  for (int k = 2; k <= ring.Size(); ++k) {
    QVRMathPoint p;
    if (!working->GetVertexCoordinates(ring[k], p)) continue;
    SetSeed(m_state.flowSeedPoint, p);
    if (Trace(op, m_state.flowSeedPoint, 1, G) && Trace(op, m_state.flowSeedPoint, 0, I)) return 0;
  }
  return 1;
}

int QVRTqmBaseMeshDriver::RetraceIsoFromGradientMiddle(QVRTqmPolygonToBaseMesh* op, const Flow& G, Flow& I) {
  QVRFyrPolygon* polygon = m_state.conversionPolygon;
  I.clear();
  const int h = static_cast<int>(0.5 * G.size());
  // Walks from the middle towards the start: 9 points try indices 4, 3, 2 and 1. Index 0 is tried
  // only for a flow of one point.
  for (int i = h; i >= (h == 0 ? 0 : 1); --i) {
    if (i >= static_cast<int>(G.size())) continue;
    QVRMathPoint s = G[i];
    QVRMathPoint foot;
    int kind = -1, number = 0, second = 0;
    polygon->LocatePoint(foot, s, kind, number, second, 0.0);
    int triangle = 0;
    // A seed located on a vertex (kind 0) or an edge (kind 1) moves to the centroid of an adjacent
    // triangle, so the iso flow starts inside a face.
    if (kind == 0) {
      QVRRawCollint around;
      if (polygon->GetTrianglesAroundVertex(number, around) > 0) triangle = around[1];
    } else if (kind == 1) {
      int t1 = 0, t2 = 0;
      polygon->GetTrianglesAroundEdge(number, second, t1, t2);
      triangle = t2 != 0 ? t2 : t1;
    }
    if (triangle > 0) s = Centroid(polygon, triangle, s);
    SetSeed(m_state.flowSeedPoint, s);
    if (Trace(op, m_state.flowSeedPoint, 0, I)) return 0;
  }
  return 1;
}

int QVRTqmBaseMeshDriver::ImposedFlowsFunction(QVRTqmPolygonToBaseMesh* op, QVRListPtrQVRTqmP2QFlowImposedPoint& list) {
  QVRFyrPolygon* working = m_state.fallbackPolygon ? m_state.fallbackPolygon : m_state.conversionPolygon;
  if (!op || !working) return 1;
  // The list owns its references, so points from an earlier call are released before it is
  // refilled. Failures after this leave it empty.
  for (int k = 1; k <= list.Size(); ++k)
    if (list[k]) list[k]->Release();
  list.RemoveAll();

  Flow G, I;
  if (TraceFirstPair(op, working, G, I) != 0) return 1;
  double lenG = Length(G);

  // The longest gradient flow through points spread along the iso flow.
  QVRRawColldouble spread;
  double step = 0.0;
  ComputeFixedPoints(false, static_cast<int>(I.size()), I.data(), 7, spread, step);
  // Only inner points are tried; the loop skips the first and last of the spread. Point k occupies
  // entries 3k - 2 to 3k, so k = 2 reads entries 4 to 6.
  for (int k = 2; k + 1 <= spread.Size() / 3; ++k) {
    const double p[3] = {spread[3 * k - 2], spread[3 * k - 1], spread[3 * k]};
    Flow candidate;
    if (!Trace(op, p, 1, candidate)) continue;
    const double length = Length(candidate);
    if (length > lenG) {
      G.swap(candidate);
      lenG = length;
    }
  }
  // The gradient flow may have been replaced by a longer one, so with a first border the iso flow
  // is traced again from near its middle.
  if (!m_state.firstBorderVertices.IsEmpty() && RetraceIsoFromGradientMiddle(op, G, I) != 0) return 1;

  const QVRTqmP2QConstraint* first = m_state.firstConstraint.Get();
  const QVRTqmP2QConstraint* second = m_state.secondConstraint.Get();
  const int borderConstraints = (first ? 1 : 0) + (second ? 1 : 0);
  // Without two constraints the last tenth of the points is cut off, counted in points and not in
  // length: 25 become 22. The length is measured again because the balancing uses it.
  if (borderConstraints < 2) G.resize(static_cast<size_t>(0.9 * G.size()));
  lenG = Length(G);
  const double lenI = Length(I);
  if (!m_state.flowNumbersRebalanced &&
      !RebalanceFlows(lenG, lenI, m_state._NumberOfFlows_Grd, m_state._NumberOfFlows_Iso))
    return 1;
  // With no constraint, or with one that is a single point, a count of 2 or less becomes 4, while
  // 3 is kept.
  if ((borderConstraints == 0 || IsPointConstraint(first) || IsPointConstraint(second)) &&
      m_state._NumberOfFlows_Iso <= 2)
    m_state._NumberOfFlows_Iso = 4;

  const bool isoClosed = m_state.circularMode || Closed(I, m_state.resolution);
  // On a closed line the last break is dropped at the start point, so a count of 4 yields about
  // three distinct seeds.
  if (isoClosed && m_state._NumberOfFlows_Grd < 4) m_state._NumberOfFlows_Grd = 4;
  ComputeFixedPoints(isoClosed, static_cast<int>(I.size()), I.data(), m_state._NumberOfFlows_Grd,
                     m_state.gradientSeedPoints, step);
  const bool grdClosed = Closed(G, m_state.resolution);
  if (grdClosed && m_state._NumberOfFlows_Iso < 4) m_state._NumberOfFlows_Iso = 4;
  ComputeFixedPoints(grdClosed, static_cast<int>(G.size()), G.data(), m_state._NumberOfFlows_Iso,
                     m_state.isoSeedPoints, step);

  // Gradient points precede iso points in the list.
  AppendImposed(m_state.gradientSeedPoints, QVRTqmGradientFlow, list);
  AppendImposed(m_state.isoSeedPoints, QVRTqmIsoFlow, list);
  return 0;
}
