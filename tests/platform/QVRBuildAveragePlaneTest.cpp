#include "QVRBuildAveragePlane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "QVRMathSetOfPoints.h"
#include "QVRTolerance.h"

namespace {

QVRMathSetOfPoints Points(const std::vector<QVRMathPoint>& list) {
  QVRMathSetOfPoints points(static_cast<int>(list.size()));
  for (std::size_t i = 0; i < list.size(); ++i) points.SetPoint(static_cast<int>(i), list[i]);
  return points;
}

double LineAngle(const QVRMathVector& a, const QVRMathVector& b) {
  const double angle = a.GetAngleTo(b);
  return std::min(angle, 3.14159265358979 - angle);
}

// A 6 x 2 grid of points laid along e1 and e2 round a centre: the plane runs through the centre,
// its first axis along the longer side, its limits are the half extents.
TEST(QVRBuildAveragePlaneTest, FitsTheMeanPlaneWithItsAxesAndLimits) {
  const QVRMathPoint centre(1.0, -2.0, 3.0);
  QVRMathVector e1(2.0, 1.0, 2.0), e2(-1.0, 2.0, 0.0);
  e1.Normalize();
  e2 = e2 - e1 * e2.Dot(e1);
  e2.Normalize();
  std::vector<QVRMathPoint> list;
  for (int i = 0; i <= 6; ++i)
    for (int j = 0; j <= 2; ++j) list.push_back(centre + e1 * (i - 3.0) + e2 * (j - 1.0));
  std::unique_ptr<QVRBuildAveragePlane> builder(CreateBuildAveragePlane(QVRGetDefaultTolerance(), 2));
  ASSERT_NE(builder, nullptr);
  QVRMathPlane plane;
  EXPECT_FALSE(builder->GetPlane(plane)) << "nothing before Compute";
  ASSERT_EQ(builder->Compute(Points(list), 0, 1), 0);
  ASSERT_TRUE(builder->GetPlane(plane));
  EXPECT_NEAR(plane.GetOrigin().DistanceTo(centre), 0.0, 1e-12);
  EXPECT_NEAR(LineAngle(plane.GetFirstDirection(), e1), 0.0, 1e-9);
  EXPECT_NEAR(LineAngle(plane.GetSecondDirection(), e2), 0.0, 1e-9);
  EXPECT_NEAR(LineAngle(plane.GetNormal(), e1.Cross(e2)), 0.0, 1e-9);
  EXPECT_GT(plane.GetFirstDirection()[2], 0.0) << "the largest component of an axis is positive";
  EXPECT_GT(plane.GetSecondDirection()[1], 0.0);
  double limits[4];
  ASSERT_TRUE(builder->GetLimits(limits[0], limits[1], limits[2], limits[3]));
  EXPECT_NEAR(limits[0], -3.0, 1e-9);
  EXPECT_NEAR(limits[1], -1.0, 1e-9);
  EXPECT_NEAR(limits[2], 3.0, 1e-9);
  EXPECT_NEAR(limits[3], 1.0, 1e-9);
}

TEST(QVRBuildAveragePlaneTest, RefusesPointsThatSpanNoPlane) {
  const struct {
    std::string name;
    std::vector<QVRMathPoint> points;
  } cases[] = {
      {"two points", {{0, 0, 0}, {1, 0, 0}}},
      {"on a line", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}}},
      {"one point four times", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}},
      {"NaN", {{0, 0, 0}, {1, 0, 0}, {0, std::nan(""), 0}}},
  };
  QVRBuildAveragePlane builder(QVRGetDefaultTolerance());
  ASSERT_EQ(builder.Compute(Points({{0, 0, 0}, {2, 0, 0}, {0, 1, 0}})), 0);
  double first[4];
  builder.GetLimits(first[0], first[1], first[2], first[3]);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(builder.Compute(Points(c.points)), 1);
    double u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    ASSERT_TRUE(builder.GetLimits(u0, v0, u1, v1));
    EXPECT_EQ(u1 - u0, first[2] - first[0]) << "the previous fit stays";
  }
  EXPECT_EQ(CreateBuildAveragePlane(QVRGetDefaultTolerance(), 1), nullptr);
  EXPECT_EQ(CreateBuildAveragePlane(nullptr, 2), nullptr);
}

}  // namespace
