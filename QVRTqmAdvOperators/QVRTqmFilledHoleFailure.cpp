/*
 * Checks the triangles that filled a hole in a mesh, and can turn them over, take them out again
 * or rescale the mesh. Everything numbered above a triangle bound and a vertex bound counts as
 * added, so both bounds must be read before the fill. The lists gathered from those bounds feed
 * the check, which tests the hole's sides, then the new triangles and their other sides, then the
 * vertices, and returns the first failure as text or an empty string. Triangle, vertex and hole
 * positions count from 1.
 */
#include "QVRTqmFilledHoleFailure.h"

#include "QVRTqmIndexMap.h"

#include "QVRDisjointSets.h"
#include "QVRFyrPolygon.h"
#include "QVRMathBox.h"
#include "QVRMathVector.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

constexpr double kFoldCosine = -0.8660254037844386;  // cos 150 degrees
constexpr double kNoArea = 1e-10;

QVRMathPoint PositionOf(const QVRFyrPolygon* polygon, int v) {
  QVRMathPoint p;
  polygon->GetVertexCoordinates(v, p);
  return p;
}

// The vector keeps its length, because the area test compares that length with a squared side and
// the fold test divides it out itself.
QVRMathVector NormalOf(const QVRFyrPolygon* polygon, int t) {
  QVRMathVector n;
  polygon->GetTriangleNormal(t, n, false);
  return n;
}

// Scratch lists of FanCount, kept over the vertices of one check.
struct FanScratch {
  QVRRawCollint around;
  std::vector<std::uint64_t> ends;  // other end of a side through v (high half), triangle's index
  QVRDisjointSets sets;
};

// Number of fans the triangles at v form: triangles sharing a side through v join one fan. The
// triangles in `skipped` (sorted) are left out.
int FanCount(const QVRFyrPolygon* polygon, int v, FanScratch& scratch, const std::vector<int>* skipped = nullptr) {
  polygon->GetTrianglesAroundVertex(v, scratch.around);
  std::vector<int>& list = scratch.around.Vector();
  if (skipped)
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](int t) { return std::binary_search(skipped->begin(), skipped->end(), t); }),
               list.end());
  const int n = static_cast<int>(list.size());
  scratch.ends.clear();
  for (int k = 0; k < n; ++k) {
    int c[3];
    polygon->GetTriangle(list[k], c);
    for (int w : c)
      if (w != v)
        scratch.ends.push_back((static_cast<std::uint64_t>(static_cast<std::uint32_t>(w)) << 32) |
                               static_cast<std::uint32_t>(k));
  }
  // Sorting puts equal far ends next to each other, so comparing neighbours finds every shared
  // side. With three or more triangles on one side, the chain of neighbours still joins them all.
  std::sort(scratch.ends.begin(), scratch.ends.end());
  QVRDisjointSets& sets = scratch.sets;
  sets.Clear();
  for (int k = 0; k < n; ++k) sets.Add();
  auto end = [](std::uint64_t e) { return static_cast<std::uint32_t>(e >> 32); };
  auto triangle = [](std::uint64_t e) { return static_cast<int>(static_cast<std::uint32_t>(e)); };
  for (std::size_t k = 1; k < scratch.ends.size(); ++k)
    if (end(scratch.ends[k]) == end(scratch.ends[k - 1]))
      sets.Join(triangle(scratch.ends[k - 1]), triangle(scratch.ends[k]));
  int fans = 0;
  // Each set has one member that is its own representative, so counting those counts the fans.
  for (int k = 0; k < n; ++k) fans += sets.Find(k) == k ? 1 : 0;
  return fans;
}

// Whether triangle t runs the side a -> b in its corner order.
bool RunsForward(const QVRFyrPolygon* polygon, int t, int a, int b) {
  int c[3];
  polygon->GetTriangle(t, c);
  for (int k = 0; k < 3; ++k)
    if (c[k] == a && c[(k + 1) % 3] == b) return true;
  return false;
}

// Returns an empty string for a sound side. The count is tested first because the later tests need
// exactly two triangles, t1 and t2.
std::string SideFailure(const QVRFyrPolygon* polygon, int a, int b, bool onHole) {
  int t1 = 0, t2 = 0;
  const int count = polygon->GetTrianglesAroundEdge(a, b, t1, t2);
  if (count > 2) return "a non-manifold edge";
  if (count < 2) return onHole ? "the hole's border is still open" : "a new border side";
  // Two neighbours with the same facing run their common side in opposite directions; equal
  // answers mean that one of them is turned over.
  if (RunsForward(polygon, t1, a, b) == RunsForward(polygon, t2, a, b)) return "an inconsistently oriented side";
  const QVRMathVector n1 = NormalOf(polygon, t1), n2 = NormalOf(polygon, t2);
  const double scale = n1.Norm() * n2.Norm();
  // Normals 160 degrees apart have cosine -0.94 and count as folded; 140 degrees gives -0.77 and
  // passes. A zero normal makes scale 0 and skips the test, since it has no direction.
  if (scale > 0.0 && n1.Dot(n2) < kFoldCosine * scale) return "a folded side";
  return "";
}

}  // namespace

std::string QVRTqmFilledHoleFailure(const QVRFyrPolygon* polygon, const QVRRawCollint& hole,
                                    const std::vector<int>& newTriangles, const std::vector<int>& newVertices) {
  if (!polygon) return "no polygon";
  if (newTriangles.empty()) return "no triangle added";
  // The hole's sides in increasing order, then each side of a new triangle met first.
  std::vector<std::pair<int, int>> holeSides;
  // Repeated neighbours in the hole list give no side. The smaller vertex goes first, so a side
  // has one form whichever way it is run: hole 5, 8, 3 gives (5,8), (3,8) and, from the closing
  // step, (3,5).
  for (int k = 1; k < hole.Size(); ++k)
    if (hole[k] != hole[k + 1]) holeSides.push_back(std::minmax(hole[k], hole[k + 1]));
  // With only two entries the closing side would be the one already taken, hence the size test.
  if (hole.Size() > 2 && hole[1] != hole[hole.Size()]) holeSides.push_back(std::minmax(hole[1], hole[hole.Size()]));
  std::sort(holeSides.begin(), holeSides.end());
  holeSides.erase(std::unique(holeSides.begin(), holeSides.end()), holeSides.end());
  QVRTqmIndexMap sides;
  sides.Reserve(holeSides.size() + 2 * newTriangles.size());
  auto key = [](const std::pair<int, int>& side) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(side.first)) << 32) |
           static_cast<std::uint32_t>(side.second);
  };
  for (const auto& side : holeSides) {
    // Hole sides are entered before the triangles are walked, so the loop below skips them and a
    // side is tested once, with the wording that fits it.
    sides.Insert(key(side), 0);
    const std::string why = SideFailure(polygon, side.first, side.second, true);
    if (!why.empty()) return why;
  }
  for (int t : newTriangles) {
    int c[3];
    if (!polygon->GetTriangle(t, c)) continue;
    if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) return "a triangle with a repeated corner";
    const QVRMathPoint p[3] = {PositionOf(polygon, c[0]), PositionOf(polygon, c[1]), PositionOf(polygon, c[2])};
    const double longest =
        std::max({p[0].SquareDistanceTo(p[1]), p[1].SquareDistanceTo(p[2]), p[2].SquareDistanceTo(p[0])});
    // Comparing with the squared longest side makes the limit independent of the mesh's size. The
    // negated form also rejects a triangle whose corners coincide (0 > 0 is false) and one with
    // NaN coordinates.
    if (!(NormalOf(polygon, t).Norm() > kNoArea * longest)) return "a triangle without area";
    for (int s = 0; s < 3; ++s) {
      const auto side = std::minmax(c[s], c[(s + 1) % 3]);
      if (!sides.Insert(key(side), 0)) continue;
      const std::string why = SideFailure(polygon, side.first, side.second, false);
      if (!why.empty()) return why;
    }
  }
  // A new vertex has one fan. A hole vertex has one too, or, where other borders meet it, fewer
  // fans than before the fill: it was pinched already and the fill joined two of its fans.
  std::vector<int> added(newTriangles.begin(), newTriangles.end());
  // FanCount looks the skipped triangles up by binary search, so this order is required.
  std::sort(added.begin(), added.end());
  FanScratch scratch;
  for (int v : newVertices)
    if (polygon->IsAVertex(v) && FanCount(polygon, v, scratch) > 1) return "a pinched vertex";
  std::vector<int> holeVertices(hole.Vector().begin(), hole.Vector().end());
  std::sort(holeVertices.begin(), holeVertices.end());
  holeVertices.erase(std::unique(holeVertices.begin(), holeVertices.end()), holeVertices.end());
  for (int v : holeVertices) {
    if (!polygon->IsAVertex(v)) continue;
    const int fans = FanCount(polygon, v, scratch);
    // The second count leaves the added triangles out and so gives the state before the fill.
    // Going from 3 fans to 2 is accepted; staying at 2 is reported. The recount runs only when
    // more than one fan remains.
    if (fans > 1 && fans >= FanCount(polygon, v, scratch, &added)) return "a pinched vertex";
  }
  return "";
}

void QVRTqmAddedSince(const QVRFyrPolygon* polygon, int triangleBound, int vertexBound, std::vector<int>& triangles,
                      std::vector<int>& vertices) {
  triangles.clear();
  vertices.clear();
  for (int t = triangleBound + 1; t <= polygon->GetNbTriangles(true); ++t)
    if (polygon->IsATriangle(t)) triangles.push_back(t);
  for (int v = vertexBound + 1; v <= polygon->GetMaxVertexNumber(); ++v)
    if (polygon->IsAVertex(v)) vertices.push_back(v);
}

// Takes a vote along the hole and turns all added triangles over if most votes go against them.
// Only a side with one old and one added triangle votes: +1 when the two run it in opposite
// directions, -1 otherwise. Three for and five against give -2, so they are turned; a tie or no
// vote leaves them alone.
void QVRTqmOrientAlongHole(QVRFyrPolygon* polygon, const QVRRawCollint& hole, int triangleBound) {
  int agree = 0;
  for (int k = 1; k < hole.Size(); ++k) {
    int t1 = 0, t2 = 0;
    if (hole[k] == hole[k + 1] || polygon->GetTrianglesAroundEdge(hole[k], hole[k + 1], t1, t2) != 2) continue;
    if ((t1 > triangleBound) == (t2 > triangleBound)) continue;
    agree += RunsForward(polygon, t1, hole[k], hole[k + 1]) != RunsForward(polygon, t2, hole[k], hole[k + 1]) ? 1 : -1;
  }
  if (agree >= 0) return;
  for (int t = triangleBound + 1; t <= polygon->GetNbTriangles(true); ++t) {
    int c[3];
    if (!polygon->GetTriangle(t, c)) continue;
    // Swapping two corners reverses the running direction of all three sides: (4,7,9) becomes
    // (4,9,7).
    std::swap(c[1], c[2]);
    polygon->SetTriangle(t, c);
  }
}

void QVRTqmRemoveAddedSince(QVRFyrPolygon* polygon, int triangleBound, int vertexBound) {
  // Triangles go before the points they use, and both loops run downwards from a count read once
  // at the start, so removals cannot disturb the walk. Compact comes last, when the numbers are no
  // longer needed.
  for (int t = polygon->GetNbTriangles(true); t > triangleBound; --t)
    if (polygon->IsATriangle(t)) polygon->RemoveTriangle(t);
  for (int p = polygon->GetNbPoints(true); p > vertexBound; --p) polygon->RemovePoint(p);
  polygon->Compact();
}

// The centre stays fixed, so a second call with the same centre and 1 / factor restores the
// positions up to rounding. A factor of exactly 1.0 leaves the polygon untouched.
void QVRTqmScalePolygon(QVRFyrPolygon* polygon, const QVRMathPoint& centre, double factor) {
  if (!polygon || factor == 1.0) return;
  for (int v = 1; v <= polygon->GetNbPoints(true); ++v) {
    QVRMathPoint p;
    if (polygon->GetVertexCoordinates(v, p)) polygon->SetVertexCoordinates(v, centre + (p - centre) * factor);
  }
  polygon->Refresh();
}

double QVRTqmUnitScaleOf(const QVRFyrPolygon* polygon, double resolution, QVRMathPoint& centre) {
  centre = QVRMathPoint(0.0, 0.0, 0.0);
  // Written as a negation so that a NaN resolution is turned away along with zero and negative
  // ones.
  if (!polygon || !(resolution > 0.0)) return 1.0;
  double length = 0.0;
  int sides = 0;
  for (int t = 1; t <= polygon->GetNbTriangles(true); ++t) {
    int c[3];
    if (!polygon->GetTriangle(t, c)) continue;
    for (int s = 0; s < 3; ++s) length += PositionOf(polygon, c[s]).DistanceTo(PositionOf(polygon, c[(s + 1) % 3]));
    sides += 3;
  }
  if (sides == 0 || !(length > 0.0) || !std::isfinite(length)) return 1.0;
  centre = polygon->GetBoundingBox().GetCenter();
  return 100.0 * resolution / (length / sides);
}
