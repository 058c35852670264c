/*
 * Checks that converting a poly mesh to a polygon, and copying a polygon with or without cleaning,
 * keep the geometry and number it as expected. Results are compared triangle by triangle where the
 * numbering is known, and as sets of positions where it may differ. The functions return the new
 * polygon through a reference argument; the test owns it and removes it from the factory, whose
 * live count must end at 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "QVRTestMeshes.h"
#include "QVRTqmMeshConversions.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"

namespace {

// Gives the points without their numbers or order, skipping unused vertex numbers. Coordinates are
// compared exactly, and coincident points count once.
std::set<std::vector<double>> Positions(const QVRFyrPolygon* polygon) {
  std::set<std::vector<double>> out;
  for (int v = 1; v <= polygon->GetMaxVertexNumber(); ++v) {
    QVRMathPoint p;
    if (polygon->IsAVertex(v) && polygon->GetVertexCoordinates(v, p)) out.insert({p.x(), p.y(), p.z()});
  }
  return out;
}

TEST(QVRTqmMeshConversionsTest, PolyMeshToPolygonClosesNumberingGaps) {
  QVRGeoFactory factory;
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(2));
  // The 2 x 2 grid has 8 triangles and 9 points, so 6 triangles and 8 points are left.
  mesh->RemoveTriangle(1, 1);
  mesh->RemoveTriangle(2, 1);  // point 1 goes with them
  QVRFyrPolygon* polygon = nullptr;
  PolyMeshToFyrPolygon_(&factory, mesh, polygon);
  ASSERT_NE(polygon, nullptr);
  EXPECT_EQ(polygon->GetNbTriangles(true), 6);
  EXPECT_EQ(polygon->GetNbPoints(true), 8);
  for (int t = 1; t <= 6; ++t) {
    int v[3];
    ASSERT_TRUE(polygon->GetTriangle(t, v));
    int source[3];
    // The mesh keeps its old triangle numbers while the polygon counts from 1, so polygon triangle
    // 1 is mesh triangle 3.
    mesh->GetTriangle(t + 2, source);
    for (int i = 0; i < 3; ++i) {
      QVRMathPoint a, b;
      polygon->GetVertexCoordinates(v[i], a);
      mesh->GetVertexPosition(source[i], b);
      EXPECT_EQ(a, b) << "triangle " << t << " corner " << i;
    }
  }
  factory.Remove(polygon);
  // The variable still holds the address of the removed polygon, so a null afterwards shows that
  // the call resets it.
  PolyMeshToFyrPolygon_(&factory, nullptr, polygon);
  EXPECT_EQ(polygon, nullptr);
  mesh->Release();
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

TEST(QVRTqmMeshConversionsTest, CopyWithoutCleaningIsExact) {
  QVRGeoFactory factory;
  QVRFyrPolygon* source = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Annulus(8));
  QVRFyrPolygon* copy = nullptr;
  ASSERT_EQ(CopyFyrPolygon_(&factory, source, copy, 0), 0);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->GetNbTriangles(true), source->GetNbTriangles(true));
  for (int t = 1; t <= source->GetNbTriangles(true); ++t) {
    int a[3], b[3];
    source->GetTriangle(t, a);
    copy->GetTriangle(t, b);
    // Comparing the corners in order also checks vertex numbering and triangle orientation.
    EXPECT_EQ(std::vector<int>(a, a + 3), std::vector<int>(b, b + 3));
  }
  EXPECT_EQ(Positions(copy), Positions(source));
  factory.Remove(copy);

  ASSERT_EQ(CopyFyrPolygon_(&factory, source, copy, 1), 0);
  EXPECT_EQ(copy->GetNbTriangles(true), 16) << "no needle on its borders: nothing changes";
  factory.Remove(copy);

  struct Case {
    const char* name;
    QVRGeoFactory* factory;
    QVRFyrPolygon* source;
  } cases[] = {{"null factory", nullptr, source}, {"null source", &factory, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from a non-null pointer makes the reset on failure visible.
    copy = source;
    EXPECT_EQ(CopyFyrPolygon_(c.factory, c.source, copy, 1), 1);
    EXPECT_EQ(copy, nullptr);
  }
  factory.Remove(source);
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

// A border sliver C, A, B with a corner of 0.5 degree at C and a border side AB a tenth of its
// longest side BC, between two ordinary triangles.
TEST(QVRTqmMeshConversionsTest, CleaningCollapsesABorderNeedle) {
  const double c = 0.5 * QVRPI / 180.0;
  const double a = 1.0, ab = 0.1;
  // By the law of sines, sin A = sin(0.5 deg) * 1 / 0.1 = 0.0873, which fits both 5 and 175
  // degrees. The obtuse one is taken so that BC is the longest side; CA then comes to about 0.90.
  const double angleA = QVRPI - std::asin(std::sin(c) * a / ab);
  const double b = ab * std::sin(QVRPI - c - angleA) / std::sin(c);
  QVRTestMesh mesh{"sliver",
                   {{0, 0, 0}, {b, 0, 0}, {a * std::cos(c), a * std::sin(c), 0}, {0.5, -0.5, 0}, {0.2, 0.5, 0}},
                   {{1, 2, 3}, {1, 4, 2}, {1, 3, 5}}};
  ASSERT_NEAR(mesh.points[1].DistanceTo(mesh.points[2]), ab, 1e-12);
  QVRGeoFactory factory;
  QVRFyrPolygon* source = QVRTestMeshes::ToPolygon(factory, mesh);
  QVRFyrPolygon* copy = nullptr;
  ASSERT_EQ(CopyFyrPolygon_(&factory, source, copy, 1), 0);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetNbTriangles(true), 2);
  EXPECT_EQ(copy->GetNbPoints(true), 4);
  std::set<std::vector<double>> kept = Positions(copy);
  // A is points[1] and B is points[2]. The exact lookup works only if the surviving end keeps its
  // coordinates: merging both ends at a midpoint would lose both and fail the check below.
  const bool lostA = !kept.count({mesh.points[1].x(), mesh.points[1].y(), 0.0});
  const bool lostB = !kept.count({mesh.points[2].x(), mesh.points[2].y(), 0.0});
  EXPECT_NE(lostA, lostB) << "exactly one end of the border side goes";
  EXPECT_EQ(source->GetNbTriangles(true), 3) << "the source is not changed";
  factory.Remove(copy);
  factory.Remove(source);
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

}  // namespace
