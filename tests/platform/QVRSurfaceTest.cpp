#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "QVRGeoFactory.h"
#include "QVRMathConstants.h"
#include "QVRPWXError.h"
#include "QVRResult.h"
#include "QVRSurface.h"

namespace {

TEST(QVRSurfaceTest, ConeDistanceWithinLimits) {
  QVRGeoFactory factory;
  const QVRMathAxisSystem frame;
  // Half-angle 45 degrees: radius 2 at v = 0, apex at v = -2 sqrt 2.
  QVRCone* cone = factory.CreateCone(frame, 2.0, 0.25 * QVRPI, 0.0, 2.0 * QVRPI, -1.0, 0.0);
  EXPECT_NEAR((cone->GetApex() - QVRMathPoint(0, 0, -2)).Norm(), 0.0, 1e-12);
  struct Case {
    const char* name;
    QVRMathPoint p;
    double distance, v;
  } cases[] = {{"on the side", cone->EvalPoint(1.0, -0.5), 0.0, -0.5},
               {"off the side", QVRMathPoint(3, 0, 1), std::sqrt(2.0), 0.0},
               {"past the end", QVRMathPoint(0, 3, 1), std::sqrt(2.0), 0.0}};
  std::unique_ptr<QVRLQZDistanceMinLim> distance(
      QVRLQZCreateDistanceMinLim(&factory, nullptr, QVRMathPoint(), cone, cone->GetLimits()));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    distance->SetPoint(c.p);
    ASSERT_EQ(distance->Run(), QVR_S_OK);
    double u, v;
    distance->GetParam(u, v);
    EXPECT_NEAR(distance->GetDistance(), c.distance, 1e-12);
    EXPECT_NEAR(v, c.v, 1e-12);
  }
  QVRSphere* sphere = factory.CreateSphere(frame, 1.0);
  QVRLQZDistanceMinLim onSphere(QVRMathPoint(), sphere, sphere->GetLimits());
  EXPECT_EQ(onSphere.Run(), QVR_E_FAIL);
}

TEST(QVRSurfaceTest, BadParametersRaiseThePlatformError) {
  QVRGeoFactory factory;
  const QVRMathAxisSystem frame;
  EXPECT_THROW(factory.CreateCylinder(frame, 0.0, 0, 1, 0, 1), QVRError);
  EXPECT_THROW(factory.CreateCylinder(frame, 1.0, 0, 1, INFINITY, -INFINITY), QVRError);
  EXPECT_THROW(factory.CreateCone(frame, 1.0, 2.0, 0, 1, 0, 1), QVRError);
  EXPECT_THROW(factory.CreateTorus(frame, 1.0, -1.0), QVRError);
  QVRSphere* sphere = factory.CreateSphere(frame, 1.0);
  EXPECT_THROW(sphere->SetLimits(QVRSurLimits(1, 0, 0, 1)), QVRError);
  EXPECT_EQ(factory.GetLiveCount(), 1);
}

}  // namespace
