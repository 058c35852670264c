/*
 * Checks the curve sampler on a polyline, on tessellated curves and on a curve of zero length. A
 * local helper runs the operator once and gathers its points and parameters as parallel lists; the
 * tests then evaluate the curve at each parameter to see that it leads back to the sampled point.
 * Two lengths steer the sampling, the step and the sag, and a negative sag leaves the sag to be
 * derived from the step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "QVRTqmCurveSamplingOper.h"

#include "QVRCircle.h"
#include "QVRCurve.h"
#include "QVRGeoFactory.h"
#include "QVRMathConstants.h"
#include "QVRMathPlane.h"

namespace {

struct Samples {
  std::vector<QVRMathPoint> points;
  std::vector<double> params;
};

// Both lists stay empty when Run fails, so callers assert the sizes before they index the lists or
// use front and back.
Samples Sample(QVRGeoFactory* factory, QVRCurve* curve, double step, double sag) {
  QVRTqmCurveSamplingOper oper;
  Samples s;
  if (!oper.Run(factory, curve, step, sag)) return s;
  QVRMathSetOfPoints points;
  oper.GetPoints(points);
  s.points = points.Vector();
  int count = 0;
  QVRCrvParam* params = nullptr;
  oper.GetParams(count, params);
  // GetParams hands over an array that the caller frees with delete[]. It takes a null pointer on
  // entry, which is why params starts as null.
  std::unique_ptr<QVRCrvParam[]> owned(params);
  for (int i = 0; i < count; ++i) s.params.push_back(params[i].GetParam());
  return s;
}

/// The degree-1 edge curve through (0, 0, 0), (2.5, 0, 0), (3.5, 0, 0) on the knots 0 0 1 2 2 (not
/// in proportion to the edge lengths), with the given weights.
QVREdgeCurve* Polyline(QVRGeoFactory& factory, const std::vector<double>& weights = {}) {
  QVRNurbsCurve* support =
      factory.CreateNurbsCurve(1, {0, 0, 1, 2, 2}, {{0, 0, 0}, {2.5, 0, 0}, {3.5, 0, 0}}, weights);
  return factory.CreateEdgeCurve(support);
}

TEST(QVRTqmCurveSamplingOperTest, PolylineSamplesAlongItsControlPolygon) {
  struct Case {
    const char* name;
    double step;
    // Each edge is cut into equal pieces no longer than the step. For the tiny step the limit
    // becomes 0.1 * 3.5 = 0.35: 2.5 / 0.35 = 7.1 gives 8 pieces and 1 / 0.35 = 2.9 gives 3.
    std::vector<double> xs;
  } cases[] = {{"step 1: thirds of the long edge, nothing on the edge as long as the step", 1.0,
                {0.0, 2.5 / 3.0, 5.0 / 3.0, 2.5, 3.5}},
               {"step below the resolution: 0.1 of the length", 1e-6,
                {0.0, 2.5 / 8, 5.0 / 8, 7.5 / 8, 10.0 / 8, 12.5 / 8, 15.0 / 8, 17.5 / 8, 2.5, 2.5 + 1.0 / 3, 2.5 + 2.0 / 3, 3.5}}};
  for (const Case& c : cases)
    for (const std::vector<double>& weights : {std::vector<double>{}, std::vector<double>{1.0, 3.0, 0.5}}) {
      // Weights change the speed along a straight edge but not its shape, so the same x values
      // hold with and without them while the inner parameters differ.
      SCOPED_TRACE(std::string(c.name) + (weights.empty() ? "" : ", rational"));
      QVRGeoFactory factory;
      QVREdgeCurve* curve = Polyline(factory, weights);
      const Samples s = Sample(&factory, curve, c.step, -1.0);
      ASSERT_EQ(s.points.size(), c.xs.size());
      ASSERT_EQ(s.params.size(), c.xs.size());
      for (size_t i = 0; i < c.xs.size(); ++i) {
        EXPECT_NEAR(s.points[i].x(), c.xs[i], 1e-12);
        // The curve's own parameter: the curve passes through the sample there.
        EXPECT_LT(curve->EvalPoint(s.params[i]).DistanceTo(s.points[i]), 1e-9) << "sample " << i;
        if (i > 0) {
          EXPECT_GT(s.params[i], s.params[i - 1]);
        }
      }
      EXPECT_EQ(s.params.front(), 0.0);
      EXPECT_EQ(s.params.back(), 2.0);
    }
}

TEST(QVRTqmCurveSamplingOperTest, TessellatedCurvesStayOnTheCurveWithinTheStep) {
  QVRGeoFactory factory;
  QVRCircle* circle = factory.CreateCircle(QVRMathPlane(QVRMathPoint(1, 2, 3), QVRMathVector(0, 0, 1)), 2.0);
  QVRNurbsCurve* arc = factory.CreateNurbsCurve(2, {0, 0, 0, 1, 1, 1}, {{0, 0, 0}, {1, 2, 0}, {2, 0, 1}});
  struct Case {
    const char* name;
    QVRCurve* curve;
    double step, sag;
  } cases[] = {{"circle", circle, 0.3, 0.01}, {"quadratic arc", arc, 0.2, 0.001}, {"sag from the step", circle, 0.5, -1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Samples s = Sample(&factory, c.curve, c.step, c.sag);
    // More than the two end points must come back, or the step check below would say little about
    // the inside of the curve.
    ASSERT_GE(s.points.size(), 3u);
    ASSERT_EQ(s.params.size(), s.points.size());
    for (size_t i = 0; i < s.points.size(); ++i) {
      EXPECT_NEAR((c.curve->EvalPoint(s.params[i]) - s.points[i]).Norm(), 0.0, 1e-12);
      if (i == 0) continue;
      EXPECT_GT(s.params[i], s.params[i - 1]);
      EXPECT_LE((s.points[i] - s.points[i - 1]).Norm(), c.step + 1e-12);
    }
  }
}

TEST(QVRTqmCurveSamplingOperTest, NoLengthGivesTheEndPointsAndBadInputNothing) {
  QVRGeoFactory factory;
  // Both control points coincide, so there is no length to divide and the samples are the two ends
  // of the knot range, 0 and 1.
  QVRNurbsCurve* dot = factory.CreateNurbsCurve(1, {0, 0, 1, 1}, {{1, 1, 1}, {1, 1, 1}});
  const Samples s = Sample(&factory, dot, 1.0, 0.1);
  ASSERT_EQ(s.points.size(), 2u);
  EXPECT_EQ(s.params, (std::vector<double>{0.0, 1.0}));

  QVRTqmCurveSamplingOper oper;
  EXPECT_FALSE(oper.Run(nullptr, dot, 1.0, 0.1));
  EXPECT_FALSE(oper.Run(&factory, nullptr, 1.0, 0.1));
  // A stale count shows that GetParams resets it after the failed runs instead of leaving it
  // alone.
  int count = 5;
  QVRCrvParam* params = nullptr;
  oper.GetParams(count, params);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(params, nullptr);
  ASSERT_TRUE(oper.Run(&factory, dot, 1.0, 0.1));
  QVRCrvParam given;
  params = &given;
  oper.GetParams(count, params);
  EXPECT_EQ(count, 0) << "a non-null array on entry is refused";
  EXPECT_EQ(params, &given);
}

}  // namespace
