// Inserted, removed and imposed flows.

#include "QVRTqmPolygonToBaseMeshImpl.h"

#include "QVRTqmFlowGeometry.h"
#include "QVRTqmFlowLinesTracer.h"
#include "QVRTqmP2QPrint.h"
#include "QVRTqmPointProjection.h"
#include "QVRTqmSingleFlowLineTracer.h"
#include "QVRTqmSwitches.h"

#include "QVRGeoFactory.h"
#include "QVRMathConstants.h"
#include "QVRTimes.h"

#include <cmath>
#include <new>
#include <unordered_map>

namespace {

constexpr double kSnapDivisor = 100.0;
constexpr int kImposedFlowsTimer = 12;
constexpr char kNoFlow[] = " Pb Pas de calcul de flux ==================== ";

// Internal flow code of a record's type: 1 gradient, 2 iso, 0 for a type the operator ignores.
int InternalCode(int type) { return type == 1 ? 1 : (type == 0 ? 2 : 0); }

// A null set ends the loop before its first pass, so it counts as having no points. `count` bounds
// the search, and callers pass the number the tracer reported together with the set.
bool HasFlowWithPoints(const QVRTqmFlowSet* flows, int count) {
  for (int f = 0; flows && f < count; ++f)
    if (flows->HasPoints(f)) return true;
  return false;
}

// Whether p lies on a kept flow of the set within the tolerance, away from that flow's ends: a
// flow traced through p would run along it.
bool LiesInsideKeptFlow(const QVRTqmFlowSet& set, const QVRRawCollint& kept, const QVRMathPoint& p,
                        double tolerance) {
  // Distances are compared squared throughout, so the tolerance is squared once here.
  const double t2 = tolerance * tolerance;
  for (int f : kept.Vector()) {
    if (f < 0 || f >= set.GetNbFlowSlots()) continue;
    const QVRRawColldouble& points = set.points[f];
    const int n = points.Size();
    // Points lie flat as x, y, z, two points to a segment, so one segment takes six numbers. A
    // flow with fewer has no segment to test and is passed over.
    if (n < 6) continue;
    const QVRMathPoint first(points[1], points[2], points[3]), last(points[n - 2], points[n - 1], points[n]);
    const bool closed = first.SquareDistanceTo(last) <= t2;
    // The exemption for the ends holds for open flows alone. On a closed flow the first and last
    // points meet at an ordinary place of the line, so a point there still counts as inside. A
    // point at an open end moves the search on to the next flow instead of ending it.
    if (!closed && (p.SquareDistanceTo(first) <= t2 || p.SquareDistanceTo(last) <= t2)) continue;
    // The array counts from 1: segment k = 1 reads entries 1 to 6 and k = 2 reads 7 to 12. The
    // bound 6 * k <= n leaves out an incomplete last segment.
    for (int k = 1; 6 * k <= n; ++k) {
      const QVRMathPoint a(points[6 * k - 5], points[6 * k - 4], points[6 * k - 3]);
      const QVRMathPoint b(points[6 * k - 2], points[6 * k - 1], points[6 * k]);
      if (PointSegmentSquareDistance(1.0, p, a, b) <= t2) return true;
    }
  }
  return false;
}

// Points met so far, on a grid of the tolerance's size: whether one lies within the tolerance.
class MetPoints {
public:
  // A tolerance of zero or less becomes 0. All points then share one cell, and Near answers true
  // for exactly equal coordinates alone.
  explicit MetPoints(double tolerance) : m_tolerance(tolerance > 0.0 ? tolerance : 0.0) {}
  bool Near(const QVRMathPoint& p) const {
    long long c[3];
    Cell(p, c);
    // Cells are as wide as the tolerance, so two points within it differ by at most one cell along
    // each axis, and these 27 cells are enough. With a tolerance of 0.5, x = 0.9 is in cell 1 and
    // x = 1.1 in cell 2, and the pair is found through the neighbour.
    for (long long dx = -1; dx <= 1; ++dx)
      for (long long dy = -1; dy <= 1; ++dy)
        for (long long dz = -1; dz <= 1; ++dz) {
          auto it = m_cells.find(Key(c[0] + dx, c[1] + dy, c[2] + dz));
          if (it == m_cells.end()) continue;
          for (const QVRMathPoint& q : it->second)
            if (p.SquareDistanceTo(q) <= m_tolerance * m_tolerance) return true;
        }
    return false;
  }
  // Nothing here rejects a near duplicate. The caller asks Near first, so that List holds one
  // entry per distinct place.
  void Add(const QVRMathPoint& p) {
    long long c[3];
    Cell(p, c);
    m_cells[Key(c[0], c[1], c[2])].push_back(p);
    for (int k = 0; k < 3; ++k) m_list.Append(p[k]);
  }
  /// x, y, z of each point, in the order met.
  const QVRRawColldouble& List() const { return m_list; }

private:
  void Cell(const QVRMathPoint& p, long long c[3]) const {
    // Rounding down keeps the cells equally wide on both sides of zero: with a tolerance of 0.5,
    // -0.2 falls in cell -1, where a plain cast would put it in cell 0.
    for (int k = 0; k < 3; ++k) c[k] = m_tolerance > 0.0 ? static_cast<long long>(std::floor(p[k] / m_tolerance)) : 0;
  }
  // Different cells can give the same key. Their points then share a bucket, which costs a few
  // more comparisons but no wrong answer, because Near measures the real distance to each point.
  static long long Key(long long x, long long y, long long z) {
    return (x * 73856093LL) ^ (y * 19349663LL) ^ (z * 83492791LL);
  }
  double m_tolerance;
  std::unordered_map<long long, std::vector<QVRMathPoint>> m_cells;
  QVRRawColldouble m_list;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared steps.

QVRTqmFieldMeshData QVRTqmPolygonToBaseMeshImpl::TracerMeshData() const {
  // The bound is cleared on a copy, so m_meshData keeps its own value for RunFlowLinesComputation,
  // which does pass it on.
  QVRTqmFieldMeshData data = m_meshData;
  data.m_numberBound = 0;
  return data;
}

// The list is emptied first, so without a flow computation the caller gets no stop triangles
// rather than old ones.
void QVRTqmPolygonToBaseMeshImpl::ReadStopTriangles(QVRRawCollint& triangles) const {
  triangles.RemoveAll();
  if (m_flowLines) m_flowLines->GetStopTriangles(triangles);
}

// Gives a tracer everything except the existing flows. Those come from GiveExistingFlows, which
// has to follow before Run when the new flow must take them into account; ComputeFlowThroughPoint
// leaves that step out.
void QVRTqmPolygonToBaseMeshImpl::PrepareTracer(QVRTqmFlowLinesTracer& tracer, const QVRMathPoint& point, int type,
                                               const QVRRawCollint& stopTriangles, bool pointTables) {
  tracer.SetCriticalPoints(m_maxima, m_minima, m_saddles);
  tracer.SetInputs(TracerMeshData());
  tracer.SetConstraints(&m_constraints);
  tracer.SetTriangleFieldVectors(m_fieldVectors.m_triangleCount, m_fieldVectors.m_gradients,
                                 m_fieldVectors.m_isoVectors, m_fieldVectors.m_centroids);
  tracer.SetStartPoint(point.GetCoordinates(), type);
  tracer.SetStopTriangles(stopTriangles);
  // The tables exist once DiscretizeBoundary has filled them. The tracer receives bare pointers
  // into this object's vectors, so these must not be resized while the tracer is in use.
  if (pointTables && m_boundaryDiscretized && !m_boundaryPointCounts.empty())
    tracer.SetPointTables(m_boundaryPointCounts.data(), m_boundaryPoints.data());
}

void QVRTqmPolygonToBaseMeshImpl::ReadKeptFlows(QVRRawCollint& grdKept, QVRRawCollint& isoKept) const {
  grdKept.RemoveAll();
  isoKept.RemoveAll();
  if (!m_flowCount) return;
  m_flowCount->GetGrdFlowList(grdKept);
  m_flowCount->GetIsoFlowList(isoKept);
}

// Reads m_distance as it stands, so a caller that wants the current distances of the flow count
// calls TakeDistancesFromFlowCount beforehand. With no set for the type the tracer is left without
// existing flows.
void QVRTqmPolygonToBaseMeshImpl::GiveExistingFlows(QVRTqmFlowLinesTracer& tracer, int code, int firstKeptAway) {
  const QVRTqmFlowSetPtr& set = code == 1 ? m_grdFlows : m_isoFlows;
  if (!set) return;
  QVRRawCollint grdKept, isoKept;
  ReadKeptFlows(grdKept, isoKept);
  const int slot = TypeSlot(code);
  tracer.InitTracing(firstKeptAway, set->count, set.get(), code == 1 ? grdKept : isoKept, set->firstList,
                     m_distance[slot], code == 1 ? m_grdConfusionFlag : m_isoConfusionFlag);
}

void QVRTqmPolygonToBaseMeshImpl::TakeDistancesFromFlowCount() {
  if (!m_flowCount) return;
  m_distance[TypeSlot(1)] = m_flowCount->GetDistance(1);
  m_distance[TypeSlot(2)] = m_flowCount->GetDistance(2);
}

// Has to follow every change made through m_flowCount; otherwise the members, the base mesh engine
// and the flow computation would go on with the sets from before the change. The updates form a
// chain: without a base mesh engine the flow computation is not reached either.
void QVRTqmPolygonToBaseMeshImpl::RefreshFlowSets() {
  if (!m_flowCount) return;
  m_flowCount->ExchangeGrdFlows(0, m_grdFlows);
  m_flowCount->ExchangeIsoFlows(0, m_isoFlows);
  if (!m_baseMeshEngine) return;
  m_baseMeshEngine->SetGradientFlows(m_grdFlows);
  m_baseMeshEngine->SetIsoFlows(m_isoFlows);
  if (!m_flowLines) return;
  // Local pointers go into the calls, so whatever these do to their arguments, m_grdFlows and
  // m_isoFlows still point to the same sets.
  QVRTqmFlowSetPtr gradient = m_grdFlows, iso = m_isoFlows;
  m_flowLines->AccessGradientFlows(0, gradient);
  m_flowLines->AccessIsoFlows(0, iso);
}

// Gives up the reference held on each recorded end and empties the list, so that the ends of one
// imposed run do not mix with those of the next.
void QVRTqmPolygonToBaseMeshImpl::ReleaseFlowEndPoints() {
  for (QVRTqmP2QFlowImposedPoint* p : m_flowEndPoints.Vector())
    if (p) p->Release();
  m_flowEndPoints.RemoveAll();
}

// Two imposed points, iso then gradient, at the far end of a flow traced from the boundary.
void QVRTqmPolygonToBaseMeshImpl::RecordFlowEnds(const QVRTqmFlowLinesTracer& tracer) {
  const double* startEnd = nullptr;
  const double* farEnd = nullptr;
  int kind = -1, first = -1, second = -1;
  tracer.GetLastPointPosition(startEnd, farEnd, kind, first, second);
  // A trace without a far end records nothing.
  if (!farEnd) return;
  double xyz[3] = {farEnd[0], farEnd[1], farEnd[2]};
  // Both types are recorded whichever type was traced, and both carry the same place on the
  // polygon.
  for (QVRTqmTypeOfFlow type : {QVRTqmIsoFlow, QVRTqmGradientFlow}) {
    QVRTqmP2QFlowImposedPoint* end = QVRTqmCreateP2QFlowImposedPoint(xyz, type);
    if (!end) continue;
    end->SetPositionOnPolygon(kind, first, second);
    m_flowEndPoints.Append(end);
  }
}

// On the open boundary loops an iso flow may not start on a constraint, a gradient flow only on
// one.
bool QVRTqmPolygonToBaseMeshImpl::PassesBorderRule(int type, int kind, int first, int second) const {
  // Kind 0 is a vertex, named by `first`, and kind 1 an edge between `first` and `second`. A point
  // of another kind is on neither, so the rule does not concern it.
  if (kind != 0 && kind != 1) return true;
  unsigned char onConstraint = 0, onLoops = 0;
  // A vertex has no second number, so -1 is passed in its place.
  LocateVerticesOnConstraints(&m_constraints, m_meshData.m_openLoops, first, kind == 1 ? second : -1, onConstraint,
                              onLoops);
  if (!onLoops) return true;
  // Example: a loop vertex that is on a constraint refuses type 0 and accepts type 1; a loop
  // vertex off the constraints does the opposite.
  return type == 0 ? !onConstraint : onConstraint != 0;
}

// ---------------------------------------------------------------------------------------------
// Insertion and removal.

void QVRTqmPolygonToBaseMeshImpl::AddInsertionPoint(QVRTqmP2QFlowInsertionPoint* point) {
  if (!point) return;
  const int type = point->GetType();
  const int code = InternalCode(type);
  if (!code) return;
  // The record is referenced and listed before any tracing, so it stays in m_insertionPoints even
  // when one of the returns below means that no flow is added.
  point->AddRef();
  m_insertionPoints.Append(point);
  const QVRMathPoint xyz(point->GetCoordinates());
  const QVRTqmFlowSetPtr& existing = code == 1 ? m_grdFlows : m_isoFlows;
  const int slot = TypeSlot(code);
  // A point on a flow of its type already has its flow: a second one would run beside the first
  // (along a border flow, into the cells next to the border) and fold the base mesh there.
  if (existing && m_factory && m_flowCount) {
    QVRRawCollint grdKept, isoKept;
    ReadKeptFlows(grdKept, isoKept);
    // The tolerance is ten times the resolution. A point at an open end of a kept flow is not
    // stopped here, so a flow can still be continued from there.
    if (LiesInsideKeptFlow(*existing, code == 1 ? grdKept : isoKept, xyz, 10.0 * m_factory->GetResolution(0))) return;
  }

  // Both tracers live until the flows they hand out have been added.
  QVRTqmSingleFlowLineTracer older(m_factory, m_polygon);
  QVRTqmFlowLinesTracer newer(m_factory, m_polygon);
  int count = 0;
  const QVRTqmFlowSet* flows = nullptr;
  // Outside the fitting mode the older tracer runs with m_distance as last stored; in the fitting
  // mode the newer one runs after the distances have been read again from the flow count.
  if (!m_fittingMode) {
    older.SetCriticalPoints(m_maxima, m_minima, m_saddles);
    older.SetMeshData(TracerMeshData());
    older.SetP2QConstraints(&m_constraints);
    older.SetTriangleFieldVectors(m_fieldVectors.m_triangleCount, m_fieldVectors.m_gradients,
                                  m_fieldVectors.m_isoVectors, m_fieldVectors.m_centroids);
    older.SetInsertionPoint(xyz.GetCoordinates(), type);
    // Without a flow count or a set of this type, the tracer runs with no flows to keep away from.
    if (m_flowCount && existing) {
      QVRRawCollint grdKept, isoKept;
      ReadKeptFlows(grdKept, isoKept);
      older.SetFlowSet(existing->count, existing.get(), code == 1 ? grdKept : isoKept, m_distance[slot],
                       code == 1 ? m_grdConfusionFlag : m_isoConfusionFlag);
    }
    older.Run();
    older.GetResult(count, flows);
  } else {
    QVRRawCollint stopTriangles;
    ReadStopTriangles(stopTriangles);
    PrepareTracer(newer, xyz, type, stopTriangles, true);
    // The traced flow could not be stored anywhere without a flow count, so the trace is not
    // started.
    if (!m_flowCount) return;
    TakeDistancesFromFlowCount();
    GiveExistingFlows(newer, code, existing ? existing->count : 0);
    newer.Run();
    newer.GetFlows(count, flows);
  }
  // A trace whose flows were all emptied adds nothing.
  if (count == 0 || !HasFlowWithPoints(flows, count) || !m_flowCount) return;
  // The -1 says that the start lies on no existing flow; the imposed run passes the tracer's own
  // answer here.
  m_flowCount->AddFlow(code, *flows, -1);
  RefreshFlowSets();
}

void QVRTqmPolygonToBaseMeshImpl::AddRemovingPoint(QVRTqmP2QFlowRemovingPoint* point) {
  // Unlike an insertion point, a removing point is neither referenced nor listed when there is no
  // flow count to remove from.
  if (!point || !m_flowCount) return;
  const int code = InternalCode(point->GetType());
  if (!code) return;
  point->AddRef();
  m_removingPoints.Append(point);
  m_flowCount->RemoveFlow(code, point->GetCoordinates());
  RefreshFlowSets();
}

// ---------------------------------------------------------------------------------------------
// A flow through a point, for the caller only.

int QVRTqmPolygonToBaseMeshImpl::ComputeFlowThroughPoint(const double point[3], int type, int& count,
                                                         QVRMathPoint*& points) {
  // Cleared before anything can fail, so each failing return leaves a count of 0 and a null array.
  // On success the array belongs to the caller, who frees it with delete[]. The flow is not added
  // to the flow count or to the sets.
  count = 0;
  points = nullptr;
  QVRRawCollint stopTriangles;
  ReadStopTriangles(stopTriangles);
  if (!point || (type != 0 && type != 1)) {
    QVRTqmP2QAlwaysOut() << " ComputeFlowThroughPoint: no point, or a type other than 0 and 1" << "\n";
    return 1;
  }
  QVRMathPoint copy(point), projection;
  int kind = -1, first = -1, second = -1;
  if (ProjectPointOnPolygon(m_polygon, copy, kind, first, second, projection, kSnapDivisor) > 0) return 1;

  QVRTqmFlowLinesTracer tracer(m_factory, m_polygon);
  PrepareTracer(tracer, copy, type, stopTriangles, false);
  // A negative code is handed back unchanged. Other codes do not decide the outcome: the flow set
  // read below does.
  int result = tracer.Run();
  if (result < 0) return result;
  int n = 0;
  const QVRTqmFlowSet* flows = nullptr;
  tracer.GetFlows(n, flows);
  // m counts points, three numbers each. It is read when there is exactly one flow, and fewer than
  // four points, that is two segments, are refused.
  const int m = n == 1 ? flows->points[0].Size() / 3 : 0;
  if (n != 1 || m < 4) {
    QVRTqmP2QAlwaysOut() << kNoFlow << "\n";
    return 1;
  }
  // The start point, the end point of every segment, and the last point once more.
  const int k = (m - 2) / 2 + 1;
  // Example with 3 segments, m = 6: k is (6 - 2) / 2 + 1 = 3 and size is 5. The loop takes points
  // 1, 3 and 5, so the polyline holds points 0, 1, 3, 5 and 5 again.
  const int size = k + 2;
  QVRMathPoint* polyline = new (std::nothrow) QVRMathPoint[size];
  if (!polyline) return 1;
  const double* p = flows->points[0].Data();
  polyline[0] = QVRMathPoint(p);
  for (int j = 1; j <= k; ++j) polyline[j] = QVRMathPoint(p + 3 * (2 * j - 1));
  polyline[size - 1] = QVRMathPoint(p + 3 * (m - 1));
  points = polyline;
  count = size;
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Imposed flows.

int QVRTqmPolygonToBaseMeshImpl::RunImposedFlows(QVRListPtrQVRTqmP2QFlowImposedPoint* points, bool insert) {
  // With `insert` the traced flows replace those of the flow count; without it the far ends alone
  // are recorded and the flow sets stay as they are.
  return insert ? RunImposedFlowsWithInsertion(points) : ComputeImposedFlowEnds(points);
}

void QVRTqmPolygonToBaseMeshImpl::CopyImposedPoints(const QVRListPtrQVRTqmP2QFlowImposedPoint& points) {
  // The copy holds its own reference on every entry, whatever the tracing does with it.
  QVRListPtrQVRTqmP2QFlowImposedPoint copy = points;
  // The new references are taken before the old ones are released, so a record present in both
  // lists does not lose its last reference in between.
  for (QVRTqmP2QFlowImposedPoint* p : copy.Vector())
    if (p) p->AddRef();
  for (QVRTqmP2QFlowImposedPoint* p : m_imposedPointsCopy.Vector())
    if (p) p->Release();
  m_imposedPointsCopy.Swap(copy);
}

// Projects the point (snapped to a close vertex or edge), applies the border rule, then feeds and
// runs the tracer. False when the point is passed over; `result` is the tracer's.
bool QVRTqmPolygonToBaseMeshImpl::TraceImposedPoint(const QVRTqmP2QFlowImposedPoint& point,
                                                    const QVRRawCollint& stopTriangles, int firstKeptAway,
                                                    QVRTqmFlowLinesTracer& tracer, int& result) {
  const int type = point.GetType();
  // The tracer starts from `copy`, the point handed to the projection, and not from `projection`.
  // When false is returned `result` is untouched, so callers test the return value before reading
  // it.
  QVRMathPoint copy(point.GetCoordinates()), projection;
  int kind = -1, first = -1, second = -1;
  if (ProjectPointOnPolygon(m_polygon, copy, kind, first, second, projection, kSnapDivisor) > 0) return false;
  if (!PassesBorderRule(type, kind, first, second)) return false;
  PrepareTracer(tracer, copy, type, stopTriangles, true);
  GiveExistingFlows(tracer, InternalCode(type), firstKeptAway);
  result = tracer.Run();
  return true;
}

// Traces each distinct imposed point, adds its flow, and at the end takes out the flows that were
// there before. A null or empty list gives 0, a missing factory or engine 1. A point that yields
// no flow also makes the result 1, but the remaining points are still traced.
int QVRTqmPolygonToBaseMeshImpl::RunImposedFlowsWithInsertion(QVRListPtrQVRTqmP2QFlowImposedPoint* points) {
  if (!m_factory) return 1;
  QVRResetTimes(kImposedFlowsTimer);
  const double r = m_factory->GetResolution(0);
  if (!points) return 0;
  // Copied before the test for an empty list, so an empty list also clears the points of an
  // earlier run.
  CopyImposedPoints(*points);
  if (points->IsEmpty()) return 0;
  ReleaseFlowEndPoints();
  if (!m_flowCount) return 1;

  // Back to the flows the count runs kept.
  m_flowCount->ResetFlows();
  QVRRawCollint grdSnapshot, isoSnapshot;
  // Read after the reset and before the first AddFlow: these lists name the flows removed at the
  // end, and a later reading would include the new ones.
  m_flowCount->GetGrdResult(grdSnapshot);
  m_flowCount->GetIsoResult(isoSnapshot);
  TakeDistancesFromFlowCount();
  // Fixed before the loop, so every point of a type gets the same number although the sets change
  // with each added flow.
  const int firstKeptAway[2] = {m_grdFlows ? m_grdFlows->count : 0, m_isoFlows ? m_isoFlows->count : 0};
  QVRRawCollint stopTriangles;
  ReadStopTriangles(stopTriangles);

  // Points closer than the resolution to an earlier point of the same type are traced once.
  const QVRListPtrQVRTqmP2QFlowImposedPoint& list = m_imposedPointsCopy;
  std::vector<unsigned char> keep(list.Size(), 1);
  // One grid per type, so an iso and a gradient point at the same place are both traced.
  MetPoints met[2] = {MetPoints(r), MetPoints(r)};
  for (int i = 1; i <= list.Size(); ++i) {
    const QVRTqmP2QFlowImposedPoint* p = list[i];
    if (!p || !InternalCode(p->GetType())) continue;
    MetPoints& same = met[TypeSlot(InternalCode(p->GetType()))];
    const QVRMathPoint xyz(p->GetCoordinates());
    // A dropped point is not added to the grid. With r = 0.01 and points at x = 0, 0.008 and
    // 0.016, the second is dropped against the first, and the third is kept because it is measured
    // from 0 and not from 0.008.
    if (same.Near(xyz))
      keep[i - 1] = 0;
    else
      same.Add(xyz);
  }

  int result = 0;
  bool seen[2] = {false, false};
  for (int i = 1; i <= list.Size(); ++i) {
    const QVRTqmP2QFlowImposedPoint* p = list[i];
    if (!p || !keep[i - 1] || !InternalCode(p->GetType())) continue;
    const int code = InternalCode(p->GetType()), slot = TypeSlot(code);
    // Set before the trace, so a type whose points were all passed over still has its values set
    // and its earlier flows removed below.
    seen[slot] = true;
    QVRTqmFlowLinesTracer tracer(m_factory, m_polygon);
    int run = 0;
    // A point that is passed over, or a negative tracer code, leaves `result` as it is; an empty
    // trace below sets it to 1.
    if (!TraceImposedPoint(*p, stopTriangles, firstKeptAway[slot], tracer, run) || run < 0) continue;
    int count = 0;
    const QVRTqmFlowSet* flows = nullptr;
    tracer.GetFlows(count, flows);
    if (count == 0) {
      QVRTqmP2QAlwaysOut() << kNoFlow << "\n";
      result = 1;
      continue;
    }
    RecordFlowEnds(tracer);
    int onFlow = -1;
    tracer.GetStartOnExistingFlow(onFlow);
    m_flowCount->AddFlow(code, *flows, onFlow);
    // Done inside the loop so that the next point's tracer is given the flow just added.
    RefreshFlowSets();
    if (!m_baseMeshEngine || !m_flowLines) return 1;
  }

  // Each traced type is joined at its imposed values and drops the flows the count runs kept.
  for (int slot = 0; slot < 2; ++slot) {
    if (!seen[slot]) continue;
    const int code = slot == 0 ? 1 : 2;
    // The values are the coordinates of all distinct points of the type, including those that
    // produced no flow.
    m_flowCount->SetTypeValues(code, met[slot].List(), 1);
    m_flowCount->RemoveFlows(code, slot == 0 ? grdSnapshot : isoSnapshot);
  }
  RefreshFlowSets();
  if (!m_baseMeshEngine) return 1;
  m_baseMeshEngine->SetSplitOptions(false, QVRPI / 4.0, 0.0);
  if (!m_flowLines) return 1;
  if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut()) {
    double wall = 0.0, cpu = 0.0;
    QVRGetTimes(kImposedFlowsTimer, wall, cpu);
    *out << "\n" << "      Time for Imposed Flows  = " << wall / 1000.0 << "\n" << "\n";
  }
  return result;
}

// Traces each point for its far end and adds nothing to the flow count. Near duplicates are not
// filtered, so each one records its own pair of ends. Points that fail are passed over, and the
// result is still 0.
int QVRTqmPolygonToBaseMeshImpl::ComputeImposedFlowEnds(QVRListPtrQVRTqmP2QFlowImposedPoint* points) {
  if (!m_factory) return 1;
  if (!points || points->IsEmpty()) return 0;
  ReleaseFlowEndPoints();
  QVRRawCollint stopTriangles;
  ReadStopTriangles(stopTriangles);
  // One reading is enough for all points, because this loop leaves the flow count unchanged.
  TakeDistancesFromFlowCount();
  for (int i = 1; i <= points->Size(); ++i) {
    const QVRTqmP2QFlowImposedPoint* p = (*points)[i];
    if (!p || !InternalCode(p->GetType())) continue;
    const QVRTqmFlowSetPtr& existing = InternalCode(p->GetType()) == 1 ? m_grdFlows : m_isoFlows;
    QVRTqmFlowLinesTracer tracer(m_factory, m_polygon);
    int run = 0;
    if (TraceImposedPoint(*p, stopTriangles, existing ? existing->count : 0, tracer, run) && run >= 0)
      RecordFlowEnds(tracer);
  }
  return 0;
}

int QVRTqmPolygonToBaseMeshImpl::Run_ComputeFlowLinesWithImposedPoints(QVRListPtrQVRTqmP2QFlowImposedPoint* points,
                                                                        bool flag) {
  // The flow runs read a copy that holds one reference per record, not the caller's list.
  std::vector<QVRTqmRefHolder<QVRTqmP2QFlowImposedPoint>> references;
  QVRListPtrQVRTqmP2QFlowImposedPoint copy;
  // Three points or fewer switch the mode off: the lists swapped in below are then empty, and the
  // run is an ordinary flow run.
  m_imposedPointMode = points && points->Size() >= 4;
  if (m_imposedPointMode) {
    copy = *points;
    for (QVRTqmP2QFlowImposedPoint* p : copy.Vector()) references.push_back(QVRTqmRefHolder<QVRTqmP2QFlowImposedPoint>::Share(p));
  }
  // The swap leaves the previous references in the local vector, so the earlier records are
  // released when this method returns, after the new flow run.
  m_imposedModeReferences.swap(references);
  m_imposedModeList.Swap(copy);
  // Points to the member list and not to the caller's, so it stays valid after the return.
  m_imposedPoints = m_imposedPointMode ? &m_imposedModeList : nullptr;
  // This method sets the byte but does not clear it: a later call with `flag` false keeps the 1.
  if (flag) m_imposedKeptByte = 1;
  return Run_ComputeFlowLines();
}
