/*
 * Checks the convex hull operator on a random cloud and on a small square with superfluous points.
 * The first test recomputes the turns and sides in plain doubles; the second counts corners and
 * feeds in a NaN.
 */
#include "QVRPolyConvexHullOper2D.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

double Cross(const QVRMathPoint2D& a, const QVRMathPoint2D& b, const QVRMathPoint2D& c) {
  return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
}

TEST(QVRPolyConvexHullOper2DTest, HullHoldsEveryPointAndTurnsLeft) {
  const unsigned seed = 77;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::normal_distribution<double> g(0.0, 3.0);
  QVRPolyPolygon2D points;
  for (int k = 0; k < 300; ++k) points.AddVertex(g(random), g(random));
  points.AddVertex(1.0, 1.0);
  points.AddVertex(1.0, 1.0);
  QVRPolyPolygon2D hull;
  ASSERT_EQ(QVRPolyConvexHullOper2D(QVRPolyExactArithmetic::ForExtent(20.0)).Run(points, hull), 0);
  const std::vector<QVRMathPoint2D>& h = hull.Vertices();
  ASSERT_GE(h.size(), 3u);
  for (std::size_t k = 0; k < h.size(); ++k) {
    EXPECT_GT(Cross(h[k], h[(k + 1) % h.size()], h[(k + 2) % h.size()]), 0.0) << "strictly convex, counter-clockwise";
    // A point on the hull gives a cross product near 0, so a small negative value is allowed for
    // rounding.
    for (const QVRMathPoint2D& p : points.Vertices()) EXPECT_GE(Cross(h[k], h[(k + 1) % h.size()], p), -1e-9);
  }
}

TEST(QVRPolyConvexHullOper2DTest, CollinearAndRepeatedPointsAreLeftOut) {
  QVRPolyPolygon2D square;
  for (auto [u, v] : {std::pair<double, double>{0, 0}, {1, 0}, {2, 0}, {2, 2}, {1, 2}, {0, 2}, {0, 0}, {1, 1}})
    square.AddVertex(u, v);
  QVRPolyPolygon2D hull;
  ASSERT_EQ(QVRPolyConvexHullOper2D(QVRPolyExactArithmetic()).Run(square, hull), 0);
  // Of the eight points, (1, 0) and (1, 2) lie on sides, (1, 1) is inside and (0, 0) comes twice,
  // which leaves four corners.
  EXPECT_EQ(hull.GetNbVertices(), 4);
  QVRPolyPolygon2D bad;
  bad.AddVertex(NAN, 0.0);
  // The hull still holds those four corners here, so the failed run has to clear it.
  EXPECT_LT(QVRPolyConvexHullOper2D(QVRPolyExactArithmetic()).Run(bad, hull), 0);
  EXPECT_EQ(hull.GetNbVertices(), 0);
}

}  // namespace
