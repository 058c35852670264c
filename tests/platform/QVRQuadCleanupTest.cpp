#include "QVRQuadCleanup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Vec3 = QVRQuadCleanup::Vec3;
using Face = QVRQuadCleanup::Face;

// A flat grid of n x n unit squares in z = 0, its faces counter-clockwise seen from +z.
struct Grid {
  std::vector<Vec3> points;
  std::vector<Face> faces;
  int n = 0;
  uint32_t At(int i, int j) const { return uint32_t(j * (n + 1) + i); }
};

Grid MakeGrid(int n) {
  Grid g;
  g.n = n;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) g.points.emplace_back(float(i), float(j), 0.f);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) g.faces.push_back({g.At(i, j), g.At(i + 1, j), g.At(i + 1, j + 1), g.At(i, j + 1)});
  return g;
}

// The face of the grid with these corners in any order and rotation.
size_t FaceWith(const Grid& g, std::vector<uint32_t> corners) {
  std::sort(corners.begin(), corners.end());
  for (size_t f = 0; f < g.faces.size(); ++f) {
    Face c = g.faces[f];
    std::sort(c.begin(), c.end());
    if (c == corners) return f;
  }
  return g.faces.size();
}

// The inverse of a diagonal collapse at grid vertex m = (3, 3): m becomes a (east) and c (west),
// with a new quad a, north, c, south between them: a and c of three edges, north and south of five.
Grid PlantedPair(float iEastX = 3.3f) {
  Grid g = MakeGrid(6);
  const uint32_t m = g.At(3, 3), north = g.At(3, 4), south = g.At(3, 2);
  g.points[m] = Vec3(iEastX, 3.f, 0.f);
  const uint32_t a = m, c = uint32_t(g.points.size());
  g.points.emplace_back(2.7f, 3.f, 0.f);
  for (Face& f : g.faces) {
    if (std::find(f.begin(), f.end(), m) == f.end()) continue;
    bool west = false;
    for (uint32_t v : f) west |= g.points[v].x() < 2.5f;
    if (west) std::replace(f.begin(), f.end(), m, c);
  }
  g.faces.push_back({a, north, c, south});
  return g;
}

// The plane z = 0, with a bump of height iBump within iRadius of (iX, iY) when iBump > 0.
QVRQuadCleanup::Projection Plane(float iBump = 0.f, float iX = 0.f, float iY = 0.f, float iRadius = 0.f) {
  return [=](const Vec3& p, uint32_t&, const Vec3&) {
    const bool onBump = iBump > 0.f && std::hypot(p.x() - iX, p.y() - iY) < iRadius;
    return Vec3(p.x(), p.y(), onBump ? iBump : 0.f);
  };
}

struct Cleaned {
  QVRQuadCleanup::Counts counts;
  int before = 0, after = 0;
  std::vector<Vec3> points;
  std::vector<Face> faces;
};

Cleaned Clean(const Grid& g, bool iSplit, const QVRQuadCleanup::Projection& iProject = Plane(),
              std::vector<uint8_t> iFeature = {}, bool iKeepCount = false, std::vector<uint8_t> iFixed = {},
              int iPairDepth = 0, bool iRelax = false) {
  if (iFeature.empty()) iFeature.assign(g.points.size(), QVRQuadCleanup::kFree);
  QVRQuadCleanup cleanup(g.points, std::vector<uint32_t>(g.points.size(), 0), iFeature, g.faces, 1.f, iSplit,
                         iProject);
  cleanup.SetKeepCount(iKeepCount);
  cleanup.SetFixed(std::move(iFixed));
  if (iPairDepth > 0) cleanup.SetPairDepth(iPairDepth);
  cleanup.SetRelax(iRelax);
  Cleaned r;
  r.before = cleanup.Irregularity();
  r.counts = cleanup.Run();
  r.after = cleanup.Irregularity();
  std::vector<uint32_t> home, old;
  cleanup.Result(r.points, home, old, r.faces);
  return r;
}

// Every edge of two faces at most, each directed edge once, and every face of distinct corners.
void ExpectManifold(const Cleaned& r) {
  std::map<std::pair<uint32_t, uint32_t>, int> directed;
  for (const Face& c : r.faces) {
    Face sorted(c);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
    for (size_t k = 0; k < c.size(); ++k) ++directed[{c[k], c[(k + 1) % c.size()]}];
  }
  for (const auto& [edge, count] : directed) EXPECT_EQ(count, 1) << edge.first << " " << edge.second;
}

// Faults planted in a flat grid, each mended back to the regular grid by the change named.
struct PlantedCase {
  const char* name;
  std::function<Grid()> mesh;
  bool split;
  int irregularBefore;
  size_t QVRQuadCleanup::Counts::*change;
  int facesChange;
};

void PrintTo(const PlantedCase& c, std::ostream* os) { *os << c.name; }

class QVRQuadCleanupPlantedTest : public ::testing::TestWithParam<PlantedCase> {};

TEST_P(QVRQuadCleanupPlantedTest, FaultIsMendedIntoARegularGrid) {
  const PlantedCase& c = GetParam();
  const Grid g = c.mesh();
  const Cleaned r = Clean(g, c.split);
  EXPECT_EQ(r.before, c.irregularBefore);
  EXPECT_EQ(r.after, 0);
  EXPECT_GE(r.counts.*c.change, 1u);
  EXPECT_EQ(int(r.faces.size()), int(g.faces.size()) + c.facesChange);
  for (const Face& f : r.faces) EXPECT_EQ(f.size(), 4u);
  for (const Vec3& p : r.points) EXPECT_EQ(p.z(), 0.f);
  ExpectManifold(r);
}

const std::vector<PlantedCase> Faults = {
        PlantedCase{"pair_of_three_edge_corners", [] { return PlantedPair(); }, false, 4, &QVRQuadCleanup::Counts::Collapses, -1},
        PlantedCase{"doublet",
                    [] {
                      // The square (2, 2) .. (3, 3) cut into two quads through a point inside it.
                      Grid g = MakeGrid(5);
                      const uint32_t a = g.At(2, 2), x = g.At(3, 2), b = g.At(3, 3), y = g.At(2, 3);
                      const uint32_t v = uint32_t(g.points.size());
                      g.points.emplace_back(2.6f, 2.4f, 0.f);
                      g.faces[FaceWith(g, {a, x, b, y})] = {v, a, x, b};
                      g.faces.push_back({v, b, y, a});
                      return g;
                    },
                    false, 4, &QVRQuadCleanup::Counts::Doublets, -1},
        PlantedCase{"rotated_edge",
                    [] {
                      // The edge (3, 2) - (3, 3) between two squares turned one step: its ends of
                      // three edges, the ends of the new one of five.
                      Grid g = MakeGrid(6);
                      const uint32_t u = g.At(3, 2), v = g.At(3, 3), p1 = g.At(2, 3), p2 = g.At(2, 2);
                      const uint32_t q1 = g.At(4, 2), q2 = g.At(4, 3);
                      g.faces[FaceWith(g, {u, v, p1, p2})] = {q1, q2, v, p1};
                      g.faces[FaceWith(g, {v, u, q1, q2})] = {p1, p2, u, q1};
                      g.points[v].y() += 0.1f;  // the turned faces convex
                      g.points[u].y() -= 0.1f;
                      return g;
                    },
                    false, 4, &QVRQuadCleanup::Counts::Cuts, 0},
        PlantedCase{"triangle_beside_a_pentagon",
                    [] {
                      // Two squares cut into a triangle and a pentagon: a dislocation of faces to
                      // be split about their centres.
                      Grid g = MakeGrid(6);
                      const uint32_t u = g.At(3, 2), v = g.At(3, 3), p1 = g.At(2, 3), p2 = g.At(2, 2);
                      const uint32_t q1 = g.At(4, 2), q2 = g.At(4, 3);
                      g.faces[FaceWith(g, {u, v, p1, p2})] = {v, p1, p2};
                      g.faces[FaceWith(g, {v, u, q1, q2})] = {v, p2, u, q1, q2};
                      return g;
                    },
                    true, 4, &QVRQuadCleanup::Counts::Cuts, 0}};

INSTANTIATE_TEST_SUITE_P(Faults, QVRQuadCleanupPlantedTest, ::testing::ValuesIn(Faults),
                         [](const ::testing::TestParamInfo<PlantedCase>& info) { return std::string(info.param.name); });

// A collapse whose merged vertex would lie on a bump of the input, so that the faces about it leave
// the input by more than the share of the spacing allowed, is refused; so is one at a feature corner.
TEST(QVRQuadCleanupTest, CollapseOffTheInputOrAtAFeatureCornerIsRefused) {
  {
    SCOPED_TRACE("bump");
    // The bump holds the midpoint (3.05, 3) of a and c only, not the centre of their quad.
    const Grid g = PlantedPair(3.4f);
    const Cleaned r = Clean(g, false, Plane(2.f, 3.05f, 3.f, 0.01f));
    EXPECT_EQ(r.counts.Collapses, 0u);
    EXPECT_EQ(r.faces.size(), g.faces.size());
    for (const Vec3& p : r.points) EXPECT_EQ(p.z(), 0.f);
    ExpectManifold(r);
  }
  {
    SCOPED_TRACE("feature corner");
    const Grid g = PlantedPair();
    std::vector<uint8_t> feature(g.points.size(), QVRQuadCleanup::kFree);
    feature[g.At(3, 3)] = QVRQuadCleanup::kOnCorner;
    const Cleaned r = Clean(g, false, Plane(), feature);
    EXPECT_EQ(r.counts.Collapses, 0u);
    EXPECT_EQ(r.points[g.At(3, 3)], g.points[g.At(3, 3)]);
    ExpectManifold(r);
  }
}

// A collapse that would fold the faces about the merged vertex is refused: the two corners of three
// edges sit beyond their neighbours, so that their midpoint leaves faces turned over.
TEST(QVRQuadCleanupTest, CollapseThatWouldFoldIsRefused) {
  Grid g = PlantedPair();
  // North and south of the planted quad pulled past each other: the merged vertex at the midpoint
  // of a and c would see the faces north of it face down.
  g.points[g.At(3, 4)] = Vec3(3.f, 2.6f, 0.f);
  g.points[g.At(3, 2)] = Vec3(3.f, 3.4f, 0.f);
  const Cleaned r = Clean(g, false);
  EXPECT_EQ(r.counts.Collapses, 0u);
  ExpectManifold(r);
}

// Keeping the count, the planted pair is not collapsed and the faces and points stay as many; a
// rotated edge is still turned back.
TEST(QVRQuadCleanupTest, KeepingTheCountMakesNoCollapse) {
  const Grid g = PlantedPair();
  const Cleaned r = Clean(g, true, Plane(), {}, true);
  EXPECT_EQ(r.counts.Collapses + r.counts.Doublets, 0u);
  EXPECT_EQ(r.faces.size(), g.faces.size());
  EXPECT_EQ(r.points.size(), g.points.size());
  EXPECT_LE(r.after, r.before);
  ExpectManifold(r);
}

// Faults whose faces are all fixed stay as they are: no collapse of the planted pair, no turn of
// a rotated edge, no new cut of a triangle beside a pentagon.
TEST(QVRQuadCleanupTest, FixedFacesStay) {
  for (const char* name : {"pair_of_three_edge_corners", "rotated_edge", "triangle_beside_a_pentagon"}) {
    SCOPED_TRACE(name);
    const PlantedCase* c = nullptr;
    for (const PlantedCase& p : Faults) c = std::string(p.name) == name ? &p : c;
    ASSERT_NE(c, nullptr);
    const Grid g = c->mesh();
    const Cleaned mended = Clean(g, c->split);
    ASSERT_EQ(mended.after, 0);
    // Fixed: every face of a corner of a face the clean-up changed.
    std::vector<uint8_t> fixed(g.faces.size(), 0);
    for (size_t f = 0; f < g.faces.size(); ++f) {
      const bool changed = f >= mended.faces.size() || mended.faces[f] != g.faces[f];
      if (!changed) continue;
      for (size_t h = 0; h < g.faces.size(); ++h)
        for (uint32_t v : g.faces[f]) fixed[h] |= std::find(g.faces[h].begin(), g.faces[h].end(), v) != g.faces[h].end();
    }
    const Cleaned r = Clean(g, c->split, Plane(), {}, false, fixed);
    EXPECT_EQ(r.after, r.before);
    EXPECT_EQ(r.faces, g.faces);
  }
}

// Vertices of a border stay where they are, and the border keeps its edges.
TEST(QVRQuadCleanupTest, BorderStays) {
  const Grid g = PlantedPair();
  const Cleaned r = Clean(g, false);
  for (int i = 0; i <= g.n; ++i)
    for (uint32_t v : {g.At(i, 0), g.At(i, g.n), g.At(0, i), g.At(g.n, i)}) EXPECT_EQ(r.points[v], g.points[v]);
  size_t borderEdges = 0;
  std::map<std::pair<uint32_t, uint32_t>, int> directed;
  for (const Face& c : r.faces)
    for (size_t k = 0; k < c.size(); ++k) ++directed[{c[k], c[(k + 1) % c.size()]}];
  for (const auto& [edge, count] : directed) borderEdges += !directed.count({edge.second, edge.first});
  EXPECT_EQ(borderEdges, size_t(4 * g.n));
}

// Face f and its neighbour across side k (of corners u, v) cut again across their hexagon, the
// common edge turned one step (iOther: the other way), the points left where they are.
void TurnEdge(Grid& g, size_t f, int k, bool iOther) {
  const Face c = g.faces[f];
  const uint32_t u = c[size_t(k)], v = c[(size_t(k) + 1) % 4];
  for (size_t h = 0; h < g.faces.size(); ++h) {
    const Face d = g.faces[h];
    for (size_t m = 0; h != f && m < 4; ++m)
      if (d[m] == v && d[(m + 1) % 4] == u) {
        const uint32_t hex[6] = {v, c[(size_t(k) + 2) % 4], c[(size_t(k) + 3) % 4], u, d[(m + 2) % 4], d[(m + 3) % 4]};
        const size_t s = iOther ? 1 : 5;
        g.faces[f] = {hex[s % 6], hex[(s + 1) % 6], hex[(s + 2) % 6], hex[(s + 3) % 6]};
        g.faces[h] = {hex[(s + 3) % 6], hex[(s + 4) % 6], hex[(s + 5) % 6], hex[s % 6]};
        return;
      }
  }
  ADD_FAILURE() << "no face across side " << k << " of face " << f;
}

// Four turned edges in a 12 x 12 grid, keeping the count: one pair move of two steps mends what
// changes of gain alone leave, so a clean-up of pair moves of one step leaves it irregular, and
// deeper pair moves mend it as well.
TEST(QVRQuadCleanupTest, PairMovesOfTheDepthSetMendTurnedEdges) {
  Grid g = MakeGrid(12);
  for (const auto& [f, k, other] : std::vector<std::tuple<size_t, int, bool>>{{53, 1, true}, {65, 2, true}, {78, 2, true}, {52, 2, true}})
    TurnEdge(g, f, k, other);
  struct DepthCase {
    int depth, after;
  };
  for (const DepthCase& c : {DepthCase{1, 4}, DepthCase{QVRQuadCleanup::kPairDepth, 0}, DepthCase{3, 0}, DepthCase{4, 0}}) {
    SCOPED_TRACE(c.depth);
    const Cleaned r = Clean(g, false, Plane(), {}, true, {}, c.depth);
    EXPECT_EQ(r.before, 8);
    EXPECT_EQ(r.after, c.after);
    EXPECT_EQ(r.faces.size(), g.faces.size());
    if (c.after == 0) {
      EXPECT_GE(r.counts.PairMoves, 1u);
    }
    ExpectManifold(r);
  }
}

// Every corner of every face turns left seen from +z.
bool AllConvex(const std::vector<Vec3>& iPoints, const std::vector<Face>& iFaces) {
  for (const Face& c : iFaces)
    for (size_t k = 0; k < c.size(); ++k) {
      const Vec3 &a = iPoints[c[(k + c.size() - 1) % c.size()]], &b = iPoints[c[k]], &d = iPoints[c[(k + 1) % c.size()]];
      if ((b.x() - a.x()) * (d.y() - b.y()) - (b.y() - a.y()) * (d.x() - b.x()) <= 0.f) return false;
    }
  return true;
}

// The rotated edge with the corner (2, 3) of its new edge pulled to (2.5, 2.4), every face still
// convex: turning the edge back leaves a face that is not convex at that corner, so the cut is
// refused as the points are; relaxed, the free corners of the two faces move towards the mean of
// their neighbours and the cut is made, every face convex and on the input.
TEST(QVRQuadCleanupTest, CutRefusedAsThePointsAreIsMadeWithItsCornersRelaxed) {
  const PlantedCase* rotated = nullptr;
  for (const PlantedCase& p : Faults) rotated = std::string(p.name) == "rotated_edge" ? &p : rotated;
  ASSERT_NE(rotated, nullptr);
  Grid g = rotated->mesh();
  const uint32_t pulled = g.At(2, 3);
  g.points[pulled] += Vec3(0.5f, -0.6f, 0.f);
  ASSERT_TRUE(AllConvex(g.points, g.faces));
  struct RelaxCase {
    bool relax;
    int after;
    bool moved;
  };
  for (const RelaxCase& c : {RelaxCase{false, 4, false}, RelaxCase{true, 0, true}}) {
    SCOPED_TRACE(c.relax ? "relaxed" : "as the points are");
    const Cleaned r = Clean(g, false, Plane(), {}, false, {}, 0, c.relax);
    EXPECT_EQ(r.before, 4);
    EXPECT_EQ(r.after, c.after);
    EXPECT_EQ(r.faces.size(), g.faces.size());
    EXPECT_EQ(r.points[pulled] != g.points[pulled], c.moved);
    EXPECT_TRUE(AllConvex(r.points, r.faces));
    for (const Vec3& p : r.points) EXPECT_EQ(p.z(), 0.f);
    for (int i = 0; i <= g.n; ++i)
      for (uint32_t v : {g.At(i, 0), g.At(i, g.n), g.At(0, i), g.At(g.n, i)}) EXPECT_EQ(r.points[v], g.points[v]);
    ExpectManifold(r);
  }
}

}  // namespace
