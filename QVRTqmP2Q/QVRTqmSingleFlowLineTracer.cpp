/*
 * Traces one iso or gradient flow line through an insertion point on the polygon, keeping it away
 * from flows that already exist. The setters store the mesh, constraints, point and existing
 * flows; Run then places the start, traces halves from it, joins them and drops what repeats a
 * listed flow. The tracing itself is done by the walker base class, while the code here decides on
 * snapping, boundary starts and distance rules. All inputs must be set before Run, and GetResult
 * is meaningful after it. The result lives inside the tracer, so the tracer must outlive its use.
 */
#include "QVRTqmSingleFlowLineTracer.h"

#include "QVRTqmFlowGeometry.h"
#include "QVRTqmP2QPrint.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmSwitches.h"

#include "QVRFyrPolygon.h"
#include "QVRTimes.h"

#include <algorithm>

namespace {

constexpr double kParameterTolerance = 1.0e-4;
constexpr int kBizarreFlowPoints = 5000;
constexpr int kFlowTimer = 13;

}  // namespace

QVRTqmSingleFlowLineTracer::QVRTqmSingleFlowLineTracer(QVRGeoFactory* factory, QVRFyrPolygon* polygon)
    : QVRTqmFlowLineWalker(factory, polygon, true) {}

QVRTqmSingleFlowLineTracer::~QVRTqmSingleFlowLineTracer() = default;

void QVRTqmSingleFlowLineTracer::SetMeshData(const QVRTqmFieldMeshData& data) { StoreInputs(data); }

void QVRTqmSingleFlowLineTracer::SetP2QConstraints(QVRListPtrQVRTqmP2QConstraint* constraints) {
  StoreConstraints(constraints);
}

// Type 0 asks for an iso flow and type 1 for a gradient flow; Run passes them to TraceFlow as 2
// and 1. Another type is stored as well, but makes Run fail.
void QVRTqmSingleFlowLineTracer::SetInsertionPoint(const double point[3], int type) {
  m_insertionPoint = QVRMathPoint(point);
  m_typeOfFlow = type;
  QVRPWXOutput* trace = QVRTqmP2QTqmPrintOut();
  if (!trace) return;
  QVRPWXOutput& out = *trace;
  out << " point a inserer " << point[0] << " " << point[1] << " " << point[2];
  if (type == 0) out << "            UNE ISO  \n";
  if (type == 1) out << "            UN  GRD " << "\n";
}

void QVRTqmSingleFlowLineTracer::SetFlowSet(int existingCount, const QVRTqmFlowSet* existing,
                                            const QVRRawCollint& listed, double distance, unsigned char confusion) {
  StoreListedFlows(existingCount, existing, listed, distance, confusion);
  int longest = 0;
  for (int f : listed.Vector())
    if (existing && f >= 0 && existing->HasFlowSlot(f)) longest = std::max(longest, existing->points[f].Size() / 3);
  // A quarter of the longest listed flow, counted in points and rounded down: 1200 stored numbers
  // are 400 points and give 100. With no usable listed flow it is 0.
  m_minimumLength = static_cast<int>(longest * 0.25);
}

int QVRTqmSingleFlowLineTracer::Run() {
  if (!m_polygon) return kRunFailed;
  QVRTqmPolygonSession session(m_polygon);
  if (!BuildLookups()) return kRunFailed;
  // A point the polygon cannot project leaves no working set to trace on.
  if (!StartFlow()) {
    QVRTqmP2QAlwaysOut() << "QVRTqmSingleFlowLineTracer::Run: the insertion point cannot be located\n";
    return kRunFailed;
  }
  QVRResetTimes(kFlowTimer);
  int result = 1;
  if (m_typeOfFlow == 1)
    result = TraceFlow(1);
  else if (m_typeOfFlow == 0)
    result = TraceFlow(2);
  else
    return kRunFailed;
  if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut()) {
    double wall = 0.0, cpu = 0.0;
    QVRGetTimes(kFlowTimer, wall, cpu);
    *out << "\n"
         << " Nb of Triangles   " << m_triangleCount
         << "      Time for Computing One FlowLine  = " << cpu / 1000.0 << "\n"
         << "\n";
  }
  return result;
}

// Hands out the address of a member, so the pointer ends with the tracer. The count is 0 when no
// usable flow was left, although the pointer is still not null.
void QVRTqmSingleFlowLineTracer::GetResult(int& count, const QVRTqmFlowSet*& flows) const {
  count = m_resultCount;
  flows = &m_result;
}

bool QVRTqmSingleFlowLineTracer::ExistingFlowsAllow(int f, int t, const QVRMathPoint& p,
                                                    const QVRMathPoint& q) const {
  // The range test guards the index into the marks. A half flow may also pass while it is short:
  // with a minimum of 100 it goes unchecked up to 100 points, and the distance test starts at 101.
  if (t < 1 || t > static_cast<int>(m_listedMarks.size()) || !m_listedMarks[t - 1] || m_confusion ||
      m_fillTriangleFlag || HalfPointCount(f) <= m_minimumLength)
    return true;
  // From a start on the boundary only the listed flows keep the new flow away.
  return KeptAwayFromExisting(t, p, q, [this](int g) { return !m_startOnBoundary || IsListedFlow(g); });
}

// A projection near a border vertex moves onto it: within a tenth of a border edge, or a
// thirtieth of the perimeter of a triangle beside the border.
void QVRTqmSingleFlowLineTracer::SnapNearBorder(int& kind, int& first, int second, QVRMathPoint& projection) const {
  if (kind == 1) {
    int t1 = 0, t2 = 0;
    m_polygon->GetTrianglesAroundEdge(first, second, t1, t2);
    // An edge with triangles on both sides is not on the border, and its projection stays where it
    // is.
    if (t1 != 0 && t2 != 0) return;
    QVRMathPoint p, q;
    Position(first, p);
    Position(second, q);
    // For an edge of length 5, a projection less than 0.5 from an end moves onto that end.
    double d = p.DistanceTo(q) / 10.0;
    if (projection.DistanceTo(p) < d) {
      projection = p;
      kind = 0;
    } else if (projection.DistanceTo(q) < d) {
      projection = q;
      kind = 0;
      // Kind 0 names its vertex in `first`, so the second end has to be moved there.
      first = second;
    }
  } else if (kind == 2) {
    int v[3], neighbours[3];
    if (!m_polygon->GetTriangleNeighbours(first, v, neighbours)) return;
    if (neighbours[0] != 0 && neighbours[1] != 0 && neighbours[2] != 0) return;
    QVRMathPoint x[3];
    for (int k = 0; k < 3; ++k) Position(v[k], x[k]);
    // Sides of 3, 4 and 5 give 12 / 30 = 0.4 as the distance within which a corner attracts the
    // projection.
    double d = (x[0].DistanceTo(x[1]) + x[1].DistanceTo(x[2]) + x[2].DistanceTo(x[0])) / 30.0;
    for (int k = 0; k < 3; ++k) {
      if (projection.DistanceTo(x[k]) >= d) continue;
      projection = x[k];
      kind = 0;
      first = v[k];
    }
  }
}

// A start on a border edge, in a triangle beside the border, or on a vertex of the initial loops.
bool QVRTqmSingleFlowLineTracer::StartsOnBoundary(int kind, int first) const {
  // Counts the triangles around the start edge, so PlaceStart has to come first. Fewer than two
  // means a border edge.
  if (kind == 1) return m_startTriangles.Size() < 2;
  if (kind == 2) {
    int v[3], neighbours[3];
    m_polygon->GetTriangleNeighbours(first, v, neighbours);
    return neighbours[0] == 0 || neighbours[1] == 0 || neighbours[2] == 0;
  }
  return IsOnInitialLoops(first);
}

bool QVRTqmSingleFlowLineTracer::StartFlow() {
  FreeWorkingSets();
  if (!m_polygon) return false;
  QVRMathPoint projection;
  int kind = -1, first = 0, second = 0;
  // The projection may fail by its return code or by leaving no valid kind; both end the start.
  if (m_polygon->ProjectPoint(projection, m_insertionPoint, kind, first, second) < 0 || kind < 0) return false;
  // Snapping can change the kind and the vertex, so it precedes PlaceStart and the boundary test,
  // which both rely on them.
  SnapNearBorder(kind, first, second, projection);

  const bool placed = PlaceStart(kind, first, second, projection);
  m_startOnBoundary = StartsOnBoundary(kind, first);
  if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut(); out && m_startOnBoundary) *out << "_StartOnBoundary Active " << "\n";
  if (!placed) return false;
  m_startCount *= 2;
  return AllocateWorkingSets(m_startCount);
}

int QVRTqmSingleFlowLineTracer::TraceFlow(int type) {
  // A start on the boundary can lower the proximity but not raise it: with a resolution of 0.001 a
  // proximity of 0.5 becomes 0.01, while 0.005 stays.
  if (m_startOnBoundary) m_proximity = std::min(m_proximity, 10.0 * m_resolution);
  const int n = TraceFromStart(type, kParameterTolerance);
  if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut(); out && !m_startOnVertex) *out << " Compteur = " << n << "\n";
  if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut())
    for (int i = 0; i < n; ++i)
      if (HalfPointCount(i) > kBizarreFlowPoints) *out << " Flow bizarre = " << i << "\n";
  return PostProcess(type, n);
}

int QVRTqmSingleFlowLineTracer::PostProcess(int type, int n) {
  int closed = 0;
  // Repeated flows are looked for after the halves are joined, since the test uses the middle of a
  // whole flow. A failed join returns 1 and skips the rest.
  if (JoinHalves(type, n, &closed) != 0) return 1;
  if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut())
    *out << " Nbr de flux calcules = " << n << "          Nbre de flux fermes " << closed << "\n";
  if (m_factory) RemoveRepeatedFlows();
  bool any = false;
  for (int i = 0; i < m_resultCount && !any; ++i) any = m_result.HasPoints(i) && !m_result.triangles[i].IsEmpty();
  // When no flow keeps both points and triangles the count becomes 0, so callers of GetResult see
  // an empty trace.
  if (!any) m_resultCount = 0;
  return 0;
}

// A traced flow whose middle segment lies on a listed flow repeats it and is dropped.
void QVRTqmSingleFlowLineTracer::RemoveRepeatedFlows() {
  if (!m_existing) return;
  for (int i = 0; i < m_resultCount; ++i) {
    const QVRRawCollint& triangles = m_result.triangles[i];
    if (!m_result.HasPoints(i) || triangles.IsEmpty()) continue;
    // The lists count from 1: 7 triangles give the third, and a single one gives 1 instead of 0.
    int middle = std::max(triangles.Size() / 2, 1);
    int t = triangles[middle];
    if (!m_result.HasTriangle(t) || !m_existing->HasTriangle(t)) continue;
    const QVRRawCollint& mine = m_result.segmentFlows[t - 1];
    const QVRRawCollint& theirs = m_existing->segmentFlows[t - 1];
    const QVRRawColldouble& mineSegments = m_result.segments[t - 1];
    const QVRRawColldouble& theirSegments = m_existing->segments[t - 1];
    int repeated = -1;
    // Entry a of the flow list owns the six numbers that start at 6 * (a - 1) in the segment list.
    // The size test keeps both lists in step when one is shorter.
    for (int a = 1; a <= mine.Size() && mineSegments.Size() >= 6 * a && repeated < 0; ++a) {
      for (int b = 1; b <= theirs.Size() && theirSegments.Size() >= 6 * b; ++b) {
        if (!IsListedFlow(theirs[b])) continue;
        if (SegmentEndsSquareDistance(mineSegments.Data() + 6 * (a - 1), theirSegments.Data() + 6 * (b - 1)) <
            m_resolution2) {
          // This is the flow that owns the matching segment. It can differ from i when several
          // traced flows cross the triangle.
          repeated = mine[a];
          break;
        }
      }
    }
    // The removal waits for the end of the loops, because the lists they read are references into
    // m_result, which it is handed to change.
    if (repeated >= 0) RemoveFlowFromTriangles(repeated, m_result);
  }
}
