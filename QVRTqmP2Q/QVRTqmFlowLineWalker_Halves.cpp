/*
 * Traces flow lines over a triangle mesh in two halves of opposite sign and joins the halves into
 * one result set. A driver starts from a point in a triangle or from a vertex and lets WalkHalf
 * step each Half from edge or vertex to the next, while segments go into m_forward and m_backward
 * under the same flow index. FinishFlow then drops a duplicate half, runs pending continuations
 * and advances the flow count. JoinHalves reads those two sets, so it comes after the tracing; it
 * fills m_result, orients the open flows and keeps either the closed or the open ones.
 */
#include "QVRTqmFlowLineWalker.h"

#include "QVRTqmFlowGeometry.h"
#include "QVRTqmP2QPrint.h"
#include "QVRTqmSwitches.h"

#include "QVRFyrPolygon.h"

#include <algorithm>
#include <cstdlib>
#include <new>

// State of one half of a flow while it is walked.
struct QVRTqmFlowLineWalker::Half {
  // Factor passed to the step functions: the two halves of a flow carry opposite signs, and a
  // continuation gets the negated sign of its half.
  int sign = 1;
  // Refers to the walker's m_forward or m_backward and is not owned; it is dereferenced without a
  // test, so it must be set before the first segment is recorded.
  QVRTqmFlowSet* set = nullptr;
  int flow = 0;
  QVRTqmFlowPosition position;
  QVRRawCollint lastStep;
  // End of the last step and start of the next segment; MakePending measures its step vector from
  // here, so it may move on only after the arrival has been handled.
  QVRMathPoint previous;
  bool stop = false;
  // Closure: a step onto an edge into `closureTriangle` (or, with closureAtVertex, onto one of its
  // corners) ends the half at `closurePoint`; with closes, the flow is then closed.
  int closureTriangle = 0;
  bool closureAtVertex = false;
  bool closes = false;
  QVRMathPoint closurePoint;
  // Points whose neighbourhood (the resolution) ends the half; with closesNearStop, the flow is
  // then closed (a walk from a vertex that comes back to it).
  std::vector<QVRMathPoint> stopPoints;
  bool closesNearStop = false;
  bool closed = false;
  // Where the half left the start (the target of the other half's continuation).
  int exitEdge[2] = {0, 0};
  QVRMathPoint exitPoint;
  // The continuation is used only while this is true; dropping a half clears the flag and leaves
  // the data in place.
  bool pending = false;
  Continuation continuation;
};

namespace {

// Ignores the direction of the edges: (4, 9) matches (9, 4).
bool SameEdge(const int e[2], const int f[2]) { return (e[0] == f[0] && e[1] == f[1]) || (e[0] == f[1] && e[1] == f[0]); }

bool HasPoints(const QVRTqmFlowSet& set, int f) { return set.HasFlowSlot(f) && !set.points[f].IsEmpty(); }

// Needs at least six values, the two ends of one segment; DropDuplicateHalf tests the sizes before
// it calls.
QVRMathVector FirstSegmentDirection(const QVRTqmFlowSet& set, int f) {
  const double* p = set.points[f].Data();
  return QVRMathVector(p[3] - p[0], p[4] - p[1], p[5] - p[2]);
}

}  // namespace

// Exits of the field line through the start point from the start triangle: the first two edges
// it meets, in the order (p1, p2), (p2, p3), (p3, p1). Returns how many were found (at most 2).
int QVRTqmFlowLineWalker::FirstExits(int t0, double tolerance, const QVRMathVector& f,
                                     QVRTqmFlowPosition exits[2]) {
  int c[3];
  if (!m_polygon->GetTriangle(t0, c)) return 0;
  QVRMathPoint x[3];
  for (int k = 0; k < 3; ++k) Position(c[k], x[k]);
  int n = 0;
  for (int k = 0; k < 3 && n < 2; ++k) {
    int k1 = (k + 1) % 3;
    double u = 0.0;
    QVRMathPoint hit;
    if (!IntersectLineWithTriangle(m_tolerance, tolerance, x[k], x[k1], m_startPoint, f, u, hit, false)) continue;
    QVRTqmFlowPosition& e = exits[n++];
    e = QVRTqmFlowPosition();
    e.found = 1;
    e.edge[0] = c[k];
    e.edge[1] = c[k1];
    e.nextTriangle = OtherTriangle(c[k], c[k1], t0);
    e.crossedTriangle = t0;
    // u runs from 0 at x[k] to 1 at x[k1]. A hit within the tolerance of an end becomes a vertex
    // exit at the exact corner: with tolerance 0.01, u = 0.004 gives c[k], u = 0.995 gives c[k1],
    // and u = 0.5 stays an edge exit.
    if (u < tolerance) {
      e.kind = 1;
      e.vertex = c[k];
      e.point = x[k];
    } else if (u > 1.0 - tolerance) {
      e.kind = 1;
      e.vertex = c[k1];
      e.point = x[k1];
    } else {
      e.kind = 2;
      e.point = hit;
    }
  }
  return n;
}

// Prepares a walk of opposite sign from an edge arrival. A second call replaces the continuation
// of the first.
void QVRTqmFlowLineWalker::MakePending(Half& half, const QVRTqmFlowPosition& at, const QVRRawCollint& lastStep) {
  Continuation& c = half.continuation;
  c = Continuation();
  c.kind = 2;
  c.vertex = 0;
  c.edge[0] = at.edge[0];
  c.edge[1] = at.edge[1];
  c.triangle = at.nextTriangle;
  c.sign = -half.sign;
  c.lastStep = lastStep;
  c.point = at.point;
  c.step = at.point - half.previous;
  half.pending = true;
}

// Only raises half.stop, so an earlier stop survives. An interior extremum yields a continuation
// just for an edge arrival; at a vertex the flag is ignored.
void QVRTqmFlowLineWalker::ArriveAt(Half& half, const QVRTqmFlowPosition& at, const QVRRawCollint& lastStep) {
  bool stop = false, interiorExtremum = false;
  if (at.kind == 1)
    CheckArrival(1, at.vertex, 0, stop, interiorExtremum);
  else
    CheckArrival(2, at.edge[0], at.edge[1], stop, interiorExtremum);
  if (stop) half.stop = true;
  if (at.kind == 2 && interiorExtremum) MakePending(half, at, lastStep);
}

// The walk of one half from its current position, up to a stop or the step limit.
void QVRTqmFlowLineWalker::WalkHalf(int type, double tolerance, Half& half) {
  bool firstStep = true;
  // The bound is inclusive: a step limit of 10 allows up to 11 steps.
  for (int steps = 0; !half.stop && steps <= m_stepLimit; ++steps) {
    const QVRTqmFlowPosition current = half.position;
    // The step works on a copy, so half.lastStep still describes the step before when result 77
    // needs it for the continuation.
    QVRRawCollint lastStep = half.lastStep;
    QVRTqmFlowPosition next;
    int result = 0;
    if (current.kind == 1) {
      bool passed = false;
      result = StepFromVertex(half.sign, type, current.vertex, nullptr, lastStep, tolerance, next, passed);
    } else if (current.kind == 2) {
      result = StepFromEdge(half.sign, type, current.nextTriangle, current.edge[0], current.edge[1], current.point,
                            lastStep, tolerance, next);
      // Result 66 gives a second try from the same place with the opposite sign; half.sign stays,
      // so the next step begins with the half's own sign again.
      if (result == 66)
        result = StepFromEdge(-half.sign, type, current.nextTriangle, current.edge[0], current.edge[1],
                              current.point, lastStep, tolerance, next);
      if (result == 77) MakePending(half, next, half.lastStep);
    } else {
      half.stop = true;
      break;
    }
    // A nonzero result ends the walk after this step, yet a position that was found still goes
    // through arrival, closure and recording below.
    if (result != 0) half.stop = true;
    if (!next.found) {
      half.stop = true;
      break;
    }
    ArriveAt(half, next, lastStep);

    if (!(firstStep && m_allStartMarked) && half.closureTriangle) {
      bool closes = next.kind == 2 && next.nextTriangle == half.closureTriangle;
      if (!closes && half.closureAtVertex && next.kind == 1 && next.vertex >= 1) {
        int c[3];
        closes = m_polygon->GetTriangle(half.closureTriangle, c) &&
                 (c[0] == next.vertex || c[1] == next.vertex || c[2] == next.vertex);
      }
      // The end is replaced before the segment is recorded, so the polyline ends on closurePoint
      // itself. A half without closes, such as the backward one of TraceFromPoint, stops here
      // without being marked closed.
      if (closes) {
        half.stop = true;
        if (half.closes) half.closed = true;
        next.point = half.closurePoint;
      }
    }

    if (current.kind == 2 && next.kind == 1)
      RecordSegment(half.previous, next.point, half.flow, lastStep, *half.set, half.stop);
    else
      AppendSegment(half.previous, next.point, half.flow, lastStep, *half.set, half.stop);
    // The segment is already recorded, so the one that comes back near a stop point is kept.
    // Distances are compared squared, hence m_resolution2.
    for (const QVRMathPoint& p : half.stopPoints) {
      if (next.point.SquareDistanceTo(p) < m_resolution2) {
        half.stop = true;
        if (half.closesNearStop) half.closed = true;
      }
    }
    half.previous = next.point;
    half.position = next;
    half.lastStep = lastStep;
    firstStep = false;
  }
}

// Starts a half at an exit of the start triangle: arrival, first segment from the start point.
void QVRTqmFlowLineWalker::StartHalfAtExit(Half& half, const QVRTqmFlowPosition& exit, int t0) {
  QVRRawCollint first;
  // The first segment lies in the start triangle, so its triangle list is just t0.
  first.Append(t0);
  half.previous = m_startPoint;
  ArriveAt(half, exit, first);
  if (half.pending) half.continuation.step = exit.point - m_startPoint;
  // An exit within the resolution of the start point would give a degenerate segment; none is
  // recorded then, but the walk still goes on from the exit.
  if (exit.point.SquareDistanceTo(m_startPoint) > m_resolution2)
    AppendSegment(m_startPoint, exit.point, half.flow, first, *half.set, half.stop);
  half.lastStep = first;
  if (exit.kind == 1 && IsOnOpenLoops(exit.vertex)) half.stop = true;
  half.position = exit;
  half.previous = exit.point;
  half.exitEdge[0] = exit.edge[0];
  half.exitEdge[1] = exit.edge[1];
  half.exitPoint = exit.point;
}

// Traces both halves through m_startPoint in m_startTriangle. The forward half goes first, since
// its closing decides whether the backward one is walked at all.
void QVRTqmFlowLineWalker::TraceFromPoint(int type, double tolerance, int& count) {
  if (!m_polygon) return;
  int t0 = m_startTriangle;
  QVRMathVector f = FieldVector(type, t0, 1);
  QVRTqmFlowPosition exits[2];
  // With fewer than two exits nothing is recorded and count stays as it was, so the index is free
  // for the next start.
  if (FirstExits(t0, tolerance, f, exits) < 2) return;
  // Compares the direction from the first exit to the second with the field. For exits at x = 0
  // and x = 3 and a field along +x the product is positive and the forward half takes the second
  // exit; for a field along -x the roles swap.
  QVRMathVector d = exits[1].point - exits[0].point;
  d.Normalize();
  const QVRTqmFlowPosition& forwardExit = d.Dot(f) > 0.0 ? exits[1] : exits[0];
  const QVRTqmFlowPosition& backwardExit = d.Dot(f) > 0.0 ? exits[0] : exits[1];

  int n = count;
  Half forward, backward;
  forward.sign = 1;
  forward.set = &m_forward;
  forward.flow = n;
  backward.sign = -1;
  backward.set = &m_backward;
  backward.flow = n;

  // A forward exit on an edge between two extrema moves the backward closure past that edge.
  bool extremumEdge = forwardExit.kind == 2 && (IsMaximum(forwardExit.edge[0]) || IsMinimum(forwardExit.edge[0])) &&
                      (IsMaximum(forwardExit.edge[1]) || IsMinimum(forwardExit.edge[1]));
  // Without a triangle behind the edge (0) the start triangle serves after all. closes stays
  // false, so reaching this triangle only stops the backward half.
  backward.closureTriangle = extremumEdge ? (forwardExit.nextTriangle ? forwardExit.nextTriangle : t0) : t0;
  backward.closurePoint = extremumEdge ? forwardExit.point : m_startPoint;
  backward.stopPoints.push_back(backward.closurePoint);

  StartHalfAtExit(forward, forwardExit, t0);
  // The forward half closes the flow when it enters the start triangle again or lands on one of
  // its corners. The stop points alone merely end it, because closesNearStop stays false.
  forward.closureTriangle = t0;
  forward.closureAtVertex = true;
  forward.closes = true;
  forward.closurePoint = forwardExit.point;
  forward.stopPoints = {m_startPoint, forwardExit.point};
  WalkHalf(type, tolerance, forward);

  QVRRawCollint closedFlows, otherFlows;
  if (forward.closed) {
    closedFlows.Append(n);
    // The backward half of a closed flow is not walked, but its exit is stored all the same:
    // FinishFlow takes it as the target of a forward continuation.
    backward.exitEdge[0] = backwardExit.edge[0];
    backward.exitEdge[1] = backwardExit.edge[1];
    backward.exitPoint = backwardExit.point;
  } else {
    otherFlows.Append(n);
    StartHalfAtExit(backward, backwardExit, t0);
    WalkHalf(type, tolerance, backward);
  }
  FinishFlow(type, tolerance, n, forward, backward, closedFlows, otherFlows, count);
}

// Traces both halves from vertex v and overwrites m_startPoint with its position. The first step
// is taken apart from WalkHalf, since it settles the sign of the forward half. If neither sign
// gives a usable step, the method returns with count unchanged.
void QVRTqmFlowLineWalker::TraceFromVertex(int type, int v, double tolerance, int& count) {
  if (!m_polygon) return;
  QVRMathPoint pv;
  Position(v, pv);
  m_startPoint = pv;

  // First step: +1, or -1 when +1 finds nothing; after a pass the sign follows the field of the
  // triangle the pass went into.
  QVRTqmFlowPosition first;
  QVRRawCollint lastStep;
  bool passed = false;
  int result = StepFromVertex(1, type, v, nullptr, lastStep, tolerance, first, passed);
  auto passSign = [&](int fallback) {
    // Without triangles, or with a zero product, the fallback sign is kept. lastStep[1] is the
    // first triangle, as these lists count from 1.
    if (lastStep.IsEmpty()) return fallback;
    double dot = (first.point - pv).Dot(FieldVector(type, lastStep[1], 1));
    return fallback < 0 ? (dot > 0.0 ? 1 : -1) : (dot < 0.0 ? -1 : 1);
  };
  int sign = 1;
  bool endAfterFirst = false;
  // Without a pass the +1 step is kept even if its result is nonzero; the forward half then ends
  // after it.
  if (first.found && !passed) {
    endAfterFirst = result != 0;
  } else if (first.found && result == 0) {
    sign = passSign(1);
  } else {
    // Triangles gathered by the rejected +1 try must not mix with those of the -1 try.
    lastStep.RemoveAll();
    result = StepFromVertex(-1, type, v, nullptr, lastStep, tolerance, first, passed);
    if (!first.found || result != 0) return;
    sign = passed ? passSign(-1) : -1;
  }

  int n = count;
  Half forward, backward;
  forward.sign = sign;
  forward.set = &m_forward;
  forward.flow = n;
  forward.previous = pv;
  forward.stopPoints.push_back(pv);
  forward.closesNearStop = true;
  backward.sign = -sign;
  backward.set = &m_backward;
  backward.flow = n;
  backward.previous = pv;
  backward.stopPoints.push_back(pv);

  AppendSegment(pv, first.point, n, lastStep, m_forward, forward.stop);
  // Called while forward.previous is still the vertex, so a continuation made here gets the whole
  // first step as its step vector.
  ArriveAt(forward, first, lastStep);
  if (endAfterFirst) forward.stop = true;
  forward.position = first;
  forward.lastStep = lastStep;
  forward.previous = first.point;
  WalkHalf(type, tolerance, forward);

  QVRRawCollint closedFlows, otherFlows;
  int position = 0;
  (forward.closed ? closedFlows : otherFlows).Append(n);
  // A closed flow needs no second half, and from a border vertex none is tried; the backward exit
  // edge then stays (0, 0).
  if (!forward.closed && !IsBorderVertex(v, position)) {
    QVRTqmFlowPosition start;
    QVRRawCollint backStep;
    int r = StepFromVertex(backward.sign, type, v, nullptr, backStep, tolerance, start, passed);
    if (start.found) {
      AppendSegment(pv, start.point, n, backStep, m_backward, backward.stop);
      ArriveAt(backward, start, backStep);
      if (r != 0) backward.stop = true;
      backward.position = start;
      backward.lastStep = backStep;
      backward.previous = start.point;
      backward.exitEdge[0] = start.edge[0];
      backward.exitEdge[1] = start.edge[1];
      backward.exitPoint = start.point;
      WalkHalf(type, tolerance, backward);
    }
  }
  FinishFlow(type, tolerance, n, forward, backward, closedFlows, otherFlows, count);
}

// Steps 8 to 11 of both drivers: duplicate half, continuations, closed or other flows.
void QVRTqmFlowLineWalker::FinishFlow(int type, double tolerance, int n, Half& forward, Half& backward,
                                      const QVRRawCollint& closedFlows, const QVRRawCollint& otherFlows,
                                      int& count) {
  // Runs first because it may clear the pending flags tested below.
  DropDuplicateHalf(n, forward.pending, backward.pending);
  // From here count is the next free index, which a continuation borrows: with n = 4 the flow
  // stays in slot 4 and the continuation uses slot 5.
  ++count;
  if (forward.pending) {
    // Aims at the place where the backward half left the start.
    forward.continuation.targetEdge[0] = backward.exitEdge[0];
    forward.continuation.targetEdge[1] = backward.exitEdge[1];
    forward.continuation.targetPoint = backward.exitPoint;
    if (RunPendingContinuation(type, tolerance, n, forward, backward, count)) backward.pending = false;
  }
  if (backward.pending) {
    // The backward continuation aims at its own starting edge, so it has arrived when it comes
    // back there.
    backward.continuation.targetEdge[0] = backward.continuation.edge[0];
    backward.continuation.targetEdge[1] = backward.continuation.edge[1];
    backward.continuation.targetPoint = backward.continuation.point;
    RunPendingContinuation(type, tolerance, n, backward, forward, count);
  }
  if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut(); out && m_olderRules)
    *out << " Nbr de flux calcules = " << count << "          Nbre de flux fermes "
         << closedFlows.Size() << "\n";
  SelectClosedOrOther(closedFlows, otherFlows);
}

// Traces the pending continuation of `half` into the other half's set under the next flow index;
// keeps it (appended to `half`) only when it starts on a closed constraint. True when kept.
bool QVRTqmFlowLineWalker::RunPendingContinuation(int type, double tolerance, int n, Half& half, Half& other,
                                                  int count) {
  m_continuation = half.continuation;
  m_continuation.flow = count;
  m_continuation.followCheck = true;
  m_continuation.target = other.set;
  m_continuation.tolerance = tolerance;
  // The copy takes the increment made by TraceContinuation, so the caller's count does not move
  // and the borrowed slot can be used again.
  int index = count;
  TraceContinuation(type, index);

  bool keep = false;
  const int candidates[3] = {m_continuation.edge[0], m_continuation.edge[1], m_continuation.vertex};
  for (int v : candidates) {
    if (!v) continue;
    QVRTqmP2QConstraint* constraint = FindConstraintOfVertex(v);
    if (constraint && constraint->IsClosed()) {
      keep = true;
      break;
    }
  }
  // The points are appended to the half before the borrowed slot is emptied; the emptying happens
  // whether they are kept or not.
  if (keep) AppendFlowPoints(n, *half.set, m_continuation.flow, *other.set);
  RemoveFlowFromTriangles(m_continuation.flow, *other.set);
  return keep;
}

// Walks m_continuation from its starting edge or vertex and records into c.target. The early
// returns leave index unchanged; a walk that ran advances it even if its points were removed.
void QVRTqmFlowLineWalker::TraceContinuation(int type, int& index) {
  const Continuation& c = m_continuation;
  if (!c.target) return;
  int pa = 0, pb = 0;
  // An edge start is refused when no triangle lies behind it or when its ends are neighbours on
  // the border, such as positions 7 and 8.
  if (c.kind == 2 && (c.triangle == 0 || (IsBorderVertex(c.edge[0], pa) && IsBorderVertex(c.edge[1], pb) &&
                                          std::abs(pa - pb) == 1)))
    return;
  if ((c.kind == 1 && c.vertex == 0) || (c.kind != 1 && c.kind != 2)) return;

  QVRTqmFlowPosition current;
  current.kind = c.kind;
  current.vertex = c.vertex;
  current.point = c.point;
  current.edge[0] = c.edge[0];
  current.edge[1] = c.edge[1];
  current.nextTriangle = c.triangle;
  QVRRawCollint lastStep = c.lastStep;
  QVRMathPoint previous = c.point;
  bool stop = false, remove = false;
  for (int steps = 0; !stop && steps <= m_stepLimit; ++steps) {
    QVRTqmFlowPosition next;
    QVRRawCollint stepTriangles = lastStep;
    int result = 0;
    if (current.kind == 2) {
      result = StepFromEdge(c.sign, type, current.nextTriangle, current.edge[0], current.edge[1], current.point,
                            stepTriangles, c.tolerance, next);
      if (result == 66)
        result = StepFromEdge(-c.sign, type, current.nextTriangle, current.edge[0], current.edge[1], current.point,
                              stepTriangles, c.tolerance, next);
    } else if (current.kind == 1) {
      bool passed = false;
      result = StepFromVertex(c.sign, type, current.vertex, nullptr, stepTriangles, c.tolerance, next, passed);
    } else {
      break;
    }
    if (!next.found) break;
    bool arrival = false, interiorExtremum = false;
    if (next.kind == 1)
      CheckArrival(1, next.vertex, 0, arrival, interiorExtremum);
    else
      CheckArrival(2, next.edge[0], next.edge[1], arrival, interiorExtremum);
    // Tested before the segment is recorded. One triangle that fails is enough to drop the whole
    // continuation, with the segments recorded so far.
    if (c.followCheck) {
      for (int t : stepTriangles.Vector())
        if (t && SegmentLeavesFlow(m_resolution, c.flow, t, previous, next.point)) remove = true;
      if (remove) break;
    }
    bool target = (next.kind == 2 && SameEdge(next.edge, c.targetEdge)) ||
                  (next.kind == 1 && (next.vertex == c.targetEdge[0] || next.vertex == c.targetEdge[1]));
    // Reaching the target edge or either of its corners counts. The end moves before recording, so
    // the continuation meets the target point exactly.
    if (target) next.point = c.targetPoint;
    if (current.kind == 2 && next.kind == 1)
      RecordSegment(previous, next.point, c.flow, stepTriangles, *c.target, stop);
    else
      AppendSegment(previous, next.point, c.flow, stepTriangles, *c.target, stop);
    // Tested after recording, so the last segment still belongs to the flow.
    if (target || result != 0 || arrival) break;
    previous = next.point;
    current = next;
    lastStep = stepTriangles;
  }
  if (remove) RemoveFlowFromTriangles(c.flow, *c.target);
  ++index;
}

void QVRTqmFlowLineWalker::DropDuplicateHalf(int f, bool& forwardPending, bool& backwardPending) {
  if (!m_forward.HasFlowSlot(f) || !m_backward.HasFlowSlot(f)) return;
  int forwardSize = m_forward.points[f].Size(), backwardSize = m_backward.points[f].Size();
  // Sizes count doubles, six per segment: two segments in all give 12 and are dropped, three give
  // 18 and stay.
  if (m_olderRules && forwardSize + backwardSize < 13) {
    RemoveFlowFromTriangles(f, m_forward);
    RemoveFlowFromTriangles(f, m_backward);
    forwardPending = backwardPending = false;
    return;
  }
  if (forwardSize < 6 || backwardSize < 6) return;
  // The halves should leave the start on different sides. A positive product means less than 90
  // degrees between them, as for (1, 0, 0) and (0.8, 0.6, 0) with 0.8; the shorter half then goes,
  // the forward one on a tie.
  if (FirstSegmentDirection(m_backward, f).Dot(FirstSegmentDirection(m_forward, f)) <= 0.0) return;
  if (forwardSize <= backwardSize) {
    RemoveFlowFromTriangles(f, m_forward);
    forwardPending = false;
  } else {
    RemoveFlowFromTriangles(f, m_backward);
    backwardPending = false;
  }
}

// Removes the smaller group from both sets, the closed flows on a tie; flows without points do not
// count. The two drivers pass a single index in one of the lists, so there the removed group is
// the empty one.
void QVRTqmFlowLineWalker::SelectClosedOrOther(const QVRRawCollint& closedFlows, const QVRRawCollint& otherFlows) {
  auto alive = [this](const QVRRawCollint& list) {
    QVRRawCollint kept;
    for (int f : list.Vector())
      if (HasPoints(m_forward, f) || HasPoints(m_backward, f)) kept.Append(f);
    kept.RemoveDuplicates();
    return kept;
  };
  QVRRawCollint closed = alive(closedFlows), other = alive(otherFlows);
  const QVRRawCollint& removed = closed.Size() <= other.Size() ? closed : other;
  for (int f : removed.Vector()) {
    RemoveFlowFromTriangles(f, m_forward);
    RemoveFlowFromTriangles(f, m_backward);
  }
}

// ---------------------------------------------------------------------------------------------
// Joining of the halves into the result set.

int QVRTqmFlowLineWalker::JoinHalves(int type, int n, int* closedCount) {
  // A refused call leaves m_result and closedCount as they were.
  if (n <= 0 || m_triangleCount <= 0 || n > m_triangleCount) return 1;
  try {
    m_result.Reset(n, m_triangleCount);
  } catch (const std::bad_alloc&) {
    m_result = QVRTqmFlowSet();
    QVRTqmP2QAlwaysOut() << "QVRTqmFlowLineWalker: no memory for the traced flows\n";
    return 1;
  }
  m_result.count = n;

  // Each flow runs from the end of its backward half to the end of its forward half.
  auto appendReversed = [](const QVRRawColldouble& from, QVRRawColldouble& to) {
    const std::vector<double>& p = from.Vector();
    // Takes whole points from the back: A B B C becomes C B B A, so each group of six is again one
    // segment, now reversed.
    for (int k = static_cast<int>(p.size()) / 3 - 1; k >= 0; --k) to.Vector().insert(to.Vector().end(), p.begin() + 3 * k, p.begin() + 3 * k + 3);
  };
  for (int i = 0; i < n; ++i) {
    if (m_backward.HasFlowSlot(i)) {
      appendReversed(m_backward.points[i], m_result.points[i]);
      const std::vector<int>& t = m_backward.triangles[i].Vector();
      m_result.triangles[i].Vector().assign(t.rbegin(), t.rend());
    }
    if (m_forward.HasFlowSlot(i)) {
      m_result.points[i].Append(m_forward.points[i]);
      m_result.triangles[i].Append(m_forward.triangles[i]);
    }
  }
  for (int t = 1; t <= m_triangleCount; ++t) {
    if (m_backward.HasTriangle(t)) {
      const std::vector<int>& flows = m_backward.segmentFlows[t - 1].Vector();
      const std::vector<int>& crossing = m_backward.flowsPerTriangle[t - 1].Vector();
      // Flow numbers from n on are left out, as m_result has slots only for 0 to n - 1.
      for (auto it = flows.rbegin(); it != flows.rend(); ++it)
        if (*it < n) m_result.segmentFlows[t - 1].Append(*it);
      for (auto it = crossing.rbegin(); it != crossing.rend(); ++it)
        if (*it < n) m_result.flowsPerTriangle[t - 1].Append(*it);
      const std::vector<double>& segments = m_backward.segments[t - 1].Vector();
      for (int e = static_cast<int>(flows.size()) - 1; e >= 0; --e) {
        if (flows[e] >= n || segments.size() < 6 * static_cast<std::size_t>(e) + 6) continue;
        std::vector<double>& out = m_result.segments[t - 1].Vector();
        // The second end goes first: a stored segment P Q comes out as Q P, in line with the
        // reversed flow.
        out.insert(out.end(), segments.begin() + 6 * e + 3, segments.begin() + 6 * e + 6);
        out.insert(out.end(), segments.begin() + 6 * e, segments.begin() + 6 * e + 3);
      }
    }
    if (m_forward.HasTriangle(t)) {
      const std::vector<int>& flows = m_forward.segmentFlows[t - 1].Vector();
      const std::vector<double>& segments = m_forward.segments[t - 1].Vector();
      for (std::size_t e = 0; e < flows.size(); ++e) {
        // An entry without its six values is left out together with its flow number, so numbers
        // and segments stay paired.
        if (flows[e] >= n || segments.size() < 6 * e + 6) continue;
        m_result.segmentFlows[t - 1].Append(flows[e]);
        std::vector<double>& out = m_result.segments[t - 1].Vector();
        out.insert(out.end(), segments.begin() + 6 * e, segments.begin() + 6 * e + 6);
      }
      for (int f : m_forward.flowsPerTriangle[t - 1].Vector())
        if (f < n) m_result.flowsPerTriangle[t - 1].Append(f);
    }
  }

  OrientOpenFlows(type, n);
  m_resultCount = n;
  int closed = KeepClosedOrOpenFlows(n);
  // Counted before the removal, so the value can be positive although the closed flows were the
  // ones removed.
  if (closedCount) *closedCount = closed;
  return 0;
}

// An open flow running against the field on more than half of its triangles is reversed.
void QVRTqmFlowLineWalker::OrientOpenFlows(int type, int n) {
  for (int i = 0; i < n; ++i) {
    const QVRRawColldouble& points = m_result.points[i];
    const QVRRawCollint& triangles = m_result.triangles[i];
    if (points.IsEmpty() || triangles.IsEmpty() || IsFlowClosed(m_resolution, i, m_result)) continue;
    int against = 0;
    int segments = std::min(triangles.Size(), points.Size() / 6);
    for (int k = 0; k < segments; ++k) {
      int t = triangles[k + 1];
      if (IsFillTriangle(t)) continue;
      QVRMathVector field = FieldVector(type == 1 ? 1 : 2, t, 1);
      // A field vector no longer than the resolution gives no usable direction and casts no vote.
      if (field.SquareNorm() <= m_resolution2) continue;
      const double* s = points.Data() + 6 * k;
      QVRMathVector d(s[3] - s[0], s[4] - s[1], s[5] - s[2]);
      if (d.Dot(field) < 0.0) ++against;
    }
    // Triangles passed over still count in the total: 3 against out of 5 give 6 > 5 and reverse
    // the flow, while 2 out of 4 give 4 > 4, which is false.
    if ((triangles.Size() == 1 && against >= 1) || 2 * against > triangles.Size()) ReverseFlow(i, m_result);
  }
}

// Keeps the larger group, the open flows on a tie: of 2 closed and 2 open flows the closed ones
// are removed.
int QVRTqmFlowLineWalker::KeepClosedOrOpenFlows(int n) {
  std::vector<int> closed, open;
  for (int i = 0; i < n; ++i) {
    if (m_result.points[i].IsEmpty()) continue;
    (IsFlowClosed(m_resolution, i, m_result) ? closed : open).push_back(i);
  }
  for (int f : closed.size() > open.size() ? open : closed) RemoveFlowFromTriangles(f, m_result);
  return static_cast<int>(closed.size());
}
