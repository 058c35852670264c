/*
 * Checks analytic and NURBS surfaces against values known in closed form: distances to a limited
 * cone, the errors raised for bad parameters, and evaluation, closest points and line crossings of
 * NURBS patches. Each test creates its surfaces through a local factory and uses them as plain
 * pointers that it never deletes. Parameters found by a search are mostly evaluated back to 3D
 * points, so the checks rest on positions on the shape.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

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
  // Both (3, 0, 1) and (0, 3, 1) lie on the cone's extension, where the radius at z = 1 is 2 + 1 =
  // 3. The limit v <= 0 cuts that part off, so the nearest kept point is on the rim of radius 2 at
  // z = 0, at distance sqrt(1 + 1).
  struct Case {
    const char* name;
    QVRMathPoint p;
    double distance, v;
  } cases[] = {{"on the side", cone->EvalPoint(1.0, -0.5), 0.0, -0.5},
               {"off the side", QVRMathPoint(3, 0, 1), std::sqrt(2.0), 0.0},
               {"past the end", QVRMathPoint(0, 3, 1), std::sqrt(2.0), 0.0}};
  // One object serves all the cases: SetPoint replaces the placeholder point, and Run must follow
  // before the results are read.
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
  // This limited distance does not take a sphere: Run reports failure instead of a result.
  QVRSphere* sphere = factory.CreateSphere(frame, 1.0);
  QVRLQZDistanceMinLim onSphere(QVRMathPoint(), sphere, sphere->GetLimits());
  EXPECT_EQ(onSphere.Run(), QVR_E_FAIL);
}

TEST(QVRSurfaceTest, BadParametersRaiseThePlatformError) {
  QVRGeoFactory factory;
  const QVRMathAxisSystem frame;
  // Refused in turn: a zero radius, limits running from plus to minus infinity, a half-angle of
  // 2.0 (beyond pi / 2) and a negative tube radius.
  EXPECT_THROW(factory.CreateCylinder(frame, 0.0, 0, 1, 0, 1), QVRError);
  EXPECT_THROW(factory.CreateCylinder(frame, 1.0, 0, 1, INFINITY, -INFINITY), QVRError);
  EXPECT_THROW(factory.CreateCone(frame, 1.0, 2.0, 0, 1, 0, 1), QVRError);
  EXPECT_THROW(factory.CreateTorus(frame, 1.0, -1.0), QVRError);
  QVRSphere* sphere = factory.CreateSphere(frame, 1.0);
  EXPECT_THROW(sphere->SetLimits(QVRSurLimits(1, 0, 0, 1)), QVRError);
  // Only the sphere is counted: the refused creations leave no live object, and the refused limits
  // do not remove the sphere.
  EXPECT_EQ(factory.GetLiveCount(), 1);
}

}  // namespace

namespace {

// A quarter of the cylinder of radius 2 about the z axis, 0 <= z <= 3, as a NURBS surface:
// rational quadratic along u (the arc from (2, 0) to (0, 2)), linear along v.
QVRNurbsSurface* QuarterCylinder(QVRGeoFactory& factory) {
  // The cosine of 45 degrees, half the arc's angle; with this weight on the corner (2, 2) the
  // quadratic is an exact circle. At u = 0.5, x = (0.25 * 2 + 0.5 * w * 2) / (0.5 + 0.5 * w) =
  // 1.414, and y is the same.
  const double w = std::sqrt(0.5);
  std::vector<QVRMathPoint> points;
  for (double z : {0.0, 3.0})
    for (const QVRMathPoint& p : {QVRMathPoint(2, 0, 0), QVRMathPoint(2, 2, 0), QVRMathPoint(0, 2, 0)})
      points.emplace_back(p.x(), p.y(), z);
  // Points and weights share one order, u running fastest: three along the arc at z = 0, then
  // three at z = 3.
  return factory.CreateNurbsSurface(2, 1, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 1}, 3, 2, points, {1, w, 1, 1, w, 1});
}

TEST(QVRNurbsSurfaceTest, EvaluationClosestPointAndLineCrossingsOnExactShapes) {
  QVRGeoFactory factory;
  // Bilinear patch: the points are the bilinear interpolation of the corners.
  QVRNurbsSurface* patch = factory.CreateNurbsSurface(1, 1, {0, 0, 2, 2}, {-1, -1, 1, 1}, 2, 2,
                                                      {{0, 0, 0}, {4, 0, 1}, {0, 2, 2}, {4, 2, -1}});
  double us, ue, vs, ve;
  patch->GetLimits().GetExtremities(us, ue, vs, ve);
  EXPECT_EQ(us, 0.0);
  EXPECT_EQ(ue, 2.0);
  EXPECT_EQ(vs, -1.0);
  EXPECT_EQ(ve, 1.0);
  for (double a : {0.0, 0.3, 1.0})
    for (double b : {0.0, 0.6, 1.0}) {
      // a and b are fractions of the knot ranges [0, 2] and [-1, 1], hence u = 2a and v = 2b - 1
      // below. The corner at height 0 adds no term to z.
      const QVRMathPoint expected(4 * a, 2 * b, (1 - a) * b * 2 + a * (1 - b) * 1 + a * b * -1);
      EXPECT_LT(patch->EvalPoint(2 * a, 2 * b - 1).DistanceTo(expected), 1e-12);
    }

  QVRNurbsSurface* cylinder = QuarterCylinder(factory);
  for (double u : {0.0, 0.25, 0.5, 0.9, 1.0})
    for (double v : {0.0, 0.4, 1.0}) {
      const QVRMathPoint p = cylinder->EvalPoint(u, v);
      EXPECT_NEAR(std::hypot(p.x(), p.y()), 2.0, 1e-12);
      EXPECT_NEAR(p.z(), 3.0 * v, 1e-12);
    }
  // Closest points: along the radius, inside the limits; beyond them, the nearest limit.
  struct Case {
    QVRMathPoint p;
    QVRMathPoint foot;
  } cases[] = {{{3, 3, 1}, {std::sqrt(2.0), std::sqrt(2.0), 1}},
               {{0.5, 0.2, 2.5}, {2 * 0.5 / std::hypot(0.5, 0.2), 2 * 0.2 / std::hypot(0.5, 0.2), 2.5}},
               {{1, 1, 5}, {std::sqrt(2.0), std::sqrt(2.0), 3}},
               {{3, -1, 1}, {2, 0, 1}}};
  for (const Case& c : cases) {
    double u = 0.0, v = 0.0, distance = 0.0;
    ASSERT_TRUE(cylinder->ClosestPoint(c.p, u, v, distance));
    // Compares points, since u is not the angle along the arc.
    EXPECT_LT(cylinder->EvalPoint(u, v).DistanceTo(c.foot), 1e-7) << c.p.x() << " " << c.p.y() << " " << c.p.z();
    EXPECT_NEAR(distance, c.p.DistanceTo(c.foot), 1e-7);
  }
  // A line across the quarter meets it once, the chord x + y = 2.5 twice (in order along the
  // line), a line outside never.
  const std::vector<std::pair<double, double>> twice =
      cylinder->IntersectLine(QVRMathPoint(-1, 1.2, 1.5), QVRMathVector(1, 0, 0), 1e-9);
  ASSERT_EQ(twice.size(), 1u) << "x^2 + 1.44 = 4 has one root with x >= 0 on the quarter";
  EXPECT_LT(cylinder->EvalPoint(twice[0].first, twice[0].second).DistanceTo({1.6, 1.2, 1.5}), 1e-8);
  // With x + y = 2.5 and x^2 + y^2 = 4, x is 1.91 or 0.59; starting from x = 2.5 the line reaches
  // 1.91 first.
  const std::vector<std::pair<double, double>> diagonal =
      cylinder->IntersectLine(QVRMathPoint(2.5, 0, 1), QVRMathVector(-1, 1, 0), 1e-9);
  ASSERT_EQ(diagonal.size(), 2u);
  const QVRMathPoint first = cylinder->EvalPoint(diagonal[0].first, diagonal[0].second);
  const QVRMathPoint second = cylinder->EvalPoint(diagonal[1].first, diagonal[1].second);
  EXPECT_NEAR(std::hypot(first.x(), first.y()), 2.0, 1e-9);
  EXPECT_NEAR(std::hypot(second.x(), second.y()), 2.0, 1e-9);
  EXPECT_GT(first.x(), second.x()) << "in increasing order along the direction";
  EXPECT_TRUE(cylinder->IntersectLine(QVRMathPoint(5, 5, 1), QVRMathVector(1, -1, 0), 1e-9).empty());
  // A 2 x 2 grid needs four points, so a single one is refused.
  EXPECT_THROW(factory.CreateNurbsSurface(1, 1, {0, 0, 1, 1}, {0, 0, 1, 1}, 2, 2, {{0, 0, 0}}), QVRError);
}

}  // namespace
