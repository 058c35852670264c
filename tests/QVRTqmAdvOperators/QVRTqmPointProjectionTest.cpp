/*
 * Checks the projection of a point on a polygon, the search for a closest point in an array and
 * the rotation of a closed vertex loop. The projection tests share a fixture whose factory owns
 * one large triangle, built before and removed after each test. The functions answer through
 * reference arguments, some of which are input and output at once, so the tables of cases copy
 * their input into fresh variables before a call. Bad input is covered as well as the regular
 * results.
 */
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTqmPointProjection.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"

namespace {

// One triangle with sides of 10: (0, 0), (10, 0), (0, 10). With the ratio 100 the corner snap
// distance is the perimeter / 300 (about 0.114) and the edge-end snap distance 10 / 100 = 0.1.
class QVRTqmPointProjectionTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Triangles name their vertices from 1, so {1, 2, 3} uses the three points in the order given.
    QVRTestMesh triangle{"big triangle", {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{1, 2, 3}}};
    m_polygon = QVRTestMeshes::ToPolygon(m_factory, triangle);
  }
  void TearDown() override { m_factory.Remove(m_polygon); }

  QVRGeoFactory m_factory{1.0e-3};
  QVRFyrPolygon* m_polygon = nullptr;
};

// The kind tells what number means: 0 a vertex, 1 an edge given by its end vertices number and
// second, 2 a triangle. The flag pointMoves says that the input point itself is replaced by its
// projection.
struct ProjectionCase {
  const char* name;
  QVRMathPoint point;
  int kind, number, second;
  QVRMathPoint projection;
  bool pointMoves;
};

TEST_F(QVRTqmPointProjectionTest, SnapsToCloseVerticesAndEdges) {
  // The point (0.05, 0.05) is 0.071 from the corner, below 0.114, so the vertex wins over both
  // sides. Along an edge, 0.05 from an end is below 0.1 and snaps, while x = 8 is 2 away and stays
  // on the edge. The point 0.0001 above the triangle is within the factory's 1e-3 and is moved,
  // although its projection lies 0.05 away on the side.
  const ProjectionCase cases[] = {
      {"inside, near a corner", {0.05, 0.05, 0.5}, 0, 1, -1, {0, 0, 0}, false},
      {"inside, near a side", {3, 0.05, 0.5}, 1, 1, 2, {3, 0, 0}, false},
      {"inside, far from the sides", {3, 3, 0.5}, 2, 1, -1, {3, 3, 0}, false},
      {"inside, within the resolution", {3, 0.05, 0.0001}, 1, 1, 2, {3, 0, 0}, true},
      {"on an edge, in its middle", {5, -1, 0}, 1, 1, 2, {5, 0, 0}, false},
      {"on an edge, near its start", {0.05, -1, 0}, 0, 1, 2, {0, 0, 0}, false},
      {"on an edge, near its end", {9.95, -1, 0}, 0, 2, 2, {10, 0, 0}, false},
      {"on an edge, a fifth from its end", {8, -1, 0}, 1, 1, 2, {8, 0, 0}, false},
      {"on a vertex", {-1, -1, 0}, 0, 1, -1, {0, 0, 0}, false},
  };
  for (const ProjectionCase& c : cases) {
    SCOPED_TRACE(c.name);
    QVRMathPoint point = c.point, projection;
    // No case expects a 9, so an output that was left unset shows up.
    int kind = 9, number = 9, second = 9;
    ASSERT_EQ(ProjectPointOnPolygon(m_polygon, point, kind, number, second, projection, 100.0), 0);
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(number, c.number);
    // The second number is compared for edges only; for a snapped vertex or a triangle the table's
    // value is not checked.
    if (c.kind == 1) {
      EXPECT_EQ(second, c.second);
    }
    EXPECT_NEAR(projection.DistanceTo(c.projection), 0.0, 1e-9);
    EXPECT_EQ(point == projection, c.pointMoves);
  }
}

TEST_F(QVRTqmPointProjectionTest, BadInput) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  QVRFyrPolygon* empty = m_factory.CreateFyrPolygon();
  struct Case {
    const char* name;
    QVRFyrPolygon* polygon;
    QVRMathPoint point;
    double ratio;
  } cases[] = {{"null polygon", nullptr, {1, 1, 0}, 100.0},
               {"polygon without triangle", empty, {1, 1, 0}, 100.0},
               {"NaN point", m_polygon, {nan, 1, 0}, 100.0},
               {"zero ratio", m_polygon, {1, 1, 0}, 0.0},
               {"negative ratio", m_polygon, {1, 1, 0}, -2.0},
               {"NaN ratio", m_polygon, {1, 1, 0}, nan}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRMathPoint point = c.point, projection(7, 7, 7);
    int kind = 0, number = 0, second = 0;
    // A new capture for each case keeps the message of an earlier one from satisfying the check.
    QVRTestDebugCapture debug;
    EXPECT_EQ(ProjectPointOnPolygon(c.polygon, point, kind, number, second, projection, c.ratio), 1);
    EXPECT_TRUE(debug.Contains("ProjectPointOnPolygon")) << "bad input is reported";
    // The outputs start at 0, so -1 proves that the refusal wrote them.
    EXPECT_EQ(kind, -1);
    EXPECT_EQ(number, -1);
    EXPECT_EQ(second, -1);
  }
  // The loop uses EXPECT and not ASSERT, so a failing case still gets here and the polygon is
  // removed.
  m_factory.Remove(empty);
}

TEST(QVRTqmClosestPointTest, FirstWithinToleranceElseNearest) {
  // With tolerance 1 the search stops at 0.5, the first point near enough, although 0.1 is nearer;
  // 5 is passed over. With tolerance 0 the whole array is compared.
  QVRMathPoint points[] = {{5, 0, 0}, {0.5, 0, 0}, {0.1, 0, 0}, {0.1, 0, 0}};
  struct Case {
    const char* name;
    double tolerance;
    int n;
    QVRMathPoint expected;
  } cases[] = {{"no tolerance: the nearest", 0.0, 4, {0.1, 0, 0}},
               {"the first within the tolerance", 1.0, 4, {0.5, 0, 0}},
               {"no point", 1.0, 0, {0, 0, 0}},
               {"negative count", 1.0, -3, {0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The argument carries the query in and the answer out. With no points to search it keeps the
    // query, as it does for the null array below.
    QVRMathPoint point(0, 0, 0);
    ResearchOfTheClosestPoint(c.tolerance, c.n, points, point);
    EXPECT_EQ(point, c.expected);
  }
  QVRMathPoint point(1, 2, 3);
  ResearchOfTheClosestPoint(1.0, 4, nullptr, point);
  EXPECT_EQ(point, QVRMathPoint(1, 2, 3));
}

TEST(QVRTqmRotateBoundaryTest, RotatesAClosedLoop) {
  struct Case {
    int vertex;
    std::vector<int> expected;
  } cases[] = {{7, {7, 8, 5, 6, 7}}, {5, {5, 6, 7, 8, 5}}, {8, {8, 5, 6, 7, 8}}, {9, {5, 6, 7, 8, 5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vertex);
    QVRRawCollint loop;
    for (int v : {5, 6, 7, 8, 5}) loop.Append(v);
    EXPECT_EQ(RotateBoundary_(loop, c.vertex), 0);
    EXPECT_EQ(loop.Vector(), c.expected);
  }
  QVRRawCollint empty;
  EXPECT_EQ(RotateBoundary_(empty, 1), 0);
  EXPECT_TRUE(empty.IsEmpty());
}

}  // namespace
