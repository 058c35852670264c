/*
 * Traces flow lines across the triangles of a polygon from one start point, as gradient lines in
 * mode 1 and iso lines in mode 0, using the walking and storage of the base class. The setters
 * come first; Run then opens a polygon session, builds the lookups, prepares the start, traces,
 * joins the halves and adjusts their ends. Preparation projects the start onto the polygon and
 * tests it against flows that already exist. Results stay in members, and the getters read them
 * after Run.
 */
#include "QVRTqmFlowLinesTracer.h"

#include "QVRTqmFlowGeometry.h"
#include "QVRTqmP2QPrint.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmPointProjection.h"

#include "QVRFyrPolygon.h"

#include <algorithm>
#include <new>
#include <unordered_set>

namespace {

constexpr double kSnapDivisor = 100.0;
constexpr double kParameterTolerance = 1.0e-6;
// Passing this count only prints a message; the flow is still joined and kept.
constexpr int kBizarreFlowPoints = 5000;

// A segment is six doubles, one end at 0 to 2 and the other at 3 to 5. Squared distances are
// compared with the squared resolution, so no root is needed.
bool NearSegmentEnd(const QVRMathPoint& p, const double* segment, double resolution2) {
  return p.SquareDistanceTo(QVRMathPoint(segment)) < resolution2 ||
         p.SquareDistanceTo(QVRMathPoint(segment + 3)) < resolution2;
}

}  // namespace

QVRTqmFlowLinesTracer::QVRTqmFlowLinesTracer(QVRGeoFactory* factory, QVRFyrPolygon* polygon)
    : QVRTqmFlowLineWalker(factory, polygon, false) {}

QVRTqmFlowLinesTracer::~QVRTqmFlowLinesTracer() = default;

void QVRTqmFlowLinesTracer::SetInputs(const QVRTqmFieldMeshData& data) { StoreInputs(data); }

void QVRTqmFlowLinesTracer::SetConstraints(QVRListPtrQVRTqmP2QConstraint* constraints) {
  StoreConstraints(constraints);
}

// Any mode is accepted here; Run refuses values other than 0 and 1, and only after Prepare has
// succeeded.
void QVRTqmFlowLinesTracer::SetStartPoint(const double point[3], int mode) {
  m_startPoint = QVRMathPoint(point);
  m_mode = mode;
}

void QVRTqmFlowLinesTracer::SetStopTriangles(const QVRRawCollint& triangles) { m_stopTriangles = triangles; }

void QVRTqmFlowLinesTracer::SetMarkedTriangles(const QVRRawCollint& triangles) { m_markedTriangles = triangles; }

// Entry t - 1 belongs to triangle t. Only the pointers are kept, so both tables must stay alive
// through Run. If either is null, neither the start nor the flow ends are snapped.
void QVRTqmFlowLinesTracer::SetPointTables(const int* counts, const QVRMathPoint* const* points) {
  m_pointCounts = counts;
  m_points = points;
}

void QVRTqmFlowLinesTracer::InitTracing(int firstKeptAway, int existingCount, const QVRTqmFlowSet* existing,
                                        const QVRRawCollint& listed, const QVRRawCollint& excluded, double distance,
                                        unsigned char confusion) {
  m_firstKeptAway = firstKeptAway;
  StoreListedFlows(existingCount, existing, listed, distance, confusion);
  // One flag per flow slot, cleared on each call. Excluded numbers outside the slots are dropped,
  // and without an existing set the table is empty.
  m_isExcluded.assign(existing ? existing->GetNbFlowSlots() : 0, 0);
  for (int f : excluded.Vector())
    if (f >= 0 && f < static_cast<int>(m_isExcluded.size())) m_isExcluded[f] = 1;
}

// A nonzero result of Prepare is handed on unchanged: 1 when the start cannot be projected or
// placed, -1 when it is refused by an excluded flow or the working sets cannot be allocated.
int QVRTqmFlowLinesTracer::Run() {
  if (!m_polygon) return kRunFailed;
  QVRTqmPolygonSession session(m_polygon);
  if (!BuildLookups()) return kRunFailed;
  int result = Prepare();
  if (result != 0) return result;
  // Trace types are not the modes: mode 1 traces type 1, mode 0 traces type 2.
  if (m_mode == 1) return Trace(1);
  if (m_mode == 0) return Trace(2);
  QVRTqmP2QAlwaysOut() << "QVRTqmFlowLinesTracer::Run: mode " << m_mode << " is neither 0 (iso) nor 1 (gradient)\n";
  return kRunFailed;
}

// The caller gets a pointer to the tracer's own result, usable only while the tracer lives.
void QVRTqmFlowLinesTracer::GetFlows(int& count, const QVRTqmFlowSet*& flows) const {
  count = m_resultCount;
  flows = &m_result;
}

bool QVRTqmFlowLinesTracer::GetStartOnExistingFlow(int& flow) const {
  flow = m_startFlow;
  return m_startOnFlow;
}

// Both pointers lead into this object and are null when the end was not recorded. The far end is
// projected again at each call to find the element it lies on, and all three numbers are -1 when
// there is none.
void QVRTqmFlowLinesTracer::GetLastPointPosition(const double*& startEnd, const double*& farEnd, int& kind,
                                                 int& first, int& second) const {
  startEnd = m_hasStartEnd ? m_startEnd : nullptr;
  farEnd = m_hasFarEnd ? m_farEnd : nullptr;
  kind = first = second = -1;
  if (!m_hasFarEnd) return;
  QVRMathPoint p(m_farEnd), projection;
  if (ProjectPointOnPolygon(m_polygon, p, kind, first, second, projection, kSnapDivisor) != 0)
    kind = first = second = -1;
}

// The distance test runs only in a triangle marked for listed flows, with neither the confusion
// nor the fill triangle flag set; elsewhere the step is allowed at once. The predicate selects
// flows by number: with m_firstKeptAway at 3 it is false for 0 to 2 and true from 3 on.
bool QVRTqmFlowLinesTracer::ExistingFlowsAllow(int f, int t, const QVRMathPoint& p, const QVRMathPoint& q) const {
  (void)f;
  if (t < 1 || t > static_cast<int>(m_listedMarks.size()) || !m_listedMarks[t - 1] || m_confusion ||
      m_fillTriangleFlag)
    return true;
  return KeptAwayFromExisting(t, p, q, [this](int g) { return g >= m_firstKeptAway; });
}

// ---------------------------------------------------------------------------------------------
// Preparation.

void QVRTqmFlowLinesTracer::GatherCandidateTriangles(int kind, int first, int second,
                                                     QVRRawCollint& triangles) const {
  triangles.RemoveAll();
  // The projection kind decides how to read the numbers: 0 is a vertex, 1 an edge given by two
  // vertices, 2 a triangle. Any other kind leaves the list empty.
  if (kind == 0) {
    m_polygon->GetTrianglesAroundVertex(first, triangles);
  } else if (kind == 1) {
    int t1 = 0, t2 = 0;
    m_polygon->GetTrianglesAroundEdge(first, second, t1, t2);
    // Triangle numbers start at 1, so 0 means that the edge has no triangle on this side.
    if (t1) triangles.Append(t1);
    if (t2) triangles.Append(t2);
  } else if (kind == 2) {
    triangles.Append(first);
  }
}

// Pools the table points of all the given triangles and lets one closest-point search work on
// them. Without candidates it returns false and leaves the point as it was.
bool QVRTqmFlowLinesTracer::SnapToPointTables(const QVRRawCollint& triangles, QVRMathPoint& point) const {
  std::vector<QVRMathPoint> candidates;
  for (int t : triangles.Vector()) {
    if (t < 1 || t > m_triangleCount) continue;
    int n = m_pointCounts[t - 1];
    if (n > 0 && m_points[t - 1]) candidates.insert(candidates.end(), m_points[t - 1], m_points[t - 1] + n);
  }
  if (candidates.empty()) return false;
  ResearchOfTheClosestPoint(m_resolution, static_cast<int>(candidates.size()), candidates.data(), point);
  return true;
}

int QVRTqmFlowLinesTracer::Prepare() {
  FreeWorkingSets();
  m_allStartMarked = false;
  if (!m_polygon) return 1;
  int kind = -1, first = -1, second = -1;
  QVRMathPoint p = m_startPoint, projection;
  if (ProjectPointOnPolygon(m_polygon, p, kind, first, second, projection, kSnapDivisor) != 0) return 1;
  // A start projected onto a vertex is not snapped.
  const bool snap = m_pointCounts && m_points && (kind == 1 || kind == 2);
  QVRRawCollint candidates;
  if (m_mode == 1 || snap) GatherCandidateTriangles(kind, first, second, candidates);
  // A gradient start whose candidate triangles are all marked skips the first closure tests.
  if (m_mode == 1) {
    std::unordered_set<int> marked(m_markedTriangles.Vector().begin(), m_markedTriangles.Vector().end());
    m_allStartMarked = std::all_of(candidates.Vector().begin(), candidates.Vector().end(),
                                   [&marked](int t) { return marked.count(t) != 0; });
  }
  if (snap) SnapToPointTables(candidates, projection);
  // PlaceStart receives the snapped projection rather than the caller's point, so it has to follow
  // the snap.
  if (!PlaceStart(kind, first, second, projection)) return 1;
  if (!LocateStartOnExistingFlows()) return -1;
  // Each start is followed as two halves that JoinHalves later puts together: 3 starts need 6
  // working sets.
  m_startCount *= 2;
  return AllocateWorkingSets(m_startCount) ? 0 : -1;
}

// A start on a segment end of an excluded flow is refused (false); one on another flow is noted.
bool QVRTqmFlowLinesTracer::LocateStartOnExistingFlows() {
  m_startOnFlow = false;
  m_startFlow = -1;
  if (!m_existing) return true;
  auto excluded = [this](int g) { return g >= 0 && g < static_cast<int>(m_isExcluded.size()) && m_isExcluded[g]; };
  // The first pass looks only at excluded flows and the second only at the others. An excluded
  // flow thus refuses the start even if another flow would be met in an earlier triangle.
  for (int pass = 0; pass < 2 && !m_startOnFlow; ++pass) {
    for (int t : m_startTriangles.Vector()) {
      if (!m_existing->HasTriangle(t)) continue;
      const QVRRawCollint& entries = m_existing->segmentFlows[t - 1];
      const QVRRawColldouble& segments = m_existing->segments[t - 1];
      // Entry e owns the six doubles from 6 * (e - 1): entry 2 reads 6 to 11 and needs a list of
      // at least 12.
      for (int e = 1; e <= entries.Size() && segments.Size() >= 6 * e; ++e) {
        int g = entries[e];
        if (excluded(g) != (pass == 0)) continue;
        if (!NearSegmentEnd(m_startPoint, segments.Data() + 6 * (e - 1), m_resolution2)) continue;
        if (pass == 0) return false;
        m_startOnFlow = true;
        m_startFlow = g;
        break;
      }
      if (m_startOnFlow) break;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Tracing and post-processing.

int QVRTqmFlowLinesTracer::Trace(int type) {
  const int n = TraceFromStart(type, kParameterTolerance);
  for (int i = 0; i < n; ++i)
    if (HalfPointCount(i) > kBizarreFlowPoints) QVRTqmP2QAlwaysOut() << " Flow bizarre = " << i << "\n";
  return PostProcess(type, n);
}

// Snapping needs the joined flows, and the end points are recorded last so that they carry the
// snapped coordinates.
int QVRTqmFlowLinesTracer::PostProcess(int type, int n) {
  if (JoinHalves(type, n, nullptr) != 0) return 1;
  if (m_pointCounts && m_points) SnapBoundaryEnds();
  RecordEndPoints(n);
  return m_factory ? 0 : 1;
}

bool QVRTqmFlowLinesTracer::TriangleTouchesInitialLoops(int t) const {
  int v[3];
  if (!m_polygon->GetTriangle(t, v)) return false;
  return IsOnInitialLoops(v[0]) || IsOnInitialLoops(v[1]) || IsOnInitialLoops(v[2]);
}

// Open flow ends in a triangle touching the initial loops move onto the closest boundary point
// of that triangle or of its neighbours.
void QVRTqmFlowLinesTracer::SnapBoundaryEnds() {
  for (int i = 0; i < m_resultCount; ++i) {
    QVRRawColldouble& points = m_result.points[i];
    const QVRRawCollint& triangles = m_result.triangles[i];
    // A closed flow has no ends to move.
    if (points.Size() < 3 || triangles.IsEmpty() || IsFlowClosed(m_resolution, i, m_result)) continue;
    for (int end = 0; end < 2; ++end) {
      int t = end == 0 ? triangles[1] : triangles[triangles.Size()];
      if (!TriangleTouchesInitialLoops(t)) continue;
      int v[3], neighbours[3];
      if (!m_polygon->GetTriangleNeighbours(t, v, neighbours)) continue;
      QVRRawCollint around;
      around.Append(t);
      for (int nb : neighbours)
        if (nb) around.Append(nb);
      // The last point takes the last three doubles: 4 points make 12 values, so it starts at 9.
      int offset = end == 0 ? 0 : points.Size() - 3;
      // The old position is kept because it identifies the matching segment end further down.
      QVRMathPoint old(points.Data() + offset), snapped = old;
      if (!SnapToPointTables(around, snapped)) continue;
      std::copy_n(snapped.GetCoordinates(), 3, points.Data() + offset);
      if (!m_result.HasTriangle(t)) continue;
      // The end is also stored in the segments of its triangle, which must move with the point
      // list or the two would disagree.
      const std::vector<int>& entries = m_result.segmentFlows[t - 1].Vector();
      int e = -1;
      // A flow can have several segments in one triangle. Its beginning takes the first matching
      // entry, its end the last.
      for (int k = 0; k < static_cast<int>(entries.size()); ++k) {
        if (entries[k] != i) continue;
        e = k;
        if (end == 0) break;
      }
      if (e < 0 || m_result.segments[t - 1].Size() < 6 * e + 6) continue;
      double* segment = m_result.segments[t - 1].Data() + 6 * e;
      // The segment end that lay on the old point is moved; if the first one did not, the second
      // is taken.
      double* target = QVRMathPoint(segment).SquareDistanceTo(old) < m_resolution2 ? segment : segment + 3;
      std::copy_n(snapped.GetCoordinates(), 3, target);
    }
  }
}

// A single flow that starts at the start point on one end and touches the initial loops on the
// other records both ends.
void QVRTqmFlowLinesTracer::RecordEndPoints(int n) {
  if (n != 1 || !m_result.HasPoints(0) || m_result.triangles[0].IsEmpty()) return;
  const QVRRawColldouble& points = m_result.points[0];
  const QVRRawCollint& triangles = m_result.triangles[0];
  QVRMathPoint first(points.Data()), last(points.Data() + points.Size() - 3);
  const QVRMathPoint* startEnd = nullptr;
  const QVRMathPoint* farEnd = nullptr;
  if (first.SquareDistanceTo(m_startPoint) < m_resolution2 && TriangleTouchesInitialLoops(triangles[triangles.Size()])) {
    startEnd = &first;
    farEnd = &last;
  } else if (last.SquareDistanceTo(m_startPoint) < m_resolution2 && TriangleTouchesInitialLoops(triangles[1])) {
    startEnd = &last;
    farEnd = &first;
  }
  // When neither orientation fits, the recorded ends are left untouched.
  if (!startEnd) return;
  startEnd->GetCoord(m_startEnd);
  farEnd->GetCoord(m_farEnd);
  m_hasStartEnd = m_hasFarEnd = true;
}
