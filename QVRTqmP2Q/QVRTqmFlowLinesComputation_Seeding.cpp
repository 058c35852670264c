/*
 * Lays the first flows of each family, type 1 for gradient and type 2 for iso, beginning with the
 * open boundary. Boundary edges that run along the family become flows at once, and the ends of
 * the other edges are collected as seeds, traced when their loop is finished. Gradient flows then
 * also start from border loops and closed constraints, while iso flows follow closed constraints.
 * All steps share count, the next free flow slot.
 */
#include "QVRTqmFlowLinesComputation.h"

#include "QVRTqmFlowGeometry.h"
#include "QVRTqmP2QPrint.h"

#include "QVRFyrPolygon.h"
#include "QVRMathConstants.h"

#include <cmath>
#include <unordered_set>

namespace {

// Vertices of one loop already walked.
class HandledVertices {
public:
  bool Has(int v) const { return m_set.count(v) != 0; }
  void Mark(int v) { m_set.insert(v); }

private:
  std::unordered_set<int> m_set;
};

}  // namespace

// Cuts the flat list, indexed from 1, at its -1 separators. Example: 4 7 9 -1 2 5 6 gives the
// loops 4 7 9 4 and 2 5 6 2.
std::vector<QVRRawCollint> QVRTqmFlowLinesComputation::SplitOpenBoundaryLoops() const {
  std::vector<QVRRawCollint> loops(1);
  const QVRRawCollint& all = _OpenBoundaryLoops;
  int i = 1;
  while (i < all.Size()) {
    if (all[i] == -1 || all[i + 1] == -1) {
      if (all[i] != -1) loops.back().Append(all[i]);
      loops.emplace_back();
      i += 2;
      continue;
    }
    loops.back().Append(all[i]);
    // The scan looks one value ahead and so ends one short; the last value is added here.
    if (i == all.Size() - 1) loops.back().Append(all[i + 1]);
    ++i;
  }
  // A loop is walked as a closed list: first vertex repeated as its last.
  std::vector<QVRRawCollint> closed;
  for (QVRRawCollint& loop : loops) {
    // This also drops the empty loop that a trailing -1 leaves behind.
    if (loop.Size() < 2) continue;
    if (loop[1] != loop[loop.Size()]) loop.Append(loop[1]);
    closed.push_back(loop);
  }
  return closed;
}

// The values are compared exactly, without tolerance. A missing table, an index out of range or a
// value that is not finite gives false, so two equal infinities do not make a level edge.
bool QVRTqmFlowLinesComputation::IsLevelEdge(int a, int b) const {
  if (!_FieldValues || !_InverseIndices) return false;
  auto value = [this](int v, double& x) {
    if (v < 0 || v >= _IndexBound) return false;
    const int index = _InverseIndices[v];
    if (index < 0 || index >= _NbVertices) return false;
    x = _FieldValues[index];
    return std::isfinite(x);
  };
  double va = 0.0, vb = 0.0;
  return value(a, va) && value(b, vb) && va == vb;
}

// Each edge of the closed list is either laid into a boundary flow or gives its two ends as seeds.
// Edges whose ends are both handled are passed over, so one flow is not laid twice.
void QVRTqmFlowLinesComputation::SeedBoundaryLoop(int type, const QVRRawCollint& loop, double step, int& count) {
  const int n = loop.Size();
  HandledVertices handled;
  QVRRawCollint seeds;
  const bool gradient = type == 1;

  // Edge j of the loop is (L[j], L[j+1]), j = 1..n-1; a boundary-flow edge runs along the family.
  auto isFlowEdge = [&](int a, int b, int& t, QVRMathPoint& p, QVRMathPoint& q) {
    int t1 = 0, t2 = 0;
    _Polygon->GetTrianglesAroundEdge(a, b, t1, t2);
    t = t1 != 0 ? t1 : t2;
    Position(a, p);
    Position(b, q);
    // The iso direction decides for both families. With a tolerance of 10 degrees, 176 counts as
    // parallel just as 4 does, since the loop may run against the field; 90 makes a gradient edge.
    double angle = FieldDirection(2, t).GetAngleTo(q - p) * 180.0 / QVRPI;
    bool parallel = angle < _SeedAngleTolerance || std::fabs(angle - 180.0) < _SeedAngleTolerance;
    // An edge between two vertices of one value lies on that level line whatever the triangle's
    // direction says: in a triangle of three border vertices of a constraint the field is flat and
    // its direction arbitrary. The border's iso flow must not break there, and no gradient border
    // flow may run along it (a ring's flows run from one border to the other).
    if (!parallel) parallel = IsLevelEdge(a, b);
    return gradient ? !parallel : parallel;
  };
  // Treats one edge of a walk along the loop; false when the walk stops.
  auto treat = [&](int a, int b, QVRTqmFlowSet& half) {
    // An edge with both ends handled is still recorded before the walk stops, as it may close the
    // loop. On 4 7 9 4, the walk from 4-7 adds 7-9, then 9-4, and ends there.
    bool stop = handled.Has(a) && handled.Has(b);
    int t = 0;
    QVRMathPoint p, q;
    if (!isFlowEdge(a, b, t, p, q)) {
      handled.Mark(a);
      handled.Mark(b);
      seeds.Append(a);
      seeds.Append(b);
      return false;
    }
    // Keeps the later pass over unvisited triangles from seeding here.
    if (t >= 1 && t <= _NbTriangles) _VisitedTriangles[t - 1] = 1;
    QVRRawCollint steps;
    steps.Append(t);
    AddFlowSegment(p, q, count, steps, half, stop);
    handled.Mark(a);
    handled.Mark(b);
    return !stop;
  };

  for (int j = 1; j <= n - 1; ++j) {
    if (count < 0 || count >= _NbTriangles) break;
    int a = loop[j], b = loop[j + 1];
    if (handled.Has(a) && handled.Has(b)) continue;
    int t = 0;
    QVRMathPoint p, q;
    if (!isFlowEdge(a, b, t, p, q)) {
      // Leaving L[1] unhandled lets the loop's last edge, which ends there, be tested even when
      // its other end is already handled.
      if (!(gradient && j == 1)) handled.Mark(a);
      handled.Mark(b);
      seeds.Append(a);
      seeds.Append(b);
      continue;
    }
    // A boundary flow under index count: forward along the loop, then backward from L[j].
    if (t >= 1 && t <= _NbTriangles) _VisitedTriangles[t - 1] = 1;
    QVRRawCollint steps;
    steps.Append(t);
    bool stop = false;
    AddFlowSegment(p, q, count, steps, _SecondHalves, stop);
    handled.Mark(a);
    handled.Mark(b);
    // L[n] repeats L[1], so after edge n-1 comes edge 1. walked bounds the turn at n edges.
    for (int k = j, walked = 0; !stop && walked < n; ++walked) {
      k = k == n - 1 ? 1 : k + 1;
      stop = !treat(loop[k], loop[k + 1], _SecondHalves);
    }
    bool closed = _SecondHalves.HasFlowSlot(count) && _SecondHalves.points[count].Size() >= 6 &&
                  IsFlowClosed(_Resolution, count, _SecondHalves);
    if (!closed) {
      stop = false;
      for (int k = j, walked = 0; !stop && walked < n; ++walked) {
        // Going backward from L[1] means going on from its copy L[n]: with n = 4, the next edge is
        // L[4]-L[3].
        if (k == 1) k = n;
        stop = !treat(loop[k], loop[k - 1], _FirstHalves);
        --k;
      }
    }
    QVRTqmFlowSet& set = type == 1 ? *_GrdFlows : *_IsoFlows;
    if (!set.firstList.Locate(count)) set.firstList.Append(count);
    ++count;
  }

  seeds.RemoveDuplicates();
  if (gradient) {
    // Integer division by all flows so far, earlier loops included: 14 seeds and 4 flows give 3.
    if (count > 0) _SeedsPerFlow = seeds.Size() / count;
    for (int f = 0; f < count; ++f) {
      // A segment takes six values, two points of three coordinates. A flow with 24 values in one
      // half and 12 in the other has 6 segments.
      int segments = (_SecondHalves.HasFlowSlot(f) ? _SecondHalves.points[f].Size() / 6 : 0) +
                     (_FirstHalves.HasFlowSlot(f) ? _FirstHalves.points[f].Size() / 6 : 0);
      if (segments > _MaxBoundaryFlowSegments) _MaxBoundaryFlowSegments = segments;
    }
  }
  // In imposed point mode the boundary flows stay, but their seeds are not traced.
  if (_ImposedPointMode) return;
  for (int seed : seeds.Vector()) TraceFlowFromVertex(type, seed, step, count);
}

void QVRTqmFlowLinesComputation::SeedFlowsOfType(int type, double step, int& count) {
  for (const QVRRawCollint& loop : SplitOpenBoundaryLoops()) {
    // No slot is left once the table is full: no later loop starts a boundary flow either.
    if (count < 0 || count >= _NbTriangles) break;
    SeedBoundaryLoop(type, loop, step, count);
  }
}

// The open boundary comes first because AddFlowSegment refuses a segment that crosses another
// flow: what is laid earlier limits what follows.
void QVRTqmFlowLinesComputation::SeedGradientFlows(double step, int& count) {
  if (!_Polygon || !_Factory) return;
  SeedFlowsOfType(1, step, count);
  if (_ImposedPointMode) return;
  for (int i = 0; _BorderLoops && i < _NbBorderLoops; ++i)
    for (int v : _BorderLoops[i].Vector()) TraceFlowFromVertex(1, v, step, count);
  SeedFlowsFromClosedConstraints(count);
}

void QVRTqmFlowLinesComputation::SeedIsoFlows(double step, int& count) {
  if (!_Polygon) return;
  SeedFlowsOfType(2, step, count);
  SeedIsoFlowsAlongClosedConstraints(count, _Minima);
  SeedIsoFlowsAlongClosedConstraints(count, _Maxima);
}

// Traces gradient flows from closed constraints clear of the open boundary, with a step of a tenth
// of _Resolution instead of the caller's.
void QVRTqmFlowLinesComputation::SeedFlowsFromClosedConstraints(int& count) {
  if (!_Constraints) return;
  const double step = 0.1 * _Resolution;
  for (int i = 1; i <= _Constraints->Size(); ++i) {
    QVRTqmP2QConstraint* c = (*_Constraints)[i];
    if (!c || !c->IsClosed()) continue;
    const QVRRawCollint* vertices = nullptr;
    int n = c->GetVerticesNum(vertices);
    if (n < 3 || !vertices) {
      // With fewer than three vertices the constraint stops counting as closed, which later
      // IsClosed tests also see.
      c->SetClosed(0);
      continue;
    }
    bool touchesBoundary = false;
    for (int v : vertices->Vector()) touchesBoundary = touchesBoundary || IsOnOpenBoundary(v);
    if (touchesBoundary) continue;
    QVRTqmP2QAlwaysOut() << " ClosedConstraint " << "\n";
    _ClosedConstraintSeeded = 1;
    const QVRRawCollint list = *vertices;
    // Five vertices give nine traces: one from each vertex, then one at 0.5 between each pair of
    // successive vertices.
    for (int k = 1; k <= n; ++k) TraceFlowFromConstraint(1, list[k], -1, 0.0, c, +1, step, count);
    for (int k = 1; k <= n - 1; ++k) TraceFlowFromConstraint(1, list[k], list[k + 1], 0.5, c, +1, step, count);
  }
}

// Looks for iso flows that run along mesh edges from a critical vertex back to itself. Only closed
// ones keep their slot.
void QVRTqmFlowLinesComputation::SeedIsoFlowsAlongClosedConstraints(int& count, const QVRRawCollint& critical) {
  if (!_Polygon || !_Constraints) return;
  QVRRawCollint done;
  enum class Walked { GivenUp, Open, Closed };
  // Walks along aligned edges from v until it comes back to v (closed) or finds no edge.
  auto walk = [&](int v, int dir, QVRTqmFlowSet& half, bool firstMustBeCritical) {
    QVRMathPoint p;
    Position(v, p);
    // Carried from step to step: StepAlongAlignedEdge skips the triangles of the edge just walked,
    // so the walk does not turn back on it.
    QVRRawCollint steps;
    bool stop = false;
    int current = v;
    for (int iteration = 0; iteration < _MaxSteps && !stop; ++iteration) {
      StepResult out;
      StepAlongAlignedEdge(dir, 2, current, steps, out);
      // Giving up comes before any segment is added, so the caller has nothing to remove.
      if (iteration == 0 && firstMustBeCritical && (!out.found || !critical.Locate(out.vertex))) return Walked::GivenUp;
      if (!out.found) break;
      // Critical vertices met on the way will not start a walk of their own.
      if (!done.Locate(out.vertex)) done.Append(out.vertex);
      AddFlowSegment(p, out.point, count, steps, half, stop);
      p = out.point;
      current = out.vertex;
      if (current == v) return Walked::Closed;
    }
    return Walked::Open;
  };
  for (int v : critical.Vector()) {
    if (IsOnOpenBoundary(v) || done.Locate(v)) continue;
    QVRTqmP2QConstraint* first = nullptr;
    for (int i = 1; i <= _Constraints->Size() && !first; ++i) {
      QVRTqmP2QConstraint* c = (*_Constraints)[i];
      if (c && c->Locate(v)) first = c;
    }
    // Only the first constraint holding v is considered; if that one is open, v starts nothing.
    if (!first || !first->IsClosed()) continue;
    done.Append(v);
    Walked forward = walk(v, +1, _SecondHalves, true);
    if (forward == Walked::GivenUp) continue;
    if (forward == Walked::Closed) {
      if (!_IsoFlows->closedFlows.Locate(count)) _IsoFlows->closedFlows.Append(count);
      ++count;
      return;
    }
    if (walk(v, -1, _FirstHalves, false) == Walked::Closed) {
      if (!_IsoFlows->closedFlows.Locate(count)) _IsoFlows->closedFlows.Append(count);
      ++count;
      continue;
    }
    // Neither direction closed. Both halves are taken back and count stays, so the next vertex
    // uses the same slot.
    RemoveFlowFromTriangles(count, _SecondHalves);
    RemoveFlowFromTriangles(count, _FirstHalves);
  }
}
