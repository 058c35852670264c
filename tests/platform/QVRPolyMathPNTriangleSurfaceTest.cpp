/*
 * Checks a curved triangle patch built from three corner points and three corner normals. Corners
 * fills only the corner entries of the control data, the surface derives the remaining ones when
 * it is constructed, and the tests read the result through evaluation or through the surface's own
 * data. A flat case and a sphere octant have results that can be worked out by hand.
 */
#include "QVRPolyMathPNTriangleSurface.h"

#include <gtest/gtest.h>

#include "QVRPolyMathPNTriangleData.h"

namespace {

QVRPolyMathPNTriangleData Corners(const QVRMathPoint p[3], const QVRMathVector n[3]) {
  QVRPolyMathPNTriangleData data;
  // The net has 10 points and 6 normals; the corners sit at 0, 6, 9 and 0, 3, 5, in the order of
  // the weights u, v, w.
  const int point[3] = {0, 6, 9}, normal[3] = {0, 3, 5};
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(data.SetControlPoint(point[k], p[k]));
    EXPECT_TRUE(data.SetControlNormal(normal[k], n[k]));
  }
  return data;
}

void ExpectNear(const QVRMathPoint& a, const QVRMathPoint& b, double tolerance) {
  EXPECT_NEAR(a.x(), b.x(), tolerance);
  EXPECT_NEAR(a.y(), b.y(), tolerance);
  EXPECT_NEAR(a.z(), b.z(), tolerance);
}

TEST(QVRPolyMathPNTriangleSurfaceTest, InterpolatesCornersAndStaysFlatOnAPlane) {
  const QVRMathPoint p[3] = {{0, 0, 1}, {2, 0, 1}, {0.5, 3, 1}};
  const QVRMathVector up[3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  const QVRPolyMathPNTriangleSurface surface(Corners(p, up), 0);
  ExpectNear(surface.Evaluate(1, 0, 0), p[0], 1e-12);
  ExpectNear(surface.Evaluate(0, 1, 0), p[1], 1e-12);
  ExpectNear(surface.Evaluate(0, 0, 1), p[2], 1e-12);
  // The weights add up to 1, so the expected point is the plain barycentric mix of the corners.
  const double u = 0.33, v = 0.33, w = 0.34;
  ExpectNear(surface.Evaluate(u, v, w), p[0] * u + p[1] * v + p[2] * w, 1e-12);
  const QVRMathVector n = surface.EvaluateNormal(u, v, w);
  EXPECT_NEAR(n.z(), 1.0, 1e-12);
}

TEST(QVRPolyMathPNTriangleSurfaceTest, BulgesTowardsTheSphereOfRadialNormals) {
  // An octant of the unit sphere with its radial normals, two of them given at another length.
  // Side points (1, 1/3, 0) and permutations, centre point (1/2, 1/2, 1/2): the patch's centre
  // is (1 + 8 + 3) / 27 = 4/9 on each axis, outside the flat triangle's 1/3.
  const QVRMathPoint p[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const QVRMathVector n[3] = {{2, 0, 0}, {0, 1, 0}, {0, 0, 0.5}};
  const QVRPolyMathPNTriangleSurface surface(Corners(p, n), 0);
  ExpectNear(surface.Evaluate(1.0 / 3, 1.0 / 3, 1.0 / 3), QVRMathPoint(4.0 / 9, 4.0 / 9, 4.0 / 9), 1e-12);
  // With the unit normal this is (2 p0 + p1 + n0) / 3 = (3, 1, 0) / 3. Using the given normal (2,
  // 0, 0) unscaled would move x to 2, so the check also proves normalisation.
  ExpectNear(surface.GetData().GetControlPoint(1), QVRMathPoint(1, 1.0 / 3, 0), 1e-12);
  ExpectNear(surface.GetData().GetControlPoint(4), QVRMathPoint(0.5, 0.5, 0.5), 1e-12);
}

TEST(QVRPolyMathPNTriangleSurfaceTest, ControlIndicesOutsideTheNetAreRefused) {
  QVRPolyMathPNTriangleData data;
  EXPECT_FALSE(data.SetControlPoint(10, {1, 1, 1}));
  EXPECT_FALSE(data.SetControlPoint(-1, {1, 1, 1}));
  EXPECT_FALSE(data.SetControlNormal(6, {1, 0, 0}));
  EXPECT_EQ(data.GetControlPoint(10), QVRMathPoint());
  EXPECT_EQ(data.GetControlNormal(-1), QVRMathVector());
}

}  // namespace
