/*
 * Runs the mesh enrichment on small in-memory meshes and clouds, where the foot of each cloud
 * point on the mesh has to end up as a vertex of the result. Two adapters serve plain vectors
 * through the mesh and cloud interfaces. The tests that succeed fill the vectors, set m_tolerance,
 * call Run and then GetResult, and check the counts and the area of the returned arrays. The
 * meshes are flat unit squares, so an area of 1 with positive winding shows that the surface was
 * split without holes, overlaps or flipped triangles.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "QVRFyrMeshEnrichment.h"
#include "QVRMathPoint.h"
#include "QVRResult.h"

namespace {

// Numbers are 1-based at the interface and the vectors are 0-based, hence the p - 1 and t - 1. The
// corner indices stored in triangles are 1-based point numbers too. No range check is made, so
// callers must stay within the counts.
class ArrayMesh : public QVRFyrMeshEnrichment::T_Mesh {
public:
  std::vector<QVRMathPoint> points;
  std::vector<std::array<int, 3>> triangles;
  bool IsCloud() const override { return false; }
  bool IsScan() const override { return false; }
  bool HasMesh() const override { return !triangles.empty(); }
  int GetNbVertices() const override { return static_cast<int>(points.size()); }
  bool GetVertexPosition(int p, double xyz[3]) const override {
    for (int c = 0; c < 3; ++c) xyz[c] = points[p - 1][c];
    return true;
  }
  int GetNbTriangles() const override { return static_cast<int>(triangles.size()); }
  bool GetTriangleVertices(int t, int v[3]) const override {
    for (int c = 0; c < 3; ++c) v[c] = triangles[t - 1][c];
    return true;
  }
  /// A removed triangle that the enrichment must not read.
  int dead = 0;
  // With dead at 0 every triangle is live, because numbers start at 1. GetNbTriangles still counts
  // the dead one.
  bool IsATriangle(int t) const override { return t != dead; }
  bool GetBoundingBox(double[6]) const override { return false; }
};

class ArrayCloud : public QVRFyrMeshEnrichment::T_Cloud {
public:
  std::vector<QVRMathPoint> points;
  int GetNbPoints() const override { return static_cast<int>(points.size()); }
  bool GetPoint(int p, double xyz[3]) const override {
    for (int c = 0; c < 3; ++c) xyz[c] = points[p - 1][c];
    return true;
  }
};

/// Area of the triangles in the plane z = 0, each checked to run counter-clockwise seen from +z.
double CounterClockwiseArea(const float* xyz, const int* triangles, int nTriangles) {
  // The returned corner indices are 0-based, unlike the numbers of the input mesh, so they address
  // xyz directly in steps of three floats.
  double area = 0.0;
  for (int t = 0; t < nTriangles; ++t) {
    const float* a = xyz + 3 * triangles[3 * t];
    const float* b = xyz + 3 * triangles[3 * t + 1];
    const float* d = xyz + 3 * triangles[3 * t + 2];
    // This is the z component of the cross product of two sides, twice the signed area. Corners
    // (0,0), (1,0), (1,1) give 1 * 1 - 0 * 1 = 1, so an area of 0.5.
    const double z = (b[0] - a[0]) * (d[1] - a[1]) - (b[1] - a[1]) * (d[0] - a[0]);
    EXPECT_GT(z, 0.0) << "counter-clockwise seen from +z, triangle " << t;
    area += z / 2.0;
  }
  return area;
}

TEST(QVRFyrMeshEnrichmentTest, FeetSplitTheirTriangleOrEdgeAndKeepTheOrientation) {
  ArrayMesh square;
  square.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  square.triangles = {{1, 2, 3}, {1, 3, 4}};
  // A foot inside a triangle turns one into three (2 + 2 = 4), on the shared edge it halves both
  // neighbours (4), on a border edge just one (3). A foot at a vertex adds nothing.
  struct Case {
    const char* name;
    std::vector<QVRMathPoint> cloud;
    int points, triangles;
  } cases[] = {
      {"inside a triangle, above it", {{0.7, 0.2, 0.5}}, 5, 4},
      {"on the shared edge", {{0.5, 0.5, 0}}, 5, 4},
      {"on a border edge", {{0.5, 0, 0}}, 5, 3},
      {"at a vertex, within the tolerance", {{1, 1, 1e-9}}, 4, 2},
      {"two points", {{0.7, 0.2, 0}, {0.2, 0.7, 0}}, 6, 6},
  };
  ArrayMesh withDeadTriangle = square;
  // The extra triangle overlaps the square. If it were read, the area and the triangle count would
  // no longer match the expectations shared with the plain square.
  withDeadTriangle.triangles.push_back({1, 2, 4});
  withDeadTriangle.dead = 3;
  for (const Case& c : cases) {
    for (const ArrayMesh* mesh : {&square, &withDeadTriangle}) {
      SCOPED_TRACE(c.name);
      ArrayCloud cloud;
      cloud.points = c.cloud;
      QVRFyrMeshEnrichment enrichment(mesh, &cloud);
      enrichment.m_tolerance = 1e-6;
      ASSERT_EQ(enrichment.Run(), QVR_S_OK);
      int nPoints = 0, nTriangles = 0;
      float* xyz = nullptr;
      int* triangles = nullptr;
      ASSERT_TRUE(enrichment.GetResult(nPoints, xyz, nTriangles, triangles));
      EXPECT_EQ(nPoints, c.points);
      EXPECT_EQ(nTriangles, c.triangles);
      EXPECT_NEAR(CounterClockwiseArea(xyz, triangles, nTriangles), 1.0, 1e-6);
      // The caller owns both arrays and must release them with std::free, not delete[].
      std::free(xyz);
      std::free(triangles);
    }
  }
  ArrayCloud none;
  QVRFyrMeshEnrichment noMesh(nullptr, &none);
  EXPECT_EQ(noMesh.Run(), QVR_E_FAIL);
  // Nonzero start values show that a refused GetResult resets the point count itself.
  int n = 1, m = 1;
  float* xyz = nullptr;
  int* triangles = nullptr;
  EXPECT_FALSE(noMesh.GetResult(n, xyz, m, triangles));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(xyz, nullptr);
}

// Many points, some on the sides or the vertices that earlier insertions made: each foot becomes
// a vertex once, the surface and its orientation stay.
TEST(QVRFyrMeshEnrichmentTest, EveryFootBecomesAVertexOnceWhateverCameBefore) {
  ArrayMesh grid;
  const int n = 6;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) grid.points.emplace_back(double(i) / n, double(j) / n, 0.0);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // Rows hold n + 1 = 7 points, so the first square has a = 1, b = 2, c = 9, d = 8. Both
      // triangles run counter-clockwise.
      const int a = j * (n + 1) + i + 1, b = a + 1, c = a + n + 2, d = a + n + 1;
      grid.triangles.push_back({a, b, c});
      grid.triangles.push_back({a, c, d});
    }
  ArrayCloud cloud;
  std::vector<QVRMathPoint> feet;
  unsigned seed = 12345;  // a fixed linear congruential sequence
  const auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) / 4294967296.0; };
  for (int k = 0; k < 300; ++k) {
    const double x = next(), y = next();
    // The height changes nothing in the expected foot: the grid is flat and x, y fall within it.
    cloud.points.emplace_back(x, y, next() - 0.5);
    feet.emplace_back(x, y, 0.0);
  }
  for (int k = 1; k < 40; ++k) {
    // On the line y = 1/2 (grid sides), then again on the feet of the first points.
    cloud.points.emplace_back(k / 40.0, 0.5, 0.2);
    feet.emplace_back(k / 40.0, 0.5, 0.0);
  }
  for (int k = 0; k < 20; ++k) cloud.points.push_back(feet[k]);
  QVRFyrMeshEnrichment enrichment(&grid, &cloud);
  enrichment.m_tolerance = 1e-9;
  ASSERT_EQ(enrichment.Run(), QVR_S_OK);
  int nPoints = 0, nTriangles = 0;
  float* xyz = nullptr;
  int* triangles = nullptr;
  ASSERT_TRUE(enrichment.GetResult(nPoints, xyz, nTriangles, triangles));
  // Distinct feet that are not grid points already: 300 random ones inside triangles and 38 on
  // the line, which lies on grid sides and meets a grid vertex at x = 1/2 (k = 20).
  EXPECT_EQ(nPoints, static_cast<int>(grid.points.size()) + 300 + 38);
  for (const QVRMathPoint& f : feet) {
    bool found = false;
    // The result holds floats while the feet are doubles, so the match needs a tolerance coarser
    // than float rounding.
    for (int p = 0; p < nPoints && !found; ++p)
      found = std::fabs(xyz[3 * p] - f.x()) < 1e-6 && std::fabs(xyz[3 * p + 1] - f.y()) < 1e-6;
    EXPECT_TRUE(found) << f.x() << " " << f.y();
  }
  EXPECT_NEAR(CounterClockwiseArea(xyz, triangles, nTriangles), 1.0, 1e-5);
  // An interior foot adds two triangles, whether it splits one into three or two into four: 72 +
  // 600 + 76 = 748. The repeated points must add none.
  EXPECT_EQ(nTriangles, 2 * n * n + 2 * 300 + 2 * 38);
  std::free(xyz);
  std::free(triangles);
}

}  // namespace
