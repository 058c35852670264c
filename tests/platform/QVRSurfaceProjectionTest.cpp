/*
 * Checks the feet of perpendiculars and the piercing points found on five limited surfaces against
 * points worked out by hand. A helper runs one projection per case and evaluates each (u, v)
 * solution on the surface, so the cases compare positions, not parameters. A null direction asks
 * for the foot, a given one for the crossings along that line. Results are compared index by
 * index, so their order counts too.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "QVRGeoFactory.h"
#include "QVRMathConstants.h"
#include "QVRMathPlane.h"
#include "QVRResult.h"
#include "QVRSurface.h"
#include "QVRSurfaceProjection.h"

namespace {

constexpr double kPi = 3.141592653589793;

// A run that does not return QVR_S_OK gives an empty list, the same as a run without solutions.
std::vector<QVRMathPoint> Solutions(const QVRSurface* surface, const QVRMathPoint& p, const QVRMathVector* direction) {
  std::unique_ptr<QVRLQZProjection> projection(QVRLQZCreateProjection(nullptr, nullptr, p, surface, direction));
  std::vector<QVRMathPoint> out;
  if (projection->Run() != QVR_S_OK) return out;
  // Solutions are numbered from 1, hence the inclusive bound.
  for (int k = 1; k <= projection->GetNumberOfSolutions(); ++k) {
    double u, v;
    projection->GetParam(k, u, v);
    out.push_back(surface->EvalPoint(u, v));
  }
  return out;
}

TEST(QVRSurfaceProjectionTest, FeetAndPiercingPointsWithinTheLimits) {
  QVRGeoFactory factory;
  const QVRMathAxisSystem axis;
  QVRPlane* plane = factory.CreatePlane(QVRMathPlane(QVRMathPoint(0, 0, 1), QVRMathVector(1, 0, 0), QVRMathVector(0, 1, 0)),
                                        QVRSurLimits(-1, 1, -1, 1));
  // Angles 0 to pi keep the half with y >= 0: the line at y = 1 meets it at x = -1.73 and 1.73,
  // the one at y = -1 not at all.
  QVRCylinder* halfCylinder = factory.CreateCylinder(axis, 2.0, 0.0, kPi, 0.0, 3.0);
  QVRSphere* sphere = factory.CreateSphere(axis, 1.0);
  QVRTorus* torus = factory.CreateTorus(axis, 3.0, 1.0);
  // The radius at height z is 1 + z, and v runs along the slanted side: the foot (2, 0, 1) has v =
  // 1.41, inside the limits, while the apex at v = -1.41 is cut off.
  QVRCone* cone = factory.CreateCone(axis, 1.0, kPi / 4.0, 0.0, 2.0 * kPi, -1.0, 2.0);
  const QVRMathVector down(0, 0, -1), alongX(1, 0, 0), zero(0, 0, 0);
  // Foot cases list the nearest point only: (5, 0, 0) also has perpendiculars to the torus at x =
  // 2, -2 and -4.
  struct Case {
    const char* name;
    const QVRSurface* surface;
    QVRMathPoint p;
    const QVRMathVector* direction;
    std::vector<QVRMathPoint> expected;
  } cases[] = {
      {"plane foot", plane, {0.5, -0.5, 4}, nullptr, {{0.5, -0.5, 1}}},
      {"plane foot outside the limits", plane, {2, 0, 4}, nullptr, {}},
      {"plane along a direction", plane, {0.5, 0.5, 3}, &down, {{0.5, 0.5, 1}}},
      {"cylinder foot on the kept half", halfCylinder, {0, 5, 1}, nullptr, {{0, 2, 1}}},
      {"cylinder foot on the cut half", halfCylinder, {0, -5, 1}, nullptr, {}},
      {"cylinder pierced once within the angles", halfCylinder, {-5, 1, 1}, &alongX, {{-std::sqrt(3.0), 1, 1}, {std::sqrt(3.0), 1, 1}}},
      {"cylinder missed", halfCylinder, {-5, -1, 1}, &alongX, {}},
      {"sphere foot", sphere, {0, 3, 0}, nullptr, {{0, 1, 0}}},
      {"sphere pierced twice", sphere, {-4, 0, 0}, &alongX, {{-1, 0, 0}, {1, 0, 0}}},
      {"torus foot", torus, {5, 0, 0}, nullptr, {{4, 0, 0}}},
      {"torus pierced four times", torus, {-6, 0, 0}, &alongX, {{-4, 0, 0}, {-2, 0, 0}, {2, 0, 0}, {4, 0, 0}}},
      {"cone foot", cone, {3, 0, 0}, nullptr, {{2, 0, 1}}},
      {"cone pierced along its axis", cone, {0.5, 0, 5}, &down, {{0.5, 0, -0.5}}},
      {"zero direction", sphere, {-4, 0, 0}, &zero, {}},
      {"non-finite point", sphere, {NAN, 0, 0}, nullptr, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const std::vector<QVRMathPoint> got = Solutions(k.surface, k.p, k.direction);
    // Has to end the test on a mismatch, as the loop below indexes both lists by the size of one.
    ASSERT_EQ(got.size(), k.expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR((got[i] - k.expected[i]).Norm(), 0.0, 1e-9) << i;
  }
  EXPECT_EQ(QVRLQZProjection({0, 0, 0}, nullptr, nullptr).Run(), QVR_E_FAIL);
}

}  // namespace
