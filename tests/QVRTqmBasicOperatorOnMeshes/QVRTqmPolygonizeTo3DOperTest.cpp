/*
 * Feeds flat arrays of x, y, z triples to the operator and checks the polygon it makes, or that it
 * makes none. The plane is held to exact counts and coordinates; the spheres and the tube, whose
 * triangulation is not fixed in advance, are held to area, topology and orientation. The calls run
 * in one order: construct with factory, count and points, set the options, Run, then GetPolygon. A
 * result of 0 from Run means no failure, not that a polygon exists, so the tests look at both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "QVRTestMeshes.h"
#include "QVRTqmPolygonizeTo3DOper.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMathPoint.h"
#include "QVRMeshValidity.h"

namespace {

/// An n x n grid of unit step on the plane z = 0.5 x + 1, shuffled a little in its order.
std::vector<double> TiltedGrid(int n) {
  std::vector<double> xyz;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // The factor 7 permutes a row as long as n is not a multiple of 7: for n = 5 and j = 0 the x
      // values run 0, 2, 4, 1, 3. With n = 7 a whole row would fall on one x and the points would
      // repeat.
      const double x = (i * 7 + j) % n, y = j;  // a permutation of each row
      xyz.insert(xyz.end(), {x, y, 0.5 * x + 1.0});
    }
  return xyz;
}

using QVRTestMeshes::Area;

TEST(QVRTqmPolygonizeTo3DOperTest, PointsOfAPlaneBecomeItsTriangulation) {
  struct Case {
    const char* name;
    bool planar;
    double neighbourhood;
  } cases[] = {{"3D polygonizer", false, 0.0}, {"2D polygonizer", true, 0.0}, {"neighbourhood set", false, 17.0}};
  const int n = 5;
  std::vector<double> xyz = TiltedGrid(n);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRGeoFactory factory;
    QVRTqmPolygonizeTo3DOper oper(&factory, n * n, xyz.data());
    if (c.planar) oper.force_2d_oper();
    oper.set_neighborhood_parameter(c.neighbourhood);
    ASSERT_EQ(oper.Run(), 0);
    QVRFyrPolygon* polygon = oper.GetPolygon();
    ASSERT_NE(polygon, nullptr);
    EXPECT_TRUE(factory.Owns(polygon));
    EXPECT_EQ(polygon->GetNbVertices(), n * n);
    // For n = 5 this is 16 cells of two triangles, 32 in all. The slope 0.5 stretches a unit cell
    // to sqrt(1 + 0.25), hence the area of about 17.89 below.
    EXPECT_EQ(polygon->GetNbTriangles(false), 2 * (n - 1) * (n - 1));
    EXPECT_NEAR(Area(polygon), (n - 1) * (n - 1) * std::sqrt(1.25), 1e-4);
    EXPECT_TRUE(polygon->IsManifold());
    for (int v = 1; v <= polygon->GetMaxVertexNumber(); ++v) {
      double p[3];
      ASSERT_TRUE(polygon->GetVertexCoordinates(v, p));
      // Vertex v must be input point v - 1, so the operator may not renumber the points. The
      // comparison is exact after rounding to float; the halves and whole numbers of this grid fit
      // a float without loss.
      for (int k = 0; k < 3; ++k) EXPECT_EQ(p[k], static_cast<double>(static_cast<float>(xyz[3 * (v - 1) + k])));
    }
  }
}

// Points of surfaces that are no height field come back as the surface: its area, its topology,
// no fold, and one orientation (outwards for a closed surface) wherever the points lie.
TEST(QVRTqmPolygonizeTo3DOperTest, SurfacesThatAreNoHeightFieldAreReconstructedAndOriented) {
  const double pi = 3.14159265358979323846;
  // Fibonacci points on the sphere of radius r about c; rings of a tube of radius 1 and height 3.
  const auto sphere = [&](int n, double r, const QVRMathPoint& c) {
    std::vector<double> xyz;
    for (int i = 0; i < n; ++i) {
      // Taking z at the middle of n equal slabs keeps it off the poles: for n = 800 it runs from
      // 0.99875 to -0.99875, so s stays above zero and no two points meet at a pole.
      const double z = 1.0 - (2.0 * i + 1.0) / n, a = i * pi * (3.0 - std::sqrt(5.0)), s = std::sqrt(1.0 - z * z);
      xyz.insert(xyz.end(), {c.x() + r * s * std::cos(a), c.y() + r * s * std::sin(a), c.z() + r * z});
    }
    return xyz;
  };
  std::vector<double> tube;
  for (int j = 0; j <= 24; ++j)
    for (int i = 0; i < 40; ++i) {
      // Odd rings are turned by half a step, 4.5 of the 9 degrees between neighbours, so the
      // points of adjoining rings are staggered.
      const double a = 2.0 * pi * (i + 0.5 * (j % 2)) / 40;
      tube.insert(tube.end(), {std::cos(a), std::sin(a), 3.0 * j / 24});
    }
  struct Case {
    const char* name;
    std::vector<double> xyz;
    double area;
    int euler, borders;
    QVRMathPoint centre;  // of the sphere, or a point of the tube's axis
    bool tube;
  } cases[] = {
      {"sphere of 800 points", sphere(800, 1.0, {0, 0, 0}), 4.0 * pi, 2, 0, {0, 0, 0}, false},
      {"small sphere off the origin", sphere(800, 0.01, {5, -3, 2}), 4.0 * pi * 1e-4, 2, 0, {5, -3, 2}, false},
      {"open tube", tube, 2.0 * pi * 3.0, 0, 2, {0, 0, 0}, true},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRGeoFactory factory;
    const int n = static_cast<int>(c.xyz.size() / 3);
    QVRTqmPolygonizeTo3DOper oper(&factory, n, c.xyz.data());
    ASSERT_EQ(oper.Run(), 0);
    QVRFyrPolygon* polygon = oper.GetPolygon();
    ASSERT_NE(polygon, nullptr);
    // The tolerance is relative, because the small sphere has an area of only about 0.00126 and a
    // fixed one would let almost anything pass.
    EXPECT_NEAR(Area(polygon), c.area, 0.03 * c.area);
    const QVRMeshValidity report(polygon);
    EXPECT_TRUE(report.IsValid()) << report.Failure();
    ASSERT_EQ(report.GetNbComponents(), 1);
    EXPECT_EQ(report.GetEulerCharacteristics()[0], c.euler);
    EXPECT_EQ(report.GetNbBorderLoops(), c.borders);
    // Every normal points away from the centre (the axis for the tube).
    int outwards = 0;
    // The loop bound counts with `true` and numbers without a triangle are skipped, while the
    // final comparison counts with `false`.
    for (int t = 1; t <= polygon->GetNbTriangles(true); ++t) {
      int v[3];
      if (!polygon->IsATriangle(t) || !polygon->GetTriangle(t, v)) continue;
      QVRMathPoint p[3];
      for (int k = 0; k < 3; ++k) polygon->GetVertexCoordinates(v[k], p[k]);
      QVRMathVector radial = p[0] - c.centre;
      if (c.tube) radial = QVRMathVector(radial.x(), radial.y(), 0.0);
      // A triangle of zero area has a zero cross product and is not counted, so it fails the
      // comparison below just as an inward one does.
      outwards += (p[1] - p[0]).Cross(p[2] - p[0]).Dot(radial) > 0.0;
    }
    EXPECT_EQ(outwards, polygon->GetNbTriangles(false));
  }
}

TEST(QVRTqmPolygonizeTo3DOperTest, NoTriangleIsNoFailure) {
  struct Case {
    const char* name;
    std::vector<double> xyz;
  } cases[] = {{"no point", {}}, {"two points", {0, 0, 0, 1, 0, 0}}, {"on one line", {0, 0, 0, 1, 1, 1, 2, 2, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRGeoFactory factory;
    std::vector<double> xyz = c.xyz;
    // An empty vector may give a null pointer here; with a count of 0 that is still no failure,
    // unlike the null points with a count of 9 in the next test.
    QVRTqmPolygonizeTo3DOper oper(&factory, static_cast<int>(xyz.size() / 3), xyz.data());
    EXPECT_EQ(oper.Run(), 0);
    EXPECT_EQ(oper.GetPolygon(), nullptr);
    EXPECT_EQ(factory.GetLiveCount(), 0);
  }
}

TEST(QVRTqmPolygonizeTo3DOperTest, BadInputGivesOne) {
  QVRGeoFactory factory;
  std::vector<double> good = TiltedGrid(3), nan = good;
  // Index 4 is the y of the second point, so a check of the first point alone would not find it.
  nan[4] = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    QVRGeoFactory* factory;
    int count;
    double* points;
  } cases[] = {{"null factory", nullptr, 9, good.data()},
               {"negative count", &factory, -1, good.data()},
               {"null points", &factory, 9, nullptr},
               {"NaN coordinate", &factory, 9, nan.data()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmPolygonizeTo3DOper oper(c.factory, c.count, c.points);
    EXPECT_EQ(oper.Run(), 1);
    EXPECT_EQ(oper.GetPolygon(), nullptr);
    EXPECT_EQ(factory.GetLiveCount(), 0);
  }
}

}  // namespace
