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

// A 4 x 4 grid without its border point (2, 0): the squares on either side of it are a triangle
// on the border, (1, 0) (3, 0) (3, 1), and a quad (1, 0) (3, 1) (2, 1) (1, 1), so that the inner
// points (3, 1) and (2, 1) have five and three edges and the border point (1, 0) four. iHeight:
// that of the point (2, 1).
struct BorderTriangle {
  Grid g;
  uint32_t At(int i, int j) const {  // the grid's index of (i, j) once (2, 0) is left out
    const uint32_t v = g.At(i, j);
    return v > g.At(2, 0) ? v - 1 : v;
  }
};

BorderTriangle PlantedBorderTriangle(float iHeight = 1.f) {
  BorderTriangle t{MakeGrid(4)};
  Grid& g = t.g;
  const uint32_t gone = g.At(2, 0);
  const size_t left = FaceWith(g, {g.At(1, 0), gone, g.At(2, 1), g.At(1, 1)});
  const size_t right = FaceWith(g, {gone, g.At(3, 0), g.At(3, 1), g.At(2, 1)});
  g.faces[left] = {g.At(1, 0), g.At(3, 0), g.At(3, 1)};
  g.faces[right] = {g.At(1, 0), g.At(3, 1), g.At(2, 1), g.At(1, 1)};
  g.points[g.At(2, 1)].y() = iHeight;
  g.points.erase(g.points.begin() + gone);
  for (Face& c : g.faces)
    for (uint32_t& v : c) v -= v > gone ? 1 : 0;
  return t;
}

// The valences of the inner points and the number of faces of each size.
std::map<uint32_t, int> InnerValences(const Cleaned& r) {
  std::map<std::pair<uint32_t, uint32_t>, int> directed;
  for (const Face& c : r.faces)
    for (size_t k = 0; k < c.size(); ++k) ++directed[{c[k], c[(k + 1) % c.size()]}];
  std::map<uint32_t, std::vector<uint32_t>> around;
  std::vector<uint8_t> border(r.points.size(), 0);
  for (const auto& [edge, count] : directed) {
    around[edge.first].push_back(edge.second);
    around[edge.second].push_back(edge.first);
    if (!directed.count({edge.second, edge.first})) border[edge.first] = border[edge.second] = 1;
  }
  std::map<uint32_t, int> valences;
  for (auto& [v, w] : around) {
    std::sort(w.begin(), w.end());
    if (!border[v]) valences[v] = int(std::unique(w.begin(), w.end()) - w.begin());
  }
  return valences;
}

// The largest difference from a right angle of a corner of the faces, in degrees.
double WorstCorner(const Cleaned& r) {
  double worst = 0.0;
  for (const Face& c : r.faces)
    for (size_t k = 0, s = c.size(); k < s; ++k) {
      const Vec3 e1 = r.points[c[(k + s - 1) % s]] - r.points[c[k]], e2 = r.points[c[(k + 1) % s]] - r.points[c[k]];
      const double angle = std::acos(std::clamp(double(e1.dot(e2)) / (e1.norm() * e2.norm()), -1.0, 1.0)) * 180.0 / M_PI;
      worst = std::max(worst, std::abs(angle - 90.0));
    }
  return worst;
}

// A triangle on a straight border beside an inner point of five edges and one of three moves
// across its quad: the inner points all get four edges, a border point one edge too many, the
// border points stay and no corner leaves 30 - 150 degrees. Where each move would leave a corner
// outside, the mesh stays as it was.
TEST(QVRQuadCleanupTest, TriangleOnABorderMovesWhereTheInnerValencesFit) {
  {
    SCOPED_TRACE("moved");
    const BorderTriangle t = PlantedBorderTriangle();
    const Cleaned r = Clean(t.g, false);
    EXPECT_EQ(r.before, 3);
    EXPECT_EQ(r.after, 1);
    EXPECT_EQ(r.counts.Cuts, 1u);
    ASSERT_EQ(r.faces.size(), t.g.faces.size());
    EXPECT_EQ(std::count_if(r.faces.begin(), r.faces.end(), [](const Face& c) { return c.size() == 3; }), 1);
    for (const auto& [v, valence] : InnerValences(r)) EXPECT_EQ(valence, 4) << v;
    EXPECT_LE(WorstCorner(r), 60.0 + 1e-3);
    ASSERT_EQ(r.points.size(), t.g.points.size());
    for (int i = 0; i <= 4; ++i)
      for (uint32_t v : {t.At(i, 4), t.At(0, i), t.At(4, i)}) EXPECT_EQ(r.points[v], t.g.points[v]);
    for (int i : {0, 1, 3, 4}) EXPECT_EQ(r.points[t.At(i, 0)], t.g.points[t.At(i, 0)]);
    ExpectManifold(r);
  }
  {
    SCOPED_TRACE("corners out of bounds");
    // (2, 1) raised to (2, 1.9): either move leaves a corner of 20 or 28 degrees.
    const BorderTriangle t = PlantedBorderTriangle(1.9f);
    const Cleaned r = Clean(t.g, false);
    EXPECT_EQ(r.after, r.before);
    EXPECT_EQ(r.faces, t.g.faces);
  }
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

namespace {

// Row j of an n x n grid sheared from column a to column b: its vertical sides there run from the
// bottom corner i to the top corner i + 1, so a pentagon beside a vertex of three edges starts the
// shear and a triangle beside a vertex of five edges ends it, b - a apart. All faces stay convex.
Grid ShearedRow(int n, int j, int a, int b) {
  Grid g = MakeGrid(n);
  auto bottom = [&](int i) { return g.At(i, j); };
  auto top = [&](int i) { return g.At(i, j + 1); };
  for (int i = a - 1; i <= b; ++i) {
    Face& f = g.faces[size_t(j * n + i)];
    if (i == a - 1) f = {bottom(i), bottom(i + 1), top(i + 2), top(i + 1), top(i)};
    else if (i == b) f = {bottom(i), bottom(i + 1), top(i + 1)};
    else f = {bottom(i), bottom(i + 1), top(i + 2), top(i + 1)};
  }
  return g;
}

// Two dislocations of opposite sense along a sheared row, kept count, to be split: pair moves mend
// them only a cut or two apart; a glide brings them together from farther, within its cuts, not
// across a fixed face, not by edges longer than kGlideEdge spacings nor by corners sharper than
// kGlideCorner (rows of half height: the triangle on the way has a corner of 27 degrees).
struct GlideCase {
  const char* name;
  int apart, glideSteps;
  float spacing, height;
  bool fixMiddle;
  int after;
};

void PrintTo(const GlideCase& c, std::ostream* os) { *os << c.name; }

class QVRQuadCleanupGlideTest : public ::testing::TestWithParam<GlideCase> {};

TEST_P(QVRQuadCleanupGlideTest, DislocationsAlongARowMeetWithinReach) {
  const GlideCase& c = GetParam();
  constexpr int n = 16, row = 7, from = 4;
  Grid g = ShearedRow(n, row, from, from + c.apart);
  for (Vec3& p : g.points) p.y() *= c.height;
  QVRQuadCleanup cleanup(g.points, std::vector<uint32_t>(g.points.size(), 0),
                         std::vector<uint8_t>(g.points.size(), QVRQuadCleanup::kFree), g.faces, c.spacing, true, Plane());
  cleanup.SetKeepCount(true);
  cleanup.SetGlideSteps(c.glideSteps);
  if (c.fixMiddle) {
    std::vector<uint8_t> fixed(g.faces.size(), 0);
    fixed[size_t(row * n + from + c.apart / 2)] = 1;
    cleanup.SetFixed(fixed);
  }
  EXPECT_EQ(cleanup.Irregularity(), 4);
  const QVRQuadCleanup::Counts counts = cleanup.Run();
  EXPECT_EQ(cleanup.Irregularity(), c.after);
  EXPECT_EQ(counts.Collapses + counts.Doublets, 0u);
  if (c.after == 0 && c.apart > 2) {
    EXPECT_EQ(counts.Glides, 1u);
  }
  if (c.glideSteps == 0) {
    EXPECT_EQ(counts.Glides, 0u);
  }
  Cleaned r;
  std::vector<uint32_t> home, old;
  cleanup.Result(r.points, home, old, r.faces);
  EXPECT_EQ(r.faces.size(), g.faces.size());
  EXPECT_EQ(r.points, g.points);  // cuts only
  size_t corners = 0;
  for (const Face& f : r.faces) corners += f.size();
  EXPECT_EQ(corners, 4 * g.faces.size());
  ExpectManifold(r);
  if (c.after == 0) {
    for (const Face& f : r.faces) EXPECT_EQ(f.size(), 4u);
  }
}

const GlideCase GlideCases[] = {
    {"two_apart_by_pair_moves", 2, 0, 1.f, 1.f, false, 0},
    {"four_apart_without_glides", 4, 0, 1.f, 1.f, false, 4},
    {"four_apart", 4, 12, 1.f, 1.f, false, 0},
    {"eight_apart", 8, 12, 1.f, 1.f, false, 0},
    {"eight_apart_in_too_few_cuts", 8, 4, 1.f, 1.f, false, 4},
    {"across_a_fixed_face", 6, 12, 1.f, 1.f, true, 4},
    {"by_edges_too_long", 4, 12, 0.5f, 1.f, false, 4},
    {"by_corners_too_sharp", 4, 12, 1.f, 0.5f, false, 4},
};

INSTANTIATE_TEST_SUITE_P(Rows, QVRQuadCleanupGlideTest, ::testing::ValuesIn(GlideCases),
                         [](const ::testing::TestParamInfo<GlideCase>& i) { return std::string(i.param.name); });

}  // namespace
