/*
 * Sorts the borders of the input polygon into those kept open and those to be closed, then repairs
 * the polygon in place. AnalyseBorder reads the loops, rates each one and lets a rule settle the
 * statuses; long loops of status 4 are closed with a patch computed on a band round them. The
 * polygon is then compacted, loosely attached triangles on non-manifold edges are removed, and the
 * hole filler takes the holes that touch no kept border. Compaction renumbers the vertices, so
 * kept borders are carried across it as positions. borderRepaired records that a closing was
 * attempted.
 */
#include "QVRTqmConvertMeshImp.h"

#include "QVRTqmBorderAnalysis.h"
#include "QVRTqmBorderPrint.h"
#include "QVRTqmBorderStatusRule.h"
#include "QVRTqmExtractNRingFromBorder.h"
#include "QVRTqmFactoryObjectGuard.h"
#include "QVRTqmFillOneHole.h"
#include "QVRTqmManifoldRepair.h"
#include "QVRTqmPlatformGuard.h"
#include "QVRTqmPolygonBorderLoops.h"
#include "QVRTqmPolygonGeometry.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmSwitches.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRMathPlane.h"
#include "QVRPWXDebug.h"
#include "QVRPolyFillHoleOper.h"
#include "QVRPolyGetHolesOper.h"

#include <climits>
#include <memory>
#include <new>
#include <set>
#include <utility>
#include <vector>

namespace {

/// Borders of this many vertices or fewer are left to the final hole filling.
constexpr int kSmallestBandClosing = 20;

/// Triangles of edge a-b (all of them, also on a non-manifold edge).
std::vector<int> TrianglesOfEdge(QVRFyrPolygon* polygon, int a, int b) {
  std::vector<int> out;
  QVRRawCollint around;
  polygon->GetTrianglesAroundVertex(a, around);
  for (int t : around.Vector()) {
    int v[3];
    if (polygon->GetTriangle(t, v) && (v[0] == b || v[1] == b || v[2] == b)) out.push_back(t);
  }
  return out;
}

/// Edges of more than two triangles, each once as (smaller, larger) vertex number.
std::set<std::pair<int, int>> NonManifoldEdges(QVRFyrPolygon* polygon) {
  std::set<std::pair<int, int>> edges;
  for (int t = 1; t <= polygon->GetNbTriangles(true); ++t) {
    int v[3];
    if (!polygon->GetTriangle(t, v)) continue;
    for (int s = 0; s < 3; ++s) {
      const int a = std::min(v[s], v[(s + 1) % 3]), b = std::max(v[s], v[(s + 1) % 3]);
      int t1 = 0, t2 = 0;
      if (polygon->GetTrianglesAroundEdge(a, b, t1, t2) > 2) edges.insert({a, b});
    }
  }
  return edges;
}

}  // namespace

// The first raised flag decides, so false, true, false, true gives 2. A failed analysis and four
// lowered flags both give 0.
int QVRTqmBorderStatusOf(QVRTqmBorderAnalysis& analyser, const QVRRawCollint& loop) {
  analyser.SetBorderVertices(loop);
  if (analyser.AnalyseOneBorder() != 0) return 0;
  bool flags[4] = {false, false, false, false};
  QVRMathPlane plane;
  analyser.GetResults(flags[0], flags[1], plane, flags[2], flags[3]);
  for (int k = 0; k < 4; ++k)
    if (flags[k]) return k + 1;
  return 0;
}

// Returns 0 on every path, so a caller learns of closings from borderRepaired and not from the
// result.
int QVRTqmConvertMeshImp::AnalyseBorder() {
  QVRFyrPolygon* polygon = _InputFyrPolygon;
  if (!polygon) return 0;
  std::vector<QVRRawCollint> loops;
  {
    QVRTqmPolygonSession session(polygon);
    if (QVRTqmReadBorderLoops(state.factory, polygon, loops) != 0 || loops.size() <= 1) return 0;
  }
  const int n = static_cast<int>(loops.size());
  std::unique_ptr<QVRTqmBorderAnalysis> analyser(
      new (std::nothrow) QVRTqmBorderAnalysis(state.factory, polygon, state.configuration));
  if (!analyser) return 0;
  const int largest = QVRTqmLargestBorderLoop(polygon, loops);
  std::vector<int> status(n, 0);
  for (int k = 0; k < n; ++k) status[k] = QVRTqmBorderStatusOf(*analyser, loops[k]);
  analyser.reset();
  int active = 0;
  GetNbActiveBoundaries(polygon, active);

  QVRTqmDecideBorderStatuses(status, largest, active, state.circularMode);

  // Borders kept open, by position: the compactions below renumber the vertices.
  std::vector<QVRMathPoint> kept;
  for (int k = 0; k < n; ++k)
    if (status[k] != 4)
      for (int v : loops[k].Vector()) {
        QVRMathPoint p;
        if (polygon->GetVertexCoordinates(v, p)) kept.push_back(p);
      }
  // The count leaves out the closing entry that repeats the first vertex: 22 entries make 21
  // vertices and go to the band, 21 entries make 20 and wait for FillRemainingHoles.
  for (int k = 0; k < n; ++k)
    if (status[k] == 4 && loops[k].Size() - 1 > kSmallestBandClosing) CloseBorderByBand(loops[k]);
  // Has to follow the last band closing, because `loops` still holds the vertex numbers from
  // before the compaction.
  polygon->Refresh();
  polygon->Compact();

  RemoveTrianglesOnNonManifoldEdges();
  FillRemainingHoles(kept);
  QVRPWXDebug::Show(polygon);
  return 0;
}

void QVRTqmConvertMeshImp::CloseBorderByBand(const QVRRawCollint& loop) {
  QVRFyrPolygon* polygon = _InputFyrPolygon;
  borderRepaired = true;
  QVRRawCollint seeds = loop;
  QVRTqmExtractNRingFromBorder extractor(state.factory, polygon, seeds);
  extractor.SetNRing(2);
  if (extractor.Run() != 0) {
    if (QVRPWXOutput* out = QVRTqmBorderTqmPrintOut(!quiet)) *out << "--- Error --- Extract Polygon from Boundary \n";
    return;
  }
  QVRTqmFactoryObjectGuard<QVRFyrPolygon> band(state.factoryProtected, extractor.GetPolygon(), 0);
  if (!band) return;
  RemoveNonManifoldVertices_(state.factory, band.Get());
  QVRTqmFillOneHole filler(state.factory, band.Get(), state.configuration);
  // An exception in the fill comes back as 1, like an ordinary failure. The border then stays open
  // here and is met again by FillRemainingHoles.
  const int rc = QVRTqmGuardedCall(1, [&] { return static_cast<int>(filler.Run()); });
  QVRTqmFactoryObjectGuard<QVRFyrPolygon> patch(state.factoryProtected, rc == 0 ? filler.GetHolePolygon() : nullptr, 0);
  QVRTqmFactoryObjectGuard<QVRFyrPolygon> filled(state.factoryProtected, rc == 0 ? filler.GetPolygon() : nullptr, 0);
  if (!patch || !filled) return;
  // Only the patch goes into the polygon, so the filled band and the band itself are given up
  // before the merge.
  filled.Reset();
  band.Reset();
  QVRRawCollint newVertices, newTriangles;
  MergePolygonAlongBorder_(polygon, loop, patch.Get(), newVertices, newTriangles);
}

void QVRTqmConvertMeshImp::RemoveTrianglesOnNonManifoldEdges() {
  QVRFyrPolygon* polygon = _InputFyrPolygon;
  QVRTqmPolygonSession session(polygon);
  const std::set<std::pair<int, int>> edges = NonManifoldEdges(polygon);
  // Without such edges the polygon is not compacted again and its numbers stay as they are.
  if (edges.empty()) return;
  if (QVRPWXOutput* out = QVRTqmBorderTqmPrintOut(!quiet)) *out << " Qhn: GetNonManifoldEdges \n";
  for (const auto& [a, b] : edges)
    for (int t : TrianglesOfEdge(polygon, a, b)) {
      int v[3], across[3];
      if (t < 1 || !polygon->GetTriangleNeighbours(t, v, across)) continue;
      // Neighbour 0 marks a free side. Neighbours 0, 7, 0 give two free sides and the triangle is
      // removed; 0, 7, 9 give one and it stays.
      const int missing = (across[0] == 0) + (across[1] == 0) + (across[2] == 0);
      if (missing >= 2) polygon->RemoveTriangle(t);
    }
  session.Close();
  polygon->Refresh();
  polygon->Compact();
}

void QVRTqmConvertMeshImp::FillRemainingHoles(const std::vector<QVRMathPoint>& kept) {
  QVRFyrPolygon* polygon = _InputFyrPolygon;
  // The vertices of the kept borders under their numbers after the compactions.
  std::set<int> keptVertices;
  for (const QVRMathPoint& p : kept) {
    QVRMathPoint foot;
    int kind = -1, number = 0, second = 0;
    // A kept position that is no longer on the polygon within the resolution protects no border
    // from being filled.
    if (polygon->LocatePoint(foot, p, kind, number, second, 0.0) == 0 && foot.DistanceTo(p) <= state.resolution)
      keptVertices.insert(number);
  }
  QVRIPolyMesh* rawView = nullptr;
  if (!polygon->GetPolyMesh(rawView, 0) || !rawView) return;
  QVRTqmRefHolder<QVRIPolyMesh> view = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(rawView);
  QVRPolyGetHolesOper finder(view.Get());
  if (finder.Run() < 0) return;
  for (int h = 1; h <= finder.GetNbHoles(); ++h) {
    const QVRRawCollint& hole = finder.GetHole(h);
    // Testing one vertex of the hole is enough, since every readable vertex of a kept border was
    // recorded and not just its first.
    if (hole.IsEmpty() || keptVertices.count(hole[1])) continue;
    borderRepaired = true;
    QVRPolyFillHoleOper filler;
    // INT_MIN is the marker for an exception. Other codes of the filler are not looked at, and in
    // either case the loop goes on with the next hole.
    const int raised = INT_MIN;
    const int rc = QVRTqmGuardedCall(raised, [&] {
      filler.SetMesh(view.Get());
      return filler.Run(hole);
    });
    if (rc == raised) QVRTqmBorderAlwaysOut() << "@@@@@@@ Exception raised @@@@@@@\n";
  }
}
