/*
 * Checks the projection of points onto a mesh along a fixed direction, first against a slow scan
 * of the triangles and then on small meshes whose answer is known by hand. A generated mesh
 * becomes a polygon held by a factory, the operator is built on that polygon and a direction, and
 * Project then fills the hit, the found flag and the triangle number. Building happens in the
 * constructor, so IsBuilt can be asked straight away, and SetFarthest comes before the Project it
 * is to affect.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"
#include "QVRTqmProjCrv2MeshDirOper.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMathDirection.h"
#include "QVRMathPlane.h"

namespace {

using QVRTestSurfaces::Placed;
using QVRTestSurfaces::Rectangle;

/// The rectangle [0, 8]^2 of 16 x 16 cells lifted to z = sin x cos y.
QVRTestMesh Wavy() {
  return Placed(Rectangle(16, 16, 8.0, 8.0),
                [](double x, double y) { return QVRMathPoint(x, y, std::sin(x) * std::cos(y)); });
}

struct BruteHit {
  bool found = false;
  // At most 1/3, at the centroid; near 0 on an edge, and slightly negative for a hit accepted just
  // outside.
  double margin = 0.0;  // smallest barycentric weight of the hit
  QVRMathPoint hit;
};

/// Every triangle pierced by the line through q along d, in double precision; the nearest to q.
BruteHit Brute(QVRFyrPolygon* polygon, const QVRMathPoint& q, const QVRMathVector& d) {
  // Flattening the corners onto the plane through q across d turns the line into the point (0, 0),
  // so piercing becomes a test of that point against a 2D triangle.
  const QVRMathPlane plane(q, d);
  BruteHit best;
  double bestDistance = 0.0;
  for (int t = 1; t <= polygon->GetNbTriangles(true); ++t) {
    int v[3];
    if (!polygon->GetTriangle(t, v)) continue;
    QVRMathPoint p[3];
    double x[3], y[3];
    for (int k = 0; k < 3; ++k) {
      polygon->GetVertexCoordinates(v[k], p[k]);
      plane.Project(p[k], x[k], y[k]);
    }
    // Twice the signed flat area; its sign cancels in the weights, so both windings work. Corners
    // (-1, -1), (2, -1), (-1, 2) give a = 9 and weights 3/9, 3/9 and 1/3: the origin is the
    // centroid.
    const double a = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    if (std::fabs(a) < 1e-12) continue;
    const double w1 = (x[1] * y[2] - x[2] * y[1]) / a, w2 = (x[2] * y[0] - x[0] * y[2]) / a, w3 = 1.0 - w1 - w2;
    const double margin = std::min({w1, w2, w3});
    // Hits up to 1e-4 outside are kept, so that a line along a shared edge is not lost between
    // both triangles. The random test then leaves out hits with a margin below 1e-4, where
    // rounding may decide.
    if (margin < -1e-4) continue;
    const QVRMathPoint h = p[0] * w1 + p[1] * w2 + p[2] * w3;
    const double distance = (h - q).SquareNorm();
    if (best.found && distance >= bestDistance) continue;
    best = {true, margin, h};
    bestDistance = distance;
  }
  return best;
}

TEST(QVRTqmProjCrv2MeshDirOperTest, AgreesWithABruteForceScanOnRandomQueries) {
  const unsigned seed = 20261228;
  SCOPED_TRACE(seed);
  std::mt19937 random(seed);
  // The range passes the square [0, 8] by 0.5 on each side so that some queries miss, and z
  // reaches beyond the sheet's heights of -1 to 1, which puts queries on both sides of it.
  std::uniform_real_distribution<double> xy(-0.5, 8.5), z(-3.0, 3.0), tilt(-0.4, 0.4);
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, Wavy());
  for (int round = 0; round < 4; ++round) {
    // The sign of z alternates by round, so the sheet is projected on along downward and upward
    // directions. The vector is not of unit length; the scan needs only its line.
    const QVRMathVector d(tilt(random), tilt(random), round % 2 ? 1.0 : -1.0);
    QVRTqmProjCrv2MeshDirOper oper(polygon, QVRMathDirection(d), 1.0);
    ASSERT_TRUE(oper.IsBuilt());
    int compared = 0;
    for (int i = 0; i < 500; ++i) {
      const QVRMathPoint q(xy(random), xy(random), z(random));
      const BruteHit expected = Brute(polygon, q, d);
      if (expected.found && expected.margin < 1e-4) continue;  // on an edge: either answer is right
      const float point[3] = {float(q[0]), float(q[1]), float(q[2])};
      float hit[3];
      int found = 0, triangle = 0;
      oper.Project(point, hit, found, triangle);
      ASSERT_EQ(found == 1, expected.found) << q[0] << " " << q[1] << " " << q[2];
      if (!found) continue;
      ++compared;
      EXPECT_GT(triangle, 0);
      EXPECT_NEAR((QVRMathPoint(hit[0], hit[1], hit[2]) - expected.hit).Norm(), 0.0, 1e-4);
    }
    // Without this floor the test could pass with nearly all of its 500 queries skipped or missing
    // the mesh.
    EXPECT_GT(compared, 100);
  }
}

TEST(QVRTqmProjCrv2MeshDirOperTest, FarthestOfTwoStackedSheets) {
  QVRTestMesh sheets = Placed(Rectangle(2, 2, 2.0, 2.0), [](double x, double y) { return QVRMathPoint(x, y, 0.0); });
  const QVRTestMesh upper = Placed(Rectangle(2, 2, 2.0, 2.0), [](double x, double y) { return QVRMathPoint(x, y, 1.0); });
  const int offset = static_cast<int>(sheets.points.size());
  sheets.points.insert(sheets.points.end(), upper.points.begin(), upper.points.end());
  // Triangles name vertices by number, so the upper sheet's must be shifted past the points of the
  // lower one.
  for (auto t : upper.triangles) sheets.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, sheets);
  struct Case {
    const char* name;
    bool farthest;
    float z;
  } cases[] = {{"nearest", false, 0.0f}, {"farthest", true, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmProjCrv2MeshDirOper oper(polygon, QVRMathDirection(0, 0, 1), 1.0);
    oper.SetFarthest(c.farthest);
    // Below both sheets, at distance 0.2 from the lower and 1.2 from the upper, so nearest and
    // farthest cannot be confused.
    const float point[3] = {0.3f, 1.4f, -0.2f};
    float hit[3];
    int found = 0, triangle = 0;
    oper.Project(point, hit, found, triangle);
    ASSERT_EQ(found, 1);
    EXPECT_FLOAT_EQ(hit[2], c.z);
    EXPECT_FLOAT_EQ(hit[0], 0.3f);
  }
}

TEST(QVRTqmProjCrv2MeshDirOperTest, GridSizeFollowsTheTriangleCount) {
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    // The expected values fit the square root of the triangle count held between 5 and 150: 10
    // gives 3.2 and is raised to 5, 400 gives 20, and 100352 gives 316.8 and is cut to 150.
    int n;
  } cases[] = {{"10 triangles", Rectangle(5, 1, 5.0, 1.0), 5},
               {"400 triangles", Rectangle(10, 20, 1.0, 1.0), 20},
               {"100352 triangles", Rectangle(224, 224, 1.0, 1.0), 150}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRGeoFactory factory;
    QVRTqmProjCrv2MeshDirOper oper(QVRTestMeshes::ToPolygon(factory, c.mesh), QVRMathDirection(0, 0, 1), 1.0);
    EXPECT_EQ(oper.GetGridSize(), c.n);
  }
}

TEST(QVRTqmProjCrv2MeshDirOperTest, NoHitWithoutGridOrOnAnEdgeOnTriangle) {
  QVRGeoFactory factory;
  // A triangle seen edge-on from the direction has no flattened area.
  QVRFyrPolygon* wall = QVRTestMeshes::ToPolygon(factory, {"wall", {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{1, 2, 3}}});
  QVRFyrPolygon* empty = QVRTestMeshes::ToPolygon(factory, {"empty", {}, {}});
  // A planar sheet whose plane holds the direction: every cell of the grid has a width.
  QVRFyrPolygon* sheet = QVRTestMeshes::ToPolygon(factory, QVRTestSurfaces::Rectangle(4, 4, 1.0, 1.0));
  struct Case {
    const char* name;
    QVRFyrPolygon* polygon;
    QVRMathDirection direction;
    // A grid can be built and still give no hit, so this is checked apart from the outcome of
    // Project.
    bool built;
  } cases[] = {{"edge-on", wall, QVRMathDirection(1, 0, 0), true},
               {"direction in the sheet's plane", sheet, QVRMathDirection(1, 0, 0), true},
               {"oblique direction in the sheet's plane", sheet, QVRMathDirection(0.6, 0.8, 0), true},
               {"null polygon", nullptr, QVRMathDirection(0, 0, 1), false},
               {"empty polygon", empty, QVRMathDirection(0, 0, 1), false},
               {"zero direction", wall, QVRMathDirection(0, 0, 0), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmProjCrv2MeshDirOper oper(c.polygon, c.direction, 1.0);
    EXPECT_EQ(oper.IsBuilt(), c.built);
    const float point[3] = {0.2f, -1.0f, 0.2f};
    // The outputs start at values no miss may leave behind, which shows that Project resets them
    // itself, also when there is no grid.
    float hit[3] = {5, 5, 5};
    int found = 7, triangle = 7;
    oper.Project(point, hit, found, triangle);
    EXPECT_EQ(found, 0);
    EXPECT_EQ(triangle, 0);
    EXPECT_EQ(hit[0], 0.0f);
  }
}

}  // namespace
