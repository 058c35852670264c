#include "QVRTqmFlowLinesComputation.h"

#include "QVRTqmFlowGeometry.h"

#include "QVRFyrPolygon.h"

namespace {

// One end of the seed segment of a triangle.
struct SeedEnd {
  int kind = 2;  // 1 at a vertex, 2 on an edge
  int vertex = 0;
  int edge[2] = {0, 0};
  QVRMathPoint point;
};

}  // namespace

void QVRTqmFlowLinesComputation::SeedUnvisitedTriangles(int type, double step, unsigned char, int& count) {
  if (!_Polygon || count < 0 || count >= _NbTriangles) return;
  QVRRawCollint around;
  for (int s : _Saddles.Vector()) {
    _Polygon->GetTrianglesAroundVertex(s, around);
    MarkVisited(around);
  }
  QVRRawCollint closedGroup, openGroup;
  for (int t = 1; t <= _NbTriangles && count >= 0 && count < _NbTriangles; ++t)
    if (_VisitedTriangles[t - 1] != 1 && _Polygon->IsATriangle(t))
      SeedUnvisitedTriangle(type, t, step, count, closedGroup, openGroup);

  // Keep the larger group, the open one on a tie; removed flows leave empty counted slots.
  auto keepLive = [this](QVRRawCollint& group) {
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

bool QVRTqmFlowLinesComputation::SeedUnvisitedTriangle(int type, int triangle, double snap, int& count,
                                                       QVRRawCollint& closedGroup, QVRRawCollint& openGroup) {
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
  bool vertexHitSkipped = false;
  for (int i = 0; i < 3 && counted < 2; ++i) {
    const int a = c[i], b = c[(i + 1) % 3];
    double u = 0.0;
    QVRMathPoint x;
    if (!IntersectLineWithTriangle(_Tolerance, snap, pc[i], pc[(i + 1) % 3], seed, f, u, x, false)) continue;
    SeedEnd e;
    e.edge[0] = a;
    e.edge[1] = b;
    e.point = x;
    if (u < snap || u > 1.0 - snap) {
      e.kind = 1;
      e.vertex = u < snap ? a : b;
      e.point = u < snap ? pc[i] : pc[(i + 1) % 3];
      // The line passes through that corner on two sides; the other hit stands for it.
      if (!vertexHitSkipped) {
        vertexHitSkipped = true;
        continue;
      }
    }
    ends[counted++] = e;
  }
  if (counted < 2) return false;
  if ((ends[0].point - ends[1].point).Dot(f) > 0.0) std::swap(ends[0], ends[1]);
  const SeedEnd& e0 = ends[0];
  const SeedEnd& e1 = ends[1];

  if (TestPointAgainstFlow(e0.point, e1.point, _SecondHalves.segments[triangle - 1],
                           _FirstHalves.segments[triangle - 1], _Resolution))
    return false;
  _VisitedTriangles[triangle - 1] = 1;
  if ((e0.kind == 1 && IsOnOpenBoundary(e0.vertex)) || (e1.kind == 1 && IsOnOpenBoundary(e1.vertex))) return false;

  const int flow = count;
  FlowHead forwardHead;
  forwardHead.kind = e1.kind;
  forwardHead.vertex = e1.vertex;
  forwardHead.edge[0] = e1.edge[0];
  forwardHead.edge[1] = e1.edge[1];
  forwardHead.nextTriangle = e1.kind == 2 ? OtherTriangleOfEdge(e1.edge[0], e1.edge[1], triangle) : 0;
  forwardHead.point = e1.point;
  forwardHead.stepTriangles.Append(triangle);
  bool stop = false, extremumEdge = false;
  if (e1.kind == 1)
    CheckStopPosition(e1.vertex, 0, 1, stop, extremumEdge);
  else
    CheckStopPosition(e1.edge[0], e1.edge[1], 2, stop, extremumEdge);
  bool forwardContinues = extremumEdge;
  if (e0.point.SquareDistanceTo(e1.point) > _Resolution * _Resolution)
    AddFlowSegment(e0.point, e1.point, flow, forwardHead.stepTriangles, _SecondHalves, stop);

  // Forward walk; coming back into the seed triangle closes the flow at e0.
  WalkRules forwardRules;
  forwardRules.reference = &e0.point;
  forwardRules.closingTriangle = triangle;
  forwardRules.closingAtVertex = true;
  forwardRules.closingPoint = e0.point;
  WalkEnd forward;
  forward.head = forwardHead;
  forward.sign = -1;
  if (!stop) forward = Walk(forwardHead, +1, type, _SecondHalves, flow, snap, forwardRules);
  forwardContinues = forwardContinues || forward.reversal || forward.extremumEdge;

  WalkEnd backward;
  bool backwardContinues = false;
  const int beyondE0 = OtherTriangleOfEdge(e0.edge[0], e0.edge[1], triangle);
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
  if (backward.ran && (backward.reversal || backward.extremumEdge)) {
    target.targetEdge[0] = backward.head.edge[0];
    target.targetEdge[1] = backward.head.edge[1];
    target.targetPoint = backward.head.point;
  } else {
    target.targetEdge[0] = e0.edge[0];
    target.targetEdge[1] = e0.edge[1];
    target.targetPoint = e0.point;
  }
  auto continueEnd = [&](const WalkEnd& end, bool fromForward) {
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
    for (int v : {end.head.vertex, end.head.edge[0], end.head.edge[1]}) {
      QVRTqmP2QConstraint* cst = v ? FindConstraintOfVertex(v) : nullptr;
      merge = merge || (cst && cst->IsClosed());
    }
    if (!merge) {
      // The seed flow's far end on the side the continuation heads for.
      const QVRRawColldouble& far = fromForward ? _FirstHalves.points[flow] : _SecondHalves.points[flow];
      const QVRRawColldouble& near = fromForward ? _SecondHalves.points[flow] : _FirstHalves.points[flow];
      QVRMathPoint farEnd;
      bool haveFar = true;
      if (far.Size() >= 3)
        farEnd = QVRMathPoint(far.Data() + far.Size() - 3);
      else if (near.Size() >= 3)
        farEnd = QVRMathPoint(near.Data());
      else
        haveFar = false;
      const QVRRawColldouble& cont = record.points[count - 1];
      QVRMathPoint last(cont.Data() + cont.Size() - 3);
      merge = haveFar && last.SquareDistanceTo(farEnd) < _Resolution * _Resolution;
    }
    if (!merge) return false;
    AppendFlowPoints(flow, own, count - 1, record);
    RemoveFlowFromTriangles(count - 1, record);
    --count;
    return true;
  };
  bool forwardMerged = forwardContinues && continueEnd(forward, true);
  if (!forwardMerged && backwardContinues) continueEnd(backward, false);
  return true;
}
