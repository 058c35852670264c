/*
 * Checks MinimizeUVBOX, which turns a plane's directions in place so that the points' box in (u,
 * v) gets as small as possible. Points of a rectangle at a known angle go in, so the smallest area
 * is known to be 4. The plane must stay as it was when the gain is too small or the points cannot
 * be used.
 */
#include "QVRMathToolUtilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "QVRMathPlane.h"
#include "QVRMathSetOfPoints.h"

namespace {

// The corners and the middle of a 4 x 1 rectangle turned by `angle` in the plane z = 1.
QVRMathSetOfPoints TurnedRectangle(double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double uv[5][2] = {{0, 0}, {4, 0}, {4, 1}, {0, 1}, {2, 0.5}};
  QVRMathSetOfPoints points(5);
  for (int k = 0; k < 5; ++k)
    points.SetPoint(k, QVRMathPoint(c * uv[k][0] - s * uv[k][1], s * uv[k][0] + c * uv[k][1], 1.0));
  return points;
}

TEST(QVRMathToolUtilitiesTest, TurnsThePlaneToTheSmallestUVBox) {
  const struct {
    std::string name;
    double angle;
    int turned;
  } cases[] = {{"turned by 30 degrees", 3.14159265358979 / 6, 1},
               {"turned by 100 degrees", 3.14159265358979 * 100 / 180, 1},
               {"aligned", 0.0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QVRMathPlane plane;  // z = 0, directions x and y
    const QVRMathSetOfPoints points = TurnedRectangle(c.angle);
    // Entries 0 and 1 are the lowest u and v, 2 and 3 the highest, and 5 the area.
    double box[6];
    int turned = -1;
    ASSERT_EQ(QVRMathToolUtilities::MinimizeUVBOX(points, plane, box, turned, 0.95, 1e-3, 0, 0), 0);
    EXPECT_EQ(turned, c.turned);
    EXPECT_NEAR(box[5], 4.0, 1e-9) << "the smallest box is the rectangle";
    EXPECT_NEAR((box[2] - box[0]) * (box[3] - box[1]), 4.0, 1e-9);
    EXPECT_NEAR(std::fabs(plane.GetNormal()[2]), 1.0, 1e-12) << "the normal stays";
    EXPECT_EQ(plane.GetOrigin(), QVRMathPoint()) << "the origin stays";
    // The long side may end up along u or v, so only the larger extent is compared.
    const double side = std::max(box[2] - box[0], box[3] - box[1]);
    EXPECT_NEAR(side, 4.0, 1e-9);
  }
}

TEST(QVRMathToolUtilitiesTest, KeepsThePlaneWhenTheGainIsTooSmallOrThePointsTooFew) {
  QVRMathPlane plane;
  double box[6] = {};
  int turned = -1;
  // Turned by half a degree the box would shrink by less than 5 %.
  ASSERT_EQ(QVRMathToolUtilities::MinimizeUVBOX(TurnedRectangle(0.5 * 3.14159265358979 / 180), plane, box, turned,
                                                 0.95, 1e-3, 0, 0),
            0);
  // At half a degree the box measures about 4.009 by 1.035, area 4.148. The best possible 4 is
  // 0.964 of that, above the 0.95 passed in, so the plane is kept.
  EXPECT_EQ(turned, 0);
  EXPECT_EQ(plane.GetFirstDirection(), QVRMathVector(1, 0, 0));
  QVRMathSetOfPoints two(2), nan = TurnedRectangle(0.0);
  nan.GetPoint(3)[0] = std::nan("");
  // -1 is neither of the regular answers 0 and 1, so it shows whether a refused call wrote to the
  // flag.
  turned = -1;
  EXPECT_EQ(QVRMathToolUtilities::MinimizeUVBOX(two, plane, box, turned, 0.95, 1e-3, 0, 0), 1);
  EXPECT_EQ(QVRMathToolUtilities::MinimizeUVBOX(nan, plane, box, turned, 0.95, 1e-3, 0, 0), 1);
  EXPECT_EQ(turned, -1) << "nothing written";
}

}  // namespace
