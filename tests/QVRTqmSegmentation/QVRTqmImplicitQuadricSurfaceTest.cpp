/*
 * Checks a reference-counted quadric given by ten coefficients and a bounding box: its lifetime,
 * copying, evaluation, error measures and text dump. The objects are created with new and end
 * through Release, so a test must balance its AddRef calls before it returns. The two error
 * measures share one path: subtract the centre from a point, scale it, evaluate the function and
 * square the result. They differ in the direction of the scaling and in the division by the
 * gradient.
 */
#include "QVRTqmImplicitQuadricSurface.h"

#include "QVRTestDebugCapture.h"

#include <gtest/gtest.h>

namespace {

// Records its own destruction, to see when Release deletes.
class WatchedQuadric : public QVRTqmImplicitQuadricSurface {
public:
  // Holds a reference to the caller's flag, so the flag must outlive the object.
  WatchedQuadric(const double* c, bool& deleted) : QVRTqmImplicitQuadricSurface(c, 0, 1, 0, 1, 0, 1), m_deleted(deleted) {}

protected:
  // Being protected, the destructor can't be reached by a delete in a test, which leaves Release
  // as the way to end the object.
  ~WatchedQuadric() override { m_deleted = true; }

private:
  bool& m_deleted;
};

// x² + y² + z² - 1: three squares, three mixed products, three linear terms, then the constant.
const double kUnitSphere[10] = {1, 1, 1, 0, 0, 0, 0, 0, 0, -1};

TEST(QVRTqmImplicitQuadricSurfaceTest, ReleaseDeletesAtTheLastReference) {
  bool deleted = false;
  QVRTqmImplicitQuadricSurface* q = new WatchedQuadric(kUnitSphere, deleted);
  // The constructor already counts one reference, so the first AddRef returns 2 and two Release
  // calls are needed.
  EXPECT_EQ(q->AddRef(), 2);
  q->Release();
  EXPECT_FALSE(deleted);
  q->Release();
  EXPECT_TRUE(deleted);
}

TEST(QVRTqmImplicitQuadricSurfaceTest, CopyHoldsItsOwnSingleReference) {
  QVRTqmImplicitQuadricSurface* q = new QVRTqmImplicitQuadricSurface(kUnitSphere, -1, 1, -2, 2, -3, 3);
  q->AddRef();
  q->AddRef();
  q->SetLastComputedError(4.0);
  QVRTqmImplicitQuadricSurface* copy = new QVRTqmImplicitQuadricSurface(*q);
  // The source holds three references here. A copied count would make this 4; 2 shows that the
  // copy started again at 1.
  EXPECT_EQ(copy->AddRef(), 2);
  EXPECT_EQ(copy->GetCoeff()[9], -1.0);
  EXPECT_EQ(copy->GetLastComputedError(), 4.0);
  double b[6];
  copy->GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
  EXPECT_EQ(b[5], 3.0);
  copy->Release();
  copy->Release();
  // Three releases match the creation and the two AddRef calls.
  for (int i = 0; i < 3; ++i) q->Release();
}

TEST(QVRTqmImplicitQuadricSurfaceTest, NullCoefficientsGiveTheZeroFunctionAndErrorsStartUnset) {
  QVRTqmImplicitQuadricSurface* q = new QVRTqmImplicitQuadricSurface(nullptr, 0, 0, 0, 0, 0, 0);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(q->GetCoeff()[k], 0.0);
  // The measures tested below yield squares, so -1 can't be mistaken for a computed error.
  EXPECT_EQ(q->GetLastComputedError(), -1.0);
  EXPECT_EQ(q->GetLastComputedMeanError(), -1.0);
  q->Release();
}

TEST(QVRTqmImplicitQuadricSurfaceTest, ImplicitEvalFollowsTheMonomialOrder) {
  const double c[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  QVRTqmImplicitQuadricSurface* q = new QVRTqmImplicitQuadricSurface(c, 0, 0, 0, 0, 0, 0);
  // x = 1, y = 2, z = 3: 1 + 8 + 27 + 8 + 15 + 36 + 7 + 16 + 27 + 10.
  EXPECT_DOUBLE_EQ(q->ImplicitEval(1, 2, 3), 155.0);
  q->Release();
}

TEST(QVRTqmImplicitQuadricSurfaceTest, ErrorMeasuresScaleTheCentredPointsOppositeWays) {
  QVRTqmImplicitQuadricSurface* q = new QVRTqmImplicitQuadricSurface(kUnitSphere, -1, 1, -1, 1, -1, 1);
  const double xyz[6] = {2, 1, 1, 9, 9, 9};
  const double centre[3] = {1, 1, 1};
  // The second point is switched off. It lies far from the sphere and would change the expected
  // values if it were counted.
  const unsigned char active[2] = {1, 0};
  struct Case {
    const char* name;
    bool orthogonal;
    double factor;
    double expected;
  } cases[] = {
      // Algebraic: q = (1, 0, 0) x 2, f = 3.
      {"algebraic x2", false, 2.0, 9.0},
      // Orthogonal: q = (1, 0, 0) / 2, f = -0.75, |grad f| = 1.
      {"orthogonal /2", true, 2.0, 0.5625},
      {"orthogonal /1", true, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double error = -1.0;
    const QVRDylDiag d = c.orthogonal ? q->EvalOrthogonalError(xyz, active, 2, centre, c.factor, error)
                                      : q->EvalAlgebraicError(xyz, active, 2, centre, c.factor, error);
    EXPECT_EQ(d, QVRDylDiag_OK);
    // The first point minus the centre is (1, 0, 0). Algebraic: 3² = 9. Orthogonal with factor 2:
    // (-0.75 / 1)² = 0.5625. With factor 1 the point lies on the sphere, so the error is 0.
    EXPECT_DOUBLE_EQ(error, c.expected);
  }
  q->Release();
}

TEST(QVRTqmImplicitQuadricSurfaceTest, ErrorMeasuresRefuseMissingArguments) {
  QVRTqmImplicitQuadricSurface* q = new QVRTqmImplicitQuadricSurface(kUnitSphere, -1, 1, -1, 1, -1, 1);
  const double xyz[3] = {2, 0, 0};
  const double centre[3] = {0, 0, 0};
  QVRTestDebugCapture capture;
  struct Case {
    const char* name;
    const double* xyz;
    const double* centre;
    double factor;
  } cases[] = {{"no points", nullptr, centre, 1.0}, {"no centre", xyz, nullptr, 1.0}, {"zero factor", xyz, centre, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from 7 proves that a refused call still resets the output to 0.
    double error = 7.0;
    EXPECT_EQ(q->EvalOrthogonalError(c.xyz, nullptr, 1, c.centre, c.factor, error), QVRDylDiag_MissingArgument);
    EXPECT_EQ(error, 0.0);
    // The orthogonal measure divides by the factor and must refuse zero; the algebraic one
    // multiplies by it, so that case isn't asked of it.
    if (c.factor != 0.0) {
      error = 7.0;
      EXPECT_EQ(q->EvalAlgebraicError(c.xyz, nullptr, 1, c.centre, c.factor, error), QVRDylDiag_MissingArgument);
      EXPECT_EQ(error, 0.0);
    }
  }
  q->Release();
}

TEST(QVRTqmImplicitQuadricSurfaceTest, OrthogonalErrorAtASingularPointIsFinite) {
  // The cone x^2 + y^2 - z^2 has no gradient at its apex.
  const double cone[10] = {1, 1, -1, 0, 0, 0, 0, 0, 0, 0};
  QVRTqmImplicitQuadricSurface* q = new QVRTqmImplicitQuadricSurface(cone, -1, 1, -1, 1, -1, 1);
  const double xyz[3] = {0, 0, 0};
  const double centre[3] = {0, 0, 0};
  double error = -1.0;
  // Function and gradient are both zero here, and a plain 0 / 0 would give NaN. The null flag
  // array is accepted as well.
  EXPECT_EQ(q->EvalOrthogonalError(xyz, nullptr, 1, centre, 1.0, error), QVRDylDiag_OK);
  EXPECT_EQ(error, 0.0);
  q->Release();
}

TEST(QVRTqmImplicitQuadricSurfaceTest, DumpWritesSignsApartFromMagnitudes) {
  const double c[10] = {1, -2, 0, 0, 0, 0, 0, 0, 0, -4};
  QVRTqmImplicitQuadricSurface* q = new QVRTqmImplicitQuadricSurface(c, 0, 0, 0, 0, 0, 0);
  QVRTestDebugCapture capture;
  q->Dump();
  // The sign becomes the separator, so -2 prints as "- 2y²" and not "+ -2y²". Zero terms are kept
  // with a plus, and the first term has no leading sign when positive.
  EXPECT_EQ(capture.Text(), "1x² - 2y² + 0z² + 0xy + 0xz + 0yz + 0x + 0y + 0z - 4 = 0");
  q->Release();
}

}  // namespace
