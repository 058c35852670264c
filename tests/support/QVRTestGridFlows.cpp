/*
 * Splits polylines at the lines of a cut grid and stores the parts as flows. AddFlow takes the
 * next index and its slot, ExtendFlow cuts the polyline, and AddPiece records each part under both
 * the flow and the triangle. Triangles count from 1, the per-triangle lists from 0.
 */
#include "QVRTestGridFlows.h"

#include <algorithm>
#include <cmath>

QVRTqmFlowSetPtr QVRTestGridFlows::NewSet() const {
  auto set = std::make_shared<QVRTqmFlowSet>();
  set->Reset(0, TriangleCount());
  return set;
}

int QVRTestGridFlows::TriangleAt(const QVRMathPoint& p) const {
  int i = std::clamp(static_cast<int>(std::floor(p.x() / m_hx)), 0, m_nx - 1);
  int j = std::clamp(static_cast<int>(std::floor(p.y() / m_hy)), 0, m_ny - 1);
  double u = p.x() / m_hx - i, v = p.y() / m_hy - j;
  int s = j * m_nx + i;
  return u >= v ? 2 * s + 1 : 2 * s + 2;
}

int QVRTestGridFlows::AddFlow(QVRTqmFlowSet& set, const std::vector<QVRMathPoint>& polyline) const {
  int flow = set.count++;
  set.EnsureFlowSlot(flow);
  ExtendFlow(set, flow, polyline);
  return flow;
}

void QVRTestGridFlows::ExtendFlow(QVRTqmFlowSet& set, int flow, const std::vector<QVRMathPoint>& polyline) const {
  for (size_t k = 1; k < polyline.size(); ++k) {
    const QVRMathPoint& a = polyline[k - 1];
    const QVRMathPoint& b = polyline[k];
    // Parameters where the piece crosses a column, a row or a diagonal of the grid.
    std::vector<double> cuts{0.0, 1.0};
    double ax = a.x() / m_hx, ay = a.y() / m_hy, dx = b.x() / m_hx - ax, dy = b.y() / m_hy - ay;
    auto addCuts = [&](double start, double delta) {
      if (std::fabs(delta) < 1e-15) return;
      double lo = std::min(start, start + delta), hi = std::max(start, start + delta);
      for (double c = std::ceil(lo); c <= hi; c += 1.0) {
        double s = (c - start) / delta;
        if (s > 0.0 && s < 1.0) cuts.push_back(s);
      }
    };
    addCuts(ax, dx);
    addCuts(ay, dy);
    // A rising diagonal is a line where y - x is whole in cell units. With unit cells, (0.5, 0.25)
    // to (1.5, 0.25) is cut at 0.5 by a column and at 0.75 by a diagonal, which gives triangles 1,
    // 4 and 3 on a grid two cells wide.
    addCuts(ay - ax, dy - dx);
    std::sort(cuts.begin(), cuts.end());
    for (size_t c = 1; c < cuts.size(); ++c) {
      // A path through a grid node finds the same cut up to three times; the empty pieces between
      // them are dropped.
      if (cuts[c] - cuts[c - 1] < 1e-12) continue;
      AddPiece(set, flow, a + (b - a) * cuts[c - 1], a + (b - a) * cuts[c]);
    }
  }
}

void QVRTestGridFlows::AddPiece(QVRTqmFlowSet& set, int flow, const QVRMathPoint& a, const QVRMathPoint& b) const {
  int t = TriangleAt((a + b) * 0.5);
  for (const QVRMathPoint* p : {&a, &b})
    for (int c = 0; c < 3; ++c) {
      set.points[flow].Append((*p)[c]);
      set.segments[t - 1].Append((*p)[c]);
    }
  set.triangles[flow].Append(t);
  set.segmentFlows[t - 1].Append(flow);
  set.flowsPerTriangle[t - 1].Append(flow);
}
