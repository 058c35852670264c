/*
 * Fits a plane to slightly displaced points and checks its normal and distances, then checks that
 * bad input is refused with the plane left alone.
 */
#include "QVRPolyFitPlaneToPointsOper.h"

#include <gtest/gtest.h>

#include <cmath>

#include "QVRMathPlane.h"
#include "QVRResult.h"

namespace {

TEST(QVRPolyFitPlaneToPointsOperTest, FitsThePlaneThroughThePoints) {
  // Points of the plane x + 2y + 2z = 6 moved off it by +-1e-3 in a checkerboard, which leaves the
  // least-squares plane where it was.
  const QVRMathVector normal(1.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0);
  double xyz[3 * 16];
  for (int k = 0; k < 16; ++k) {
    const double x = k % 4, y = k / 4, z = (6.0 - x - 2.0 * y) / 2.0;
    // The offsets alternate along rows and columns, so they sum to 0 and also cancel when weighted
    // by x or y: a row gives 2 or -2 times 1e-3, and the four rows add up to 0.
    const QVRMathPoint p = QVRMathPoint(x, y, z) + normal * ((k % 4 + k / 4) % 2 ? 1e-3 : -1e-3);
    p.GetCoord(xyz + 3 * k);
  }
  QVRMathPlane plane;
  ASSERT_EQ(QVRPolyFitPlaneToPointsOper().Fit(16, xyz, plane), QVR_S_OK);
  // The fitted normal may point to either side, hence the absolute value.
  EXPECT_NEAR(std::fabs(plane.GetNormal().Dot(normal)), 1.0, 1e-9);
  for (int k = 0; k < 16; ++k) EXPECT_NEAR(std::fabs(plane.Distance(QVRMathPoint(xyz + 3 * k))), 1e-3, 1e-9);

  const QVRMathPlane before = plane;
  EXPECT_EQ(QVRPolyFitPlaneToPointsOper().Fit(2, xyz, plane), QVR_E_FAIL);
  EXPECT_EQ(QVRPolyFitPlaneToPointsOper().Fit(3, nullptr, plane), QVR_E_POINTER);
  const double line[9] = {0, 0, 0, 1, 1, 1, 2, 2, 2};
  EXPECT_EQ(QVRPolyFitPlaneToPointsOper().Fit(3, line, plane), QVR_E_FAIL);
  EXPECT_EQ(plane.GetOrigin(), before.GetOrigin()) << "a failed fit leaves the plane";
}

}  // namespace
