/*
 * Adds one flow line through each imposed point to the ordinary gradient and iso flows. Those
 * ordinary flows are computed first, their sets are compacted, and up to two flows per type start
 * the pair list handed to the tracer. Each imposed point is then projected on the polygon, moved
 * off its vertex or edge, traced and appended to the set of its type, with a second attempt from a
 * triangle centre when the line is too short. Closing flags gathered on the way are applied last,
 * just before the border flows are built.
 */
#include "QVRTqmFlowLinesComputation.h"

#include "QVRTqmFieldMeshData.h"
#include "QVRTqmFlowGeometry.h"
#include "QVRTqmFlowLinesTracer.h"
#include "QVRTqmP2QPrint.h"
#include "QVRTqmPointProjection.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmSwitches.h"

#include "QVRFyrPolygon.h"
#include "QVRMathConstants.h"

#include <algorithm>
#include <unordered_set>

namespace {

constexpr double kSnapDivisor = 100.0;

// Points are stored as consecutive x, y, z values. A flow without points returns QVRdoubleMax, so
// it loses to a flow that has some.
double SquareDistanceToFlowPoints(const QVRTqmFlowSet& set, int f, const QVRMathPoint& p) {
  double best = QVRdoubleMax;
  const QVRRawColldouble& points = set.points[f];
  for (int k = 0; k + 2 < points.Size(); k += 3) best = std::min(best, p.SquareDistanceTo(QVRMathPoint(points.Data() + k)));
  return best;
}

// The two flows of the first list nearest to the reference point, the nearer first.
QVRRawCollint NearestPair(const QVRTqmFlowSet& set, const QVRMathPoint& reference) {
  QVRRawCollint pair;
  const QVRRawCollint& first = set.firstList;
  if (first.Size() == 1) pair.Append(first[1]);
  if (first.Size() < 2) return pair;
  // operator[] on these collections counts from 1, while Vector() gives the same values counted
  // from 0; the flow numbers themselves start at 0.
  int a = first[1], b = first[2];
  bool bNearer = SquareDistanceToFlowPoints(set, b, reference) < SquareDistanceToFlowPoints(set, a, reference);
  pair.Append(bNearer ? b : a);
  pair.Append(bNearer ? a : b);
  return pair;
}

// A new imposed flow goes before the farther of two nearest flows, or at the end.
void AddToPairList(QVRRawCollint& pairs, int flow, bool beforeLast) {
  // Inserting at index Size() pushes the last entry back, so the farther flow stays last: with [4,
  // 7], adding 9 and then 10 gives [4, 9, 7] and [4, 9, 10, 7]. Without beforeLast, [4] grows to
  // [4, 9] and [4, 9, 10].
  if (beforeLast && !pairs.IsEmpty())
    pairs.InsertAt(pairs.Size(), flow);
  else
    pairs.Append(flow);
}

// A line can enter the same triangle several times, so the list size would overstate its extent:
// 5, 6, 5, 6 counts as 2.
int DistinctTriangleCount(const QVRTqmFlowSet& set, int f) {
  const std::vector<int>& t = set.triangles[f].Vector();
  return static_cast<int>(std::unordered_set<int>(t.begin(), t.end()).size());
}

// Every flow with points ends where it starts.
void CloseFlowsExactly(QVRTqmFlowSet& set) {
  for (int f = 0; f < set.count; ++f) {
    std::vector<double>& p = set.points[f].Vector();
    if (p.size() < 3) continue;
    // Both ends are read before the overwrite, because the old last point is still needed to
    // recognise the matching segment end.
    const QVRMathPoint first(p.data()), last(p.data() + p.size() - 3);
    std::copy_n(p.begin(), 3, p.end() - 3);
    // The last segment's entry in its triangle follows.
    const QVRRawCollint& triangles = set.triangles[f];
    if (triangles.IsEmpty() || !set.HasTriangle(triangles[triangles.Size()])) continue;
    int t = triangles[triangles.Size()];
    const std::vector<int>& entries = set.segmentFlows[t - 1].Vector();
    std::vector<double>& segments = set.segments[t - 1].Vector();
    // Searching backwards finds the flow's latest segment in that triangle. A segment takes six
    // doubles, start then end, so entry 2 has its end at offset 15.
    for (int e = static_cast<int>(entries.size()) - 1; e >= 0; --e) {
      if (entries[e] != f || segments.size() < 6 * static_cast<std::size_t>(e) + 6) continue;
      double* end = segments.data() + 6 * e + 3;
      if (QVRMathPoint(end) == last) std::copy_n(first.GetCoordinates(), 3, end);
      break;
    }
  }
}

// The flow crossing the most triangles (the first on ties), -1 when no flow has a triangle.
int LongestFlow(const QVRTqmFlowSet& set) {
  int best = -1, most = 0;
  for (int f = 0; f < set.count; ++f) {
    if (set.triangles[f].Size() > most) {
      most = set.triangles[f].Size();
      best = f;
    }
  }
  return best;
}

}  // namespace

void QVRTqmFlowLinesComputation::FeedImposedTracer(QVRTqmFlowLinesTracer& tracer, const QVRMathPoint& start,
                                                   int publicType, const QVRRawCollint& pairs, bool marked) {
  QVRTqmFieldMeshData data;
  // The tracer only reads the borrowed arrays.
  data.m_vertexCount = _NbVertices;
  data.m_vertexNumbers = const_cast<int*>(_VertexIndices);
  data.m_numberBound = 0;
  data.m_inverseMap = const_cast<int*>(_InverseIndices);
  data.m_triangleCount = _NbTriangles;
  data.m_openLoopCount = _NbOpenBoundaryLoops;
  data.m_borderCount = _NbHoles;
  data.m_openLoops = _OpenBoundaryLoops;
  data.m_initialLoops = _PolygonBoundaryLoops;
  data.m_fillTriangles = _HoleFillTriangles;
  data.m_fillVertices = _HoleFillVertices;
  data.m_closedBorderCount = _NbBorderLoops;
  data.m_closedBorders = const_cast<QVRRawCollint*>(_BorderLoops);

  tracer.SetCriticalPoints(_Maxima, _Minima, _Saddles);
  tracer.SetInputs(data);
  tracer.SetConstraints(_Constraints);
  tracer.SetTriangleFieldVectors(_NbTriangles, _GradientVectors, _IsoVectors, _TrianglePoints);
  tracer.SetStartPoint(start.GetCoordinates(), publicType);
  tracer.SetStopTriangles(_StopTriangles);
  if (marked) tracer.SetMarkedTriangles(_ImposedVertices);
  const QVRTqmFlowSet& set = publicType == 1 ? *_GrdFlows : *_IsoFlows;
  tracer.InitTracing(set.count, set.count, &set, pairs, set.firstList, 0.0,
                     publicType == 1 ? _GrdConfusionFlag : _IsoConfusionFlag);
}

// Needs _Polygon to be set: ComputeAllFlowLines tests it before coming here, and CheckInputs
// relies on it. Returns 0 on success.
int QVRTqmFlowLinesComputation::ComputeFlowsFromImposedPoints() {
  if (!_ImposedPoints || _ImposedPoints->IsEmpty()) {
    QVRTqmP2QAlwaysOut() << " Flow lines: no imposed points" << "\n";
    return 1;
  }
  if (int bad = CheckInputs()) return bad;
  QVRTqmPolygonSession session(_Polygon);
  PrepareRun();

  // The flows of each type; a gradient failure that left no flow is passed over.
  for (int type : {1, 2}) {
    StartFlowsOfType(type);
    int r = ComputeFlowLinesOfType(type);
    if (r > 0 && (type == 2 || _GrdFlows->count > 0)) return r;
  }

  // First lists: the flows with points, compacted, then the two nearest to the first imposed
  // point of the type.
  QVRMathPoint reference[2];
  bool seen[2] = {false, false};
  for (int i = 1; i <= _ImposedPoints->Size(); ++i) {
    const QVRTqmP2QFlowImposedPoint* p = (*_ImposedPoints)[i];
    if (!p || (p->GetType() != 0 && p->GetType() != 1)) continue;
    // Record type 1 goes to slot 0, the gradient set, and type 0 to slot 1, the iso set.
    int slot = p->GetType() == 1 ? 0 : 1;
    if (seen[slot]) continue;
    reference[slot] = QVRMathPoint(p->GetCoordinates());
    seen[slot] = true;
  }
  QVRRawCollint pairs[2];
  unsigned char closing[2] = {0, 0};
  bool twoNearest[2] = {false, false};
  int compacted[2] = {0, 0};
  for (int slot = 0; slot < 2; ++slot) {
    QVRTqmFlowSet& set = slot == 0 ? *_GrdFlows : *_IsoFlows;
    // Flows appended below must not land in a slot that still holds a flow.
    compacted[slot] = set.CompactFlows();
    set.firstList.RemoveAll();
    for (int f = 0; f < set.count; ++f) set.firstList.Append(f);
    pairs[slot] = NearestPair(set, reference[slot]);
    set.firstList = pairs[slot];
    for (int f : pairs[slot].Vector())
      if (IsFlowClosed(_Resolution, f, set)) closing[slot] = 1;
    // Recorded before tracing, since the pair list grows with the added flows and its size would
    // no longer tell whether two flows were there at the start.
    twoNearest[slot] = pairs[slot].Size() == 2;
  }

  if (int r = TraceImposedPoints(pairs, closing, twoNearest)) return r;

  // Closing: a type closes exactly when its longest flow nearly closes, unless the other type's
  // two nearest flows cross open boundary loops.
  for (int slot = 0; slot < 2; ++slot) {
    QVRTqmFlowSet& set = slot == 0 ? *_GrdFlows : *_IsoFlows;
    const QVRTqmFlowSet& other = slot == 0 ? *_IsoFlows : *_GrdFlows;
    if (_NbOpenBoundaryLoops > 0 && other.firstList.Size() == 2) {
      // This drops a 1 that the nearest pair or a traced flow had set; the other branch can only
      // raise the flag and leaves an earlier 1 in place.
      closing[slot] = 0;
    } else {
      int longest = LongestFlow(set);
      if (longest >= 0 && IsFlowNearlyClosed(set.triangles[longest])) closing[slot] = 1;
    }
  }
  for (int slot = 0; slot < 2; ++slot) {
    if (closing[slot]) CloseFlowsExactly(slot == 0 ? *_GrdFlows : *_IsoFlows);
    // The tracer received the earlier flag values during TraceImposedPoints; they are replaced
    // only now, and only for a type whose CompactFlows returned 0.
    if (compacted[slot] == 0) (slot == 0 ? _GrdConfusionFlag : _IsoConfusionFlag) = closing[slot];
  }
  return BuildBorderFlows();
}

// One flow through each imposed point, appended to the set of its type. 1 when a point cannot be
// projected on the polygon.
int QVRTqmFlowLinesComputation::TraceImposedPoints(QVRRawCollint pairs[2], unsigned char closing[2],
                                                   const bool twoNearest[2]) {
  for (int i = 1; i <= _ImposedPoints->Size(); ++i) {
    const QVRTqmP2QFlowImposedPoint* record = (*_ImposedPoints)[i];
    if (!record || (record->GetType() != 0 && record->GetType() != 1)) continue;
    const int publicType = record->GetType();
    const int slot = publicType == 1 ? 0 : 1;
    QVRTqmFlowSet& set = slot == 0 ? *_GrdFlows : *_IsoFlows;

    QVRMathPoint point(record->GetCoordinates()), start;
    int kind = -1, first = -1, second = -1;
    if (ProjectPointOnPolygon(_Polygon, point, kind, first, second, start, kSnapDivisor) != 0) {
      QVRTqmP2QAlwaysOut() << " Flow lines: imposed point " << i << " cannot be projected on the polygon" << "\n";
      // A failed projection ends the whole run before closing and border flows, whereas a point
      // that cannot be traced is merely passed over below.
      return 1;
    }
    // Unless _ImposedPointsFlag is set, a point on the open boundary gets no flow. An edge counts
    // as boundary when both its end vertices do.
    if (!_ImposedPointsFlag && ((kind == 0 && IsOnOpenBoundary(first)) ||
                                (kind == 1 && IsOnOpenBoundary(first) && IsOnOpenBoundary(second))))
      continue;
    MoveOffTheBoundary(kind, first, second, i, start);

    QVRTqmFlowLinesTracer tracer(_Factory, _Polygon);
    FeedImposedTracer(tracer, start, publicType, pairs[slot], true);
    if (tracer.Run() < 0) continue;
    int count = 0;
    const QVRTqmFlowSet* traced = nullptr;
    tracer.GetFlows(count, traced);
    if (count != 1) continue;
    // Fewer than three distinct triangles is taken as too short: the line is dropped and another
    // is tried from the centre of a triangle at the start point.
    if (DistinctTriangleCount(*traced, 0) < 3) {
      TraceFlowFromImposedPoint(slot == 0 ? 1 : 2, start, publicType, pairs[0], pairs[1], twoNearest[0],
                                twoNearest[1]);
      continue;
    }
    // set.count is both the number of flows and the next free slot, so it must not change until
    // the points are appended, the pair list is extended and closure is tested.
    if (set.count >= _NbTriangles) continue;
    AppendFlowPoints(set.count, set, 0, *traced);
    AddToPairList(pairs[slot], set.count, twoNearest[slot]);
    if (IsFlowClosed(_Resolution, set.count, set)) closing[slot] = 1;
    ++set.count;
  }
  return 0;
}

// A start on a vertex moves to the mean of its neighbours (a vertex without neighbour stays); on
// an edge a tenth of the way towards the opposite corner of its first triangle.
void QVRTqmFlowLinesComputation::MoveOffTheBoundary(int kind, int first, int second, int index,
                                                    QVRMathPoint& start) const {
  if (kind == 0) {
    QVRRawCollint ring;
    int* starts = nullptr;
    _Polygon->GetNeighbourVertices(first, 1, ring, starts);
    delete[] starts;
    if (ring.Size() > 1) {
      QVRMathPoint sum;
      // The first entry is left out of the sum, hence the start at 2 and the division by Size() -
      // 1: seven entries average six positions.
      for (int k = 2; k <= ring.Size(); ++k) {
        QVRMathPoint p;
        Position(ring[k], p);
        sum += p;
      }
      start = sum / (ring.Size() - 1.0);
    }
    if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut()) *out << " Projection sur Vertex : ij = " << index << "\n";
  } else if (kind == 1) {
    int t1 = 0, t2 = 0;
    _Polygon->GetTrianglesAroundEdge(first, second, t1, t2);
    int t = t1 ? t1 : t2, v[3];
    if (!t || !_Polygon->GetTriangle(t, v)) return;
    for (int c : v) {
      if (c == first || c == second) continue;
      QVRMathPoint opposite;
      Position(c, opposite);
      // With start (0, 0, 0) and opposite corner (10, 0, 0) the start becomes (1, 0, 0), off the
      // edge but still near the imposed point.
      start = start * 0.9 + opposite * 0.1;
      break;
    }
  }
}

// type selects the receiving set and publicType the field to trace, so the two must agree: 1 with
// 1 for gradient, 2 with 0 for iso. A failure returns silently and leaves sets and pair lists
// unchanged; the closing flags are not updated on this path.
void QVRTqmFlowLinesComputation::TraceFlowFromImposedPoint(int type, const QVRMathPoint& point, int publicType,
                                                           QVRRawCollint& grdPairs, QVRRawCollint& isoPairs,
                                                           unsigned char grdInsert, unsigned char isoInsert) {
  if (!_Polygon) return;
  QVRMathPoint foot;
  int kind = -1, first = 0, second = 0;
  if (_Polygon->LocatePoint(foot, point, kind, first, second) < 0) return;
  // For a hit inside a triangle, first is already the triangle number. A vertex or edge hit is
  // turned into one of the triangles around it, and 0 means there is none.
  int t = first;
  if (kind == 0) {
    QVRRawCollint around;
    _Polygon->GetTrianglesAroundVertex(first, around);
    t = around.IsEmpty() ? 0 : around[1];
  } else if (kind == 1) {
    int t1 = 0, t2 = 0;
    _Polygon->GetTrianglesAroundEdge(first, second, t1, t2);
    t = t2 ? t2 : t1;
  }
  int v[3];
  if (!t || !_Polygon->GetTriangle(t, v)) return;
  QVRMathPoint centre;
  for (int c : v) {
    QVRMathPoint p;
    Position(c, p);
    centre += p;
  }
  centre /= 3.0;

  QVRTqmFlowLinesTracer tracer(_Factory, _Polygon);
  FeedImposedTracer(tracer, centre, publicType, publicType == 1 ? grdPairs : isoPairs, false);
  if (tracer.Run() < 0) return;
  int count = 0;
  const QVRTqmFlowSet* traced = nullptr;
  tracer.GetFlows(count, traced);
  QVRTqmFlowSet& set = type == 1 ? *_GrdFlows : *_IsoFlows;
  if (count != 1 || set.count >= _NbTriangles) return;
  AppendFlowPoints(set.count, set, 0, *traced);
  AddToPairList(type == 1 ? grdPairs : isoPairs, set.count, (type == 1 ? grdInsert : isoInsert) != 0);
  ++set.count;
}
