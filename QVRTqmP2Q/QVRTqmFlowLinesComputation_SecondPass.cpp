/*
 * Starts flow lines in the triangles not yet marked visited. Each one yields a short seed segment;
 * its flow is walked forward from one end into _SecondHalves and, unless that closed it, backward
 * from the other end into _FirstHalves. A walk that ends at a reversal or an extremum may go on
 * through the shared _Continuation, and the result is joined to the seed flow where the two meet.
 * count is the next free flow slot, and a slot whose seed flow comes out empty is used again.
 * Finally either the closed or the open seed flows are removed.
 */
#include "QVRTqmFlowLinesComputation.h"

#include "QVRTqmFlowGeometry.h"

#include "QVRFyrPolygon.h"

#include <utility>

void QVRTqmFlowLinesComputation::SeedUnvisitedTriangles(int type, double step, unsigned char, int& count) {
  if (!_Polygon || count < 0 || count >= _NbTriangles) return;
  QVRRawCollint around;
  // Triangles touching a saddle are marked first, so that no flow is seeded in them.
  for (int s : _Saddles.Vector()) {
    _Polygon->GetTrianglesAroundVertex(s, around);
    MarkVisited(around);
  }
  QVRRawCollint closedGroup, openGroup;
  // One seed can take several slots through its continuations, so the bound on count is tested
  // again for every triangle.
  for (int t = 1; t <= _NbTriangles && count >= 0 && count < _NbTriangles; ++t)
    if (_VisitedTriangles[t - 1] != 1 && _Polygon->IsATriangle(t))
      SeedUnvisitedTriangle(type, t, step, count, closedGroup, openGroup);

  // Keep the larger group, the open one on a tie; removed flows leave empty counted slots.
  auto keepLive = [this](QVRRawCollint& group) {
    // Only seed flows enter the groups, not continuations kept under their own slots. A flow with
    // both halves empty must not weigh in the size comparison below.
    QVRRawCollint live;
    for (int f : group.Vector())
      if (_FirstHalves.HasPoints(f) || _SecondHalves.HasPoints(f)) live.Append(f);
    live.RemoveDuplicates();
    group.Swap(live);
  };
  keepLive(closedGroup);
  keepLive(openGroup);
  const QVRRawCollint& removed = closedGroup.Size() <= openGroup.Size() ? closedGroup : openGroup;
  for (int f : removed.Vector()) {
    RemoveFlowFromTriangles(f, _FirstHalves);
    RemoveFlowFromTriangles(f, _SecondHalves);
  }
}

// Works out the seed segment without touching any flow. An end of kind 2 lies inside a side; one
// of kind 1 is snapped to the corner named by vertex. snap is a fraction of the side's length.
bool QVRTqmFlowLinesComputation::FindSeedSegment(int type, int triangle, double snap, SeedEnd& e0,
                                                 SeedEnd& e1) const {
  int c[3];
  if (!_Polygon->GetTriangle(triangle, c)) return false;
  QVRMathPoint pc[3];
  for (int i = 0; i < 3; ++i) Position(c[i], pc[i]);
  const QVRMathVector& f = FieldDirection(type, triangle);
  const QVRMathVector& g = FieldDirection(type == 1 ? 2 : 1, triangle);

  // Seed point: halfway from a corner to where the other family's line through it leaves.
  bool seeded = false;
  QVRMathPoint seed;
  for (int i = 0; i < 3 && !seeded; ++i) {
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    double u = 0.0;
    QVRMathPoint x;
    // u runs from 0 at pc[j] to 1 at pc[k]. With snap 0.05, a hit at u = 0.03 becomes pc[j]
    // itself, and the seed is then the middle of the side pc[i]-pc[j].
    if (!IntersectLineWithTriangle(_Tolerance, snap, pc[j], pc[k], pc[i], g, u, x, true)) continue;
    if (u < snap) x = pc[j];
    if (u > 1.0 - snap) x = pc[k];
    seed = (pc[i] + x) * 0.5;
    seeded = true;
  }
  if (!seeded) return false;

  // Seed segment: the family's line through the seed point, cut by the triangle's sides.
  SeedEnd ends[2];
  int counted = 0;
  // Take a line through corner 1 and the middle of side 2-0. It meets side 0-1 at u = 1 (skipped),
  // side 1-2 at u = 0 (counted as corner 1) and side 2-0 at u = 0.5 (counted). Without the skip,
  // both ends would be corner 1.
  bool vertexHitSkipped = false;
  for (int i = 0; i < 3 && counted < 2; ++i) {
    const int j = (i + 1) % 3;
    double u = 0.0;
    QVRMathPoint x;
    if (!IntersectLineWithTriangle(_Tolerance, snap, pc[i], pc[j], seed, f, u, x, false)) continue;
    SeedEnd e;
    e.edge[0] = c[i];
    e.edge[1] = c[j];
    e.point = x;
    if (u < snap || u > 1.0 - snap) {
      e.kind = 1;
      e.vertex = u < snap ? c[i] : c[j];
      e.point = u < snap ? pc[i] : pc[j];
      // The line passes through that corner on two sides; the other hit stands for it.
      if (!vertexHitSkipped) {
        vertexHitSkipped = true;
        continue;
      }
    }
    ends[counted++] = e;
  }
  if (counted < 2) return false;
  // e1 is the end the family's direction points to.
  if ((ends[0].point - ends[1].point).Dot(f) > 0.0) std::swap(ends[0], ends[1]);
  e0 = ends[0];
  e1 = ends[1];
  return true;
}

// Returns false, with count unchanged, when the triangle gives no usable seed; true otherwise,
// even if the flow came out empty and its slot was given back.
bool QVRTqmFlowLinesComputation::SeedUnvisitedTriangle(int type, int triangle, double snap, int& count,
                                                       QVRRawCollint& closedGroup, QVRRawCollint& openGroup) {
  SeedEnd e0, e1;
  if (!FindSeedSegment(type, triangle, snap, e0, e1)) return false;
  if (TestPointAgainstFlow(e0.point, e1.point, _SecondHalves.segments[triangle - 1],
                           _FirstHalves.segments[triangle - 1], _Resolution))
    return false;
  // Marked before the boundary test, so a triangle refused there still counts as visited.
  _VisitedTriangles[triangle - 1] = 1;
  if ((e0.kind == 1 && IsOnOpenBoundary(e0.vertex)) || (e1.kind == 1 && IsOnOpenBoundary(e1.vertex))) return false;

  // The walks write under this slot before it is claimed; the increment of count further down
  // makes it final.
  const int flow = count;
  WalkEnd forward, backward;
  bool forwardContinues = false, backwardContinues = false;
  WalkSeedForward(type, triangle, snap, flow, e0, e1, forward, forwardContinues);
  const int beyondE0 = OtherTriangleOfEdge(e0.edge[0], e0.edge[1], triangle);
  // A flow that came back to its start needs no backward walk; backward then keeps its default
  // state.
  if (forward.closed) {
    closedGroup.Append(flow);
  } else {
    openGroup.Append(flow);
    FlowHead head;
    head.kind = e0.kind;
    head.vertex = e0.vertex;
    head.edge[0] = e0.edge[0];
    head.edge[1] = e0.edge[1];
    head.nextTriangle = beyondE0;
    head.point = e0.point;
    // Coming back beyond e0's edge closes the flow at e0, or beyond e1's edge at e1 when that
    // edge joins two extrema.
    WalkRules rules;
    rules.reference = &e0.point;
    rules.closingTriangle = beyondE0;
    rules.closingPoint = e0.point;
    if (e1.kind == 2 && IsExtremum(e1.edge[0]) && IsExtremum(e1.edge[1])) {
      int beyondE1 = OtherTriangleOfEdge(e1.edge[0], e1.edge[1], triangle);
      rules.closingTriangle = beyondE1 != 0 ? beyondE1 : triangle;
      rules.closingPoint = e1.point;
      rules.reference = &e1.point;
    }
    backward = Walk(head, -1, type, _FirstHalves, flow, snap, rules);
    backwardContinues = backward.reversal || backward.extremumEdge;
  }

  DropDegenerateFlow(type, flow, forwardContinues, backwardContinues);
  if (!_FirstHalves.HasPoints(flow) && !_SecondHalves.HasPoints(flow)) {
    // The slot is reused by the next seed: it must not stay listed in a group.
    closedGroup.RemoveValue(flow);
    openGroup.RemoveValue(flow);
    return true;
  }
  ++count;
  if (_RetryFlag) return true;

  // Continuations keep to the seed flow and end where its backward walk ended (or at e0).
  Continuation target;
  const bool backwardTarget = backward.ran && (backward.reversal || backward.extremumEdge);
  target.targetEdge[0] = backwardTarget ? backward.head.edge[0] : e0.edge[0];
  target.targetEdge[1] = backwardTarget ? backward.head.edge[1] : e0.edge[1];
  target.targetPoint = backwardTarget ? backward.head.point : e0.point;
  // The backward end is tried only when the forward one did not merge, so at most one continuation
  // is joined to a seed flow.
  bool forwardMerged = forwardContinues && ContinueSeedFlowEnd(type, forward, true, flow, target, snap, count);
  if (!forwardMerged && backwardContinues) ContinueSeedFlowEnd(type, backward, false, flow, target, snap, count);
  return true;
}

void QVRTqmFlowLinesComputation::WalkSeedForward(int type, int triangle, double snap, int flow, const SeedEnd& e0,
                                                 const SeedEnd& e1, WalkEnd& forward, bool& continues) {
  FlowHead head;
  head.kind = e1.kind;
  head.vertex = e1.vertex;
  head.edge[0] = e1.edge[0];
  head.edge[1] = e1.edge[1];
  head.nextTriangle = e1.kind == 2 ? OtherTriangleOfEdge(e1.edge[0], e1.edge[1], triangle) : 0;
  head.point = e1.point;
  // The step methods skip triangles found in this list, which keeps a step from turning straight
  // back into the seed triangle.
  head.stepTriangles.Append(triangle);
  // CheckStopPosition can write false into stop, while AddFlowSegment only raises it. The check
  // therefore comes first; in the other order a refused segment could be forgotten.
  bool stop = false, extremumEdge = false;
  if (e1.kind == 1)
    CheckStopPosition(e1.vertex, 0, 1, stop, extremumEdge);
  else
    CheckStopPosition(e1.edge[0], e1.edge[1], 2, stop, extremumEdge);
  // A seed segment no longer than _Resolution is not recorded, but the walk still starts from e1.
  if (e0.point.SquareDistanceTo(e1.point) > _Resolution * _Resolution)
    AddFlowSegment(e0.point, e1.point, flow, head.stepTriangles, _SecondHalves, stop);
  // Coming back into the seed triangle closes the flow at e0.
  WalkRules rules;
  rules.reference = &e0.point;
  rules.closingTriangle = triangle;
  rules.closingAtVertex = true;
  rules.closingPoint = e0.point;
  // A walk stopped before it starts must still hand over a head at e1, because an extremum there
  // lets the flow go on through a continuation.
  forward = WalkEnd();
  forward.head = head;
  forward.sign = -1;
  if (!stop) forward = Walk(head, +1, type, _SecondHalves, flow, snap, rules);
  continues = extremumEdge || forward.reversal || forward.extremumEdge;
}

// Records the continuation in the half opposite to the one this end was walked in, then joins it
// to the seed flow if they meet. Example: for flow 7 with count 8, a continuation in slot 8 brings
// count to 9; merging moves its points to slot 7 and count returns to 8.
bool QVRTqmFlowLinesComputation::ContinueSeedFlowEnd(int type, const WalkEnd& end, bool fromForward, int flow,
                                                     const Continuation& target, double snap, int& count) {
  QVRTqmFlowSet& record = fromForward ? _FirstHalves : _SecondHalves;
  QVRTqmFlowSet& own = fromForward ? _SecondHalves : _FirstHalves;
  FillContinuation(type, end, snap, count, record);
  _Continuation.followsPreviousFlow = 1;
  _Continuation.targetEdge[0] = target.targetEdge[0];
  _Continuation.targetEdge[1] = target.targetEdge[1];
  _Continuation.targetPoint = target.targetPoint;
  const int before = count;
  ContinueFlow();
  count = _Continuation.flowIndex;
  if (count <= before || !record.HasPoints(count - 1)) return false;
  bool merge = false;
  // Zero entries name no vertex and are skipped. A head touching a closed constraint merges
  // whatever the distance.
  for (int v : {end.head.vertex, end.head.edge[0], end.head.edge[1]}) {
    QVRTqmP2QConstraint* constraint = v ? FindConstraintOfVertex(v) : nullptr;
    merge = merge || (constraint && constraint->IsClosed());
  }
  if (!merge) {
    // The seed flow's far end on the side the continuation heads for.
    const QVRRawColldouble& far = fromForward ? _FirstHalves.points[flow] : _SecondHalves.points[flow];
    const QVRRawColldouble& near = fromForward ? _SecondHalves.points[flow] : _FirstHalves.points[flow];
    const QVRRawColldouble& continuation = record.points[count - 1];
    const QVRMathPoint last(continuation.Data() + continuation.Size() - 3);
    // With the far half empty, the flow's end on that side is the first point of the near half.
    if (far.Size() >= 3)
      merge = last.SquareDistanceTo(QVRMathPoint(far.Data() + far.Size() - 3)) < _Resolution * _Resolution;
    else if (near.Size() >= 3)
      merge = last.SquareDistanceTo(QVRMathPoint(near.Data())) < _Resolution * _Resolution;
  }
  if (!merge) return false;
  // The points must be copied before the removal empties their slot. AppendToHalf also marks the
  // triangles as held by this half; otherwise CanAddFlowSegment would not look for crossings
  // there.
  AppendToHalf(flow, own, count - 1, record);
  RemoveFlowFromTriangles(count - 1, record);
  --count;
  return true;
}
