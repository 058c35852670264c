/*
 * Checks the measurement from one point set to another, where the second set is taken either as
 * loose points or, when no mode is chosen, as a polyline. Each test builds the comparison on sets
 * `a` and `b`, picks the mode, calls run() and only then reads distance, index and foot per point
 * of `a`, or the largest distance with its point. Expected values come from tables worked by hand,
 * from plain scans over `b`, or from a second run on one thread.
 */
#include "QVRTqmCompareTwoSetOfPoints.h"

#include <gtest/gtest.h>

#include <tbb/task_arena.h>

#include <cmath>
#include <random>
#include <vector>

#include "QVRMathConstants.h"
#include "QVRTolerance.h"

namespace {

using Points = std::vector<QVRMathPoint>;

// The distance reported when nothing was found: the root of the bound that a search on squared
// distances starts from.
const double kNothing = std::sqrt(QVRMathInfinite);

struct Measure {
  double distance;
  int index;
  QVRMathPoint projected;
};

// The start values matter for refused indices: a foot still at (9, 9, 9) shows that getDistance
// left the caller's point alone.
Measure MeasureOf(QVRTqmCompareTwoSetOfPoints& compare, int i) {
  Measure m{0.0, 0, QVRMathPoint(9, 9, 9)};
  compare.getDistance(i, m.distance, m.projected, m.index);
  return m;
}

TEST(QVRTqmCompareTwoSetOfPointsTest, PointPointNearestWithTiesToTheLowerIndex) {
  Points a = {{0, 0, 0}, {5, 0, 0}, {1, 1, 0}};
  Points b = {{-1, 0, 0}, {1, 0, 0}, {5, 3, 0}, {1, 1, 0}};
  QVRTqmCompareTwoSetOfPoints compare(a, b);
  compare.SetPointPointMode(true);
  compare.run();
  // Point 0 is 1 away from both b[0] and b[1], and the lower index wins. Point 1 is 4 from b[1]
  // but 3 from b[2]; point 2 coincides with b[3].
  struct Case {
    int i;
    double distance;
    int index;
  } cases[] = {{0, 1.0, 0}, {1, 3.0, 2}, {2, 0.0, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.i);
    // Neither start value is a valid answer, and -2 also differs from the -1 that means no
    // neighbour, so an output left unwritten fails the checks.
    double distance = -1.0;
    int index = -2;
    compare.getDistance(c.i, distance, index);
    EXPECT_DOUBLE_EQ(distance, c.distance);
    EXPECT_EQ(index, c.index);
    EXPECT_DOUBLE_EQ(compare.getDistance(c.i), c.distance);
  }
  EXPECT_EQ(compare.getMaxDistance(), std::make_pair(3.0, 1));
}

TEST(QVRTqmCompareTwoSetOfPointsTest, SegmentModeFeetAndEnds) {
  Points a = {{1, 1, 0}, {3, 2, 0}, {-1, -1, 0}, {1, -0.5, 0}};
  // Polyline (0,0) -> (2,0) -> (2,2).
  Points b = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}};
  QVRTqmCompareTwoSetOfPoints compare(a, b);
  compare.run();
  // The index names a point of `b`, not a segment: (3,2,0) projects onto the end of the second
  // segment, so it reports point 2, while (1,-0.5,0) lands halfway along the first and reports its
  // start, 0.
  struct Case {
    const char* name;
    int i;
    double distance;
    int index;
    QVRMathPoint foot;
  } cases[] = {
      // Equally far from both segments: the earlier one, its foot at the middle reports its first end.
      {"tie of segments", 0, 1.0, 0, {1, 0, 0}},
      {"beyond the last point", 1, 1.0, 2, {2, 2, 0}},
      {"before the first point", 2, std::sqrt(2.0), 0, {0, 0, 0}},
      {"middle of the first segment", 3, 0.5, 0, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Measure m = MeasureOf(compare, c.i);
    EXPECT_NEAR(m.distance, c.distance, 1e-12);
    EXPECT_EQ(m.index, c.index);
    EXPECT_NEAR(m.projected.DistanceTo(c.foot), 0.0, 1e-12);
  }
}

TEST(QVRTqmCompareTwoSetOfPointsTest, NothingToMeasureAgainst) {
  Points a = {{1, 2, 3}, {4, 5, 6}};
  // A polyline needs two points and a segment long enough to count. In the last case both segments
  // are 0.0005 long, so the set is not empty and still offers nothing to project on.
  struct Case {
    const char* name;
    Points b;
    bool pointPoint;
  } cases[] = {{"empty B, points", {}, true},
               {"one point of B, segments", {{0, 0, 0}}, false},
               {"segments below the confusion distance", {{0, 0, 0}, {0.0005, 0, 0}, {0.0005, 0.0005, 0}}, false}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmCompareTwoSetOfPoints compare(a, c.b);
    compare.SetPointPointMode(c.pointPoint);
    compare.run();
    for (int i = 0; i < 2; ++i) {
      const Measure m = MeasureOf(compare, i);
      EXPECT_EQ(m.distance, kNothing);
      EXPECT_EQ(m.index, -1);
      // The foot falls back to the origin in segment mode; for point mode the test leaves it open.
      if (!c.pointPoint) {
        EXPECT_EQ(m.projected.DistanceTo(QVRMathPoint(0, 0, 0)), 0.0);
      }
    }
    // Both points tie at the same distance, and the maximum names the first. With an empty first
    // set, below, the pair is (0, 0).
    EXPECT_EQ(compare.getMaxDistance(), std::make_pair(kNothing, 0));
  }
  Points none;
  Points b = {{0, 0, 0}};
  QVRTqmCompareTwoSetOfPoints empty(none, b);
  empty.run();
  EXPECT_EQ(empty.getMaxDistance(), std::make_pair(0.0, 0));
}

TEST(QVRTqmCompareTwoSetOfPointsTest, ConfusionDistanceOfTheToleranceOrTheSetter) {
  Points a = {{0.05, 0.02, 0}};
  Points b = {{0, 0, 0}, {0.1, 0, 0}, {0.1, 5, 0}};
  QVRTolerance tolerance(0.001, 0.2);
  QVRTqmCompareTwoSetOfPoints compare(nullptr, &tolerance, a, b);
  // With 0.2 the 0.1 long first segment is skipped, so the foot is (0.1, 0.02, 0) on the second,
  // 0.05 away and nearest to point 1. With 0.01 the first segment counts and the foot (0.05, 0, 0)
  // is only 0.02 away. The zero case has to come first, because one object serves both.
  struct Case {
    double confusion;  // 0: the tolerance's
    double distance;
    int index;
  } cases[] = {{0.0, 0.05, 1}, {0.01, 0.02, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.confusion);
    // The first segment is shorter than the tolerance's 0.2: only the second one counts then.
    if (c.confusion > 0.0) compare.SetConfusedPts(c.confusion);
    // Running again on the same object must replace the results of the previous pass.
    compare.run();
    const Measure m = MeasureOf(compare, 0);
    EXPECT_NEAR(m.distance, c.distance, 1e-12);
    EXPECT_EQ(m.index, c.index);
  }
}

TEST(QVRTqmCompareTwoSetOfPointsTest, ParallelRunMatchesTheNearestPointOfEachPoint) {
  const unsigned seed = 20261228;
  SCOPED_TRACE(seed);
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
  Points a(2000), b(300);
  for (QVRMathPoint& p : a) p = QVRMathPoint(coordinate(random), coordinate(random), coordinate(random));
  for (QVRMathPoint& p : b) p = QVRMathPoint(coordinate(random), coordinate(random), coordinate(random));
  QVRTqmCompareTwoSetOfPoints compare(a, b);
  compare.SetPointPointMode(true);
  compare.run();
  // The step of 97 samples 21 of the 2000 points, spread over the whole range, which keeps the
  // quadratic check short.
  for (size_t i = 0; i < a.size(); i += 97) {
    size_t nearest = 0;
    for (size_t j = 1; j < b.size(); ++j)
      if (a[i].SquareDistanceTo(b[j]) < a[i].SquareDistanceTo(b[nearest])) nearest = j;
    double distance = 0.0;
    int index = -1;
    compare.getDistance(static_cast<int>(i), distance, index);
    EXPECT_EQ(index, static_cast<int>(nearest));
    EXPECT_DOUBLE_EQ(distance, a[i].DistanceTo(b[nearest]));
  }
}

// Half-integer points lie as far from four grid points (some listed twice): every answer is a tie,
// and the lowest number must win, as a scan in number order keeps it; non-finite points are never
// an answer and get none.
TEST(QVRTqmCompareTwoSetOfPointsTest, TiesAndNonFinitePointsGiveTheScansAnswer) {
  const double nan = std::nan("");
  // The NaN point takes number 0, so the grid starts at 1 and its second copy at 37. For (0.5,
  // 0.5, 0.25) the candidates are 1, 2, 7, 8 and their copies 37, 38, 43, 44, all at squared
  // distance 0.5625; the answer is 1 at 0.75. These values are exact in binary, so the ties are
  // true ties.
  Points b = {{nan, 0, 0}};
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 6; ++j)
      for (int i = 0; i < 6; ++i) b.emplace_back(i, j, 0);
  Points a = {{nan, nan, nan}};
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) a.emplace_back(i + 0.5, j + 0.5, 0.25);
  QVRTqmCompareTwoSetOfPoints compare(a, b);
  compare.SetPointPointMode(true);
  compare.run();
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(i);
    // A comparison with NaN is false, so the NaN query a[0] keeps -1 and the starting bound, and
    // b[0] is never picked. The strict less-than keeps the lowest number on a tie.
    double best = QVRMathInfinite;
    int nearest = -1;
    for (size_t j = 0; j < b.size(); ++j)
      if (a[i].SquareDistanceTo(b[j]) < best) best = a[i].SquareDistanceTo(b[j]), nearest = static_cast<int>(j);
    double distance = 0.0;
    int index = -2;
    compare.getDistance(static_cast<int>(i), distance, index);
    EXPECT_EQ(index, nearest);
    EXPECT_EQ(distance, std::sqrt(best));
  }
}

TEST(QVRTqmCompareTwoSetOfPointsTest, IndicesOutsideTheFirstSetAreRefused) {
  Points a = {{0, 0, 0}, {1, 0, 0}};
  Points b = {{0, 0, 1}, {1, 0, 1}};
  for (bool pointPoint : {true, false}) {
    SCOPED_TRACE(pointPoint);
    QVRTqmCompareTwoSetOfPoints compare(a, b);
    compare.SetPointPointMode(pointPoint);
    compare.run();
    // One below the range, the first index past the end, and one far beyond it.
    for (int i : {-1, 2, 1000000}) {
      SCOPED_TRACE(i);
      EXPECT_EQ(compare.getDistance(i), -1.0);
      const Measure m = MeasureOf(compare, i);
      EXPECT_EQ(m.distance, -1.0);
      EXPECT_EQ(m.index, -1);
      EXPECT_EQ(m.projected.DistanceTo(QVRMathPoint(9, 9, 9)), 0.0);
    }
    // A valid index still answers after the refused ones; the distance is 1 in both modes because
    // b[1] lies straight above a[1].
    EXPECT_EQ(compare.getDistance(1), 1.0);
  }
}

TEST(QVRTqmCompareTwoSetOfPointsTest, SameResultsOnOneThreadAndOnMany) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coordinate(-1.0, 1.0);
  Points a(3000), b(400);
  for (QVRMathPoint& p : a) p = QVRMathPoint(coordinate(random), coordinate(random), coordinate(random));
  for (QVRMathPoint& p : b) p = QVRMathPoint(coordinate(random), coordinate(random), coordinate(random));
  for (bool pointPoint : {true, false}) {
    SCOPED_TRACE(pointPoint);
    QVRTqmCompareTwoSetOfPoints many(a, b), one(a, b);
    many.SetPointPointMode(pointPoint);
    one.SetPointPointMode(pointPoint);
    many.run();
    // An arena of one slot keeps the parallel work started inside it on a single thread, while
    // `many` runs with the default concurrency.
    tbb::task_arena(1).execute([&] { one.run(); });
    for (int i = 0; i < static_cast<int>(a.size()); ++i) {
      const Measure x = MeasureOf(many, i), y = MeasureOf(one, i);
      // Equality is exact, without a tolerance: how the points are shared out among threads must
      // not change even the last bit, nor which index wins.
      ASSERT_EQ(x.distance, y.distance) << i;
      ASSERT_EQ(x.index, y.index) << i;
      ASSERT_EQ(x.projected.DistanceTo(y.projected), 0.0) << i;
    }
    EXPECT_EQ(many.getMaxDistance(), one.getMaxDistance());
  }
}

}  // namespace
