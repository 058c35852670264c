#include "QVRCloudProjection.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

// A target mesh given by points and triangles (1-based); dead triangle numbers are holes in the
// numbering.
class TestMesh : public QVRCloudProjection::T_Mesh {
public:
  std::vector<std::array<double, 3>> points;
  std::vector<std::array<int, 3>> triangles;
  std::set<int> dead;
  bool cloud = false;
  int reportedVertices = -1;  // the vertex count told when not negative, whatever the points

  bool IsCloud() const override { return cloud; }
  bool IsScan() const override { return false; }
  bool HasMesh() const override { return true; }
  int GetNbVertices() const override {
    return reportedVertices >= 0 ? reportedVertices : static_cast<int>(points.size());
  }
  bool GetVertexPosition(int v, double xyz[3]) const override {
    if (v < 1 || v > static_cast<int>(points.size())) return false;
    for (int i = 0; i < 3; ++i) xyz[i] = points[v - 1][i];
    return true;
  }
  int GetNbTriangles() const override { return static_cast<int>(triangles.size()); }
  bool GetTriangleVertices(int t, int v[3]) const override {
    if (!IsATriangle(t)) return false;
    for (int i = 0; i < 3; ++i) v[i] = triangles[t - 1][i];
    return true;
  }
  bool IsATriangle(int t) const override { return t >= 1 && t <= GetNbTriangles() && !dead.count(t); }
  bool GetBoundingBox(double[6]) const override { return false; }
};

// The unit squares of [0, 2]^2 at height z: point (i, j) is number 3 j + i + 1.
TestMesh Grid2(double z) {
  TestMesh m;
  for (int j = 0; j <= 2; ++j)
    for (int i = 0; i <= 2; ++i) m.points.push_back({double(i), double(j), z});
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 2; ++i) {
      const int a = 3 * j + i + 1;
      m.triangles.push_back({a, a + 1, a + 4});
      m.triangles.push_back({a, a + 4, a + 3});
    }
  return m;
}

struct ProjectionCase {
  const char* name;
  int mode;
  std::array<double, 3> direction;
  std::array<double, 3> point;
  bool found;
  std::array<double, 3> foot;
  int code;
  int type;
};

TEST(QVRCloudProjectionTest, ProjectsInEachModeAndTellsWhereTheFootLies) {
  const ProjectionCase cases[] = {
      {"nearest, above a triangle", 0, {0, 0, 0}, {0.75, 0.25, 3}, true, {0.75, 0.25, 1}, 1, 4},
      {"nearest, above an inner vertex", 0, {0, 0, 0}, {1, 1, -2}, true, {1, 1, 1}, 1, 2},
      {"nearest, above an inner edge", 0, {0, 0, 0}, {1, 0.5, 5}, true, {1, 0.5, 1}, 1, 3},
      {"nearest, beyond the border", 0, {0, 0, 0}, {3, 0.5, 1}, true, {2, 0.5, 1}, 2, 3},
      {"nearest, beyond a border corner", 0, {0, 0, 0}, {-1, -1, 1}, true, {0, 0, 1}, 2, 2},
      {"half-line down", 1, {0, 0, -1}, {0.25, 0.5, 4}, true, {0.25, 0.5, 1}, 1, 4},
      {"half-line pointing away", 1, {0, 0, 1}, {0.25, 0.5, 4}, false, {}, 0, 0},
      {"oblique half-line", 1, {1, 0, -1}, {0, 0.5, 2}, true, {1, 0.5, 1}, 1, 3},
      {"half-line that misses", 1, {0, 0, -1}, {5, 5, 4}, false, {}, 0, 0},
      {"line, either side", 2, {0, 0, 1}, {0.25, 0.5, 4}, true, {0.25, 0.5, 1}, 1, 4},
      {"line through a border side", 2, {0, 0, 1}, {2, 1.5, -3}, true, {2, 1.5, 1}, 2, 3},
      {"unknown mode", 5, {0, 0, 1}, {0.25, 0.5, 4}, false, {}, 0, 0},
      {"half-line without direction", 1, {0, 0, 0}, {0.25, 0.5, 4}, false, {}, 0, 0},
      {"line without direction is nearest", 2, {0, 0, 0}, {0.25, 0.5, 4}, true, {0.25, 0.5, 1}, 1, 4},
  };
  TestMesh grid = Grid2(1.0);
  QVRCloudProjection::T_Mesh* targets[] = {&grid};
  for (const ProjectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    QVRCloudProjection projection;
    ASSERT_TRUE(projection.LoadTargets(1, targets, false));
    projection.SetProjectionMode(c.mode);
    projection.SetProjectionDirection(c.direction[0], c.direction[1], c.direction[2]);
    ASSERT_EQ(projection.Run(c.point.data()), c.found);
    double foot[3] = {-7, -7, -7};
    EXPECT_EQ(projection.GetResult(foot), c.code);
    int corner = -1, triangle = -1, type = -1;
    QVRCloudProjection::T_Mesh* hit = nullptr;
    projection.GetInfos(corner, triangle, hit, type);
    EXPECT_EQ(type, c.type);
    if (!c.found) {
      EXPECT_EQ(foot[0], -7.0);
      EXPECT_EQ(hit, nullptr);
      continue;
    }
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(foot[i], c.foot[i], 1e-12);
    EXPECT_EQ(hit, &grid);
    // The corner names the vertex hit, or the first end of the side hit, in the triangle's order.
    int v[3];
    ASSERT_TRUE(grid.GetTriangleVertices(triangle, v));
    double a[3], b[3];
    grid.GetVertexPosition(v[corner], a);
    grid.GetVertexPosition(v[(corner + 1) % 3], b);
    if (c.type == 2) {
      for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], c.foot[i], 1e-12);
    }
    if (c.type == 3) {
      const double cross = (b[0] - a[0]) * (foot[1] - a[1]) - (b[1] - a[1]) * (foot[0] - a[0]);
      EXPECT_NEAR(cross, 0.0, 1e-12);
    }
    double normal[3];
    ASSERT_TRUE(projection.GetNormal(normal));
    EXPECT_NEAR(normal[2], 1.0, 1e-12);
  }
}

TEST(QVRCloudProjectionTest, InteriorOnlyTargetsAnswerThreeOnTheBorder) {
  TestMesh grid = Grid2(0.0);
  QVRCloudProjection::T_Mesh* targets[] = {&grid};
  QVRCloudProjection projection;
  ASSERT_TRUE(projection.LoadTargets(1, targets, true));
  const double outside[3] = {3, 1, 0}, inside[3] = {1.5, 1, 0.5};
  double foot[3];
  ASSERT_TRUE(projection.Run(outside));
  EXPECT_EQ(projection.GetResult(foot), 3);
  ASSERT_TRUE(projection.Run(inside));
  EXPECT_EQ(projection.GetResult(foot), 1);
}

// Several targets: the nearest wins, the one loaded first on equal distances; triangles numbered
// above the live count are seen; clouds, null entries and dead triangles are skipped.
TEST(QVRCloudProjectionTest, ChoosesAmongTargetsAndReadsEveryLiveTriangle) {
  TestMesh low = Grid2(0.0), high = Grid2(2.0), again = Grid2(0.0), cloud = Grid2(1.0);
  cloud.cloud = true;
  for (int t = 1; t <= 6; ++t) again.dead.insert(t);  // only triangles 7 and 8 live
  QVRCloudProjection::T_Mesh* targets[] = {nullptr, &cloud, &high, &again, &low};
  QVRCloudProjection projection;
  ASSERT_TRUE(projection.LoadTargets(5, targets, false));
  struct Case {
    const char* name;
    std::array<double, 3> point;
    QVRCloudProjection::T_Mesh* mesh;
    double z;
  };
  const Case cases[] = {
      {"nearer the high grid", {0.5, 0.5, 1.6}, &high, 2.0},
      {"nearer the low grids, in the part both hold", {1.6, 1.6, 0.4}, &again, 0.0},
      {"nearer the low grids, where only the last holds", {0.4, 0.4, 0.4}, &low, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(projection.Run(c.point.data()));
    double foot[3];
    EXPECT_NE(projection.GetResult(foot), 0);
    EXPECT_NEAR(foot[2], c.z, 1e-12);
    int corner, triangle, type;
    QVRCloudProjection::T_Mesh* hit = nullptr;
    projection.GetInfos(corner, triangle, hit, type);
    EXPECT_EQ(hit, c.mesh);
  }
  QVRCloudProjection::T_Mesh* nothing[] = {nullptr, &cloud};
  EXPECT_FALSE(projection.LoadTargets(2, nothing, false));
  EXPECT_FALSE(projection.Run(cases[0].point.data())) << "the failed load left no targets";
  EXPECT_FALSE(projection.LoadTargets(0, targets, false));
  EXPECT_FALSE(projection.LoadTargets(1, nullptr, false));
}

// Vertex numbers beyond the count a mesh tells are read all the same: the feet, border codes and
// hits are those of the mesh that tells its count.
TEST(QVRCloudProjectionTest, ReadsVertexNumbersBeyondTheToldCount) {
  TestMesh told = Grid2(0.0), undertold = Grid2(0.0);
  undertold.reportedVertices = 2;
  QVRCloudProjection::T_Mesh* first[] = {&told};
  QVRCloudProjection::T_Mesh* second[] = {&undertold};
  QVRCloudProjection a, b;
  ASSERT_TRUE(a.LoadTargets(1, first, false));
  ASSERT_TRUE(b.LoadTargets(1, second, false));
  const std::array<double, 3> points[] = {{3, 0.5, 1}, {-1, -1, 1}, {1.5, 1, 0.5}, {1, 2.5, 0}, {0.2, 1.9, -1}};
  for (const auto& p : points) {
    SCOPED_TRACE(std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]));
    ASSERT_TRUE(a.Run(p.data()));
    ASSERT_TRUE(b.Run(p.data()));
    double fa[3], fb[3];
    EXPECT_EQ(a.GetResult(fa), b.GetResult(fb));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(fa[i], fb[i]);
    int ca, ta, ya, cb, tb, yb;
    QVRCloudProjection::T_Mesh *ha = nullptr, *hb = nullptr;
    a.GetInfos(ca, ta, ha, ya);
    b.GetInfos(cb, tb, hb, yb);
    EXPECT_EQ(ca, cb);
    EXPECT_EQ(ta, tb);
    EXPECT_EQ(ya, yb);
  }
}

TEST(QVRCloudProjectionTest, RefusesPointsThatAreNotFinite) {
  TestMesh grid = Grid2(0.0);
  grid.points.push_back({NAN, 0, 0});
  grid.triangles.push_back({1, 2, 10});  // left out of the tree
  QVRCloudProjection::T_Mesh* targets[] = {&grid};
  QVRCloudProjection projection;
  ASSERT_TRUE(projection.LoadTargets(1, targets, false));
  const double bad[3] = {0, NAN, 0};
  EXPECT_FALSE(projection.Run(bad));
  EXPECT_FALSE(projection.Run(nullptr));
  const double below[3] = {0.5, -3, 0};
  ASSERT_TRUE(projection.Run(below));
  double foot[3];
  EXPECT_EQ(projection.GetResult(foot), 2) << "side 1-2 has one finite triangle and borders it";
  EXPECT_NEAR(foot[1], 0.0, 1e-12);
}

}  // namespace
