#include "QVRCircle.h"

#include <gtest/gtest.h>

#include <cmath>

#include "QVRGeoFactory.h"

namespace {

TEST(QVRCircleTest, RunsRoundItsPlaneFromTheFirstDirection) {
  QVRGeoFactory factory;
  const QVRMathPlane plane(QVRMathPoint(1, 2, 3), QVRMathVector(0, 1, 0), QVRMathVector(0, 0, 1));
  QVRCircle* circle = factory.CreateCircle(plane, 2.0);
  ASSERT_NE(circle, nullptr);
  QVRCrvParam start, end;
  circle->GetStartParam(start);
  circle->GetEndParam(end);
  EXPECT_EQ(start.GetParam(), 0.0);
  EXPECT_NEAR(end.GetParam(), 2.0 * 3.14159265358979, 1e-12);
  const struct {
    double t;
    QVRMathPoint point;
  } cases[] = {{0.0, {1, 4, 3}}, {3.14159265358979 / 2, {1, 2, 5}}, {3.14159265358979, {1, 0, 3}}};
  for (const auto& c : cases) {
    QVRMathPoint p;
    circle->Eval(QVRCrvParam(c.t), QVRCrvEvalCommand::EvalPoint, &p);
    EXPECT_NEAR(p.DistanceTo(c.point), 0.0, 1e-12) << c.t;
  }
  QVRMathPoint tangent;
  circle->Eval(QVRCrvParam(0.0), QVRCrvEvalCommand::EvalFirstDeriv, &tangent);
  EXPECT_NEAR(tangent.DistanceTo(QVRMathPoint(0, 0, 2)), 0.0, 1e-12);
  EXPECT_TRUE(factory.Remove(circle));
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

TEST(QVRCircleTest, RefusesABadRadius) {
  QVRGeoFactory factory;
  for (double r : {0.0, -1.0, std::nan(""), HUGE_VAL}) EXPECT_EQ(factory.CreateCircle(QVRMathPlane(), r), nullptr) << r;
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

}  // namespace
