#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "QVRTqmMeshClusterElement.h"
#include "QVRTqmMeshForCurvature.h"
#include "QVRTqmMixedAreaCurvature.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

namespace {

struct Adaptor {
  explicit Adaptor(const QVRTestMesh& mesh)
      : polygon(QVRTestMeshes::ToPolygon(factory, mesh)), access(QVRTqmCreateMeshForCurvature(polygon)) {}
  ~Adaptor() {
    access->Release();
    factory.Remove(polygon, 0);
  }
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon;
  QVRTqmMeshForCurvature* access;
};

TEST(QVRTqmMixedAreaCurvatureTest, ClosedFormsOfSimpleSurfaces) {
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    int vertex;
    double k1, k2, gaussian, mean, tolerance;
    unsigned char closed;
  } cases[] = {
      // Sphere of radius 2: K = 1/4, H = 1/2 (vertex on the equator circle).
      {"sphere", QVRTestSurfaces::Sphere(48, 24, 2.0), 1 + 11 * 48 + 1, 0.5, 0.5, 0.25, 0.5, 0.02, 1},
      // Cylinder of radius 1.5, a vertex of a middle circle: K = 0, H = 1/3.
      {"cylinder", QVRTestSurfaces::Cylinder(60, 20, 1.5, 4.0), 10 * 60 + 1, 0.0, 1.0 / 1.5, 0.0, 0.5 / 1.5, 0.02, 1},
      // Inner vertex (2, 2) of the plane 4 x 4 grid: all zero.
      {"plane inside", QVRTestMeshes::Grid(4), 13, 0.0, 0.0, 0.0, 0.0, 1e-12, 1},
      // Border vertex (2, 0): the ghost closes its half ring flat.
      {"plane border", QVRTestMeshes::Grid(4), 3, 0.0, 0.0, 0.0, 0.0, 1e-9, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Adaptor a(c.mesh);
    QVRTqmMixedAreaCurvatures r;
    ASSERT_EQ(QVRTqmComputeMixedAreaCurvatures(a.access, c.vertex, r), QVRDylDiag_OK);
    EXPECT_EQ(r.closed, c.closed);
    EXPECT_NEAR(r.gaussian, c.gaussian, c.tolerance);
    EXPECT_NEAR(r.mean, c.mean, c.tolerance);
    EXPECT_NEAR(r.k1, c.k1, 10.0 * c.tolerance);
    EXPECT_NEAR(r.k2, c.k2, 10.0 * c.tolerance);
    EXPECT_LE(r.k1, r.k2);
  }
}

TEST(QVRTqmMixedAreaCurvatureTest, TwoRingsAverageTheNonSharpNeighbours) {
  // On the cylinder every vertex has the same values: the average keeps them.
  Adaptor a(QVRTestSurfaces::Cylinder(60, 20, 1.5, 4.0));
  const int v = 10 * 60 + 1;
  QVRTqmMixedAreaCurvatures own, averaged;
  ASSERT_EQ(QVRTqmComputeMixedAreaCurvatures(a.access, v, own), QVRDylDiag_OK);
  ASSERT_EQ(QVRTqmComputeMixedAreaCurvaturesTwoRings(a.access, v, averaged), QVRDylDiag_OK);
  EXPECT_NEAR(averaged.mean, own.mean, 1e-6);
  // On a cube, a face vertex beside an edge is flat in its own ring; its neighbours on the edge
  // bend. They count unless they are sharp.
  const QVRTestMesh cube = QVRTestSurfaces::Box(4, 1.0);
  Adaptor b(cube);
  std::vector<QVRTqmMeshClusterElement> elements(cube.points.size());
  int beside = 0;
  for (size_t i = 0; i < cube.points.size(); ++i) {
    const QVRMathPoint& q = cube.points[i];
    elements[i].SetVertexNum(static_cast<int>(i) + 1);
    b.polygon->SetVertexAttribute(static_cast<int>(i) + 1, &elements[i]);
    if (q.DistanceTo(QVRMathPoint(0.0, 0.25, 0.5)) < 1e-12) beside = static_cast<int>(i) + 1;
  }
  ASSERT_GT(beside, 0);
  ASSERT_EQ(QVRTqmComputeMixedAreaCurvatures(b.access, beside, own), QVRDylDiag_OK);
  EXPECT_NEAR(own.mean, 0.0, 1e-12);
  ASSERT_EQ(QVRTqmComputeMixedAreaCurvaturesTwoRings(b.access, beside, averaged), QVRDylDiag_OK);
  EXPECT_GT(averaged.mean, 0.1);
  for (size_t i = 0; i < cube.points.size(); ++i) {
    int onFaces = 0;
    for (int k = 0; k < 3; ++k) onFaces += (cube.points[i][k] == 0.0 || cube.points[i][k] == 1.0) ? 1 : 0;
    if (onFaces >= 2) elements[i].SetSharp(1);
  }
  ASSERT_EQ(QVRTqmComputeMixedAreaCurvaturesTwoRings(b.access, beside, averaged), QVRDylDiag_OK);
  EXPECT_NEAR(averaged.mean, 0.0, 1e-12);
  // A sharp vertex keeps its own values.
  const int edge = 1;  // the corner (0, 0, 0)
  ASSERT_EQ(QVRTqmComputeMixedAreaCurvatures(b.access, edge, own), QVRDylDiag_OK);
  ASSERT_EQ(QVRTqmComputeMixedAreaCurvaturesTwoRings(b.access, edge, averaged), QVRDylDiag_OK);
  EXPECT_DOUBLE_EQ(averaged.mean, own.mean);
  for (size_t i = 1; i <= cube.points.size(); ++i) b.polygon->SetVertexAttribute(static_cast<int>(i), nullptr);
}

TEST(QVRTqmMixedAreaCurvatureTest, BadInput) {
  QVRTqmMixedAreaCurvatures r;
  r.k1 = 7.0;
  EXPECT_EQ(QVRTqmComputeMixedAreaCurvatures(nullptr, 1, r), QVRDylDiag_NoMemory);
  EXPECT_EQ(r.k1, 0.0);
  // A vertex of no triangle, and the pinched vertex of a bow-tie (four neighbours, two triangles).
  Adaptor bow(QVRTestMeshes::PinchedVertex());
  EXPECT_EQ(QVRTqmComputeMixedAreaCurvatures(bow.access, 1, r), QVRDylDiag_OperationFailed);
  EXPECT_EQ(QVRTqmComputeMixedAreaCurvatures(bow.access, 99, r), QVRDylDiag_OperationFailed);
}

}  // namespace
