/*
 * Checks the basic math types on small inputs with known answers: vectors, planes, boxes and
 * symmetric matrices. The tests share no state, and several pin down what degenerate input gives,
 * such as a zero vector or a singular matrix.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "QVRMathBox.h"
#include "QVRMathConstants.h"
#include "QVRMathNxNFullSymMatrix.h"
#include "QVRMathPlane.h"
#include "QVRMathPoint.h"
#include "QVRMathVector.h"

TEST(QVRMathVectorTest, NormalizeOfZeroOrNonFiniteGivesZero) {
  QVRMathVector zero;
  EXPECT_EQ(zero.Normalize(), 0.0);
  EXPECT_EQ(zero, QVRMathVector(0, 0, 0));
  QVRMathVector nan(NAN, 1, 0);
  nan.Normalize();
  EXPECT_EQ(nan, QVRMathVector(0, 0, 0));
  QVRMathVector v(3, 0, 4);
  EXPECT_DOUBLE_EQ(v.Normalize(), 5.0);
  EXPECT_DOUBLE_EQ(v.Norm(), 1.0);
}

// The pair (1, 0, 0) and (2, 0, 0) shows that length does not matter; a zero vector has no
// direction and must give 0, not NaN.
TEST(QVRMathVectorTest, AnglesInRadians) {
  struct Case {
    QVRMathVector a, b;
    double angle;
  } cases[] = {
      {{1, 0, 0}, {0, 1, 0}, QVRPI / 2},
      {{1, 0, 0}, {-1, 0, 0}, QVRPI},
      {{1, 0, 0}, {2, 0, 0}, 0.0},
      {{1, 0, 0}, {1, 1, 0}, QVRPI / 4},
      {{0, 0, 0}, {1, 1, 0}, 0.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.a.GetAngleTo(c.b), c.angle, 1e-12);
}

TEST(QVRMathPlaneTest, ProjectAndEvalAreInverse) {
  QVRMathPlane plane(QVRMathPoint(1, 2, 3), QVRMathVector(1, 1, 1));
  EXPECT_NEAR(plane.GetNormal().Norm(), 1.0, 1e-15);
  EXPECT_NEAR(plane.GetFirstDirection().Dot(plane.GetNormal()), 0.0, 1e-15);
  QVRMathPoint p(4, -1, 7);
  double u, v;
  plane.Project(p, u, v);
  QVRMathPoint foot = plane.EvalPoint(u, v);
  // A zero cross product means that p - foot is parallel to the normal, so (u, v) describes the
  // perpendicular foot of p.
  EXPECT_NEAR((p - foot).Cross(plane.GetNormal()).Norm(), 0.0, 1e-12);
  EXPECT_NEAR(foot.DistanceTo(plane.Project(p)), 0.0, 1e-12);
  EXPECT_NEAR(plane.Distance(foot), 0.0, 1e-12);
}

TEST(QVRMathBoxTest, LimitsInTheirOrder) {
  QVRMathBox box;
  EXPECT_TRUE(box.IsEmpty());
  box.AddInside(QVRMathPoint(1, -2, 3));
  box.AddInside(QVRMathPoint(-1, 5, 0));
  double l[6];
  box.GetLimits(l);
  // Minimum and maximum alternate axis by axis: x from -1 to 1, y from -2 to 5, z from 0 to 3.
  const double expected[6] = {-1, 1, -2, 5, 0, 3};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(l[i], expected[i]);
}

TEST(QVRMathNxNFullSymMatrixTest, EigenDecompositionOfCovariance) {
  QVRMathNxNFullSymMatrix m(3);
  m.Set(0, 0, 2.0);
  m.Set(1, 1, 3.0);
  m.Set(2, 2, 1.0);
  // Setting (0, 1) also serves (1, 0). With the unset entries at zero, the eigenvalues are 1 and
  // (5 ± √5) / 2, about 1.38 and 3.62.
  m.Set(0, 1, 1.0);
  QVRMathNxNMatrix vectors;
  std::vector<double> values;
  ASSERT_TRUE(m.EvalEigenVal(1e-9, vectors, values, 0));
  ASSERT_EQ(values.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    // A v = lambda v for each column.
    for (int i = 0; i < 3; ++i) {
      double av = 0.0;
      for (int j = 0; j < 3; ++j) av += m.Get(i, j) * vectors(j, k);
      EXPECT_NEAR(av, values[k] * vectors(i, k), 1e-12);
    }
  }
  // Callers may count on increasing order, with the columns of the vectors in step with the
  // values.
  EXPECT_LE(values[0], values[1]);
  EXPECT_LE(values[1], values[2]);
}

TEST(QVRMathNxNFullSymMatrixTest, SingularSolveFails) {
  QVRMathNxNFullSymMatrix m(2);
  m.Set(0, 0, 1.0);
  m.Set(0, 1, 1.0);
  m.Set(1, 1, 1.0);
  // Both rows of the matrix are (1, 1), so x + y would have to be 1 and 2 at once.
  std::vector<double> b{1.0, 2.0};
  EXPECT_FALSE(m.Solve(b));
  std::vector<double> wrongSize{1.0};
  EXPECT_FALSE(m.Solve(wrongSize));
}
