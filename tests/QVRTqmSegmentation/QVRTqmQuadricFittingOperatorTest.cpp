/*
 * Fits quadrics to noise-free points of spheres, cylinders and planes and compares the ten
 * resulting coefficients with equations worked out by hand. A probe subclass opens the operator's
 * other fits, its point filter and its equation simplifier to direct calls. The operator divides
 * the coordinates by a scale at construction, and a fit must succeed before there is a surface to
 * fetch or to filter against. A fetched surface carries a reference that the caller releases.
 */
#include "QVRTqmQuadricFittingOperator.h"

#include "QVRTqmImplicitQuadricSurface.h"

#include "QVRTestDebugCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Reaches the other fits and the measures of the operator.
class FittingProbe : public QVRTqmQuadricFittingOperator {
public:
  using QVRTqmQuadricFittingOperator::QVRTqmQuadricFittingOperator;
  using QVRTqmQuadricFittingOperator::ComputeFittingError;
  using QVRTqmQuadricFittingOperator::GetActiveFlags;
  using QVRTqmQuadricFittingOperator::GetNbActivePoints;
  using QVRTqmQuadricFittingOperator::GetPoints;
  using QVRTqmQuadricFittingOperator::RunFilterPoints;
  using QVRTqmQuadricFittingOperator::RunGradientOne;
  using QVRTqmQuadricFittingOperator::RunMinMax;
  using QVRTqmQuadricFittingOperator::RunRAQ;
  using QVRTqmQuadricFittingOperator::SimplifyEquation;
};

// Points with their unit normals.
struct Samples {
  // Flat x, y, z triples, the layout the operator takes. Both arrays grow together in Add, so
  // point i and its normal start at index 3 * i.
  std::vector<double> xyz;
  std::vector<double> normals;
  int Count() const { return static_cast<int>(xyz.size() / 3); }
  void Add(double x, double y, double z, double nx, double ny, double nz) {
    xyz.insert(xyz.end(), {x, y, z});
    normals.insert(normals.end(), {nx, ny, nz});
  }
};

// n points spread over the sphere (golden-angle spiral), outward normals.
Samples Sphere(int n, double cx, double cy, double cz, double r) {
  Samples s;
  // The golden angle, about 2.4 radians; turning by it at each step keeps successive points from
  // lining up in columns.
  const double golden = 3.14159265358979323846 * (3.0 - std::sqrt(5.0));
  for (int i = 0; i < n; ++i) {
    // Heights sit at the middle of n equal slices, so the poles are never hit and rho stays above
    // zero. For n = 80 they run from 0.9875 down to -0.9875.
    const double z = 1.0 - 2.0 * (i + 0.5) / n;
    const double rho = std::sqrt(1.0 - z * z);
    const double x = rho * std::cos(golden * i), y = rho * std::sin(golden * i);
    // Before scaling and shifting, (x, y, z) has length 1, so it also serves as the outward
    // normal.
    s.Add(cx + r * x, cy + r * y, cz + r * z, x, y, z);
  }
  return s;
}

// The cylinder x^2 + y^2 = r^2 on 0 <= z <= 2: rings x sectors points, outward normals.
Samples Cylinder(int rings, int sectors, double r) {
  Samples s;
  for (int k = 0; k < rings; ++k)
    for (int i = 0; i < sectors; ++i) {
      // Each ring is turned by 0.37 of a sector against the one below, 11.1 degrees for 12
      // sectors, so the points do not stack in vertical lines.
      const double a = 2.0 * 3.14159265358979323846 * (i + 0.37 * k) / sectors;
      // The height divides by rings - 1, so at least two rings are needed. Six rings give steps of
      // 0.4 from 0 to 2.
      s.Add(r * std::cos(a), r * std::sin(a), 2.0 * k / (rings - 1), std::cos(a), std::sin(a), 0.0);
    }
  return s;
}

// A grid of the plane z = 0 with normals +z.
Samples PlaneZ(int n) {
  Samples s;
  // The patch is off centre: for n = 7, x runs from -1 to 0.8 and y from 0.5 to 1.7.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) s.Add(0.3 * i - 1.0, 0.2 * j + 0.5, 0.0, 0.0, 0.0, 1.0);
  return s;
}

void ExpectCoefficients(const double* actual, const std::vector<double>& expected, double tol) {
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(actual[k], expected[k], tol) << "coefficient " << k;
}

// Coefficients divided by the first non-negligible one, to compare equations up to a factor.
std::vector<double> Normalised(const double* c) {
  // The search stops at index 9 at the latest, so the index stays within the ten coefficients.
  // Dividing by the signed leader removes the sign as well as the factor: 0.25, 0.25, 0.25, ...,
  // -0.5 becomes 1, 1, 1, ..., -2.
  int lead = 0;
  while (lead < 9 && std::fabs(c[lead]) < 1e-9) ++lead;
  std::vector<double> out(c, c + 10);
  for (double& v : out) v /= c[lead];
  return out;
}

TEST(QVRTqmQuadricFittingOperatorTest, ConstructionScalesThePointsOnly) {
  const double xyz[6] = {2, 4, 6, -1, 0, 8};
  const double normals[6] = {0, 0, 1, 0, 0, 1};
  struct Case {
    const char* name;
    double scale;
    std::vector<double> stored;
  } cases[] = {{"scale 2", 2.0, {1, 2, 3, -0.5, 0, 4}}, {"scale 1", 1.0, {2, 4, 6, -1, 0, 8}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FittingProbe op(2, xyz, normals, c.scale);
    ASSERT_EQ(op.GetDiag(), QVRDylDiag_OK);
    // Exact comparison is possible because halving these values is exact in binary: 2 becomes 1
    // and -1 becomes -0.5.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(op.GetPoints()[k], c.stored[k]);
    EXPECT_EQ(op.GetNbActivePoints(), 2);
    // -1 stands for "no fit yet"; it cannot be confused with the near-zero error of a good fit.
    EXPECT_EQ(op.GetMeanError(), -1.0);
    EXPECT_EQ(op.GetQuadricSurface(), nullptr);
  }
}

TEST(QVRTqmQuadricFittingOperatorTest, BadInputIsRefusedAndKept) {
  const double xyz[6] = {0, 0, 0, 1, 0, 0};
  const double nanXyz[6] = {0, 0, 0, std::nan(""), 0, 0};
  const double normals[6] = {0, 0, 1, 0, 0, 1};
  struct Case {
    const char* name;
    int n;
    const double* xyz;
    const double* normals;
    double scale;
    // A diagnostic raised at construction comes back from Run unchanged. Missing normals are
    // different: construction accepts them and only Run, whose fit uses them, refuses.
    QVRDylDiag construction;
    QVRDylDiag run;
  } cases[] = {
      {"null coordinates", 2, nullptr, normals, 1.0, QVRDylDiag_MissingArgument, QVRDylDiag_MissingArgument},
      {"no point", 0, xyz, normals, 1.0, QVRDylDiag_NoRegion, QVRDylDiag_NoRegion},
      {"negative count", -3, xyz, normals, 1.0, QVRDylDiag_NoRegion, QVRDylDiag_NoRegion},
      {"NaN coordinate", 2, nanXyz, normals, 1.0, QVRDylDiag_MissingArgument, QVRDylDiag_MissingArgument},
      {"zero scale", 2, xyz, normals, 0.0, QVRDylDiag_MissingArgument, QVRDylDiag_MissingArgument},
      {"no normals", 2, xyz, nullptr, 1.0, QVRDylDiag_OK, QVRDylDiag_NoMemory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Must exist before the operator, since the messages expected below come from its constructor.
    QVRTestDebugCapture capture;
    QVRTqmQuadricFittingOperator op(c.n, c.xyz, c.normals, c.scale);
    EXPECT_EQ(op.GetDiag(), c.construction);
    EXPECT_EQ(op.Run(), c.run);
    // The second call shows that a failed run leaves the operator refusing in the same way.
    EXPECT_EQ(op.Run(), c.run);
    EXPECT_EQ(op.GetQuadricSurface(), nullptr);
    if (c.construction != QVRDylDiag_OK) {
      EXPECT_FALSE(capture.Text().empty());
    }
  }
}

TEST(QVRTqmQuadricFittingOperatorTest, RunFitsKnownQuadricsExactly) {
  // With grad f . n = 1 on the points, the fit of a sphere or cylinder of radius r is its
  // equation divided by 2r, and that of a plane is the signed distance.
  struct Case {
    const char* name;
    Samples samples;
    // For the sphere, x^2 + y^2 + z^2 - 2x - 4y - 6z + 10 is divided by 2r = 4, which gives 0.25,
    // -0.5, -1, -1.5 and 2.5. For the cylinder 2r = 1, so its equation stays as it is.
    std::vector<double> expected;
  } cases[] = {
      {"plane z = 0", PlaneZ(7), {0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
      {"sphere about (1, 2, 3), r = 2", Sphere(80, 1, 2, 3, 2),
       {0.25, 0.25, 0.25, 0, 0, 0, -0.5, -1.0, -1.5, (1 + 4 + 9 - 4) / 4.0}},
      {"cylinder r = 0.5", Cylinder(6, 12, 0.5), {1, 1, 0, 0, 0, 0, 0, 0, 0, -0.25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmQuadricFittingOperator op(c.samples.Count(), c.samples.xyz.data(), c.samples.normals.data(), 1.0);
    ASSERT_EQ(op.Run(), QVRDylDiag_OK);
    QVRTqmImplicitQuadricSurface* q = op.GetQuadricSurface();
    ASSERT_NE(q, nullptr);
    ExpectCoefficients(q->GetCoeff(), c.expected, 1e-6);
    EXPECT_NEAR(op.GetMeanError(), 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(q->GetLastComputedMeanError(), op.GetMeanError());
    // The surface keeps the summed error beside the mean, hence the factor of the point count.
    EXPECT_NEAR(q->GetLastComputedError(), op.GetMeanError() * c.samples.Count(), 1e-12);
    q->Release();
  }
}

TEST(QVRTqmQuadricFittingOperatorTest, FitOfScaledPointsIsInTheScaledCoordinates) {
  // Dividing by the scale 2 moves the centre from 4 to 2 and shrinks the radius from 2 to 1. ((x -
  // 2)^2 + y^2 + z^2 - 1) / 2 then has -2 for x and 1.5 as constant.
  const Samples s = Sphere(60, 4, 0, 0, 2);
  QVRTqmQuadricFittingOperator op(s.Count(), s.xyz.data(), s.normals.data(), 2.0);
  ASSERT_EQ(op.Run(), QVRDylDiag_OK);
  QVRTqmImplicitQuadricSurface* q = op.GetQuadricSurface();
  ASSERT_NE(q, nullptr);
  // The unit sphere about (2, 0, 0), divided by 2.
  ExpectCoefficients(q->GetCoeff(), {0.5, 0.5, 0.5, 0, 0, 0, -2, 0, 0, 1.5}, 1e-6);
  // The first two values are the low and high x, here 2 - 1 and 2 + 1 in scaled coordinates.
  double b[6];
  q->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
  EXPECT_NEAR(b[0], 1.0, 0.05);
  EXPECT_NEAR(b[1], 3.0, 0.05);
  q->Release();
}

TEST(QVRTqmQuadricFittingOperatorTest, EveryHolderReleasesItsOwnReference) {
  const Samples s = PlaneZ(4);
  auto* op = new QVRTqmQuadricFittingOperator(s.Count(), s.xyz.data(), s.normals.data(), 1.0);
  ASSERT_EQ(op->Run(), QVRDylDiag_OK);
  QVRTqmImplicitQuadricSurface* q = op->GetQuadricSurface();
  ASSERT_NE(q, nullptr);
  // The operator holds one, the caller one.
  EXPECT_EQ(q->AddRef(), 3);
  // Gives back the reference taken just to read the count, leaving the operator's and the
  // caller's.
  q->Release();
  delete op;
  // Deleting the operator dropped its reference but not the surface. One is left, this call makes
  // it two, and the two releases below end it.
  EXPECT_EQ(q->AddRef(), 2);
  q->Release();
  q->Release();
}

TEST(QVRTqmQuadricFittingOperatorTest, UnitNormFitFindsTheEquationUpToAFactor) {
  struct Case {
    const char* name;
    Samples samples;
    // This fit fixes neither factor nor sign, so both sides are compared with a leading 1. Points
    // of a plane would not determine one equation, as z times any linear form vanishes on z = 0.
    std::vector<double> equation;
  } cases[] = {
      {"sphere about (1, 2, 3), r = 2", Sphere(80, 1, 2, 3, 2), {1, 1, 1, 0, 0, 0, -2, -4, -6, 10}},
      {"cylinder r = 0.5", Cylinder(6, 12, 0.5), {1, 1, 0, 0, 0, 0, 0, 0, 0, -0.25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FittingProbe op(c.samples.Count(), c.samples.xyz.data(), c.samples.normals.data(), 1.0);
    ASSERT_EQ(op.RunRAQ(), QVRDylDiag_OK);
    QVRTqmImplicitQuadricSurface* q = op.GetQuadricSurface();
    ASSERT_NE(q, nullptr);
    ExpectCoefficients(Normalised(q->GetCoeff()).data(), c.equation, 1e-4);
    EXPECT_NEAR(op.GetMeanError(), 0.0, 1e-8);
    q->Release();
  }
}

TEST(QVRTqmQuadricFittingOperatorTest, UnitNormFitOfCoincidentPointsFails) {
  // One point repeated three times leaves many quadrics through it, so no single equation can be
  // picked and the fit must report failure.
  const double xyz[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  FittingProbe op(3, xyz, nullptr, 1.0);
  QVRTestDebugCapture capture;
  EXPECT_EQ(op.RunRAQ(), QVRDylDiag_OperationFailed);
  EXPECT_EQ(op.GetQuadricSurface(), nullptr);
  EXPECT_FALSE(capture.Text().empty());
}

TEST(QVRTqmQuadricFittingOperatorTest, MinMaxFitPassesThroughTheSphere) {
  const Samples s = Sphere(80, 0, 0, 0, 1);
  FittingProbe op(s.Count(), s.xyz.data(), s.normals.data(), 1.0);
  ASSERT_EQ(op.RunMinMax(), QVRDylDiag_OK);
  QVRTqmImplicitQuadricSurface* q = op.GetQuadricSurface();
  ASSERT_NE(q, nullptr);
  // The tolerance is wider than for the other fits, and the mean error is only required not to be
  // negative.
  ExpectCoefficients(Normalised(q->GetCoeff()).data(), {1, 1, 1, 0, 0, 0, 0, 0, 0, -1}, 1e-2);
  EXPECT_GE(op.GetMeanError(), 0.0);
  q->Release();
}

TEST(QVRTqmQuadricFittingOperatorTest, FilterDropsTheValuesAboveTheNinetySeventhPercent) {
  // 96 points on the unit sphere, three outside it and one at its centre: after the fit the three
  // outer points hold the largest values of f and the centre a large negative one.
  Samples s = Sphere(96, 0, 0, 0, 1);
  // On the exact unit sphere x^2 + y^2 + z^2 - 1 gives 1.56, 1.25 and 1.89 for the outer three and
  // -1 for the centre. They take indices 96 to 99 in this order.
  s.Add(0, 0, 1.6, 0, 0, 1);
  s.Add(1.5, 0, 0, 1, 0, 0);
  s.Add(0, -1.7, 0, 0, -1, 0);
  s.Add(0, 0, 0, 0, 0, 1);
  FittingProbe op(s.Count(), s.xyz.data(), s.normals.data(), 1.0);
  // The filter ranks the points by their value on the fitted surface, so the fit has to come
  // first.
  ASSERT_EQ(op.RunGradientOne(), QVRDylDiag_OK);
  ASSERT_EQ(op.RunFilterPoints(), QVRDylDiag_OK);
  // 97 of 100 points stay: the 96 on the sphere and the centre, whose value is negative and so not
  // among the largest.
  EXPECT_EQ(op.GetNbActivePoints(), 97);
  const unsigned char* active = op.GetActiveFlags();
  for (int i = 0; i < 96; ++i) EXPECT_EQ(active[i], 1) << "sphere point " << i;
  EXPECT_EQ(active[96], 0);
  EXPECT_EQ(active[97], 0);
  EXPECT_EQ(active[98], 0);
  EXPECT_EQ(active[99], 1);
}

TEST(QVRTqmQuadricFittingOperatorTest, FilterNeedsAQuadricAndTwoActivePoints) {
  const double xyz[3] = {0, 0, 0};
  const double normals[3] = {0, 0, 1};
  FittingProbe op(1, xyz, normals, 1.0);
  // No fit has run yet, so there is no surface to evaluate.
  EXPECT_EQ(op.RunFilterPoints(), QVRDylDiag_NoMemory);
  ASSERT_EQ(op.RunGradientOne(), QVRDylDiag_OK);
  // With a single active point the filter succeeds without dropping it.
  EXPECT_EQ(op.RunFilterPoints(), QVRDylDiag_OK);
  EXPECT_EQ(op.GetNbActivePoints(), 1);
}

TEST(QVRTqmQuadricFittingOperatorTest, SimplifyKeepsThePlaneFactor) {
  const double xyz[3] = {0, 0, 0};
  // The point only serves to build an operator; the simplifier works on the array passed to it.
  FittingProbe op(1, xyz, nullptr, 1.0);
  struct Case {
    const char* name;
    // The order is x^2, y^2, z^2, xy, xz, yz, x, y, z, 1. So x (2x + y + 3) = 2x^2 + xy + 3x
    // enters as 2, 1 and 3 in slots 0, 3 and 6, and leaves as the plane 2x + y + 3 in slots 6, 7
    // and 9. A constant term rules out such a factor, and the equation stays whole.
    std::vector<double> in;
    std::vector<double> out;
  } cases[] = {
      {"x (2x + y + 3)", {2, 0, 0, 1, 0, 0, 3, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 2, 1, 0, 3}},
      {"y (x + 4y - z + 2)", {0, 4, 0, 1, 0, -1, 0, 2, 0, 0}, {0, 0, 0, 0, 0, 0, 1, 4, -1, 2}},
      {"z (x + y + 5z + 1)", {0, 0, 5, 0, 1, 1, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 0, 1, 1, 5, 1}},
      {"constant term", {2, 0, 0, 1, 0, 0, 3, 0, 0, 1}, {2, 0, 0, 1, 0, 0, 3, 0, 0, 1}},
      {"no factor", {1, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
      // x (y + z + 3) without x^2: kept whole rather than cut to 3x.
      {"x factor without square", {0, 0, 0, 1, 1, 0, 3, 0, 0, 0}, {0, 0, 0, 1, 1, 0, 3, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Simplification happens in place, so it gets a copy of the input.
    std::vector<double> coeff = c.in;
    op.SimplifyEquation(coeff.data());
    // Exact equality holds because the coefficients are moved to other slots, not recomputed.
    EXPECT_EQ(coeff, c.out);
  }
}

TEST(QVRTqmQuadricFittingOperatorTest, VerboseRunReportsTheFit) {
  const Samples s = PlaneZ(4);
  QVRTqmQuadricFittingOperator op(s.Count(), s.xyz.data(), s.normals.data(), 1.0);
  // Has to precede Run, which writes the report while fitting.
  op.SetVerbose();
  QVRTestDebugCapture capture;
  ASSERT_EQ(op.Run(), QVRDylDiag_OK);
  // The texts are matched literally, including the accent and the leading tab further down, so
  // rewording a message in the operator breaks this test.
  EXPECT_TRUE(capture.Contains("Rang de Matrix_M = "));
  EXPECT_TRUE(capture.Contains("Equation implicite dans le repère cartésien: "));
  EXPECT_TRUE(capture.Contains("\tErreur du fitting orthogonale: "));
}

}  // namespace
