/*
 * Drives a complete flow line run: it checks the inputs, rebuilds the sets and lookup tables,
 * traces the gradient flows and then the iso flows, and finally turns the border loops into flows.
 * PrepareRun has to come before StartFlowsOfType, which writes to the mark tables and reads the
 * stop triangles. A tracing pass empties the visited marks and both half sets, seeds lines, and
 * passes the outcome to ConfusionFlows with the set of its type. A positive return value means
 * failure.
 */
#include "QVRTqmFlowLinesComputation.h"

#include "QVRTqmFlowGeometry.h"
#include "QVRTqmP2QPrint.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmSwitches.h"

#include "QVRFyrPolygon.h"
#include "QVRTimes.h"

#include <cmath>
#include <cstddef>

namespace {

constexpr int kRunTimer = 2;

bool IsFinite(const QVRMathVector& v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

void Flag(std::vector<unsigned char>& flags, int number) {
  if (number > 0 && number < static_cast<int>(flags.size())) flags[number] = 1;
}

void PrintTime(const char* text) {
  QVRPWXOutput* out = QVRTqmP2QTqmPrintOut();
  if (!out) return;
  double wall = 0.0, cpu = 0.0;
  QVRGetTimes(kRunTimer, wall, cpu);
  *out << text << wall / 1000.0 << "\n";
}

}  // namespace

int QVRTqmFlowLinesComputation::ComputeAllFlowLines() {
  if (!_Polygon) {
    QVRTqmP2QAlwaysOut() << " Flow lines: no polygon" << "\n";
    return 1;
  }
  if (_ImposedPointMode) return ComputeFlowsFromImposedPoints();
  if (int bad = CheckInputs()) return bad;

  QVRTqmPolygonSession session(_Polygon);
  PrepareRun();
  _GrdConfusionFlag = 0;
  _IsoConfusionFlag = 0;
  QVRResetTimes(kRunTimer);

  for (int type : {1, 2}) {
    StartFlowsOfType(type);
    _RetryFlag = 0;
    int r = ComputeFlowLinesOfType(type);
    if (r > 0) return r;
    // Closed loops mixed with open lines: trace the type once more.
    if (_RetryFlag && (type == 2 || !_ClosedConstraintSeeded)) {
      // _ClosedConstraintSeeded is reset at the start of a pass, so the test above concerns the
      // pass that just ended. StartFlowsOfType is not called again, so the lists and marks of the
      // type carry over. There is no loop here: a type is traced twice at most.
      r = ComputeFlowLinesOfType(type);
      if (r > 0) return r;
    }
    _RetryFlag = 0;
    if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut()) *out << " Nb of Triangles   " << _NbTriangles << "\n";
    PrintTime(type == 1 ? "      Time for Computing All Gradients - FlowLines  = "
                        : "      Time for Computing All Isos - FlowLines  = ");
  }
  return BuildBorderFlows();
}

int QVRTqmFlowLinesComputation::CheckInputs() const {
  const char* problem = nullptr;
  // The order matters: the arrays are known to exist and to cover the polygon's triangles before
  // the loops below read them. The first problem found stops the remaining checks.
  if (_NbTriangles <= 0 || !_GradientVectors || !_IsoVectors)
    problem = "no field vectors for the triangles";
  else if (_Polygon->GetNbTriangles(true) > _NbTriangles)
    problem = "fewer field vectors than the polygon has triangles";
  else if (_NbBorderLoops > 0 && !_BorderLoops)
    problem = "border loops announced but not given";
  for (int t = 0; !problem && t < _NbTriangles; ++t)
    if (!IsFinite(_GradientVectors[t]) || !IsFinite(_IsoVectors[t])) problem = "a field vector is not a finite number";
  for (int v = 1; !problem && v <= _Polygon->GetMaxVertexNumber(); ++v) {
    QVRMathPoint p;
    if (_Polygon->IsAVertex(v) && _Polygon->GetVertexCoordinates(v, p) && !p.IsFinite())
      problem = "a vertex position is not a finite number";
  }
  if (!problem) return 0;
  QVRTqmP2QAlwaysOut() << " Flow lines: " << problem << "\n";
  return 1;
}

void QVRTqmFlowLinesComputation::NewFlowSets() {
  _GrdFlows = std::make_shared<QVRTqmFlowSet>();
  _IsoFlows = std::make_shared<QVRTqmFlowSet>();
  _BorderFlows = std::make_shared<QVRTqmFlowSet>();
}

void QVRTqmFlowLinesComputation::PrepareRun() {
  // Every run builds new sets: a set handed out by an earlier run stays as it was.
  NewFlowSets();
  AllocateTables();
  ComputeStopTriangles();
}

// Selects the mark table for this type and marks the stop triangles in it, number 7 at entry 6. It
// must follow AllocateTables, which sets all marks back to 0.
void QVRTqmFlowLinesComputation::StartFlowsOfType(int type) {
  QVRTqmFlowSet& set = type == 1 ? *_GrdFlows : *_IsoFlows;
  set.firstList.RemoveAll();
  set.secondList.RemoveAll();
  set.closedFlows.RemoveAll();
  _TriangleMarks = type == 1 ? &_GrdTriangleMarks : &_IsoTriangleMarks;
  for (int t : _StopTriangles.Vector())
    if (t >= 1 && t <= _NbTriangles) (*_TriangleMarks)[t - 1] = 1;
}

void QVRTqmFlowLinesComputation::AllocateTables() {
  _VisitedTriangles.assign(_NbTriangles, 0);
  _GrdTriangleMarks.assign(_NbTriangles, 0);
  _IsoTriangleMarks.assign(_NbTriangles, 0);
  // The halves are emptied by each pass of a type, before it traces.
  if (_NbBorderLoops > 0) {
    _BorderFlows->Reset(_NbBorderLoops, _NbTriangles);
    _BorderFlows->count = _NbBorderLoops;
  }
  BuildLookups();
}

void QVRTqmFlowLinesComputation::ResetHalves() {
  _FirstHalves.Reset(0, _NbTriangles);
  _SecondHalves.Reset(0, _NbTriangles);
  m_halvesHolding.assign(_NbTriangles > 0 ? _NbTriangles : 0, 0);
}

void QVRTqmFlowLinesComputation::BuildLookups() {
  const int bound = _Polygon->GetMaxVertexNumber() + 1;
  m_onOpenBoundary.assign(bound, 0);
  m_onPolygonBoundary.assign(bound, 0);
  m_isMaximum.assign(bound, 0);
  m_isMinimum.assign(bound, 0);
  m_isSaddle.assign(bound, 0);
  for (int v : _OpenBoundaryLoops.Vector()) Flag(m_onOpenBoundary, v);
  for (int v : _PolygonBoundaryLoops.Vector()) Flag(m_onPolygonBoundary, v);
  for (int v : _Maxima.Vector()) Flag(m_isMaximum, v);
  for (int v : _Minima.Vector()) Flag(m_isMinimum, v);
  for (int v : _Saddles.Vector()) Flag(m_isSaddle, v);
  // The polygon stays as it is during the run: its vertex positions are read once.
  m_hasPosition.assign(bound, 0);
  // Vertex 5 occupies entries 15 to 17. The cast to size_t keeps the product from overflowing int
  // for very large vertex numbers.
  m_positions.assign(3 * static_cast<std::size_t>(bound), 0.0);
  for (int v = 0; v < bound; ++v) {
    QVRMathPoint p;
    if (!_Polygon->GetVertexCoordinates(v, p)) continue;
    m_hasPosition[v] = 1;
    for (int c = 0; c < 3; ++c) m_positions[3 * static_cast<std::size_t>(v) + c] = p[c];
  }
  m_ringBegin.assign(bound, -1);
  m_ringSize.assign(bound, 0);
  // The rings of all vertices hold each edge twice: three entries per triangle and one more per
  // border edge on a manifold polygon, the room of the pools for a run that reads every ring.
  const std::size_t ringEntries = 3 * static_cast<std::size_t>(_Polygon->GetNbTriangles(false)) +
                                  static_cast<std::size_t>(_PolygonBoundaryLoops.Size());
  m_ringPool.clear();
  // With 100 triangles and 12 boundary entries this reserves 312 ring entries, and the triangle
  // pool below twice as many, 624. Reserving only saves reallocations; it sets no limit.
  m_ringPool.reserve(ringEntries);
  m_ringEdgeTriangles.clear();
  m_ringEdgeTriangles.reserve(2 * ringEntries);
  m_isHoleFillTriangle.assign(_NbTriangles + 1, 0);
  for (int t : _HoleFillTriangles.Vector()) Flag(m_isHoleFillTriangle, t);
  // First constraint, in list order, that stays off the open boundary and holds the vertex.
  m_vertexConstraint.assign(bound, 0);
  // Constraint indices start at 1, so 0 can mean none, and only a 0 is overwritten: if constraints
  // 2 and 4 both qualify and hold vertex 9, it keeps 2. A single vertex on the open boundary
  // discards the whole constraint, so the boundary flags have to be filled first.
  for (int i = 1; _Constraints && i <= _Constraints->Size(); ++i) {
    QVRTqmP2QConstraint* c = (*_Constraints)[i];
    const QVRRawCollint* vertices = nullptr;
    if (!c || !c->GetVerticesNum(vertices) || !vertices) continue;
    bool offBoundary = true;
    for (int v : vertices->Vector()) offBoundary = offBoundary && !IsOnOpenBoundary(v);
    if (!offBoundary) continue;
    for (int v : vertices->Vector())
      if (v > 0 && v < bound && m_vertexConstraint[v] == 0) m_vertexConstraint[v] = i;
  }
}

// Starts from empty halves and visits, which lets ComputeAllFlowLines call it again for the same
// type. count runs on through the seeding steps, so flows numbered firstPass and up come from the
// later ones.
int QVRTqmFlowLinesComputation::ComputeFlowLinesOfType(int type) {
  std::fill(_VisitedTriangles.begin(), _VisitedTriangles.end(), 0);
  ResetHalves();
  _ClosedConstraintSeeded = 0;
  const double step = 0.1 * _Resolution;
  int count = 0;
  if (type == 1)
    SeedGradientFlows(step, count);
  else
    SeedIsoFlows(step, count);
  const int firstPass = count;

  if (!_ImposedPointMode) {
    int visited = 0;
    for (int flag : _VisitedTriangles) visited += flag == 1 ? 1 : 0;
    const double share = 100.0 * visited / _NbTriangles;
    QVRPWXOutput* const print = QVRTqmP2QTqmPrintOut();
    if (print) *print << " % de triangle visites dans premiere etape " << share << "\n";
    // With 960 of 1000 triangles visited the share is 96 and this step is skipped, but only if a
    // closed constraint was seeded; without one it runs whatever the share.
    if (share <= 95.0 || !_ClosedConstraintSeeded) {
      if (print) *print << " _Rapport inferieur a 95% ===================== " << "\n";
      SeedUnvisitedTriangles(type, step, 0, count);
    }
    if (count == firstPass && !_ClosedConstraintSeeded) {
      if (print) *print << " Pas de flux ===================== " << "\n";
      // Clearing the visits makes the triangles candidates again, for the case where the step
      // above added no flow.
      std::fill(_VisitedTriangles.begin(), _VisitedTriangles.end(), 0);
      SeedUnvisitedTriangles(type, step, 0, count);
    }
    RemoveShortSecondPassFlows(type, firstPass, count);
  }

  QVRTqmFlowSet& set = type == 1 ? *_GrdFlows : *_IsoFlows;
  int r = ConfusionFlows(type, count, set);
  return r < 0 ? 0 : r;
}

void QVRTqmFlowLinesComputation::RemoveShortSecondPassFlows(int type, int firstPass, int count) {
  auto size = [](const QVRTqmFlowSet& half, int f) { return half.HasFlowSlot(f) ? half.points[f].Size() : 0; };
  int longest = 0;
  for (int k = 0; k < count; ++k) {
    int points = (size(_FirstHalves, k) + size(_SecondHalves, k)) / 3;
    if (points > longest) longest = points;
    if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut(); out && points > 5000) *out << " Flow bizarre = " << k << "\n";
  }
  // The product is truncated: a longest flow of 230 points gives 11, so a later flow of 10 points
  // (30 doubles, below 33) goes and one of 11 stays. When the longest has fewer than 20 points the
  // threshold is 0 and nothing is removed.
  const int threshold = static_cast<int>(longest * 0.05);
  // A half runs alone when every triangle it crosses holds one segment at most.
  auto runsAlone = [](const QVRTqmFlowSet& half, int f) {
    if (!half.HasFlowSlot(f) || half.triangles[f].IsEmpty()) return false;
    for (int t : half.triangles[f].Vector())
      if (half.HasTriangle(t) && half.segmentFlows[t - 1].Size() > 1) return false;
    return true;
  };
  const QVRTqmFlowSet& set = type == 1 ? *_GrdFlows : *_IsoFlows;
  for (int k = firstPass; k < count; ++k) {
    bool closedHalf = IsFlowClosed(_Resolution, k, _FirstHalves) || IsFlowClosed(_Resolution, k, _SecondHalves);
    // Length alone does not decide: a flow with a closed half and a half that runs alone is kept,
    // and so is one in the first list.
    if (closedHalf && (runsAlone(_FirstHalves, k) || runsAlone(_SecondHalves, k))) continue;
    if (set.firstList.Locate(k)) continue;
    if (size(_FirstHalves, k) + size(_SecondHalves, k) < 3 * threshold) {
      RemoveFlowFromTriangles(k, _FirstHalves);
      RemoveFlowFromTriangles(k, _SecondHalves);
    }
  }
}

// Flow i belongs to loop i, and two consecutive loop entries make one edge. A loop must therefore
// repeat its first vertex at the end to close: five entries give four edges.
int QVRTqmFlowLinesComputation::BuildBorderFlows() {
  QVRTqmFlowSet& set = *_BorderFlows;
  for (int i = 0; i < _NbBorderLoops; ++i) {
    const QVRRawCollint& loop = _BorderLoops[i];
    for (int j = 1; j < loop.Size(); ++j) {
      const int a = loop[j], b = loop[j + 1];
      int t[2] = {0, 0};
      _Polygon->GetTrianglesAroundEdge(a, b, t[0], t[1]);
      // A side is passed over when it has no triangle (0), when its triangle has no field vector,
      // or when that triangle fills a hole.
      int chosen = 0;
      for (int k = 0; k < 2 && !chosen; ++k)
        if (t[k] != 0 && t[k] <= _NbTriangles && !m_isHoleFillTriangle[t[k]]) chosen = t[k];
      if (!chosen) {
        // Nothing half-built is handed out.
        _BorderFlows = std::make_shared<QVRTqmFlowSet>();
        return 1;
      }
      QVRMathPoint pa, pb;
      Position(a, pa);
      Position(b, pb);
      const double segment[6] = {pa[0], pa[1], pa[2], pb[0], pb[1], pb[2]};
      set.triangles[i].Append(chosen);
      set.flowsPerTriangle[chosen - 1].Append(i);
      // segmentFlows and segments must grow together: entry e here owns doubles 6e to 6e + 5
      // there, the same layout that CloseFlowsExactly reads.
      set.segmentFlows[chosen - 1].Append(i);
      std::vector<double>& segs = set.segments[chosen - 1].Vector();
      segs.insert(segs.end(), segment, segment + 6);
      // Both ends of an edge are stored, so vertices between two edges appear twice: four edges
      // give eight points.
      std::vector<double>& points = set.points[i].Vector();
      points.insert(points.end(), segment, segment + 6);
    }
  }
  return 0;
}
