/*
 * Checks curves made by a geometry factory: points on NURBS curves against hand-computed ones,
 * lengths through the mass properties object, and the chords of a tessellated circle. Both tests
 * make their own factory and do not delete the curves it hands out, while the mass properties and
 * the tessellator are owned by unique_ptr. The tessellator takes its limits first, then a curve
 * with its range, and gives points after Run returns 0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "QVRCircle.h"
#include "QVRCurve.h"
#include "QVRGeoFactory.h"
#include "QVRMathConstants.h"
#include "QVRMathPlane.h"
#include "QVRPWXError.h"

namespace {

TEST(QVRCurveTest, NurbsEvaluationAndLength) {
  QVRGeoFactory factory;
  // A quadratic with weights 1, 1/sqrt 2, 1: the quarter of the unit circle.
  QVRNurbsCurve* quarter =
      factory.CreateNurbsCurve(2, {0, 0, 0, 1, 1, 1}, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {1, std::sqrt(0.5), 1});
  // The knots put the corner at t = 1, so t = 0.5 is halfway along the side of length 5 and t = 2
  // halfway along the side of length 2. The sides add up to the 7.0 expected below.
  QVRNurbsCurve* polyline = factory.CreateNurbsCurve(1, {0, 0, 1, 3, 3}, {{0, 0, 0}, {3, 4, 0}, {3, 4, 2}});
  for (double t : {0.0, 0.3, 0.7, 1.0}) EXPECT_NEAR((quarter->EvalPoint(t) - QVRMathPoint(0, 0, 0)).Norm(), 1.0, 1e-12);
  EXPECT_NEAR((polyline->EvalPoint(0.5) - QVRMathPoint(1.5, 2, 0)).Norm(), 0.0, 1e-12);
  EXPECT_NEAR((polyline->EvalPoint(2.0) - QVRMathPoint(3, 4, 1)).Norm(), 0.0, 1e-12);
  struct Case {
    const char* name;
    const QVRCurve* curve;
    double length;
  } cases[] = {{"quarter circle", quarter, 0.5 * QVRPI},
               {"polyline", polyline, 7.0},
               {"circle", factory.CreateCircle(QVRMathPlane(), 2.0), 4.0 * QVRPI}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<QVRLQZMassProperties1D> properties(QVRLQZCreateMassProperties1D(&factory, nullptr, c.curve));
    EXPECT_NEAR(properties->GetLength(), c.length, 1e-6);
  }
  // Degree 1 with two points takes 2 + 1 + 1 = 4 knots, so two are refused.
  EXPECT_THROW(factory.CreateNurbsCurve(1, {0, 1}, {{0, 0, 0}, {1, 0, 0}}), QVRError);
  EXPECT_THROW(factory.CreateNurbsCurve(0, {0, 1}, {{0, 0, 0}}), QVRError);
  EXPECT_THROW(factory.CreateEdgeCurve(nullptr), QVRPWXNullPointerError);
}

TEST(QVRCurveTest, TessellationKeepsTheSagAndTheStep) {
  QVRGeoFactory factory;
  QVRCircle* circle = factory.CreateCircle(QVRMathPlane(), 1.0);
  std::unique_ptr<QVRPWXCurveTessellator> tessellator(QVRPWXCreateCurveTessellator(0.001, QVRPI / 4.0));
  tessellator->SetMaxStep(0.5);
  tessellator->SetCurve(circle, 0.0, 2.0 * QVRPI);
  ASSERT_EQ(tessellator->Run(), 0);
  const auto& points = tessellator->GetPoints();
  // The angle limit alone asks for eight spans of pi/4, hence nine points.
  ASSERT_GE(points.size(), 9u);
  for (size_t i = 1; i < points.size(); ++i) {
    const double chord = (points[i] - points[i - 1]).Norm();
    EXPECT_LE(chord, 0.5);
    // A chord c of the unit circle has sag 1 - sqrt(1 - c*c/4). The limit of 0.001 allows c up to
    // about 0.089, so it is tighter here than the step of 0.5.
    EXPECT_LE(1.0 - std::sqrt(1.0 - 0.25 * chord * chord), 0.001 + 1e-12) << "sag of the chord";
  }
  // The same tessellator is reused after a good run, so a null curve must not pass on the strength
  // of the earlier result.
  tessellator->SetCurve(nullptr, 0.0, 1.0);
  EXPECT_NE(tessellator->Run(), 0);
}

}  // namespace
