/*
 * Builds triangulations from point lists, forces constraint segments into them, regularises them,
 * and checks the result after these steps. Make only adds the points, so each test calls Build
 * itself and can see it fail; constraints and regularisation come after a successful Build. Points
 * are known by their position in the list, starting at 0, and the triangles use the same numbers.
 * ExpectSound is the shared check of structure and area, with the expected area taken from the
 * hull operator or from the size of the grid.
 */
#include "QVRPolyConstrainedTriangulation2D.h"

#include "QVRPolyConvexHullOper2D.h"
#include "QVRPolyRegularizeOper2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using Point = std::pair<double, double>;

// Twice the signed area of a-b-c, positive when the corners run counter-clockwise.
double Area2(const Point& a, const Point& b, const Point& c) {
  return (b.first - a.first) * (c.second - a.second) - (b.second - a.second) * (c.first - a.first);
}

// Area of the convex hull of the points (the region a full triangulation must cover).
double HullArea(const std::vector<Point>& points) {
  QVRPolyPolygon2D all, hull;
  for (const Point& p : points) all.AddVertex(p.first, p.second);
  QVRPolyConvexHullOper2D(QVRPolyExactArithmetic::ForExtent(100.0)).Run(all, hull);
  double area = 0.0;
  const auto& h = hull.Vertices();
  for (size_t k = 0; k < h.size(); ++k) {
    const auto& a = h[k];
    const auto& b = h[(k + 1) % h.size()];
    // Shoelace sum over the hull sides: the square (0, 0), (2, 0), (2, 2), (0, 2) adds 0 + 4 + 4 +
    // 0 = 8, which is halved to 4.
    area += a.x() * b.y() - b.x() * a.y();
  }
  return area / 2.0;
}

// A sound triangulation: counter-clockwise triangles of positive area, each directed side once,
// neighbours that see each other across the same edge, every point a corner, the given area.
void ExpectSound(const QVRPolyConstrainedTriangulation2D& cdt, const std::vector<Point>& points, double area) {
  const auto& tr = cdt.Triangles();
  std::set<std::pair<int, int>> sides;
  std::set<int> corners;
  double total = 0.0;
  for (size_t t = 0; t < tr.size(); ++t) {
    EXPECT_EQ(cdt.Orientation(tr[t].v[0], tr[t].v[1], tr[t].v[2]), 1) << "triangle " << t;
    total += Area2(points[tr[t].v[0]], points[tr[t].v[1]], points[tr[t].v[2]]) / 2.0;
    for (int i = 0; i < 3; ++i) {
      const int a = tr[t].v[i], b = tr[t].v[(i + 1) % 3];
      EXPECT_TRUE(sides.insert({a, b}).second) << "side " << a << "-" << b << " twice";
      corners.insert(a);
      // Entry i of n and fixed belongs to the side from corner i to corner i + 1, and a negative
      // neighbour marks the hull. The neighbour runs the same side the other way, must point back
      // to t, and must agree on whether the side is fixed.
      const int u = tr[t].n[i];
      if (u < 0) continue;
      bool back = false;
      for (int j = 0; j < 3; ++j)
        if (tr[u].v[j] == b && tr[u].v[(j + 1) % 3] == a && tr[u].n[j] == static_cast<int>(t)) {
          back = true;
          EXPECT_EQ(tr[u].fixed[j], tr[t].fixed[i]);
        }
      EXPECT_TRUE(back) << "neighbour of " << t << " across " << a << "-" << b;
    }
  }
  EXPECT_EQ(corners.size(), points.size());
  // Since the triangles all have positive area, a gap or an overlap would show up as a wrong
  // total.
  EXPECT_NEAR(total, area, 1e-9 * std::max(1.0, area));
}

QVRPolyConstrainedTriangulation2D Make(const std::vector<Point>& points) {
  QVRPolyConstrainedTriangulation2D cdt(QVRPolyExactArithmetic::ForExtent(100.0));
  for (const Point& p : points) cdt.AddPoint(p.first, p.second);
  return cdt;
}

// Points go row by row, so (i, j) gets number j * (n + 1) + i. In Grid(4), 4 is (4, 0), 13 is (3,
// 2) and 24 is (4, 4).
std::vector<Point> Grid(int n) {
  std::vector<Point> points;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) points.push_back({double(i), double(j)});
  return points;
}

struct PointSetCase {
  const char* name;
  std::vector<Point> points;
};

TEST(QVRPolyConstrainedTriangulation2DTest, CoversTheHullOfDegeneratePointSets) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> u(-10.0, 10.0);
  std::vector<Point> cloud;
  for (int k = 0; k < 300; ++k) cloud.push_back({u(random), u(random)});
  const PointSetCase cases[] = {
      {"triangle", {{0, 0}, {1, 0}, {0, 1}}},
      {"square with its centre", {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 1}}},
      {"collinear run then one point off it", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {1.5, -2}}},
      {"collinear run on a vertical line", {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {2, 1}}},
      {"points on the hull sides", {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}}},
      {"grid: collinear and cocircular", Grid(6)},
      {"random cloud (seed 5)", cloud},
  };
  for (const PointSetCase& c : cases) {
    SCOPED_TRACE(c.name);
    QVRPolyConstrainedTriangulation2D cdt = Make(c.points);
    ASSERT_TRUE(cdt.Build());
    ExpectSound(cdt, c.points, HullArea(c.points));
  }
}

TEST(QVRPolyConstrainedTriangulation2DTest, CollinearPointsGiveNoTriangleAndRepeatedPointsAreRefused) {
  QVRPolyConstrainedTriangulation2D line = Make({{0, 0}, {1, 1}, {2, 2}, {3, 3}});
  // Collinear points are valid input with an empty result, so Build succeeds, but there is no edge
  // for a constraint to use. A repeated or non-finite point makes Build itself fail.
  EXPECT_TRUE(line.Build());
  EXPECT_TRUE(line.Triangles().empty());
  EXPECT_FALSE(line.InsertConstraint(0, 3));
  QVRPolyConstrainedTriangulation2D twice = Make({{0, 0}, {1, 0}, {0, 1}, {1, 0}});
  EXPECT_FALSE(twice.Build());
  EXPECT_TRUE(twice.Triangles().empty());
  QVRPolyConstrainedTriangulation2D notFinite = Make({{0, 0}, {1, 0}, {NAN, 1}});
  EXPECT_FALSE(notFinite.Build());
}

// A constraint through grid points is split at each of them; the chain is made of edges.
TEST(QVRPolyConstrainedTriangulation2DTest, ConstraintsBecomeEdgesAndSplitAtPointsOnThem) {
  const std::vector<Point> points = Grid(6);
  // The chain lists the points a constraint must pass through. From (0, 0) to (6, 6) there are
  // five grid points on the way, hence six edges; the steps (1, 2) and (5, 3) have no common
  // divisor, so those segments stay whole.
  struct Case {
    const char* name;
    int a, b;
    std::vector<int> chain;
  };
  const int n = 7;  // points per row
  const Case cases[] = {
      {"diagonal through five grid points", 0, 6 * n + 6, {0, n + 1, 2 * n + 2, 3 * n + 3, 4 * n + 4, 5 * n + 5, 6 * n + 6}},
      {"knight's move crosses edges only", 0, 2 * n + 1, {0, 2 * n + 1}},
      {"long skew segment", 1, 3 * n + 6, {1, 3 * n + 6}},
      {"along a hull side", 0, 6, {0, 1, 2, 3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRPolyConstrainedTriangulation2D cdt = Make(points);
    ASSERT_TRUE(cdt.Build());
    ASSERT_TRUE(cdt.InsertConstraint(c.a, c.b));
    ExpectSound(cdt, points, 36.0);
    for (size_t k = 0; k + 1 < c.chain.size(); ++k) {
      int side = -1;
      int t = cdt.FindDirectedSide(c.chain[k], c.chain[k + 1], side);
      // A side on the hull belongs to one triangle and exists in one direction only, so the
      // reverse has to be tried before the edge counts as missing.
      if (t < 0) t = cdt.FindDirectedSide(c.chain[k + 1], c.chain[k], side);
      ASSERT_GE(t, 0) << c.chain[k] << "-" << c.chain[k + 1];
      EXPECT_TRUE(cdt.Triangles()[t].fixed[side]);
    }
  }
}

TEST(QVRPolyConstrainedTriangulation2DTest, ConstraintsThatCrossAreRefused) {
  const std::vector<Point> points = Grid(4);
  QVRPolyConstrainedTriangulation2D cdt = Make(points);
  ASSERT_TRUE(cdt.Build());
  ASSERT_TRUE(cdt.InsertConstraint(0, 24));
  EXPECT_FALSE(cdt.InsertConstraint(4, 20));
  ExpectSound(cdt, points, 16.0);
  // Grid(4) has 25 points numbered 0 to 24, so -1 and 25 lie just outside either end.
  EXPECT_FALSE(cdt.InsertConstraint(-1, 3));
  EXPECT_FALSE(cdt.InsertConstraint(0, 25));
}

// After regularisation every free edge is Delaunay; constraints stay and no flip is left to do.
TEST(QVRPolyConstrainedTriangulation2DTest, RegularisationMakesFreeEdgesDelaunayAndKeepsConstraints) {
  const unsigned seed = 11;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> u(0.0, 10.0);
  std::vector<Point> points = Grid(4);
  // Scaling by 0.4 keeps the extra points inside the 4 by 4 square, so the hull area stays 16.
  for (int k = 0; k < 200; ++k) points.push_back({u(random) * 0.4, u(random) * 0.4});
  QVRPolyConstrainedTriangulation2D cdt = Make(points);
  ASSERT_TRUE(cdt.Build());
  ASSERT_TRUE(cdt.InsertConstraint(0, 24));
  ASSERT_TRUE(cdt.InsertConstraint(4, 13));
  EXPECT_GT(QVRPolyRegularizeOper2D().Run(cdt), 0);
  ExpectSound(cdt, points, 16.0);
  for (size_t t = 0; t < cdt.Triangles().size(); ++t)
    for (int side = 0; side < 3; ++side) EXPECT_TRUE(cdt.IsLocallyDelaunay(static_cast<int>(t), side));
  // The constraint 0-24 is split at the grid points on the diagonal; 0-6 and 18-24 are its first
  // and last pieces.
  for (auto [a, b] : {std::pair<int, int>{4, 13}, {0, 6}, {18, 24}}) {
    int side = -1;
    int t = cdt.FindDirectedSide(a, b, side);
    if (t < 0) t = cdt.FindDirectedSide(b, a, side);
    ASSERT_GE(t, 0) << a << "-" << b;
    EXPECT_TRUE(cdt.Triangles()[t].fixed[side]);
  }
  // A second run must flip nothing. The grid's cocircular squares make ties likely, and a tie that
  // counted as a flip would go back and forth.
  EXPECT_EQ(QVRPolyRegularizeOper2D().Run(cdt), 0);
}

}  // namespace
