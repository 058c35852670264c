/*
 * Checks snapping a point to the border of a mesh within a cutting plane. The plane passes through
 * the point with the given normal, and the nearest place where it crosses a border loop, outer or
 * hole, is returned. The distance is squared: from (1, 1) to (2, 0) it is 2. An optional reference
 * point rules out crossings that are not nearer to the point than to the reference.
 */
#include <gtest/gtest.h>

#include <optional>

#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"
#include "QVRTqmPointSnap2HoleOper.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"

namespace {

TEST(QVRTqmPointSnap2HoleOperTest, NearestBorderCrossingInThePlane) {
  QVRGeoFactory factory;
  QVRFyrPolygon* square = QVRTestMeshes::ToPolygon(factory, QVRTestSurfaces::Rectangle(4, 4, 4.0, 4.0));
  QVRFyrPolygon* ring = QVRTestMeshes::ToPolygon(factory, QVRTestSurfaces::SquareWithHole(6, 2, 2));
  struct Case {
    const char* name;
    QVRFyrPolygon* mesh;
    QVRMathPoint p;
    std::optional<QVRMathPoint> reference;
    QVRMathVector normal;
    QVRMathPoint expected;
    double distance;
  } cases[] = {
      {"outer border", square, {2, 1, 0}, {}, {1, 0, 0}, {2, 0, 0}, 1.0},
      {"tilted plane", square, {1, 1, 0}, {}, {1, 1, 0}, {2, 0, 0}, 2.0},
      {"point on the border", square, {2, 0, 0}, {}, {1, 0, 0}, {2, 0, 0}, 0.0},
      {"crossing as near to the reference is skipped", square, {2, 1, 0}, QVRMathPoint(2, -1, 0), {1, 0, 0}, {2, 4, 0},
       9.0},
      {"the hole is nearer than the outer border", ring, {3, 1.5, 0}, {}, {1, 0, 0}, {3, 2, 0}, 0.25},
      {"closing side of the outer loop", square, {0.5, 2, 0}, {}, {0, 1, 0}, {0, 2, 0}, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmPointSnap2HoleOper oper;
    QVRMathPoint snapped;
    double distance = -1.0;
    ASSERT_TRUE(oper.Run(c.mesh, c.p, c.reference ? &*c.reference : nullptr, c.normal, snapped, distance));
    EXPECT_NEAR((snapped - c.expected).Norm(), 0.0, 1e-12);
    EXPECT_NEAR(distance, c.distance, 1e-12);
  }
  // The two left are the square and the ring.
  EXPECT_EQ(factory.GetLiveCount(), 2) << "the border loops are removed";
}

TEST(QVRTqmPointSnap2HoleOperTest, NothingToSnapTo) {
  QVRGeoFactory factory;
  QVRFyrPolygon* closed = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Tetrahedron());
  QVRFyrPolygon* square = QVRTestMeshes::ToPolygon(factory, QVRTestSurfaces::Rectangle(2, 2, 1.0, 1.0));
  struct Case {
    const char* name;
    QVRFyrPolygon* mesh;
    QVRMathPoint p;
  } cases[] = {{"null mesh", nullptr, {0, 0, 0}}, {"no border", closed, {0.1, 0.1, 0}}, {"plane misses", square, {5, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmPointSnap2HoleOper oper;
    QVRMathPoint snapped(7, 7, 7);
    // A squared distance cannot be negative, so -1 still being there after the call shows that a
    // failed run leaves its outputs alone.
    double distance = -1.0;
    EXPECT_FALSE(oper.Run(c.mesh, c.p, nullptr, QVRMathVector(1, 0, 0), snapped, distance));
    EXPECT_EQ(snapped.x(), 7.0);
    EXPECT_EQ(distance, -1.0);
  }
}

}  // namespace
