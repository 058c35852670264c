/*
 * Joins the two halves of each flow and tidies the resulting set. ConfusionFlows runs the steps in
 * order: JoinHalves moves the lists out of _FirstHalves (backward) and _SecondHalves (forward),
 * then flows are oriented along the field, either the closed or the open ones are dropped,
 * coincident ones are merged and ends are snapped to fixed boundary points. A set stores a segment
 * both in its flow's point list and in its triangle's table, so a change must reach both. The join
 * uses up the halves; they have to be filled again before another run.
 */
#include "QVRTqmFlowLinesComputation.h"

#include "QVRTqmFlowGeometry.h"
#include "QVRTqmP2QPrint.h"
#include "QVRTqmPointProjection.h"
#include "QVRTqmSwitches.h"

#include "QVRFyrPolygon.h"
#include "QVRTimes.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kConfusionTimer = 3;

// Appends `list` read backwards (entries of `width` values kept whole) to `out`.
template <class T>
void AppendReversed(const std::vector<T>& list, int width, std::vector<T>& out) {
  // With width 3 the list 1 2 3 4 5 6 adds 4 5 6 1 2 3 to out.
  for (int k = static_cast<int>(list.size()) / width - 1; k >= 0; --k)
    out.insert(out.end(), list.begin() + width * k, list.begin() + width * (k + 1));
}

// Reverses the order of the entries of `width` values in `list`, each entry kept whole.
template <class T>
void ReverseEntries(std::vector<T>& list, int width) {
  // Two reversals: 1 2 3 4 5 6 becomes 6 5 4 3 2 1, then each triple is turned back, giving 4 5 6
  // 1 2 3. The length must be a multiple of width, or the entries shift.
  std::reverse(list.begin(), list.end());
  for (std::size_t k = 0; k + width <= list.size(); k += width)
    std::reverse(list.begin() + k, list.begin() + k + width);
}

// Appends `backward` read backwards, then `forward`, to `out`. Into an empty `out`, a list that
// stands alone is moved rather than copied (a backward one reversed in place) and left empty.
template <class T>
void JoinLists(std::vector<T>& backward, int width, std::vector<T>& forward, std::vector<T>& out) {
  if (out.empty() && (backward.empty() || forward.empty())) {
    if (backward.empty()) {
      out.swap(forward);
    } else {
      ReverseEntries(backward, width);
      out.swap(backward);
    }
    return;
  }
  out.reserve(out.size() + backward.size() + forward.size());
  AppendReversed(backward, width, out);
  out.insert(out.end(), forward.begin(), forward.end());
}

// JoinLists into a list that holds the forward list already: the same list results.
template <class T>
void JoinInto(std::vector<T>& backward, int width, std::vector<T>& forwardThenJoined) {
  if (backward.empty()) return;
  std::vector<T> joined;
  // joined starts empty, so JoinLists can move the backward list when there is no forward one.
  JoinLists(backward, width, forwardThenJoined, joined);
  forwardThenJoined.swap(joined);
}

}  // namespace

// Returns 1 on refused input, with an empty set whose tables still have one entry per triangle,
// and 0 once the steps have run.
int QVRTqmFlowLinesComputation::ConfusionFlows(int type, int n, QVRTqmFlowSet& set) {
  // Imposed points get slots after the n joined flows: n = 10 with 3 points gives 13 slots, the
  // last three left empty here.
  int slots = n;
  if (_ImposedPointMode && _ImposedPoints) slots = n + _ImposedPoints->Size();
  set.points.assign(slots > 0 ? slots : 0, QVRRawColldouble());
  set.triangles.assign(slots > 0 ? slots : 0, QVRRawCollint());
  set.count = 0;
  if (!_Polygon || (n == 0 && !_ImposedPointMode) || _NbTriangles <= 0 || n > _NbTriangles || n < 0 ||
      !HalvesCoverTriangles()) {
    set.flowsPerTriangle.assign(_NbTriangles > 0 ? _NbTriangles : 0, QVRRawCollint());
    set.segmentFlows.assign(_NbTriangles > 0 ? _NbTriangles : 0, QVRRawCollint());
    set.segments.assign(_NbTriangles > 0 ? _NbTriangles : 0, QVRRawColldouble());
    return 1;
  }

  JoinHalves(n, set);
  OrientFlows(type, n, set);
  set.count = n;
  KeepOneKindOfFlow(type, n, set);
  // Without a factory the result is 1, although the set already holds the joined and oriented
  // flows.
  if (!_Factory) return 1;
  MergeCoincidentFlows(n, set);
  if (_FixedBoundaryPoints && _FixedBoundaryPointArrays) {
    if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut())
      *out << " _FixedBoundaryPoints Active ======================= " << "\n";
    SnapEndsToFixedBoundaryPoints(n, set);
  }
  return 0;
}

void QVRTqmFlowLinesComputation::JoinHalves(int n, QVRTqmFlowSet& set) {
  // A flow runs from the far end of its backward half, through its seed, to the far end of its
  // forward half. The halves are not read again in the run: their lists move into the set.
  for (int k = 0; k < n; ++k) {
    // JoinLists takes non-const references, so a missing half needs an empty list that can be
    // bound.
    std::vector<double> noPoints[2];
    std::vector<int> noTriangles[2];
    const bool backward = _FirstHalves.HasFlowSlot(k), forward = _SecondHalves.HasFlowSlot(k);
    JoinLists(backward ? _FirstHalves.points[k].Vector() : noPoints[0], 3,
              forward ? _SecondHalves.points[k].Vector() : noPoints[1], set.points[k].Vector());
    JoinLists(backward ? _FirstHalves.triangles[k].Vector() : noTriangles[0], 1,
              forward ? _SecondHalves.triangles[k].Vector() : noTriangles[1], set.triangles[k].Vector());
  }
  // The per-triangle tables of the forward halves become the set's, and the backward lists join
  // them in place; the forward halves keep the set's former tables, emptied.
  set.flowsPerTriangle.swap(_SecondHalves.flowsPerTriangle);
  set.segmentFlows.swap(_SecondHalves.segmentFlows);
  set.segments.swap(_SecondHalves.segments);
  _SecondHalves.flowsPerTriangle.clear();
  _SecondHalves.segmentFlows.clear();
  _SecondHalves.segments.clear();
  for (int t = 0; t < _NbTriangles; ++t) {
    JoinInto(_FirstHalves.flowsPerTriangle[t].Vector(), 1, set.flowsPerTriangle[t].Vector());
    JoinInto(_FirstHalves.segmentFlows[t].Vector(), 1, set.segmentFlows[t].Vector());
    // Point triples read backwards: the two points of a backward segment swap.
    JoinInto(_FirstHalves.segments[t].Vector(), 3, set.segments[t].Vector());
  }
}

// JoinHalves indexes these tables without bounds checks, so each must have exactly _NbTriangles
// entries. After a join the tables of _SecondHalves are empty and the test fails until they are
// filled again.
bool QVRTqmFlowLinesComputation::HalvesCoverTriangles() const {
  for (const QVRTqmFlowSet* half : {&_FirstHalves, &_SecondHalves}) {
    const auto n = static_cast<std::size_t>(_NbTriangles);
    if (half->flowsPerTriangle.size() != n || half->segmentFlows.size() != n || half->segments.size() != n)
      return false;
  }
  return true;
}

void QVRTqmFlowLinesComputation::OrientFlows(int type, int n, QVRTqmFlowSet& set) const {
  const double res2 = _Resolution * _Resolution;
  for (int k = 0; k < n; ++k) {
    const QVRRawCollint& triangles = set.triangles[k];
    const QVRRawColldouble& points = set.points[k];
    if (points.IsEmpty() || triangles.IsEmpty()) continue;
    const int c = triangles.Size();
    int backward = 0, forward = 0;
    // Segment j, counted from 1, fills values 6(j - 1) to 6j - 1; the second condition ends the
    // loop when the points run out.
    for (int j = 1; j <= c && 6 * j <= points.Size(); ++j) {
      int t = triangles[j];
      bool fill = t >= 1 && t < static_cast<int>(m_isHoleFillTriangle.size()) && m_isHoleFillTriangle[t];
      const QVRMathVector& field = FieldDirection(type, t);
      // The negated comparison also passes over a NaN norm. Triangles passed over cast no vote but
      // still count in c.
      if (fill || !(field.SquareNorm() > res2)) continue;
      const double* s = points.Data() + 6 * (j - 1);
      QVRMathVector d(s[3] - s[0], s[4] - s[1], s[5] - s[2]);
      if (d.Dot(field) < 0.0)
        ++backward;
      else
        ++forward;
    }
    // With c = 5 and h = 2, 3 backward and 1 forward votes reverse the flow, 3 and 2 do not, and a
    // single backward vote does if the other four triangles were passed over.
    const int h = c / 2;
    bool reverse = false;
    if (c == 1)
      reverse = backward == 1;
    else if (backward > h)
      reverse = forward < h;
    else
      reverse = backward >= 1 && forward == 0;
    if (reverse) ReverseFlow(k, set);
  }
}

void QVRTqmFlowLinesComputation::KeepOneKindOfFlow(int type, int n, QVRTqmFlowSet& set) {
  QVRRawCollint closed, open;
  int withPoints = 0;
  for (int k = 0; k < n; ++k) {
    if (set.points[k].IsEmpty()) continue;
    ++withPoints;
    if (IsFlowClosed(_Resolution, k, set))
      closed.Append(k);
    else
      open.Append(k);
  }
  // On a tie the closed flows go: 2 closed and 2 open leave the open ones.
  const QVRRawCollint& removed = closed.Size() <= open.Size() ? closed : open;
  for (int k : removed.Vector()) RemoveFlowFromTriangles(k, set);
  if (!closed.IsEmpty() && !open.IsEmpty()) _RetryFlag = 1;
  // Uses the counts from before the removal: of 5 flows with points, 3 closed ones set the flag (3
  // > 2) and 2 do not.
  if (closed.Size() > withPoints / 2) {
    if (type == 1)
      _GrdConfusionFlag = 1;
    else
      _IsoConfusionFlag = 1;
  }
}

// Looks for doubles of flow k only in its middle triangle. A pair of segments closer than the
// resolution there leads to the fuller test by TestFlowProximity, which decides on the removal.
void QVRTqmFlowLinesComputation::MergeCoincidentFlows(int n, QVRTqmFlowSet& set) const {
  QVRResetTimes(kConfusionTimer);
  const double res2 = _Resolution * _Resolution;
  for (int k = 0; k < n; ++k) {
    const QVRRawCollint& triangles = set.triangles[k];
    if (set.points[k].IsEmpty() || triangles.IsEmpty()) continue;
    const int c = triangles.Size();
    // A flow of 7 triangles is sampled at its third, a flow of one triangle at that one.
    const int t = c / 2 >= 1 ? triangles[c / 2] : triangles[1];
    if (!set.HasTriangle(t)) continue;
    QVRRawCollint& list = set.segmentFlows[t - 1];
    const QVRRawColldouble& segs = set.segments[t - 1];
    // The list shrinks as flows are removed; the scan goes on with the positions it now has.
    for (int i = 1; i <= list.Size(); ++i) {
      const int a = list[i];
      // Copied because a removal can shift the entries of segs while the inner loop still compares
      // with this segment.
      double sa[6];
      std::copy_n(segs.Data() + 6 * (i - 1), 6, sa);
      for (int j = 1; j <= list.Size(); ++j) {
        const int b = list[j];
        if (b == a) continue;
        if (!(SegmentEndsSquareDistance(sa, segs.Data() + 6 * (j - 1)) < res2)) continue;
        // The flow with fewer points is to go, a on a tie. If it is in set.firstList, the other
        // flow is removed in its place.
        int candidate = a, keeper = b;
        if (set.points[b].Size() < set.points[a].Size()) std::swap(candidate, keeper);
        if (!TestFlowProximity(_Resolution, candidate, keeper, set)) continue;
        if (set.firstList.Locate(candidate)) std::swap(candidate, keeper);
        RemoveFlowFromTriangles(candidate, set);
      }
    }
  }
  if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut()) {
    double wall = 0.0, cpu = 0.0;
    QVRGetTimes(kConfusionTimer, wall, cpu);
    *out << " Time for Confusions Flows  = " << wall / 1000.0 << "\n";
  }
}

// Handles both ends of each open flow whose end triangle has a corner on the polygon boundary;
// closed flows have no ends to move.
void QVRTqmFlowLinesComputation::SnapEndsToFixedBoundaryPoints(int n, QVRTqmFlowSet& set) const {
  auto onPolygonLoop = [this](int v) {
    return v > 0 && v < static_cast<int>(m_onPolygonBoundary.size()) && m_onPolygonBoundary[v];
  };
  auto fixedCount = [this](int t) { return t >= 1 && t <= _NbTriangles ? _FixedBoundaryPoints[t - 1] : 0; };
  for (int k = 0; k < n; ++k) {
    QVRRawColldouble& points = set.points[k];
    const QVRRawCollint& triangles = set.triangles[k];
    if (points.Size() < 3 || triangles.IsEmpty() || IsFlowClosed(_Resolution, k, set)) continue;
    for (int end = 0; end < 2; ++end) {
      // With 12 values the last point starts at offset 9.
      const int offset = end == 0 ? 0 : points.Size() - 3;
      const int t = end == 0 ? triangles[1] : triangles[triangles.Size()];
      int v[3], nb[3];
      if (!_Polygon->GetTriangleNeighbours(t, v, nb)) continue;
      if (!onPolygonLoop(v[0]) && !onPolygonLoop(v[1]) && !onPolygonLoop(v[2])) continue;
      // Kept as a copy because MoveFlowEnd overwrites the list and still needs the former position
      // to find the matching end in the triangle's table.
      const QVRMathPoint old(points.Data() + offset);
      QVRMathPoint moved = old, projection;
      int kind = -1, number = -1, second = -1;
      if (ProjectPointOnPolygon(_Polygon, moved, kind, number, second, projection, 100.0) > 0) continue;
      if (kind == 2 || kind < 0 || (kind == 0 && !onPolygonLoop(number))) continue;
      std::vector<QVRMathPoint> fixed;
      // Fixed points of the three neighbours are candidates too; a neighbour number of 0 is passed
      // over.
      for (int cell : {t, nb[0], nb[1], nb[2]}) {
        if (cell == 0 || fixedCount(cell) <= 0 || !_FixedBoundaryPointArrays[cell - 1]) continue;
        const QVRMathPoint* array = _FixedBoundaryPointArrays[cell - 1];
        fixed.insert(fixed.end(), array, array + fixedCount(cell));
      }
      if (fixed.empty()) continue;
      QVRMathPoint snapped = old;
      ResearchOfTheClosestPoint(_Resolution, static_cast<int>(fixed.size()), fixed.data(), snapped);
      // The end segment, and its copy when a step along a mesh edge recorded it twice.
      const int segments = triangles.Size();
      const int last = end == 0 ? 1 : segments;
      const int neighbour = end == 0 ? 2 : segments - 1;
      // Tested before the first move, which would make the two copies differ. At the end of a flow
      // of 3 segments, values 12 to 17 are compared with 6 to 11.
      const bool twice = neighbour >= 1 && neighbour <= segments &&
                         std::equal(points.Data() + 6 * (last - 1), points.Data() + 6 * last,
                                    points.Data() + 6 * (neighbour - 1));
      MoveFlowEnd(set, k, last, end == 0, old, snapped);
      if (twice) MoveFlowEnd(set, k, neighbour, end == 0, old, snapped);
    }
  }
}

void QVRTqmFlowLinesComputation::MoveFlowEnd(QVRTqmFlowSet& set, int flow, int segment, bool start,
                                             const QVRMathPoint& old, const QVRMathPoint& moved) const {
  double* s = set.points[flow].Data() + 6 * (segment - 1) + (start ? 0 : 3);
  for (int c = 0; c < 3; ++c) s[c] = moved[c];
  // Its entry in the segment's triangle: the occurrence of the triangle at that position of the
  // flow, whose end near the old point moves (per-triangle segments keep their own direction).
  const QVRRawCollint& triangles = set.triangles[flow];
  const int t = triangles[segment];
  if (!set.HasTriangle(t)) return;
  int occurrence = 0;
  // A flow can cross a triangle more than once: with triangles 4 7 4 and segment 3 the occurrence
  // is 2, so the flow's second entry in triangle 4 is changed.
  for (int j = 1; j <= segment; ++j) occurrence += triangles[j] == t ? 1 : 0;
  const QVRRawCollint& list = set.segmentFlows[t - 1];
  int pos = 0;
  for (int i = 1; i <= list.Size() && occurrence > 0; ++i)
    if (list[i] == flow && --occurrence == 0) pos = i;
  std::vector<double>& segs = set.segments[t - 1].Vector();
  if (!pos || static_cast<int>(segs.size()) < 6 * pos) return;
  double* entry = segs.data() + 6 * (pos - 1);
  // The entry may run in the opposite direction to the flow, so the end is chosen by distance to
  // the old point and not by start.
  double* target = old.SquareDistanceTo(QVRMathPoint(entry)) < _Resolution * _Resolution ? entry : entry + 3;
  for (int c = 0; c < 3; ++c) target[c] = moved[c];
}

// True when the surroundings of the first and the last triangle, gathered over their corners,
// share a triangle. Flows of fewer than 5 triangles give false.
bool QVRTqmFlowLinesComputation::IsFlowNearlyClosed(const QVRRawCollint& triangles) const {
  if (!_Polygon || triangles.Size() - 1 < 4) return false;
  auto gather = [this](int t) {
    QVRRawCollint set, around;
    int v[3];
    if (!_Polygon->GetTriangle(t, v)) return set;
    for (int corner : v) {
      _Polygon->GetTrianglesAroundVertex(corner, around);
      set.Append(around);
    }
    set.RemoveDuplicates();
    return set;
  };
  QVRRawCollint a = gather(triangles[1]);
  QVRRawCollint b = gather(triangles[triangles.Size()]);
  for (int t : b.Vector())
    if (a.Locate(t)) return true;
  return false;
}
