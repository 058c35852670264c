/*
 * Checks the two constraint lines that RunComputeAutoConstraints picks from a patch's borders: two
 * borders, arcs of one dominant border, the fallback on the long sides, a large patch and bad
 * input. The lines come back as an array of flat x, y, z lists that the caller frees with
 * delete[]. The run may also leave a result polygon, which the caller removes unless it is the
 * input. Tests let the operator go first, then free the lists and the input, and end by checking
 * that the factory holds nothing.
 */
#include "QVRTqmExtrapoleMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "QVRTestMeshes.h"
#include "QVRTqmExtrapoleMeshTestAccess.h"
#include "QVRTqmPolygonGeometry.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRObjPolygonIO.h"

namespace {

using Access = QVRTqmExtrapoleMeshTestAccess;

// The lists count from 1 and hold three numbers a point. An incomplete triple at the end is
// dropped: with 7 numbers, i takes 1 and 4, and two points come out.
std::vector<QVRMathPoint> Points(const QVRRawColldouble& list) {
  std::vector<QVRMathPoint> out;
  for (int i = 1; i + 2 <= list.Size(); i += 3) out.emplace_back(list[i], list[i + 1], list[i + 2]);
  return out;
}

// A ring whose two borders are nearly as long: both are constraints and the ring is kept as it is.
TEST(QVRTqmExtrapoleMeshAutoConstraintsTest, TwoLongBordersAreTheConstraints) {
  QVRGeoFactory factory;
  QVRTestMesh ring = QVRTestMeshes::Annulus(24);
  // The first 24 points are the inner circle. Scaling its radius from 1 to 1.8, against 2 outside,
  // makes the inner border 90% as long as the outer one.
  for (int i = 0; i < 24; ++i) ring.points[i] = ring.points[i] * 1.8;
  QVRFyrPolygon* input = QVRTestMeshes::ToPolygon(factory, ring);
  int count = -1;
  QVRRawColldouble* lists = nullptr;
  {
    QVRTqmExtrapoleMesh e(&factory, input);
    ASSERT_EQ(e.RunComputeAutoConstraints(count, lists), 0);
    ASSERT_EQ(count, 2);
    std::set<double> radii;
    for (int k = 0; k < 2; ++k) {
      const std::vector<QVRMathPoint> points = Points(lists[k]);
      EXPECT_GE(points.size(), 24u);
      // Rounding to a tenth keeps floating-point noise from adding entries to the set. Finding
      // both 1.8 and 2.0 shows that the two lists are not the same border.
      for (const QVRMathPoint& p : points) radii.insert(std::round(std::hypot(p[0], p[1]) * 10.0) / 10.0);
    }
    EXPECT_EQ(radii, (std::set<double>{1.8, 2.0}));
    QVRFyrPolygon* final = e.GetExtrapolatePolygon();
    ASSERT_NE(final, nullptr);
    EXPECT_NE(final, input);
    factory.Remove(final);
  }
  delete[] lists;
  EXPECT_EQ(input->GetNbTriangles(false), 48);
  factory.Remove(input);
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

// One dominant border: the run's two constraints come back as arcs of the caller's outer border.
TEST(QVRTqmExtrapoleMeshAutoConstraintsTest, OneDominantBorderGivesArcsOfTheCallersBorder) {
  QVRGeoFactory factory;
  std::string error;
  QVRFyrPolygon* input = QVRObjPolygonIO::Read(&factory, std::string(QVRTQM_TEST_DATA_DIR) + "/plate_with_hole.obj", error);
  ASSERT_NE(input, nullptr) << error;
  const int triangles = input->GetNbTriangles(false);
  QVRRawCollint border;
  ASSERT_EQ(ComputeLargestBorder_(&factory, input, border), 0);
  int count = -1;
  QVRRawColldouble* lists = nullptr;
  {
    QVRTqmExtrapoleMesh e(&factory, input);
    ASSERT_EQ(e.RunComputeAutoConstraints(count, lists), 0);
    ASSERT_EQ(count, 2);
    for (int k = 0; k < count; ++k) {
      SCOPED_TRACE(k);
      const std::vector<QVRMathPoint> points = Points(lists[k]);
      ASSERT_GE(points.size(), 2u);
      for (const QVRMathPoint& p : points) {
        // Measured to the border's vertices, not its edges, so a constraint point placed midway
        // along an edge would fail. Starting from the largest double makes an empty border fail as
        // well.
        double nearest = std::numeric_limits<double>::max();
        for (int i = 1; i < border.Size(); ++i) nearest = std::min(nearest, Access::Position(input, border[i]).DistanceTo(p));
        EXPECT_NEAR(nearest, 0.0, 1e-12);
      }
    }
    QVRFyrPolygon* final = e.GetExtrapolatePolygon();
    // The result may be null or the input itself. Removing the input here would break the triangle
    // count check below.
    if (final && final != input) factory.Remove(final);
  }
  delete[] lists;
  EXPECT_EQ(input->GetNbTriangles(false), triangles);
  factory.Remove(input);
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

// On a 4 by 1 rectangle the rescue gives the two sides of length 4, also the side whose corners
// come in the border list in the order that makes the longer arc run forward.
TEST(QVRTqmExtrapoleMeshAutoConstraintsTest, RescueTakesTheLongSidesOfTheBorderBox) {
  QVRGeoFactory factory;
  QVRTestMesh strip = QVRTestMeshes::Grid(4);
  for (QVRMathPoint& p : strip.points) p = QVRMathPoint(p[0], p[1] / 4.0, 0.0);
  QVRFyrPolygon* input = QVRTestMeshes::ToPolygon(factory, strip);
  {
    QVRTqmExtrapoleMesh e(&factory, input);
    // Rescue is called directly, without the run before it, so the largest border is first put in
    // the operator's results by hand.
    ASSERT_EQ(ComputeLargestBorder_(&factory, input, Access::Results(e).largestBorder), 0);
    int count = 0;
    QVRRawColldouble* lists = nullptr;
    ASSERT_EQ(Access::Rescue(e, input, count, lists), 0);
    ASSERT_EQ(count, 2);
    std::set<double> sides;
    for (int k = 0; k < 2; ++k) {
      const std::vector<QVRMathPoint> points = Points(lists[k]);
      // A short side has 5 points too, spaced 0.25 apart, so the count alone does not tell the
      // sides apart. The constant y and the length of 4 do.
      ASSERT_EQ(points.size(), 5u);
      for (const QVRMathPoint& p : points) EXPECT_EQ(p[1], points.front()[1]);
      EXPECT_NEAR(points.front().DistanceTo(points.back()), 4.0, 1e-12);
      sides.insert(points.front()[1]);
    }
    // One side returned twice would leave a single entry in the set.
    EXPECT_EQ(sides, (std::set<double>{0.0, 1.0}));
    delete[] lists;
  }
  factory.Remove(input);
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

// Above 20000 triangles the run works on a decimated copy: the caller's polygon keeps its triangles.
TEST(QVRTqmExtrapoleMeshAutoConstraintsTest, LargePatchIsDecimatedOnACopy) {
  QVRGeoFactory factory;
  // 105 x 105 squares give 22050 triangles, just above the limit.
  QVRFyrPolygon* input = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Grid(105));
  const int triangles = input->GetNbTriangles(false);
  ASSERT_GT(triangles, 20000);
  int count = 0;
  QVRRawColldouble* lists = nullptr;
  {
    QVRTqmExtrapoleMesh e(&factory, input);
    EXPECT_EQ(e.RunComputeAutoConstraints(count, lists), 0);
    EXPECT_EQ(count, 2);
    QVRFyrPolygon* final = e.GetExtrapolatePolygon();
    if (final && final != input) factory.Remove(final);
  }
  delete[] lists;
  EXPECT_EQ(input->GetNbTriangles(false), triangles);
  EXPECT_EQ(input->GetNbVertices(), 106 * 106);
  factory.Remove(input);
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

TEST(QVRTqmExtrapoleMeshAutoConstraintsTest, BadInputFailsWithNoLists) {
  QVRGeoFactory factory;
  QVRFyrPolygon* closed = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Tetrahedron());
  struct Case {
    const char* name;
    QVRGeoFactory* factory;
    QVRFyrPolygon* polygon;
  } cases[] = {{"null factory", nullptr, closed}, {"null polygon", &factory, nullptr}, {"no border", &factory, closed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmExtrapoleMesh e(c.factory, c.polygon);
    int count = -1;
    // A start value that is not null, like the -1 in count, so the checks below can pass only if
    // the failing run resets both outputs.
    QVRRawColldouble* lists = reinterpret_cast<QVRRawColldouble*>(&count);
    EXPECT_EQ(e.RunComputeAutoConstraints(count, lists), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(lists, nullptr);
  }
  factory.Remove(closed);
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

}  // namespace
