#include "QVRFieldRemesher.h"
#include "QVRFieldRemesherCore.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "QVRTestRemeshMatrices.h"
#include "QVRTestSurfaces.h"

namespace {

using QVRFieldCore::Level;
using QVRFieldCore::Vec3;

Level FinestLevel(const QVRTestMesh& iMesh) {
  const QVRTestRemeshMatrices m = QVRTestRemeshMatrices::Of(iMesh);
  Level level;
  QVRFieldCore::BuildFinestLevel(m.F, m.V, 1, level);
  return level;
}

// Two unit squares side by side in z = 0 (one piece of two quads), and a small square of side 0.2
// at x = 5 (a piece of its own).
QVRFieldRemesherResult TwoPieces() {
  QVRFieldRemesherResult r;
  r.Points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0},
              {5, 0, 0}, {5.2f, 0, 0}, {5.2f, 0.2f, 0}, {5, 0.2f, 0}};
  r.FaceCorners = {0, 1, 4, 3, 1, 2, 5, 4, 6, 7, 8, 9};
  r.FaceStart = {0, 4, 8, 12};
  return r;
}

// Joined points share a root, the smallest of their piece, whichever way round they are joined.
TEST(QVRFieldRemesherSizingTest, PointPiecesAreRootedAtTheirSmallestPoint) {
  QVRFieldCore::PointPieces pieces(7);
  pieces.Join(5, 3);
  pieces.Join(3, 6);
  pieces.Join(2, 1);
  pieces.Join(6, 5);
  const uint32_t expected[] = {0, 1, 1, 3, 4, 3, 3};
  for (uint32_t v = 0; v < 7; ++v) EXPECT_EQ(pieces.Find(v), expected[v]) << v;
}

// The distance of a point to a result is the one to its nearest face, among the faces of its
// largest pieces only: a piece cut off from the rest does not hold the input it lies on.
// Grid cells count from the low corner's cell: points of one cell of the plain grid share a cell,
// neighbours stay neighbours, and a tiny cell far from the origin stays in range (clamped).
TEST(QVRFieldRemesherSizingTest, GridCellsStayInRangeFarFromTheOrigin) {
  const struct {
    float cell;
    Vec3 low, a, b;  // a and b in one cell of the plain grid
  } cases[] = {
      {0.5f, Vec3(-3.f, -3.f, -3.f), Vec3(0.1f, 0.2f, 0.3f), Vec3(0.4f, 0.45f, 0.49f)},
      {0.5f, Vec3(10.f, 10.f, 10.f), Vec3(10.1f, 10.2f, 10.3f), Vec3(10.4f, 10.45f, 10.49f)},
      {1e-9f, Vec3(1000.f, 0.f, 0.f), Vec3(1000.f, 0.f, 0.f), Vec3(1000.f, 0.f, 0.f)},
      {1e-9f, Vec3(-1e9f, 0.f, 0.f), Vec3(1e9f, 1e-6f, 0.f), Vec3(1e9f, 1e-6f, 0.f)},
  };
  for (const auto& c : cases) {
    const QVRFieldCore::GridCells grid(c.cell, c.low);
    const Eigen::Vector3i ca = grid.Of(c.a), cb = grid.Of(c.b);
    EXPECT_EQ(ca, cb);
    for (int d = 0; d < 3; ++d) {
      EXPECT_GE(ca[d], 0);
      EXPECT_LE(ca[d], int(QVRFieldCore::GridCells::kMask));
    }
    EXPECT_EQ(grid.Of(c.low), Eigen::Vector3i::Zero());
    // The neighbours of a cell are looked up by adding -1 to 1 to each coordinate.
    EXPECT_NE(QVRFieldCore::GridCells::Key(ca + Eigen::Vector3i(1, 0, 0)), QVRFieldCore::GridCells::Key(ca));
  }
  const QVRFieldCore::GridCells plain(0.5f, Vec3(-3.f, -3.f, -3.f));
  EXPECT_EQ(plain.Of(Vec3(0.6f, 0.f, 0.f)) - plain.Of(Vec3(0.4f, 0.f, 0.f)), Eigen::Vector3i(1, 0, 0));
}

TEST(QVRFieldRemesherSizingTest, DistanceToResultIsToTheNearestFaceOfTheLargestPieces) {
  struct Case {
    const char* name;
    Vec3 point;
    size_t pieces;
    float distance;
  };
  const Case cases[] = {
      {"on a face", {0.5f, 0.5f, 0.f}, 1, 0.f},
      {"above a face", {1.5f, 0.25f, 0.3f}, 1, 0.3f},
      {"beside an edge", {2.4f, 0.5f, 0.f}, 1, 0.4f},
      {"beside a corner", {-0.3f, -0.4f, 0.f}, 1, 0.5f},
      {"on the cut-off piece, one piece kept", {5.1f, 0.1f, 0.f}, 1, std::hypot(3.1f, 0.f)},
      {"on the cut-off piece, both kept", {5.1f, 0.1f, 0.f}, 2, 0.f},
      {"above the cut-off piece, both kept", {5.1f, 0.1f, -0.2f}, 2, 0.2f},
  };
  const QVRFieldRemesherResult result = TwoPieces();
  std::vector<Vec3> points;
  for (const Case& c : cases) points.push_back(c.point);
  for (size_t pieces : {size_t(1), size_t(2)}) {
    const std::vector<float> distance = QVRFieldCore::DistanceToResult(points, result, pieces);
    ASSERT_EQ(distance.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
      if (cases[i].pieces != pieces) continue;
      SCOPED_TRACE(cases[i].name);
      EXPECT_NEAR(distance[i], cases[i].distance, 1e-5f);
    }
  }
  const std::vector<float> none = QVRFieldCore::DistanceToResult(points, QVRFieldRemesherResult(), 1);
  for (float d : none) EXPECT_TRUE(std::isinf(d));
}

// A 2 x 2 grid of 40 x 40 cells, spacing 0.2 everywhere.
Level Grid() {
  Level level = FinestLevel(QVRTestSurfaces::Rectangle(40, 40, 2.0, 2.0));
  level.S.assign(level.Size(), 0.2f);
  return level;
}

uint32_t Nearest(const Level& iLevel, const Vec3& p) {
  uint32_t best = 0;
  for (uint32_t i = 1; i < iLevel.Size(); ++i)
    if ((iLevel.V[i] - p).squaredNorm() < (iLevel.V[best] - p).squaredNorm()) best = i;
  return best;
}

// Far vertices (here a patch of radius 0.15 around (0.5, 0.5), 0.15 from the result) shrink the
// spacing around them as far as their distance reaches, never below the smallest factor; the rest
// keeps its spacing. A result near everywhere changes nothing.
TEST(QVRFieldRemesherSizingTest, SpacingShrinksAroundTheVerticesFarFromTheResult) {
  const Level level = Grid();
  const Vec3 centre(0.5f, 0.5f, 0.f);
  const float far = 0.15f;
  std::vector<float> distance(level.Size(), 0.01f);
  for (uint32_t i = 0; i < level.Size(); ++i)
    if ((level.V[i] - centre).norm() <= 0.15f) distance[i] = far;

  std::vector<float> refine;
  ASSERT_TRUE(QVRFieldCore::RefineWhereFar(level, distance, refine));
  ASSERT_EQ(refine.size(), level.Size());
  for (uint32_t i = 0; i < level.Size(); ++i) {
    SCOPED_TRACE("vertex " + std::to_string(i));
    EXPECT_GE(refine[i], QVRFieldCore::kLeastRefine);
    EXPECT_LE(refine[i], 1.f);
    const float fromCentre = (level.V[i] - centre).norm();
    if (fromCentre <= 0.15f) {
      EXPECT_LT(refine[i], 1.f);
    }
    // Reach: the distance of a far vertex, along the edges (at most sqrt 2 times the straight line).
    if (fromCentre > 0.15f + 1.5f * QVRFieldCore::kFarReach * far) {
      EXPECT_EQ(refine[i], 1.f);
    }
  }
  // The spacing's share that a far vertex keeps: its lattice would leave half a spacing, 0.1 of 0.15.
  const float first = std::max(0.1f / far, QVRFieldCore::kLeastRefine);
  EXPECT_NEAR(refine[Nearest(level, centre)], first, 1e-6f);

  // A second round multiplies the factors, down to the smallest.
  std::vector<float> again = refine;
  ASSERT_TRUE(QVRFieldCore::RefineWhereFar(level, distance, again));
  EXPECT_NEAR(again[Nearest(level, centre)], std::max(first * first, QVRFieldCore::kLeastRefine), 1e-6f);
  EXPECT_LT(again[Nearest(level, centre)], first);

  std::vector<float> near(level.Size(), 0.05f), unchanged = refine;
  EXPECT_FALSE(QVRFieldCore::RefineWhereFar(level, near, unchanged));
  EXPECT_EQ(unchanged, refine);
  // Far from the result but not from the mean distance: a result uniformly off is no lost part.
  std::vector<float> uniform(level.Size(), far);
  std::vector<float> none;
  EXPECT_FALSE(QVRFieldCore::RefineWhereFar(level, uniform, none));
  EXPECT_TRUE(none.empty());
}

// The cheap test before the distances: every vertex with a point of the result within half its
// spacing is near; a vertex without one may be far.
TEST(QVRFieldRemesherSizingTest, VerticesWithoutAResultPointNearbyAreAway) {
  Level level = Grid();
  auto pointsWhere = [&](float iXBelow) {
    QVRFieldRemesherResult r;
    for (const Vec3& v : level.V)
      if (v.x() < iXBelow) r.Points.push_back(v + Vec3(0.f, 0.f, 0.05f));
    return r;
  };
  EXPECT_FALSE(QVRFieldCore::AwayFromResultPoints(level, pointsWhere(10.f), 0.2f));
  EXPECT_TRUE(QVRFieldCore::AwayFromResultPoints(level, pointsWhere(1.5f), 0.2f));
  EXPECT_TRUE(QVRFieldCore::AwayFromResultPoints(level, QVRFieldRemesherResult(), 0.2f));
  // Only the grid's own points, lifted by 0.15: beyond half of a spacing of 0.2, within half of 0.4.
  QVRFieldRemesherResult lifted;
  for (const Vec3& v : level.V) lifted.Points.push_back(v + Vec3(0.f, 0.f, 0.15f));
  EXPECT_TRUE(QVRFieldCore::AwayFromResultPoints(level, lifted, 0.2f));
  level.S.assign(level.Size(), 0.4f);
  EXPECT_FALSE(QVRFieldCore::AwayFromResultPoints(level, lifted, 0.4f));
}

// The factors of the finest vertices multiply their spacing, graded along the edges by
// kScaleGradient; without factors and thin parts every vertex keeps the spacing asked.
TEST(QVRFieldRemesherSizingTest, SpacingFactorsAreGradedAlongTheEdges) {
  std::vector<Level> levels(1, Grid());
  QVRFieldCore::BuildHierarchy(levels);
  const Level& L = levels.front();
  const uint32_t centre = Nearest(L, Vec3(1.f, 1.f, 0.f));
  std::vector<float> refine(L.Size(), 1.f);
  refine[centre] = 0.5f;
  QVRFieldCore::SetScales(levels, {}, 0.2f, &refine);
  EXPECT_FLOAT_EQ(L.S[centre], 0.1f);
  for (uint32_t i = 0; i < L.Size(); ++i) {
    SCOPED_TRACE("vertex " + std::to_string(i));
    EXPECT_LE(L.S[i], 0.2f);
    EXPECT_GE(L.S[i], 0.1f);
    for (uint32_t k = L.AdjStart[i]; k < L.AdjStart[i + 1]; ++k) {
      const uint32_t j = L.AdjIdx[k];
      EXPECT_LE(std::abs(L.S[j] - L.S[i]), QVRFieldCore::kScaleGradient * (L.V[j] - L.V[i]).norm() + 1e-6f);
    }
  }
  EXPECT_FLOAT_EQ(L.S[Nearest(L, Vec3(0.f, 0.f, 0.f))], 0.2f);
  // Coarser levels: the mean of their clusters, so below the spacing asked somewhere.
  EXPECT_LT(*std::min_element(levels[1].S.begin(), levels[1].S.end()), 0.2f);

  QVRFieldCore::SetScales(levels, {}, 0.2f);
  for (const Level& level : levels)
    for (float s : level.S) EXPECT_EQ(s, 0.2f);
}

// A thin capped cylinder (radius 0.1, 2 long) remeshed at spacing 0.8 through the steps of the
// remesher, with its tube.
struct TubeRun {
  std::vector<Level> levels;
  QVRFieldRemesherResult result;
  bool extracted = false;
};
TubeRun RemeshCylinder() {
  const QVRTestRemeshMatrices m = QVRTestRemeshMatrices::Of(QVRTestSurfaces::CappedCylinder(48, 150, 6, 0.1, 2.0));
  TubeRun run;
  run.levels.resize(1);
  QVRFieldCore::BuildFinestLevel(m.F, m.V, 1, run.levels.front());
  QVRFieldCore::BuildHierarchy(run.levels);
  QVRFieldCore::SetConstraints(m.F, run.levels, false, false, 0.f, {});
  QVRFieldCore::SolveOrientations(run.levels, true, 8);
  // Reach below the length: the centres of the caps are not thin, so the side is thin. A ray
  // across the axis meets the far side at a vertex, where it may slip between the triangles: the
  // median around each vertex.
  const std::vector<float> thickness =
      QVRFieldCore::RingMedian(run.levels.front(), QVRFieldCore::LocalThickness(m.F, m.V, 1.f), 3);
  QVRFieldCore::TubeAxes(run.levels.front(), thickness);
  QVRFieldCore::SetScales(run.levels, thickness, 0.8f);
  QVRFieldCore::SolvePositions(run.levels, true, 4);
  run.extracted = QVRFieldCore::Extract(m.F, m.V, run.levels.front(), 0.8f, false, true, false, run.result);
  return run;
}

// Mean length of the result's edges in the middle of the cylinder that run along its axis, and of
// those that run round it.
std::pair<float, float> AxialAndRoundEdges(const QVRFieldRemesherResult& r) {
  double axial = 0.0, round = 0.0;
  int numAxial = 0, numRound = 0;
  for (size_t f = 0; f < r.NumFaces(); ++f)
    for (uint32_t k = r.FaceStart[f]; k < r.FaceStart[f + 1]; ++k) {
      const Vec3& a = r.Points[r.FaceCorners[k]];
      const Vec3& b = r.Points[r.FaceCorners[k + 1 < r.FaceStart[f + 1] ? k + 1 : r.FaceStart[f]]];
      const float z = 0.5f * (a.z() + b.z()), l = (b - a).norm(), c = std::abs(b.z() - a.z()) / l;
      if (z < 0.6f || z > 1.4f || !(l > 0.f)) continue;
      if (c > 0.9f) axial += l, ++numAxial;
      if (c < 0.3f) round += l, ++numRound;
    }
  return {numAxial ? float(axial / numAxial) : 0.f, numRound ? float(round / numRound) : 0.f};
}

// On a tube, the field direction along the axis gets the longer lattice step: the step round it is
// the thin-part spacing (0.8 of the thickness 0.2), the step along at most kTubeStretch times it and
// at most the spacing asked. The quads of the result are that much longer along than round, in a
// closed manifold result. Same on one thread as on six.
TEST(QVRFieldRemesherSizingTest, TubeLatticeIsLongerAlongThanRound) {
  const TubeRun tube = RemeshCylinder();
  const Level& L = tube.levels.front();
  ASSERT_EQ(L.Along.size(), L.Size());
  ASSERT_FALSE(L.SV.empty());
  int middle = 0, along = 0;
  for (uint32_t i = 0; i < L.Size(); ++i) {
    if (L.V[i].z() < 0.7f || L.V[i].z() > 1.3f) continue;
    ++middle;
    if (L.Along[i] == QVRFieldCore::kNotTube) continue;
    ++along;
    SCOPED_TRACE("vertex " + std::to_string(i));
    const Vec3 axis = L.Along[i] == QVRFieldCore::kAlongQ ? L.Q[i] : Vec3(L.N[i].cross(L.Q[i]));
    EXPECT_GT(std::abs(axis.z()), 0.95f);
    const float longer = L.Along[i] == QVRFieldCore::kAlongQ ? L.S[i] : L.SV[i];
    const float round = L.Along[i] == QVRFieldCore::kAlongQ ? L.SV[i] : L.S[i];
    EXPECT_NEAR(round, 0.16f, 0.01f);
    EXPECT_GE(longer, 2.f * round);
    EXPECT_LE(longer, QVRFieldCore::kTubeStretch * round * 1.001f);
    EXPECT_LE(longer, 0.8f);
  }
  EXPECT_GE(along, middle * 9 / 10);

  ASSERT_TRUE(tube.extracted);
  const auto [axial, round] = AxialAndRoundEdges(tube.result);
  ASSERT_GT(round, 0.f);
  EXPECT_GE(axial, 2.f * round);
  EXPECT_LE(axial, 1.2f * QVRFieldCore::kTubeStretch * round);
  // Closed and manifold: every edge between two faces, opposite ways.
  std::vector<std::pair<uint32_t, uint32_t>> edges;
  for (size_t f = 0; f < tube.result.NumFaces(); ++f)
    for (uint32_t k = tube.result.FaceStart[f]; k < tube.result.FaceStart[f + 1]; ++k)
      edges.emplace_back(tube.result.FaceCorners[k],
                         tube.result.FaceCorners[k + 1 < tube.result.FaceStart[f + 1] ? k + 1 : tube.result.FaceStart[f]]);
  std::sort(edges.begin(), edges.end());
  EXPECT_EQ(std::adjacent_find(edges.begin(), edges.end()), edges.end());
  for (const auto& e : edges) EXPECT_TRUE(std::binary_search(edges.begin(), edges.end(), std::make_pair(e.second, e.first)));

  for (int threads : {1, 6}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    TubeRun again;
    tbb::task_arena(threads).execute([&] { again = RemeshCylinder(); });
    ASSERT_EQ(again.result.Points.size(), tube.result.Points.size());
    ASSERT_EQ(again.result.FaceCorners.size(), tube.result.FaceCorners.size());
    EXPECT_EQ(again.result.FaceCorners, tube.result.FaceCorners);
    EXPECT_EQ(0, std::memcmp(again.result.Points.data(), tube.result.Points.data(), sizeof(Vec3) * tube.result.Points.size()));
  }
}

// The median of the values of each vertex and its neighbours: a vertex whose value stands out
// alone (too small or infinite, as a ray through a crumpled input gives) takes the one around it.
TEST(QVRFieldRemesherSizingTest, RingMedianReplacesValuesThatStandOutAlone) {
  const Level level = Grid();
  std::vector<float> values(level.Size(), 0.5f);
  const uint32_t low = Nearest(level, Vec3(0.5f, 0.5f, 0.f)), high = Nearest(level, Vec3(1.5f, 1.5f, 0.f));
  values[low] = 1e-7f;
  values[high] = std::numeric_limits<float>::infinity();
  for (int rings : {1, 3}) {
    const std::vector<float> median = QVRFieldCore::RingMedian(level, values, rings);
    ASSERT_EQ(median.size(), values.size());
    for (float v : median) EXPECT_EQ(v, 0.5f);
  }
  // Half the plane at 1, half at 0.5: the values away from the line between them stay.
  for (uint32_t i = 0; i < level.Size(); ++i) values[i] = level.V[i].x() < 1.f ? 1.f : 0.5f;
  const std::vector<float> median = QVRFieldCore::RingMedian(level, values, 2);
  for (uint32_t i = 0; i < level.Size(); ++i)
    if (std::abs(level.V[i].x() - 1.f) > 0.2f) {
      EXPECT_EQ(median[i], values[i]);
    }
}

}  // namespace
