/*
 * Traces flow polylines step by step across a triangulated polygon, starting from a vertex or from
 * a point on a constraint. A flow owns one slot index, shared by two stores: the walk from the
 * first step is recorded in _SecondHalves and the opposite walk in _FirstHalves. Walk repeats
 * TakeStep, lets the walk rules bend or stop the step, records the segment and moves the head.
 * What ended a walk then decides whether ContinueFlow carries it on through the shared
 * _Continuation state, so FillContinuation has to run just before it. A slot counts as taken once
 * the caller's count is incremented; until then its leftovers must be removed, or they would join
 * the next flow.
 */
#include "QVRTqmFlowLinesComputation.h"

#include "QVRTqmFlowGeometry.h"

#include "QVRFyrPolygon.h"

namespace {

// An edge has no direction here: (3, 7) matches (7, 3).
bool SameEdge(const int e[2], int a, int b) { return (e[0] == a && e[1] == b) || (e[0] == b && e[1] == a); }

// Moves the last point of a flow, in its point list and in its own entry of its last triangle.
void ReplaceLastPoint(QVRTqmFlowSet& half, int flow, const QVRMathPoint& q) {
  if (!half.HasPoints(flow)) return;
  std::vector<double>& points = half.points[flow].Vector();
  // Points are stored as flat x, y, z triples, so the last three doubles are the last point.
  for (int c = 0; c < 3; ++c) points[points.size() - 3 + c] = q[c];
  const QVRRawCollint& triangles = half.triangles[flow];
  if (triangles.IsEmpty()) return;
  // This container is indexed from 1, so Size() is the position of its last element, while the
  // per-triangle arrays below take the triangle number minus 1.
  int last = triangles[triangles.Size()];
  if (!half.HasTriangle(last)) return;
  const QVRRawCollint& flows = half.segmentFlows[last - 1];
  // Searched from the back because a flow can have several entries in one triangle, and the last
  // point belongs to the latest one.
  for (int i = flows.Size(); i >= 1; --i) {
    if (flows[i] != flow) continue;
    std::vector<double>& segs = half.segments[last - 1].Vector();
    // Entry i takes six doubles, start point then end point. For i = 2 the end point lies at
    // indices 9 to 11, which needs a size of at least 12.
    if (static_cast<int>(segs.size()) >= 6 * i)
      for (int c = 0; c < 3; ++c) segs[6 * i - 3 + c] = q[c];
    return;
  }
}

}  // namespace

QVRTqmFlowLinesComputation::FlowHead QVRTqmFlowLinesComputation::HeadAfter(const StepResult& step,
                                                                           const QVRRawCollint& steps) {
  FlowHead head;
  MoveHead(step, head);
  head.stepTriangles = steps;
  return head;
}

// Leaves head.stepTriangles alone: Walk passes that list to the step itself, so it is already up
// to date there, while HeadAfter sets it separately.
void QVRTqmFlowLinesComputation::MoveHead(const StepResult& step, FlowHead& head) {
  head.kind = step.kind;
  head.vertex = step.vertex;
  head.edge[0] = step.edge[0];
  head.edge[1] = step.edge[1];
  head.nextTriangle = step.nextTriangle;
  head.point = step.point;
  head.stepTriangle = step.stepTriangle;
}

QVRTqmP2QConstraint* QVRTqmFlowLinesComputation::FindConstraintOfVertex(int vertex) const {
  // Vertex numbers start at 1 and 0 means no vertex. The table stores a 1-based constraint
  // position, so 0 there means that the vertex is on no constraint.
  if (!_Constraints || vertex <= 0 || vertex >= static_cast<int>(m_vertexConstraint.size())) return nullptr;
  int position = m_vertexConstraint[vertex];
  if (position < 1 || position > _Constraints->Size()) return nullptr;
  return (*_Constraints)[position];
}

// Kind 1 is an end on a vertex, kind 2 an end on an edge. An edge end counts as soon as one of its
// two vertices belongs to a closed constraint, and any other kind gives null.
QVRTqmP2QConstraint* QVRTqmFlowLinesComputation::FindClosedConstraintAtEnd(const StepResult& end) const {
  int candidates[2] = {0, 0};
  if (end.kind == 1) {
    candidates[0] = end.vertex;
  } else if (end.kind == 2) {
    candidates[0] = end.edge[0];
    candidates[1] = end.edge[1];
  }
  for (int v : candidates) {
    QVRTqmP2QConstraint* c = v ? FindConstraintOfVertex(v) : nullptr;
    if (c && c->IsClosed()) return c;
  }
  return nullptr;
}

// Tests one given constraint, closed or not, by looking the end vertices up in it. For an edge end
// one vertex on the constraint is enough.
bool QVRTqmFlowLinesComputation::EndTouchesConstraint(const StepResult& end, const QVRTqmP2QConstraint* constraint) {
  if (!constraint) return false;
  if (end.kind == 1) return end.vertex != 0 && constraint->Locate(end.vertex) != 0;
  if (end.kind == 2)
    return (end.edge[0] != 0 && constraint->Locate(end.edge[0])) || (end.edge[1] != 0 && constraint->Locate(end.edge[1]));
  return false;
}

// Chooses the step by where the head stands: through the edge into nextTriangle for kind 2,
// otherwise out of the vertex. The returned code drives Walk: 0 lets it go on, 77 asks for a
// reversal, and 66 is handled here by a second try with the opposite sign.
int QVRTqmFlowLinesComputation::TakeStep(int dir, int type, FlowHead& head, double snap, StepResult& out) {
  out = StepResult();
  out.point = head.point;
  if (head.kind != 2) return StepInTriangle(dir, type, head.vertex, head.stepTriangles, snap, out);
  int r = StepFromEdgePoint(dir, type, head.nextTriangle, head.edge, head.point, head.stepTriangles, snap, out);
  if (r != 66) return r;
  // The iso field points back in that triangle: the step is made the other way.
  out.point = head.point;
  return StepFromEdgePoint(-dir, type, head.nextTriangle, head.edge, head.point, head.stepTriangles, snap, out);
}

// May replace q, the point about to be recorded, so it has to run before the segment is added. A
// true result still lets Walk record that last segment.
bool QVRTqmFlowLinesComputation::ApplyWalkRules(const WalkRules& rules, const FlowHead& head, const StepResult& out,
                                                int flow, QVRMathPoint& q, WalkEnd& end) const {
  bool stops = false;
  if (rules.closingTriangle) {
    // The walk has come back when it is about to enter the closing triangle through an edge or, if
    // vertices count too, when it lands on a vertex of that triangle.
    bool back = out.kind == 2 && out.nextTriangle == rules.closingTriangle;
    if (!back && rules.closingAtVertex && out.kind == 1) {
      QVRRawCollint around;
      _Polygon->GetTrianglesAroundVertex(out.vertex, around);
      back = around.Locate(rules.closingTriangle) != 0;
    }
    if (back) {
      q = rules.closingPoint;
      end.closed = true;
      stops = true;
    }
  }
  if (rules.followPrevious) {
    for (int t : head.stepTriangles.Vector()) {
      if (LeavesPreviousFlow(_Resolution, flow, t, head.point, q)) {
        end.leftPrevious = true;
        stops = true;
        break;
      }
    }
    // Reaching the target edge, or one of its vertices, pulls the end onto targetPoint. This is
    // tested even after the flow has left the previous one.
    bool atTarget = out.kind == 2 ? SameEdge(rules.targetEdge, out.edge[0], out.edge[1])
                                  : (out.vertex == rules.targetEdge[0] || out.vertex == rules.targetEdge[1]);
    if (atTarget) {
      q = rules.targetPoint;
      stops = true;
    }
  }
  return stops;
}

QVRTqmFlowLinesComputation::WalkEnd QVRTqmFlowLinesComputation::Walk(FlowHead head, int dir, int type,
                                                                     QVRTqmFlowSet& half, int flow, double snap,
                                                                     const WalkRules& rules) {
  WalkEnd end;
  end.ran = true;
  // A continuation runs against the direction of the walk it extends, so the opposite sign is
  // stored for FillContinuation.
  end.sign = -dir;
  // Distances are compared squared: with a resolution of 0.1, a point closer than 0.1 to the start
  // has a squared distance below 0.01.
  const double res2 = _Resolution * _Resolution;
  bool stop = false;
  for (int iteration = 0; iteration < _MaxSteps && !stop; ++iteration) {
    StepResult out;
    const bool fromEdge = head.kind == 2;
    const int r = TakeStep(dir, type, head, snap, out);
    end.last = out;
    // Nothing is recorded for this step, so head.point stays at the last recorded point and just
    // the edge and next triangle change. A continuation does not reverse again; it simply ends.
    if (r == 77) {
      if (!rules.isContinuation) {
        // The flow ends on its entry edge, where the reversed field takes it on.
        end.reversal = true;
        head.kind = 2;
        head.vertex = 0;
        head.edge[0] = out.edge[0];
        head.edge[1] = out.edge[1];
        head.nextTriangle = out.nextTriangle;
      }
      break;
    }
    // With no step found, the head still describes the last recorded position.
    if (!out.found) break;

    bool extremumEdge = false;
    if (out.kind == 1)
      CheckStopPosition(out.vertex, 0, 1, stop, extremumEdge);
    else
      CheckStopPosition(out.edge[0], out.edge[1], 2, stop, extremumEdge);
    QVRMathPoint q = out.point;
    if (ApplyWalkRules(rules, head, out, flow, q, end)) stop = true;

    bool refused = false;
    // A step from an edge point to a vertex goes through ExtendOrAddFlowSegment; the other
    // combinations add a plain segment.
    if (fromEdge && out.kind == 1)
      ExtendOrAddFlowSegment(head.point, q, flow, head.stepTriangles, half, refused);
    else
      AddFlowSegment(head.point, q, flow, head.stepTriangles, half, refused);
    if (refused) {
      // Another flow runs there: the flow ends at its last recorded point, which is where any
      // test of its end looks.
      end.last = StepResult();
      end.closed = false;
      break;
    }
    // The walk has come round to its start. Continuations are excluded because they have no start
    // of their own to close on.
    if (rules.reference && !rules.isContinuation && q.SquareDistanceTo(*rules.reference) < res2) {
      stop = true;
      end.closed = true;
    }
    // The step left the triangles it crossed in the head.
    MoveHead(out, head);
    // MoveHead copied the raw step point, but the rules may have moved q. The next segment must
    // start at the recorded point, or the polyline would have a gap.
    head.point = q;
    // Ends the walk after its segment is recorded, with a mark that lets the caller continue it.
    // Continuations turn this rule off and walk on.
    if (out.kind == 2 && extremumEdge && rules.endAtExtremumEdge) {
      end.extremumEdge = true;
      break;
    }
    // A nonzero code with a step found means that this step is still recorded but is the last one.
    if (r != 0) break;
  }
  end.head = head;
  return end;
}

void QVRTqmFlowLinesComputation::FillContinuation(int type, const WalkEnd& end, double snap, int flowIndex,
                                                  QVRTqmFlowSet& half) {
  Continuation& c = _Continuation;
  // Resetting first clears targets and flags left by an earlier continuation.
  c = Continuation();
  c.type = type;
  c.stepTriangles = end.head.stepTriangles;
  c.kind = end.head.kind;
  c.vertex = end.head.vertex;
  c.point = end.head.point;
  c.edge[0] = end.head.edge[0];
  c.edge[1] = end.head.edge[1];
  c.nextTriangle = end.head.nextTriangle;
  c.sign = end.sign;
  c.snapTolerance = snap;
  c.flowIndex = flowIndex;
  c.followsPreviousFlow = 0;
  // Keeps a pointer to the caller's store, which must outlive the continuation; ContinueFlow
  // writes into it.
  c.half = &half;
}

// Resumes from _Continuation and records under c.flowIndex. The index advances only if the walk
// was run, so callers compare it before and after to learn whether anything happened.
void QVRTqmFlowLinesComputation::ContinueFlow() {
  Continuation& c = _Continuation;
  if (!_Polygon || !c.half || c.flowIndex < 0 || c.flowIndex >= _NbTriangles) return;
  // An edge with no triangle beyond it, or with both ends on the open boundary, gives the walk
  // nowhere to go.
  if (c.kind == 2 && (c.nextTriangle == 0 || (IsOnOpenBoundary(c.edge[0]) && IsOnOpenBoundary(c.edge[1])))) return;
  if (c.kind == 1 && c.vertex == 0) return;
  if (c.kind != 1 && c.kind != 2) return;
  FlowHead head;
  head.kind = c.kind;
  head.vertex = c.vertex;
  head.edge[0] = c.edge[0];
  head.edge[1] = c.edge[1];
  head.nextTriangle = c.nextTriangle;
  head.point = c.point;
  // For a vertex start the point is read again from the polygon, so the first segment begins at
  // the vertex itself.
  if (c.kind == 1) Position(c.vertex, head.point);
  head.stepTriangles = c.stepTriangles;
  WalkRules rules;
  rules.isContinuation = true;
  rules.endAtExtremumEdge = false;
  rules.followPrevious = c.followsPreviousFlow != 0;
  rules.targetEdge[0] = c.targetEdge[0];
  rules.targetEdge[1] = c.targetEdge[1];
  rules.targetPoint = c.targetPoint;
  WalkEnd end = Walk(head, c.sign, c.type, *c.half, c.flowIndex, c.snapTolerance, rules);
  // A continuation that strayed from the flow it follows is taken out again, yet its index is
  // still consumed below.
  if (end.leftPrevious) RemoveFlowFromTriangles(c.flowIndex, *c.half);
  ++c.flowIndex;
}

// Compares the step p to q with the entry of flow - 1 in the same triangle. It departs if the
// midpoints are farther apart than the tolerance or the directions oppose. With midpoints (1, 0,
// 0) and (1, 0.1, 0) and a tolerance of 0.2, 0.01 is below 0.04, so the step keeps to the flow. A
// triangle without an entry does not count as leaving.
bool QVRTqmFlowLinesComputation::LeavesPreviousFlow(double tolerance, int flow, int triangle, const QVRMathPoint& p,
                                                    const QVRMathPoint& q) const {
  const int previous = flow - 1;
  const double tol2 = tolerance * tolerance;
  const QVRMathPoint mid = (p + q) * 0.5;
  const QVRMathVector pq = q - p;
  // 0: no entry of the previous flow; 1: an entry that keeps to it; 2: an entry it departs from.
  auto test = [&](const QVRTqmFlowSet& half) {
    if (!half.HasTriangle(triangle)) return 0;
    int pos = half.segmentFlows[triangle - 1].Locate(previous);
    if (!pos || half.segments[triangle - 1].Size() < 6 * pos) return 0;
    const double* s = half.segments[triangle - 1].Data() + 6 * (pos - 1);
    QVRMathPoint a(s), b(s + 3);
    bool departs = mid.SquareDistanceTo((a + b) * 0.5) > tol2 || (b - a).Dot(pq) < 0.0;
    return departs ? 2 : 1;
  };
  if (test(_FirstHalves) == 2) return true;
  return test(_SecondHalves) == 2;
}

void QVRTqmFlowLinesComputation::DropDegenerateFlow(int type, int flow, bool& forwardContinues,
                                                    bool& backwardContinues) {
  // These two settings, each for its own flow type, turn off both tests below, the short flow test
  // and the same direction test.
  if (type == 1 && _MaxBoundaryFlowSegments == 2) return;
  if (type != 1 && _SeedsPerFlow == 2) return;
  int forward = _SecondHalves.HasFlowSlot(flow) ? _SecondHalves.points[flow].Size() : 0;
  int backward = _FirstHalves.HasFlowSlot(flow) ? _FirstHalves.points[flow].Size() : 0;
  // Sizes count coordinates, three per point. Two halves of one segment each give 6 + 6 = 12 and
  // are dropped; one more point gives 15 and the flow stays.
  if (forward + backward < 13) {
    RemoveFlowFromTriangles(flow, _SecondHalves);
    RemoveFlowFromTriangles(flow, _FirstHalves);
    forwardContinues = false;
    backwardContinues = false;
    return;
  }
  // The directions can be compared only when both halves have at least one full segment.
  if (forward < 6 || backward < 6) return;
  const double* f = _SecondHalves.points[flow].Data();
  const double* b = _FirstHalves.points[flow].Data();
  QVRMathVector d2(f[3] - f[0], f[4] - f[1], f[5] - f[2]);
  QVRMathVector d1(b[3] - b[0], b[4] - b[1], b[5] - b[2]);
  // A zero or negative product means that the halves leave the seed at a right angle or wider, so
  // both stay.
  if (!(d1.Dot(d2) > 0.0)) return;
  // Both halves leave the seed the same way: keep the longer one.
  if (forward <= backward) {
    RemoveFlowFromTriangles(flow, _SecondHalves);
    forwardContinues = false;
  } else {
    RemoveFlowFromTriangles(flow, _FirstHalves);
    backwardContinues = false;
  }
}

bool QVRTqmFlowLinesComputation::ContinueAndMerge(int type, const WalkEnd& end, double snap, int flow, bool forward,
                                                  int& count) {
  // The continuation is recorded in the store opposite to the walk it extends, under a new slot at
  // count.
  QVRTqmFlowSet& record = forward ? _FirstHalves : _SecondHalves;
  QVRTqmFlowSet& own = forward ? _SecondHalves : _FirstHalves;
  FillContinuation(type, end, snap, count, record);
  const int before = count;
  ContinueFlow();
  count = _Continuation.flowIndex;
  // An unchanged count means that ContinueFlow returned early and there is nothing to merge.
  if (count <= before) return false;
  bool acrossConstraint = false;
  for (int v : {end.head.vertex, end.head.edge[0], end.head.edge[1]}) {
    QVRTqmP2QConstraint* c = v ? FindConstraintOfVertex(v) : nullptr;
    if (c && c->IsClosed()) acrossConstraint = true;
  }
  if (!acrossConstraint) return false;
  // The flow goes on beyond the closed constraint within its own slot.
  AppendToHalf(flow, own, count - 1, record);
  // The slot is emptied before it is given back. With flow 4 and count 5, the continuation uses
  // slot 5 and count becomes 6; after the merge slot 5 is clean and count is 5 again.
  RemoveFlowFromTriangles(count - 1, record);
  --count;
  return true;
}

void QVRTqmFlowLinesComputation::TraceFlowFromVertex(int type, int vertex, double snap, int& count) {
  // The number of triangles is the upper limit for slot numbers.
  if (!_Polygon || count < 0 || count >= _NbTriangles) return;
  QVRMathPoint p0;
  if (!Position(vertex, p0)) return;
  const bool onBoundary = IsOnOpenBoundary(vertex);
  const bool isMinimum = vertex < static_cast<int>(m_isMinimum.size()) && m_isMinimum[vertex];

  // First step: along the field, else against it. A step that only escaped to a neighbour does
  // not start a flow, except from a minimum.
  QVRRawCollint steps;
  StepResult first;
  int r = StepInTriangle(+1, type, vertex, steps, snap, first);
  if (first.found && first.escaped && !isMinimum) {
    first.found = 0;
    steps.RemoveAll();
  }
  // d keeps the sign that gave the first step. The forward walk goes on with d and the backward
  // walk with -d.
  int d = 1;
  bool forwardEnded = false;
  // Code 1 normally rejects the first step, but if it landed on the open boundary the forward half
  // is complete with this single segment.
  bool headOnBoundary = first.kind == 1 ? IsOnOpenBoundary(first.vertex)
                                        : (IsOnOpenBoundary(first.edge[0]) && IsOnOpenBoundary(first.edge[1]));
  if (first.found && r == 1 && headOnBoundary) {
    forwardEnded = true;
  } else if (!(first.found && r == 0)) {
    r = StepInTriangle(-1, type, vertex, steps, snap, first);
    d = -1;
    if (r != 0 || !first.found) return;
  }
  const QVRRawCollint firstSteps = steps;
  bool refused = false;
  AddFlowSegment(p0, first.point, count, steps, _SecondHalves, refused);
  if (refused) forwardEnded = true;

  WalkRules rules;
  rules.reference = &p0;
  WalkEnd forward, backward;
  bool forwardContinues = false, backwardContinues = false;
  if (!forwardEnded) {
    forward = Walk(HeadAfter(first, steps), d, type, _SecondHalves, count, snap, rules);
    forwardContinues = forward.reversal || forward.extremumEdge || FindClosedConstraintAtEnd(forward.last);
  }
  // A seed on the open boundary gets no backward walk. Otherwise the walk starts again at the seed
  // itself, with the triangles of the first step in its list.
  if (!onBoundary) {
    FlowHead head;
    head.kind = 1;
    head.vertex = vertex;
    head.point = p0;
    head.stepTriangles = firstSteps;
    backward = Walk(head, -d, type, _FirstHalves, count, snap, rules);
    backwardContinues = backward.reversal || backward.extremumEdge || FindClosedConstraintAtEnd(backward.last);
  }

  DropDegenerateFlow(type, count, forwardContinues, backwardContinues);
  // With both halves empty the slot is not taken, and the next flow will use the same number.
  if (!_SecondHalves.HasPoints(count) && !_FirstHalves.HasPoints(count)) return;
  const int flow = count;
  ++count;
  // When the forward continuation was merged across a closed constraint, the backward one is
  // skipped. Otherwise both may run, each adding its own slot.
  if (forwardContinues && ContinueAndMerge(type, forward, snap, flow, true, count)) backwardContinues = false;
  if (backwardContinues) ContinueAndMerge(type, backward, snap, flow, false, count);
}

// Finds the start point and makes the first step. A negative w means a start at vertex v, and
// farTriangle is then left as the caller set it.
bool QVRTqmFlowLinesComputation::StartOnConstraint(int type, int v, int w, double parameter, int sign, double snap,
                                                   QVRMathPoint& p0, StepResult& first, QVRRawCollint& steps,
                                                   int& farTriangle) {
  int r = 1;
  if (w < 0) {
    if (!Position(v, p0)) return false;
    r = StepInTriangle(sign, type, v, steps, snap, first);
    return r == 0 && first.found;
  }
  QVRMathPoint pv, pw;
  if (v < 1 || w < 1 || !Position(v, pv) || !Position(w, pw)) return false;
  // Linear interpolation along the edge: with v at (0, 0, 0), w at (4, 0, 0) and a parameter of
  // 0.25, the start is (1, 0, 0).
  p0 = pv * (1.0 - parameter) + pw * parameter;
  int t[2] = {0, 0};
  _Polygon->GetTrianglesAroundEdge(v, w, t[0], t[1]);
  const int edge[2] = {v, w};
  // Into the first triangle of the edge, else into the second; the other one is the far triangle.
  for (int attempt = 0; attempt < 2; ++attempt) {
    // The first attempt may have left triangles and a partial result behind, so both are cleared
    // before each try.
    steps.RemoveAll();
    first = StepResult();
    first.point = p0;
    r = StepFromEdgePoint(sign, type, t[attempt], edge, p0, steps, snap, first);
    farTriangle = t[1 - attempt];
    if (r == 0 && first.found) return true;
  }
  return false;
}

// Walks one way from the constraint, then makes a second walk unless the first one closed the flow
// or came back to the same constraint. Slot count is taken in the branches that increment it.
void QVRTqmFlowLinesComputation::TraceFlowFromConstraint(int type, int v, int w, double parameter,
                                                         QVRTqmP2QConstraint* constraint, int sign, double snap,
                                                         int& count) {
  if (!_Polygon || !constraint || count < 0 || count >= _NbTriangles) return;
  const int d = sign;
  const bool vertexStart = w < 0;
  QVRMathPoint p0;
  QVRRawCollint steps;
  StepResult first;
  int farTriangle = 0;
  if (!StartOnConstraint(type, v, w, parameter, d, snap, p0, first, steps, farTriangle)) return;
  const QVRRawCollint firstSteps = steps;
  bool refused = false;
  AddFlowSegment(p0, first.point, count, steps, _SecondHalves, refused);
  if (refused) return;
  // The first step already landed on the starting constraint, so the flow is discarded and its
  // segment removed from the slot.
  if (first.kind == 1 && constraint->Locate(first.vertex)) {
    RemoveFlowFromTriangles(count, _SecondHalves);
    return;
  }

  // First walk; a reversal or an extremum edge simply ends it.
  WalkRules rules;
  rules.reference = &p0;
  WalkEnd one = Walk(HeadAfter(first, steps), d, type, _SecondHalves, count, snap, rules);
  if (one.closed && !one.reversal) {
    ++count;
    return;
  }
  // The walk returned to its own constraint: its last point is moved onto p0 so that the polyline
  // closes exactly, and no second walk is made.
  if (EndTouchesConstraint(one.last, constraint)) {
    if (!_SecondHalves.HasPoints(count)) return;
    ReplaceLastPoint(_SecondHalves, count, p0);
    ++count;
    return;
  }

  // Second walk: across the closed constraint the first walk reached, else from the start the
  // other way round.
  const bool crossed = FindClosedConstraintAtEnd(one.last) != nullptr;
  FlowHead start;
  // After a crossing the second walk resumes where the first one ended, with the opposite sign.
  // Otherwise it starts at p0 and, for an edge start, enters the triangle that the first step did
  // not use.
  if (crossed) {
    start = one.head;
  } else {
    start.kind = vertexStart ? 1 : 2;
    start.vertex = vertexStart ? v : 0;
    start.edge[0] = v;
    start.edge[1] = vertexStart ? 0 : w;
    start.nextTriangle = farTriangle;
    start.point = p0;
    if (vertexStart)
      start.stepTriangles = firstSteps;
    else
      start.stepTriangles.Append(first.stepTriangle);
  }
  WalkEnd two = Walk(start, crossed ? -d : d, type, _FirstHalves, count, snap, rules);
  AssembleConstraintFlow(type, two, crossed, constraint, p0, snap, count);
}

// Joins the two walks of a flow from a closed constraint into one polyline in the first halves,
// continued when the second walk ends on a closed constraint, and takes its slot.
void QVRTqmFlowLinesComputation::AssembleConstraintFlow(int type, const WalkEnd& two, bool crossed,
                                                        const QVRTqmP2QConstraint* constraint, const QVRMathPoint& p0,
                                                        double snap, int& count) {
  if (EndTouchesConstraint(two.last, constraint)) {
    if (!_FirstHalves.HasPoints(count)) {
      // The slot is not taken: what the first walk left in it must not join the next flow.
      RemoveFlowFromTriangles(count, _SecondHalves);
      return;
    }
    // Moving the end onto p0, where the first walk begins, lets the two walks be appended without
    // a gap.
    ReplaceLastPoint(_FirstHalves, count, p0);
    AppendToHalf(count, _FirstHalves, count, _SecondHalves);
    RemoveFlowFromTriangles(count, _SecondHalves);
    ++count;
    return;
  }
  if (!crossed) {
    // Both walks start at p0, so one must be turned round first: p0, a, b becomes b, a, p0, and
    // the first walk p0, c then follows to give b, a, p0, c.
    ReverseFlow(count, _FirstHalves);
    AppendToHalf(count, _FirstHalves, count, _SecondHalves);
    RemoveFlowFromTriangles(count, _SecondHalves);
  }
  if (crossed || FindClosedConstraintAtEnd(two.last)) {
    if (crossed) {
      // The second walk goes on from where the first one reached the other constraint: it joins
      // the first walk before the continuation, so that the polyline has no gap.
      AppendToHalf(count, _SecondHalves, count, _FirstHalves);
      RemoveFlowFromTriangles(count, _FirstHalves);
    }
    // The continuation uses the same slot in _SecondHalves. Without a crossing that slot was just
    // emptied; with one it holds both walks, and the new segments follow them.
    FillContinuation(type, two, snap, count, _SecondHalves);
    ContinueFlow();
    // Without a crossing, the joined polyline begins where the second walk ended, so it is
    // reversed to put that end next to the continuation. After a crossing the first halves are
    // already empty and simply receive the whole polyline.
    ReverseFlow(count, _FirstHalves);
    AppendToHalf(count, _FirstHalves, count, _SecondHalves);
    RemoveFlowFromTriangles(count, _SecondHalves);
  }
  // Advances by one for the whole flow; the index that ContinueFlow advanced in _Continuation is
  // not read back here.
  ++count;
}
