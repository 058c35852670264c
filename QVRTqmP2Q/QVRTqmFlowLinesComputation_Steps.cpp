#include "QVRTqmFlowLinesComputation.h"

#include "QVRTqmFlowGeometry.h"
#include "QVRTqmP2QPrint.h"

#include "QVRFyrPolygon.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

constexpr double kAlignedEdgeAngle = 0.01;  // radians

void ReportInconsistentFan() { QVRTqmP2QAlwaysOut() << " CouCou : Erreur Bizarre ====================== " << "\n"; }

// The edge of triangle (k0, k1, k2) opposite its corner v; false when v is not a corner.
bool OppositeEdge(const int k[3], int v, int& a, int& b) {
  if (v == k[0]) {
    a = k[1];
    b = k[2];
  } else if (v == k[1]) {
    a = k[2];
    b = k[0];
  } else if (v == k[2]) {
    a = k[0];
    b = k[1];
  } else {
    return false;
  }
  return true;
}

// Whether f.GetAngleTo(e) < kAlignedEdgeAngle for f.Dot(e) > 0. The angle's tangent c / d decides
// away from the bound (atan x < x, and tan x < 1.01 x for so small an x); the arc tangent near it.
bool IsWithinAlignedAngle(const QVRMathVector& f, const QVRMathVector& e) {
  const double c = f.Cross(e).Norm(), d = f.Dot(e);
  if (std::isfinite(c) && std::isfinite(d) && d > 0.0) {
    if (c <= 0.99 * kAlignedEdgeAngle * d) return true;
    if (c >= 1.01 * kAlignedEdgeAngle * d) return false;
  }
  return f.GetAngleTo(e) < kAlignedEdgeAngle;
}

void AppendNonZeroOnce(QVRRawCollint& list, int t) {
  if (t != 0 && !list.Locate(t)) list.Append(t);
}

bool SameEdge(const int e[2], int a, int b) { return (e[0] == a && e[1] == b) || (e[0] == b && e[1] == a); }

}  // namespace

const QVRMathVector QVRTqmFlowLinesComputation::kNoDirection;

bool QVRTqmFlowLinesComputation::PolygonPosition(int vertex, QVRMathPoint& p) const {
  return _Polygon && _Polygon->GetVertexCoordinates(vertex, p);
}

int QVRTqmFlowLinesComputation::OtherTriangleOfEdge(int a, int b, int triangle) const {
  int t1 = 0, t2 = 0;
  EdgeTriangles(a, b, triangle, t1, t2);
  return t1 == triangle ? t2 : t1;
}

void QVRTqmFlowLinesComputation::EdgeTriangles(int a, int b, int triangle, int& t1, int& t2) const {
  int k[3];
  if (triangle >= 1 && 6 * static_cast<std::size_t>(triangle) <= m_sideTriangles.size() &&
      _Polygon->GetTriangle(triangle, k)) {
    for (int s = 0; s < 3; ++s) {
      const int e[2] = {k[s], k[(s + 1) % 3]};
      if (!SameEdge(e, a, b)) continue;
      const int* side = &m_sideTriangles[6 * static_cast<std::size_t>(triangle - 1) + 2 * s];
      t1 = side[0];
      t2 = side[1];
      return;
    }
  }
  _Polygon->GetTrianglesAroundEdge(a, b, t1, t2);
}

bool QVRTqmFlowLinesComputation::NeighbourRing(int vertex, QVRRawCollint& ring) const {
  int* ringStarts = nullptr;
  int size = _Polygon->GetNeighbourVertices(vertex, 1, ring, ringStarts);
  delete[] ringStarts;
  return size > 0;
}

bool QVRTqmFlowLinesComputation::RingOf(int vertex, int& begin, int& size) {
  begin = size = 0;
  // The polygon does not change during a run: the vertex numbers stay below the bound of the run.
  if (vertex < 1 || vertex >= static_cast<int>(m_ringBegin.size())) return false;
  if (m_ringBegin[vertex] == -1) ReadRing(vertex);
  if (m_ringBegin[vertex] < 0) return false;
  begin = m_ringBegin[vertex];
  size = m_ringSize[vertex];
  return true;
}

// The ring is read from the fan, which the edge triangles need too: each triangle of the fan, in
// order, brings the two corners that follow the vertex, each neighbour listed once, as
// NeighbourRing lists them. A vertex without a fan, or with a fan too large for a scan of its
// ring, asks NeighbourRing.
void QVRTqmFlowLinesComputation::ReadRing(int vertex) {
  constexpr int kScannedFan = 48;
  QVRRawCollint& fan = m_fanScratch;
  _Polygon->GetTrianglesAroundVertex(vertex, fan);
  m_fanCorners.resize(3 * static_cast<std::size_t>(fan.Size()));
  for (int j = 0; j < fan.Size(); ++j) _Polygon->GetTriangle(fan.Vector()[j], &m_fanCorners[3 * j]);
  const std::size_t first = m_ringPool.size();
  if (fan.IsEmpty() || fan.Size() > kScannedFan) {
    QVRRawCollint& ring = m_ringScratch;
    if (!NeighbourRing(vertex, ring)) {
      m_ringBegin[vertex] = -2;
      return;
    }
    m_ringPool.insert(m_ringPool.end(), ring.Vector().begin() + 1, ring.Vector().end());
  } else {
    for (std::size_t j = 0; j < m_fanCorners.size(); j += 3) {
      const int* k = &m_fanCorners[j];
      const int i = k[0] == vertex ? 0 : (k[1] == vertex ? 1 : 2);
      for (int step : {1, 2}) {
        const int w = k[(i + step) % 3];
        if (w != vertex && std::find(m_ringPool.begin() + first, m_ringPool.end(), w) == m_ringPool.end())
          m_ringPool.push_back(w);
      }
    }
  }
  m_ringBegin[vertex] = static_cast<int>(first);
  m_ringSize[vertex] = static_cast<int>(m_ringPool.size() - first);
  AppendRingEdgeTriangles(static_cast<int>(first));
}

// The two lowest-numbered triangles of each edge from the vertex to a ring entry from `first`
// on, as GetTrianglesAroundEdge gives them: the first two of the vertex's fan (read into
// m_fanScratch and m_fanCorners), which lists its triangles in increasing number, that hold the
// neighbour.
void QVRTqmFlowLinesComputation::AppendRingEdgeTriangles(int first) {
  const std::vector<int>& fan = m_fanScratch.Vector();
  for (std::size_t i = first; i < m_ringPool.size(); ++i) {
    const int w = m_ringPool[i];
    int found[2] = {0, 0}, n = 0;
    for (std::size_t j = 0; j < fan.size() && n < 2; ++j) {
      const int* k = &m_fanCorners[3 * j];
      if (k[0] == w || k[1] == w || k[2] == w) found[n++] = fan[j];
    }
    m_ringEdgeTriangles.push_back(found[0]);
    m_ringEdgeTriangles.push_back(found[1]);
  }
}

void QVRTqmFlowLinesComputation::MarkVisited(const QVRRawCollint& triangles) {
  for (int t : triangles.Vector())
    if (t >= 1 && t <= static_cast<int>(_VisitedTriangles.size())) _VisitedTriangles[t - 1] = 1;
}

int QVRTqmFlowLinesComputation::StepAlongAlignedEdge(int dir, int type, int vertex, QVRRawCollint& stepTriangles,
                                                     StepResult& out) {
  out = StepResult();
  if (!_Polygon) return 1;
  QVRMathPoint p;
  Position(vertex, p);
  int begin = 0, size = 0;
  if (!RingOf(vertex, begin, size)) return 1;
  for (int i = begin; i < begin + size; ++i) {
    int w = m_ringPool[i];
    QVRMathPoint q;
    if (!Position(w, q)) continue;
    // An edge between two vertices of one value lies on a level line: a gradient flow never runs
    // along it, whatever the direction of a flat triangle beside it says.
    if (type == 1 && IsLevelEdge(vertex, w)) continue;
    QVRMathVector e = q - p;
    e.Normalize();
    const int* t = &m_ringEdgeTriangles[2 * i];
    for (int k = 0; k < 2; ++k) {
      if (t[k] == 0 || stepTriangles.Locate(t[k])) continue;
      QVRMathVector f = FieldDirection(type, t[k]) * dir;
      if (!(e.Dot(f) > 0.0 && IsWithinAlignedAngle(f, e))) continue;
      out.found = 1;
      out.kind = 1;
      out.vertex = w;
      out.edge[0] = vertex;
      out.edge[1] = w;
      out.point = q;
      stepTriangles.RemoveAll();
      AppendNonZeroOnce(stepTriangles, t[0]);
      AppendNonZeroOnce(stepTriangles, t[1]);
      MarkVisited(stepTriangles);
      return 0;
    }
  }
  return 0;
}

int QVRTqmFlowLinesComputation::StepInTriangle(int dir, int type, int vertex, QVRRawCollint& stepTriangles,
                                               double snap, StepResult& out) {
  out = StepResult();
  if (!_Polygon) return 1;
  StepResult aligned;
  if (StepAlongAlignedEdge(dir, type, vertex, stepTriangles, aligned) == 0 && aligned.found) {
    out = aligned;
    out.stepTriangle = stepTriangles.Size() >= 2 ? stepTriangles[2] : stepTriangles[1];
    return 0;
  }
  int begin = 0, size = 0;
  if (!RingOf(vertex, begin, size)) return 1;
  std::vector<TriangleExit> exits;
  int clean = -1;
  if (CollectTriangleExits(dir, type, vertex, stepTriangles, snap, exits, clean)) return 1;
  int kind = 0, reached = 0;
  QVRMathPoint point;
  const int chosen = ChooseTriangleExit(dir, type, vertex, exits, clean, snap, kind, reached, point);
  if (chosen < 0) {
    int r = EscapeFromVertex(-dir, vertex, stepTriangles, 10.0 * _Resolution, out);
    out.escaped = true;
    if (out.vertex == 0 || IsOnOpenBoundary(out.vertex)) return 1;
    return r;
  }

  const TriangleExit& c = exits[chosen];
  out.found = 1;
  out.point = point;
  out.kind = kind;
  out.edge[0] = c.a;
  out.edge[1] = c.b;
  out.stepTriangle = c.triangle;
  stepTriangles.RemoveAll();
  if (kind == 1) {
    out.vertex = reached;
    int t1 = 0, t2 = 0;
    EdgeTriangles(vertex, reached, c.triangle, t1, t2);
    AppendNonZeroOnce(stepTriangles, t1);
    AppendNonZeroOnce(stepTriangles, t2);
  } else {
    out.nextTriangle = c.beyond;
    stepTriangles.Append(c.triangle);
  }
  MarkVisited(stepTriangles);
  if (kind == 1) return (reached == 0 || IsOnOpenBoundary(reached)) ? 1 : 0;
  return (c.beyond == 0 || (IsOnOpenBoundary(c.a) && IsOnOpenBoundary(c.b))) ? 1 : 0;
}

int QVRTqmFlowLinesComputation::CollectTriangleExits(int dir, int type, int vertex,
                                                     const QVRRawCollint& stepTriangles, double snap,
                                                     std::vector<TriangleExit>& exits, int& clean) const {
  // One exit per triangle around the vertex: a vertex where fans meet, or a triangle repeated,
  // gives more triangles than neighbours.
  QVRMathPoint p;
  Position(vertex, p);
  QVRRawCollint around;
  _Polygon->GetTrianglesAroundVertex(vertex, around);
  exits.reserve(around.Size());
  int cleanCount = 0;
  for (int t : around.Vector()) {
    if (stepTriangles.Locate(t)) continue;
    int k[3];
    _Polygon->GetTriangle(t, k);
    int a = 0, b = 0;
    if (!OppositeEdge(k, vertex, a, b)) {
      ReportInconsistentFan();
      return 1;
    }
    QVRMathPoint pa, pb;
    Position(a, pa);
    Position(b, pb);
    QVRMathVector f = FieldDirection(type, t) * dir;
    double u = 0.0;
    QVRMathPoint x;
    if (!IntersectLineWithTriangle(_Tolerance, snap, pa, pb, p, f, u, x, true)) continue;
    exits.push_back({u, x, a, b, t, OtherTriangleOfEdge(a, b, t)});
    if (snap <= u && u <= 1.0 - snap && (x - p).Dot(f) > 0.0) {
      ++cleanCount;
      clean = static_cast<int>(exits.size()) - 1;
    }
  }
  if (cleanCount != 1) clean = -1;
  return 0;
}

int QVRTqmFlowLinesComputation::ChooseTriangleExit(int dir, int type, int vertex,
                                                   const std::vector<TriangleExit>& exits, int clean, double snap,
                                                   int& kind, int& reached, QVRMathPoint& point) const {
  // The only clean exit when there is one, else the farthest exit ahead (snapped to a vertex near
  // an end of its edge).
  QVRMathPoint p;
  Position(vertex, p);
  int chosen = -1;
  double best = -1.0;
  for (int i = 0; i < static_cast<int>(exits.size()); ++i) {
    if (clean >= 0 && i != clean) continue;
    const TriangleExit& c = exits[i];
    QVRMathVector d = c.x - p;
    d.Normalize();
    if (!(d.Dot(FieldDirection(type, c.triangle) * dir) > 0.0)) continue;
    QVRMathPoint x = c.x;
    int end = 0;
    if (c.u < snap) end = c.a;
    if (c.u > 1.0 - snap) end = c.b;
    if (end) Position(end, x);
    double dist = x.SquareDistanceTo(p);
    if (chosen < 0 || dist > best) {
      chosen = i;
      best = dist;
      kind = end ? 1 : 2;
      reached = end;
      point = x;
    }
  }
  return chosen;
}

int QVRTqmFlowLinesComputation::EscapeFromVertex(int sign, int vertex, QVRRawCollint& stepTriangles,
                                                 double tolerance, StepResult& out) {
  out = StepResult();
  if (!_Polygon) return 1;
  QVRRawCollint excluded;
  for (int t : stepTriangles.Vector()) {
    int k[3];
    if (!_Polygon->GetTriangle(t, k)) continue;
    for (int v : k) AppendNonZeroOnce(excluded, v);
  }
  int begin = 0, size = 0;
  RingOf(vertex, begin, size);
  for (int i = begin; i < begin + size; ++i) {
    int w = m_ringPool[i];
    if (excluded.Locate(w)) continue;
    const int u[2] = {m_ringEdgeTriangles[2 * i], m_ringEdgeTriangles[2 * i + 1]};
    if (u[0] == 0 || u[1] == 0) continue;
    QVRMathPoint pw;
    Position(w, pw);
    bool counts[2] = {false, false};
    for (int s = 0; s < 2; ++s) {
      int k[3];
      _Polygon->GetTriangle(u[s], k);
      int a = 0, b = 0;
      if (!OppositeEdge(k, w, a, b)) {
        ReportInconsistentFan();
        return 1;
      }
      QVRMathPoint pa, pb, x;
      Position(a, pa);
      Position(b, pb);
      QVRMathVector f = FieldDirection(1, u[s]) * sign;
      double t = 0.0;
      if (!IntersectLineWithTriangle(_Tolerance, tolerance, pa, pb, pw, f, t, x, true)) continue;
      bool inside = t > 0.0 && t < 1.0;
      counts[s] = t >= 0.0 && t <= 1.0 && (!inside || (x - pw).Dot(f) >= 0.0);
    }
    if (!(counts[0] && counts[1])) continue;
    out.found = 1;
    out.kind = 1;
    out.edge[0] = vertex;
    out.edge[1] = w;
    out.vertex = w;
    out.point = pw;
    out.stepTriangle = u[1];
    stepTriangles.RemoveAll();
    stepTriangles.Append(u[0]);
    stepTriangles.Append(u[1]);
    MarkVisited(stepTriangles);
    return 0;
  }
  return 1;
}

int QVRTqmFlowLinesComputation::StepFromEdgePoint(int dir, int type, int triangle, const int edge[2],
                                                  const QVRMathPoint& x, QVRRawCollint& stepTriangles, double snap,
                                                  StepResult& out) {
  QVRMathPoint kept = out.point;
  out = StepResult();
  out.point = kept;
  if (!_Polygon || triangle < 1 || stepTriangles.Locate(triangle)) return 1;
  int c[3];
  if (!_Polygon->GetTriangle(triangle, c)) return 1;
  QVRMathVector f = FieldDirection(type, triangle) * dir;
  const int a = edge[0], b = edge[1];
  int e0 = 0, e1 = 0;
  double u = 0.0;
  QVRMathPoint y;
  if (!FindEdgePointExit(c, edge, x, f, snap, e0, e1, u, y)) {
    int t1 = 0, t2 = 0;
    EdgeTriangles(a, b, triangle, t1, t2);
    return (t1 == 0 || t2 == 0) ? 1 : 2;
  }

  out.found = 1;
  bool inside = snap <= u && u <= 1.0 - snap;
  if (inside && (y - x).Dot(f) >= 0.0) {
    out.kind = 2;
    out.point = y;
    out.edge[0] = e0;
    out.edge[1] = e1;
    out.nextTriangle = OtherTriangleOfEdge(e0, e1, triangle);
  } else {
    QVRMathPoint pa, pb;
    Position(a, pa);
    Position(b, pb);
    int head = 0;
    if (inside) {
      if (type == 2) {
        out.found = 0;
        return 66;
      }
      int sign = dir;
      IsFieldReversedAcrossEdge(1, edge, sign);
      if (sign != dir) {
        out.found = 0;
        out.kind = 2;
        out.edge[0] = a;
        out.edge[1] = b;
        out.nextTriangle = triangle;
        return 77;
      }
      head = (pa - x).Dot(f) < 0.0 ? b : a;
    } else {
      head = u > 1.0 - snap ? e1 : e0;
      QVRMathPoint ph;
      Position(head, ph);
      if ((ph - x).Dot(f) < 0.0) head = (pa - x).Dot(f) < 0.0 ? b : a;
    }
    out.kind = 1;
    out.vertex = head;
    Position(head, out.point);
    out.edge[0] = a;
    out.edge[1] = b;
    out.nextTriangle = triangle;
  }
  return FinishEdgePointStep(triangle, a, b, stepTriangles, out);
}

// The first other edge (e0, e1) of triangle c that the field line from x leaves through inside
// the edge, else the last other edge it meets, with the edge parameter and the point; false when
// it meets none.
bool QVRTqmFlowLinesComputation::FindEdgePointExit(const int c[3], const int edge[2], const QVRMathPoint& x,
                                                   const QVRMathVector& f, double snap, int& e0, int& e1, double& u,
                                                   QVRMathPoint& y) const {
  bool haveHit = false;
  for (int i = 0; i < 3; ++i) {
    int p = c[i], q = c[(i + 1) % 3];
    if (SameEdge(edge, p, q)) continue;
    QVRMathPoint pp, pq, hit;
    Position(p, pp);
    Position(q, pq);
    double t = 0.0;
    if (!IntersectLineWithTriangle(_Tolerance, snap, pp, pq, x, f, t, hit, true)) continue;
    haveHit = true;
    e0 = p;
    e1 = q;
    u = t;
    y = hit;
    if ((hit - x).Dot(f) > 0.0 && snap <= t && t <= 1.0 - snap) break;
  }
  return haveHit;
}

// The triangles the step touched (both of the entry edge when it ends on one of its ends), marked
// visited, and 1 when it ends on the open boundary or a border edge.
int QVRTqmFlowLinesComputation::FinishEdgePointStep(int triangle, int a, int b, QVRRawCollint& stepTriangles,
                                                    StepResult& out) {
  stepTriangles.RemoveAll();
  stepTriangles.Append(triangle);
  if (out.kind == 1 && (out.vertex == a || out.vertex == b)) {
    int t1 = 0, t2 = 0;
    EdgeTriangles(a, b, triangle, t1, t2);
    AppendNonZeroOnce(stepTriangles, t1);
    AppendNonZeroOnce(stepTriangles, t2);
  }
  out.stepTriangle = triangle;
  MarkVisited(stepTriangles);
  if (out.kind == 1) return (out.vertex == 0 || IsOnOpenBoundary(out.vertex)) ? 1 : 0;
  return out.nextTriangle == 0 ? 1 : 0;
}

void QVRTqmFlowLinesComputation::IsFieldReversedAcrossEdge(int type, const int edge[2], int& sign) const {
  const int a = edge[0], b = edge[1];
  if (!_Polygon || a == 0 || b == 0) return;
  int t[2] = {0, 0};
  _Polygon->GetTrianglesAroundEdge(a, b, t[0], t[1]);
  if (t[0] == 0 || t[1] == 0) return;
  QVRMathPoint pa, pb;
  Position(a, pa);
  Position(b, pb);
  QVRMathPoint m = (pa + pb) * 0.5;
  QVRMathVector n[2], d[2];
  for (int s = 0; s < 2; ++s) {
    int k[3];
    _Polygon->GetTriangle(t[s], k);
    QVRMathPoint p0, p1, p2;
    Position(k[0], p0);
    Position(k[1], p1);
    Position(k[2], p2);
    n[s] = (p1 - p0).Cross(p2 - p0);
    n[s].Normalize();
    int third = k[0];
    for (int v : k)
      if (v != a && v != b) third = v;
    QVRMathPoint pt;
    Position(third, pt);
    d[s] = pt - m;
  }
  if (n[0].Dot(n[1]) > 0.0 && d[0].Dot(d[1]) < 0.0 && FieldDirection(type, t[0]).Dot(FieldDirection(type, t[1])) < 0.0)
    sign = -sign;
}

void QVRTqmFlowLinesComputation::AddFlowSegment(const QVRMathPoint& p, const QVRMathPoint& q, int flow,
                                                const QVRRawCollint& stepTriangles, QVRTqmFlowSet& half,
                                                bool& stop) {
  if (flow < 0 || flow >= _NbTriangles) {
    stop = true;
    return;
  }
  // The lists of the step's triangles lie far apart in memory: their loads start together.
  for (int t : stepTriangles.Vector()) {
    if (!half.HasTriangle(t)) continue;
    __builtin_prefetch(&half.flowsPerTriangle[t - 1]);
    __builtin_prefetch(&half.segmentFlows[t - 1]);
    __builtin_prefetch(&half.segments[t - 1]);
  }
  for (int t : stepTriangles.Vector()) {
    if (t != 0 && !CanAddFlowSegment(_Resolution, flow, t, p, q)) {
      stop = true;
      return;
    }
  }
  const double segment[6] = {p[0], p[1], p[2], q[0], q[1], q[2]};
  half.EnsureFlowSlot(flow);
  std::vector<double>& points = half.points[flow].Vector();
  std::vector<int>& triangles = half.triangles[flow].Vector();
  if (points.empty() && flow > 0) {
    // Flows are traced slot after slot and tend to run alike: a flow starts with the room of the
    // one before it in the half.
    points.reserve(half.points[flow - 1].Vector().size());
    triangles.reserve(half.triangles[flow - 1].Vector().size());
  }
  // The smallest heap block holds six ints: a triangle's flow lists start with that room, so that
  // the next few flows through it need no new block.
  constexpr int kFirstListRoom = 6;
  constexpr std::size_t kSecondListRoom = 3;
  const unsigned char bit = HalfBit(half);
  for (int t : stepTriangles.Vector()) {
    if (t == 0 || !half.HasTriangle(t)) continue;
    MarkHolding(t, bit);
    triangles.push_back(t);
    for (QVRRawCollint* list : {&half.flowsPerTriangle[t - 1], &half.segmentFlows[t - 1]}) {
      if (list->IsEmpty()) list->Reserve(kFirstListRoom);
      list->Append(flow);
    }
    std::vector<double>& segs = half.segments[t - 1].Vector();
    // A triangle met by a second segment of the half is often met by a third: the list grows
    // once to that room, not twice.
    if (segs.size() == 6 && segs.capacity() < 6 * kSecondListRoom) segs.reserve(6 * kSecondListRoom);
    segs.insert(segs.end(), segment, segment + 6);
    points.insert(points.end(), segment, segment + 6);
  }
}

bool QVRTqmFlowLinesComputation::CanAddFlowSegment(double, int flow, int triangle, const QVRMathPoint& p,
                                                   const QVRMathPoint& q) const {
  QVRMathVector pq = q - p;
  // A half that never held the triangle has nothing there: its lists are not read.
  const unsigned char holding = triangle >= 1 && triangle <= static_cast<int>(m_halvesHolding.size())
                                    ? m_halvesHolding[triangle - 1]
                                    : kBothHalves;
  for (const QVRTqmFlowSet* half : {&_FirstHalves, &_SecondHalves}) {
    if (!(holding & HalfBit(*half)) || !half->HasTriangle(triangle)) continue;
    const QVRRawCollint& flows = half->segmentFlows[triangle - 1];
    const QVRRawColldouble& segs = half->segments[triangle - 1];
    for (int i = 1; i <= flows.Size(); ++i) {
      if (flows[i] == flow || segs.Size() < 6 * i) continue;
      const double* s = segs.Data() + 6 * (i - 1);
      QVRMathPoint a(s), b(s + 3);
      double u = 0.0, v = 0.0;
      if (IntersectSegments(_Tolerance, p, pq, a, b - a, u, v)) return false;
    }
  }
  return true;
}

void QVRTqmFlowLinesComputation::AppendToHalf(int dst, QVRTqmFlowSet& half, int src, const QVRTqmFlowSet& srcSet) {
  AppendFlowPoints(dst, half, src, srcSet);
  if (!half.HasFlowSlot(dst)) return;
  const unsigned char bit = HalfBit(half);
  for (int t : half.triangles[dst].Vector()) MarkHolding(t, bit);
}

void QVRTqmFlowLinesComputation::ExtendOrAddFlowSegment(const QVRMathPoint& p, const QVRMathPoint& q, int flow,
                                                        const QVRRawCollint& stepTriangles, QVRTqmFlowSet& half,
                                                        bool& stop) {
  if (flow < 0 || flow >= _NbTriangles) {
    stop = true;
    return;
  }
  bool extend = half.HasFlowSlot(flow) && !half.triangles[flow].IsEmpty() && !stepTriangles.IsEmpty() &&
                half.triangles[flow].Locate(stepTriangles[1]);
  if (!extend) {
    AddFlowSegment(p, q, flow, stepTriangles, half, stop);
    return;
  }
  // The flow's last segment now ends at q: its own entry in its last triangle (the last one of the
  // flow there) and the last point of the flow.
  QVRRawCollint& triangles = half.triangles[flow];
  int last = triangles[triangles.Size()];
  if (half.HasTriangle(last)) {
    const QVRRawCollint& flows = half.segmentFlows[last - 1];
    int pos = 0;
    for (int i = flows.Size(); i >= 1 && !pos; --i)
      if (flows[i] == flow) pos = i;
    std::vector<double>& segs = half.segments[last - 1].Vector();
    if (pos && static_cast<int>(segs.size()) >= 6 * pos)
      for (int c = 0; c < 3; ++c) segs[6 * pos - 3 + c] = q[c];
  }
  std::vector<double>& points = half.points[flow].Vector();
  if (points.size() >= 3)
    for (int c = 0; c < 3; ++c) points[points.size() - 3 + c] = q[c];
}

void QVRTqmFlowLinesComputation::CheckStopPosition(int a, int b, int kind, bool& stop, bool& extremumEdge) const {
  extremumEdge = false;
  if (kind == 1) {
    if (IsExtremum(a) || IsOnOpenBoundary(a)) stop = true;
    extremumEdge = IsExtremum(a) && !IsOnOpenBoundary(a);
    return;
  }
  bool ea = IsExtremum(a), eb = IsExtremum(b);
  bool ba = IsOnOpenBoundary(a), bb = IsOnOpenBoundary(b);
  int onBoundary = (ba ? 1 : 0) + (bb ? 1 : 0);
  // Whether the edge has a triangle on each side; only an edge touching the boundary asks.
  int t1 = 0, t2 = 0;
  if (onBoundary > 0 && _Polygon && a != 0 && b != 0) _Polygon->GetTrianglesAroundEdge(a, b, t1, t2);
  bool inner = a != 0 && b != 0 && t1 != 0 && t2 != 0;
  if (onBoundary == 0) {
    if (ea && eb) stop = true;
  } else if (onBoundary == 1) {
    if (inner)
      stop = ea && eb;
    else if (ea && eb)
      stop = true;
  } else if (!inner) {
    stop = true;
  } else {
    auto isMax = [this](int v) { return v > 0 && v < static_cast<int>(m_isMaximum.size()) && m_isMaximum[v]; };
    auto isMin = [this](int v) { return v > 0 && v < static_cast<int>(m_isMinimum.size()) && m_isMinimum[v]; };
    if ((isMax(a) && isMin(b)) || (isMin(a) && isMax(b)))
      stop = true;
    else if ((isMax(a) && isMax(b)) || (isMin(a) && isMin(b)))
      stop = false;
  }
  extremumEdge = ea && eb && !ba && !bb;
}

void QVRTqmFlowLinesComputation::ComputeStopTriangles() {
  _StopTriangles.RemoveAll();
  if (!_Polygon) return;
  QVRRawCollint around;
  for (int i = 0; _VertexIndices && i < _NbVertices; ++i) {
    int v = _VertexIndices[i];
    bool onLoop = v > 0 && v < static_cast<int>(m_onPolygonBoundary.size()) && m_onPolygonBoundary[v];
    if (onLoop) continue;
    bool saddle = v > 0 && v < static_cast<int>(m_isSaddle.size()) && m_isSaddle[v];
    if (!IsExtremum(v) && !saddle) continue;
    _Polygon->GetTrianglesAroundVertex(v, around);
    _StopTriangles.Append(around);
  }
  // The neighbours of every triangle, read once for both types (0 for none or a dead triangle),
  // from the first two triangles of each side, which the run keeps.
  std::vector<int> across(3 * static_cast<std::size_t>(_NbTriangles), 0);
  m_sideTriangles.assign(6 * static_cast<std::size_t>(_NbTriangles), 0);
  for (int t = 1; t <= _NbTriangles; ++t) {
    int k[3];
    if (!_Polygon->GetTriangle(t, k)) continue;
    int* side = &m_sideTriangles[6 * static_cast<std::size_t>(t - 1)];
    int* n = &across[3 * static_cast<std::size_t>(t - 1)];
    bool shared = false;
    for (int s = 0; s < 3; ++s) {
      const int on = _Polygon->GetTrianglesAroundEdge(k[s], k[(s + 1) % 3], side[2 * s], side[2 * s + 1]);
      if (on == 2) n[s] = side[2 * s] == t ? side[2 * s + 1] : side[2 * s];
      shared = shared || on > 2;
    }
    // A side of more than two triangles: the polygon tells which one lies across.
    if (shared) _Polygon->GetTriangleNeighbours(t, k, n);
  }
  for (int type : {2, 1}) {
    for (int t = 1; t <= _NbTriangles; ++t) {
      const int* n = &across[3 * (t - 1)];
      for (int j = 0; j < 3; ++j) {
        if (n[j] == 0 || n[j] > _NbTriangles) continue;
        if (FieldDirection(type, t).Dot(FieldDirection(type, n[j])) < 0.0) {
          _StopTriangles.Append(t);
          _StopTriangles.Append(n[j]);
        }
      }
    }
  }
  _StopTriangles.RemoveDuplicates();
}
