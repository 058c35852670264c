#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "QVRFyrMeshEnrichment.h"
#include "QVRMathPoint.h"
#include "QVRResult.h"

namespace {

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

TEST(QVRFyrMeshEnrichmentTest, FeetSplitTheirTriangleOrEdgeAndKeepTheOrientation) {
  ArrayMesh square;
  square.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  square.triangles = {{1, 2, 3}, {1, 3, 4}};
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
      double area = 0.0;
      for (int t = 0; t < nTriangles; ++t) {
        const float* a = xyz + 3 * triangles[3 * t];
        const float* b = xyz + 3 * triangles[3 * t + 1];
        const float* d = xyz + 3 * triangles[3 * t + 2];
        const double z = (b[0] - a[0]) * (d[1] - a[1]) - (b[1] - a[1]) * (d[0] - a[0]);
        EXPECT_GT(z, 0.0) << "counter-clockwise seen from +z, triangle " << t;
        area += z / 2.0;
      }
      EXPECT_NEAR(area, 1.0, 1e-6);
      std::free(xyz);
      std::free(triangles);
    }
  }
  ArrayCloud none;
  QVRFyrMeshEnrichment noMesh(nullptr, &none);
  EXPECT_EQ(noMesh.Run(), QVR_E_FAIL);
  int n = 1, m = 1;
  float* xyz = nullptr;
  int* triangles = nullptr;
  EXPECT_FALSE(noMesh.GetResult(n, xyz, m, triangles));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(xyz, nullptr);
}

}  // namespace
