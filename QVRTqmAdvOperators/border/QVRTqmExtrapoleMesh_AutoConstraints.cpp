/*
 * Finds border constraints for the input without the caller naming them, and returns them as lists
 * of x, y, z triples. RunComputeAutoConstraints works on a copy and compares the lengths of its
 * hole borders. Two long borders serve directly as constraints, and the remaining holes are filled
 * on the copy. With one long border the operator runs itself, on a decimated copy if the input is
 * large, and the constraints found are carried back by position to the longest border. If that run
 * fails or the result is badly unbalanced, the two long sides of the border's bounding rectangle
 * are used instead.
 */
#include "QVRTqmExtrapoleMesh.h"

#include "QVRTqmBorderPrint.h"
#include "QVRTqmDecimatePolygon.h"
#include "QVRTqmExtrapoleMeshState.h"
#include "QVRTqmExtrapoleMeshSteps.h"
#include "QVRTqmExtractNRingFromBorder.h"
#include "QVRTqmFillOneHole.h"
#include "QVRTqmManifoldRepair.h"
#include "QVRTqmMeshConversions.h"
#include "QVRTqmPlatformGuard.h"
#include "QVRTqmPolygonGeometry.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmPolygonView.h"
#include "QVRTqmSwitches.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRPolyFillHoleOper.h"
#include "QVRPolyGetHolesOper.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {

using QVRTqmExtrapoleSteps::PositionOf;

// Both the threshold and the target: 20000 triangles are run as they are, 20001 are decimated
// first.
constexpr int kDecimationTarget = 20000;
// Share of the longest border that a hole must reach to count as active. With a longest border of
// 60, one of 51 is active and one of 49 is not.
constexpr double kActiveLength = 5.0 / 6.0;
// Largest factor accepted between the proportions of the two constraints before and after the
// transfer.
constexpr double kUnbalanced = 5.0;

// Expects a closed list, whose last entry repeats the first; the closing edge is then counted like
// the others. A list with fewer than two entries has length 0.
double LoopLength(QVRFyrPolygon* polygon, const QVRRawCollint& loop) {
  double length = 0.0;
  for (int i = 1; i < loop.Size(); ++i) length += PositionOf(polygon, loop[i]).DistanceTo(PositionOf(polygon, loop[i + 1]));
  return length;
}

// Ranks start at 1 and both ends are included; nothing is appended when from exceeds to. Each
// vertex gives three values, so Size() / 3 is the number of points.
void AppendPositions(QVRFyrPolygon* polygon, const QVRRawCollint& loop, int from, int to, QVRRawColldouble& out) {
  for (int i = from; i <= to; ++i) {
    const QVRMathPoint p = PositionOf(polygon, loop[i]);
    for (int d = 0; d < 3; ++d) out.Append(p[d]);
  }
}

// Entries ra..rb of the closed list, or ra..n followed by 2..rb when rb comes before ra.
void AppendArc(QVRFyrPolygon* polygon, const QVRRawCollint& loop, int ra, int rb, QVRRawColldouble& out) {
  // Entry 1 is skipped after the wrap because it repeats entry n. With n = 7, ra = 6 and rb = 3
  // the entries are 6, 7, 2, 3. Equal ranks take the second branch and give the whole loop, back
  // to its starting vertex.
  if (ra < rb) {
    AppendPositions(polygon, loop, ra, rb, out);
  } else {
    AppendPositions(polygon, loop, ra, loop.Size(), out);
    AppendPositions(polygon, loop, 2, rb, out);
  }
}

}  // namespace

// Rank in the largest border of the entry nearest to the point.
int QVRTqmExtrapoleMesh::RankOnLargestBorder(QVRFyrPolygon* polygon, const QVRMathPoint& point) {
  // The border holds vertex numbers of the working copy, so polygon must be that copy. The result
  // is a rank in the list, not a vertex number, and -1 means that nothing was found.
  Results& r = *m_results;
  double tol = 0.0;
  ComputeTolRelative(polygon, r.largestBorder, tol);
  int vertex = -1, rank = -1;
  FindNearestVertexWithTol_(tol, point.GetCoordinates(), polygon, r.largestBorder, vertex, rank);
  return rank;
}

int QVRTqmExtrapoleMesh::RattrapeRepportConstr(QVRFyrPolygon* polygon, int& count, QVRRawColldouble*& lists) {
  Results& r = *m_results;
  const int n = r.largestBorder.Size();
  if (!polygon || n < 2) return 1;
  std::vector<double> xyz;
  for (int i = 1; i <= n; ++i) {
    const QVRMathPoint p = PositionOf(polygon, r.largestBorder[i]);
    xyz.insert(xyz.end(), {p[0], p[1], p[2]});
  }
  QVRMathPlane plane;
  // Leaves before the old lists are deleted, so after a failure the caller still has count and
  // lists as they were.
  if (int code = ComputeMeanPlane_(r.currentScale, n, xyz.data(), plane, 0)) return code;
  double umin = std::numeric_limits<double>::max(), vmin = umin, umax = -umin, vmax = -umin;
  for (int i = 0; i < n; ++i) {
    double u = 0.0, v = 0.0;
    plane.Project(QVRMathPoint(&xyz[3 * i]), u, v);
    umin = std::min(umin, u), umax = std::max(umax, u), vmin = std::min(vmin, v), vmax = std::max(vmax, v);
  }
  const bool alongU = std::fabs(umax - umin) > std::fabs(vmax - vmin);
  // Opposite long sides of the rectangle, each as start and end corner. For u in 0..10 and v in
  // 0..4 they run from (0,0) to (10,0) and from (0,4) to (10,4).
  const double sides[2][4] = {{umin, vmin, alongU ? umax : umin, alongU ? vmin : vmax},
                              {alongU ? umin : umax, alongU ? vmax : vmin, umax, vmax}};
  // The incoming array is replaced, so it must be null or come from new[].
  delete[] lists;
  count = 2;
  lists = new QVRRawColldouble[2];
  for (int k = 0; k < 2; ++k) {
    // A rectangle corner seldom lies on the border itself, hence the search for the nearest entry.
    const int ra = RankOnLargestBorder(polygon, plane.EvalPoint(sides[k][0], sides[k][1]));
    const int rb = RankOnLargestBorder(polygon, plane.EvalPoint(sides[k][2], sides[k][3]));
    // Length is measured in entries, not in distance. With n = 9, lo = 2 and hi = 5, the direct
    // arc has 4 entries and the way round through the end has 9 - 5 + 2 = 6, so the direct one is
    // taken.
    const int lo = std::min(ra, rb), hi = std::max(ra, rb);
    // The shorter of the two arcs between the corners, whichever corner comes first in the list.
    if (hi - lo + 1 <= n - hi + lo) AppendPositions(polygon, r.largestBorder, lo, hi, lists[k]);
    else AppendArc(polygon, r.largestBorder, hi, lo, lists[k]);
  }
  return 0;
}

// Closes one hole of the copy through the band of two rings round it and the one-hole filler;
// false when no band or no patch comes out (the copy is then unchanged).
bool QVRTqmExtrapoleMesh::FillHoleThroughBand(QVRFyrPolygon* copy, const QVRRawCollint& hole) {
  auto remove = [this](QVRFyrPolygon* p) {
    if (p) m_factory->Remove(p, 0);
  };
  QVRFyrPolygon* patch = nullptr;
  const int code = QVRTqmGuardedCall(1, [&] {
    // The extractor works on its own list, leaving hole intact for the merge below.
    QVRRawCollint seeds = hole;
    QVRTqmExtractNRingFromBorder extractor(m_factory, copy, seeds);
    extractor.SetNRing(2);
    if (extractor.Run() != 0) {
      QVRTqmExtrapoleSteps::Say("--- Error --- Extract Polygon from Boundary ");
      return 1;
    }
    // The band is given back on every way out of the lambda, including the early returns; the
    // patch must outlive it and is held outside.
    std::unique_ptr<QVRFyrPolygon, decltype(remove)> band(extractor.GetPolygon(), remove);
    if (!band) return 1;
    RemoveNonManifoldVertices_(m_factory, band.get());
    QVRTqmFillOneHole filler(m_factory, band.get(), m_results->configuration);
    if (filler.Run() != 0) return 1;
    // The filler yields both the filled band and the hole's patch. The copy needs just the patch,
    // since it already has the triangles of the band.
    remove(filler.GetPolygon());
    patch = filler.GetHolePolygon();
    return patch ? 0 : 1;
  });
  if (code != 0 || !patch) {
    remove(patch);
    return false;
  }
  QVRRawCollint newVertices, newTriangles;
  // This is the first change made to the copy, which is why the failures above leave it as it was.
  // The patch is given back once merged.
  MergePolygonAlongBorder_(copy, hole, patch, newVertices, newTriangles);
  remove(patch);
  return true;
}

// Closes every hole but the active ones on the copy: through its band first, else with the
// platform's hole filler. Each hole's border goes once to the fill-hole border list.
void QVRTqmExtrapoleMesh::FillOtherHoles(QVRFyrPolygon* copy, QVRIPolyMesh* view, const QVRPolyGetHolesOper& holes,
                                         const std::vector<int>& active) {
  Results& r = *m_results;
  const double separator = std::numeric_limits<double>::max();
  std::vector<int> failed;
  for (int h = 1; h <= holes.GetNbHoles(); ++h) {
    if (std::find(active.begin(), active.end(), h) != active.end()) continue;
    // Recorded before the attempt, so a hole is listed whether or not its filling succeeds. The
    // separator also follows the last border, as GetFillHoleBorder expects.
    AppendPositions(copy, holes.GetHole(h), 1, holes.GetHole(h).Size(), r.fillHoleBorders);
    r.fillHoleBorders.Append(separator);
    if (!FillHoleThroughBand(copy, holes.GetHole(h))) failed.push_back(h);
  }
  for (int h : failed) {
    QVRPolyFillHoleOper filler;
    // INT_MIN marks an exception, apart from the filler's own return values. It is printed and the
    // next hole is still tried.
    const int rc = QVRTqmGuardedCall(INT_MIN, [&] {
      filler.SetMesh(view);
      return filler.Run(holes.GetHole(h));
    });
    if (rc == INT_MIN) QVRTqmBorderAlwaysOut() << "@@@@@@@ Exception raised @@@@@@@\n";
  }
}

// The border constraints of the run, carried back onto the largest border of the copy.
void QVRTqmExtrapoleMesh::TransferConstraints(QVRFyrPolygon* copy, int& count, QVRRawColldouble*& lists) {
  Results& r = *m_results;
  std::vector<QVRTqmP2QConstraint*> kept;
  for (QVRTqmP2QConstraint* c : {r.firstConstraint, r.secondConstraint})
    if (c) kept.push_back(c);
  count = static_cast<int>(kept.size());
  // One list per constraint, in the same order. A constraint that cannot be placed keeps an empty
  // list, and count still includes it.
  lists = new QVRRawColldouble[count];
  for (int i = 0; i < count; ++i) {
    const QVRRawCollint* vertices = nullptr;
    if (kept[i]->GetVerticesNum(vertices) < 1) continue;
    int ends[2];
    for (int e = 0; e < 2; ++e) {
      int vertex = -1;
      // The constraint's numbers belong to the final polygon and mean nothing on the copy, so its
      // first and last vertices are carried over by position: first to a near vertex of the copy,
      // then to a rank on the border.
      NearestVertexOfLocatedCell_(copy, PositionOf(r.finalPolygon, (*vertices)[e == 0 ? 1 : vertices->Size()]), vertex);
      ends[e] = vertex > 0 ? RankOnLargestBorder(copy, PositionOf(copy, vertex)) : -1;
    }
    // The order of the ends matters: AppendArc walks forward from the first to the second,
    // wrapping if needed, so swapped ends would give the other part of the loop.
    if (ends[0] > 0 && ends[1] > 0) AppendArc(copy, r.largestBorder, ends[0], ends[1], lists[i]);
  }
  // Needs two lists with at least one point each, which also keeps the division below away from
  // zero.
  if (kept.size() != 2 || lists[0].Size() < 3 || lists[1].Size() < 3) return;
  const double ratio1 = static_cast<double>(kept[0]->GetNbVertices()) / kept[1]->GetNbVertices();
  const double ratio2 = static_cast<double>(lists[0].Size() / 3) / (lists[1].Size() / 3);
  double ratio = ratio1 / ratio2;
  // Makes the test symmetric. Constraints of 40 and 40 vertices give ratio1 = 1; lists of 60 and
  // 10 points give ratio2 = 6; the quotient 1/6 becomes 6, above the limit of 5, and the rectangle
  // sides replace the lists.
  if (ratio < 1.0) ratio = 1.0 / ratio;
  if (ratio <= kUnbalanced) return;
  RattrapeRepportConstr(copy, count, lists);
  if (QVRPWXOutput* out = QVRTqmBorderTqmPrintOut())
    *out << " rapport1 = " << ratio1 << "        rapport2 = " << ratio2 << "\n";
}

int QVRTqmExtrapoleMesh::RunComputeAutoConstraints(int& count, QVRRawColldouble*& lists) {
  Results& r = *m_results;
  // Cleared first, so that an early return leaves the caller with zero lists and a null pointer.
  count = 0;
  lists = nullptr;
  if (!m_usable || !m_factory || !m_inputPolygon) return kRunNoConstraints;
  QVRFyrPolygon* copy = nullptr;
  if (CopyFyrPolygon_(m_factory, m_inputPolygon, copy, 0) != 0 || !copy) {
    if (copy) m_factory->Remove(copy, 1);
    return kRunNoConstraints;
  }
  // Removes the copy on every return except the one that releases it as the final polygon. Being
  // declared before the view, it is destroyed after it.
  std::unique_ptr<QVRFyrPolygon, std::function<void(QVRFyrPolygon*)>> owned(
      copy, [this](QVRFyrPolygon* p) { m_factory->Remove(p, 1); });
  QVRTqmRefHolder<QVRIPolyMesh> view = QVRTqmPolygonView(copy);
  if (!view) return kRunNoConstraints;
  QVRPolyGetHolesOper holes(view.Get());
  // Also covers a closed mesh: without a border there is nothing to constrain.
  if (holes.Run() <= 0) return kRunNoConstraints;
  std::vector<double> lengths(holes.GetNbHoles() + 1, 0.0);
  int largest = 1;
  for (int h = 1; h <= holes.GetNbHoles(); ++h) {
    lengths[h] = LoopLength(copy, holes.GetHole(h));
    if (lengths[h] > lengths[largest]) largest = h;
  }
  std::vector<int> active;
  for (int h = 1; h <= holes.GetNbHoles(); ++h)
    if (lengths[h] >= kActiveLength * lengths[largest]) active.push_back(h);
  if (active.size() > 2) {
    // Keeps the longest border and the next longest. Lengths 60, 58 and 55 are all active at
    // first, and the third is then dropped and treated as a hole to fill.
    int next = 0;
    for (int h = 1; h <= holes.GetNbHoles(); ++h)
      if (h != largest && (next == 0 || lengths[h] > lengths[next])) next = h;
    active = {largest, next};
  }
  if (active.size() == 2) {
    count = 2;
    lists = new QVRRawColldouble[2];
    // Stores coordinates rather than vertex numbers, so the lists do not depend on the numbering
    // after the filling and Compact.
    for (int k = 0; k < 2; ++k) AppendPositions(copy, holes.GetHole(active[k]), 1, holes.GetHole(active[k]).Size(), lists[k]);
    FillOtherHoles(copy, view.Get(), holes, active);
    view.Reset();
    copy->Refresh();
    copy->Compact();
    GiveBackFinalPolygon();
    // The copy with its other holes treated becomes the result; release() keeps the deleter from
    // removing it on return.
    r.finalPolygon = owned.release();
    return kRunDone;
  }
  // Needed after the run to place the constraints. Its numbers stay valid because this branch does
  // not modify the copy.
  r.largestBorder = holes.GetHole(largest);
  // Changes the stored option itself, so subdivision remains off after this call until
  // ComputeSubdivision is called again.
  m_options->computeSubdivision = false;
  if (RunOnDecimatedCopy() != 0) {
    if (QVRPWXOutput* out = QVRTqmBorderTqmPrintOut())
      *out << "Rattrape Constr : Mise a Plat KO =====================" << "\n";
    // The rectangle method needs just the copy and its border, nothing from the failed run. Its
    // code becomes the result of this method.
    return RattrapeRepportConstr(copy, count, lists);
  }
  if (!r.finalPolygon || (!r.firstConstraint && !r.secondConstraint)) return kRunNoConstraints;
  // The run took both borders as constraints: every hole of the copy is one.
  if (r.twoBoundaries) {
    count = holes.GetNbHoles();
    lists = new QVRRawColldouble[count];
    for (int h = 1; h <= count; ++h) AppendPositions(copy, holes.GetHole(h), 1, holes.GetHole(h).Size(), lists[h - 1]);
    return kRunDone;
  }
  TransferConstraints(copy, count, lists);
  return kRunDone;
}

// The run on the caller's polygon, or on a decimated copy of it when it is large: the caller's
// polygon itself is never decimated.
int QVRTqmExtrapoleMesh::RunOnDecimatedCopy() {
  if (m_inputPolygon->GetNbTriangles(false) <= kDecimationTarget) return Run();
  QVRFyrPolygon* decimated = nullptr;
  if (CopyFyrPolygon_(m_factory, m_inputPolygon, decimated, 0) != 0 || !decimated) {
    if (decimated) m_factory->Remove(decimated, 1);
    // Treated by the caller like a failed run, which leads to the rectangle method.
    return 1;
  }
  {
    QVRTqmDecimatePolygon decimation(m_factory, decimated, kDecimationTarget);
    decimation.SetModeDecimate(1, kDecimationTarget, 0.1, 1);
    decimation.Run();
  }
  decimated->Compact();
  QVRFyrPolygon* caller = m_inputPolygon;
  // The run on the copy gives back the extrapolated polygon it replaces: not the caller's, nor
  // the earlier copy, which goes below.
  Results& r = *m_results;
  // Forgetting the pointer here keeps the run from giving back a polygon that someone else owns or
  // that is removed further down.
  if (r.finalPolygon == caller || r.finalPolygon == r.callerCopy) r.finalPolygon = nullptr;
  m_inputPolygon = decimated;
  const int code = Run();
  // Restored whatever code the run returned, so the operator refers to the caller's polygon again.
  m_inputPolygon = caller;
  // The earlier copy can go now that the run has replaced the results. The new one is kept, as the
  // final polygon may be that copy itself.
  if (r.callerCopy) m_factory->Remove(r.callerCopy, 1);
  r.callerCopy = decimated;  // given back with the operator
  return code;
}
