#include "QVRTqmPolygonToBaseMesh.h"

#include "QVRTqmConversionTestCase.h"

#include "QVRTestDebugCapture.h"
#include "QVRTestFlowField.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The operator on the rectangle [0, 8] x [0, 5] with its left side at 0 and its right side at
// 1: straight gradient flows along x, straight iso flows along y.
class CountedRectangle : public QVRTqmConversionCase {
public:
  CountedRectangle() : QVRTqmConversionCase(QVRTestMeshes::Rectangle(8, 5, 1.0, 1.0), 0, 8.0) {}

  // Entries of the kept gradient (type 1) or iso (other) flows, as the operator hands them out.
  int KeptCount(int type) {
    int* counts = nullptr;
    QVRMathPoint*** points = nullptr;
    return KeptEntries(type, counts, points);
  }
};

}  // namespace

TEST(QVRTqmPolygonToBaseMeshImplCountsTest, CountRunsNeedTheFlowRun) {
  CountedRectangle rectangle;
  EXPECT_EQ(rectangle.Op().RunGrd(), 1);
  EXPECT_EQ(rectangle.Op().RunIso(), 1);
  EXPECT_EQ(rectangle.Op().Run_Intersection(), 1);
  EXPECT_EQ(rectangle.KeptCount(1), 0);
  EXPECT_DOUBLE_EQ(rectangle.Op().GetDistance(1), 2.0);
}

// The intersection needs both count runs, and it crosses every kept gradient flow with every
// kept iso flow: on the rectangle, one node per pair.
TEST(QVRTqmPolygonToBaseMeshImplCountsTest, IntersectionCrossesTheKeptFlowsOfBothCounts) {
  CountedRectangle rectangle;
  ASSERT_EQ(rectangle.Op().Run_ComputeFlowLines(), 0);
  EXPECT_EQ(rectangle.Op().Run_Intersection(), 1);
  rectangle.Op().SetDistance(1, 1.0);
  rectangle.Op().SetDistance(2, 2.0);
  ASSERT_EQ(rectangle.Op().RunGrd(), 0);
  EXPECT_EQ(rectangle.Op().Run_Intersection(), 1);
  ASSERT_EQ(rectangle.Op().RunIso(), 0);
  ASSERT_EQ(rectangle.Op().Run_Intersection(), 0);
  QVRRawCollfloat nodes;
  rectangle.Op().GetNodeCoordinates(nodes);
  EXPECT_EQ(nodes.Size() / 3, rectangle.KeptCount(1) * rectangle.KeptCount(2));
  for (int k = 1; k + 2 <= nodes.Size(); k += 3) {
    EXPECT_GE(nodes[k], -1e-4f);
    EXPECT_LE(nodes[k], 8.0001f);
    EXPECT_GE(nodes[k + 1], -1e-4f);
    EXPECT_LE(nodes[k + 1], 5.0001f);
  }
}

TEST(QVRTqmPolygonToBaseMeshImplCountsTest, CountRunsKeepFlowsOfBothFamilies) {
  CountedRectangle rectangle;
  ASSERT_EQ(rectangle.Op().Run_ComputeFlowLines(), 0);
  rectangle.Op().SetDistance(1, 1.0);
  rectangle.Op().SetDistance(2, 1.0);
  ASSERT_EQ(rectangle.Op().RunIso(), 0);
  ASSERT_EQ(rectangle.Op().RunGrd(), 0);
  EXPECT_GE(rectangle.KeptCount(1), 2);
  EXPECT_GE(rectangle.KeptCount(2), 2);
  EXPECT_DOUBLE_EQ(rectangle.Op().GetDistance(1), 1.0);
  // Kept gradient flows run across the rectangle along x.
  int count = 0;
  int* counts = nullptr;
  QVRMathPoint*** points = nullptr;
  rectangle.Op().GetGrdFlows(count, counts, points);
  for (int e = 0; e < count; ++e) {
    SCOPED_TRACE(e);
    QVRMathPoint* first = nullptr;
    QVRMathPoint* last = nullptr;
    for (int k = 0; k < counts[e]; ++k)
      if (points[e][k]) (first ? last : first) = points[e][k];
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_NEAR(first->y(), last->y(), 1e-6);
  }
  // No closed hole: no border flow.
  int borders = -1;
  int* borderCounts = nullptr;
  QVRMathPoint*** borderPoints = nullptr;
  rectangle.Op().GetInitialFlows(borders, borderCounts, borderPoints);
  EXPECT_EQ(borders, 0);
}

// Each type runs with its own mode: number mode on iso computes its spacing, values mode on
// gradient keeps the distance it had.
TEST(QVRTqmPolygonToBaseMeshImplCountsTest, EachTypeRunsWithItsOwnMode) {
  CountedRectangle rectangle;
  ASSERT_EQ(rectangle.Op().Run_ComputeFlowLines(), 0);
  double values[2] = {0.25, 0.75};
  rectangle.Op().SetNbFlowsAndValues(1, 2, values);
  rectangle.Op().SetNbFlows(7, 2);
  ASSERT_EQ(rectangle.Op().RunIso(), 0);
  ASSERT_EQ(rectangle.Op().RunGrd(), 0);
  EXPECT_EQ(rectangle.KeptCount(2), 2);
  EXPECT_GT(rectangle.Op().GetDistance(2), 1.0);
  EXPECT_LT(rectangle.Op().GetDistance(1), 1.0);
}

// A failed count run leaves nothing kept; the next run of that type starts clean.
TEST(QVRTqmPolygonToBaseMeshImplCountsTest, FailedCountRunKeepsNothing) {
  CountedRectangle rectangle;
  ASSERT_EQ(rectangle.Op().Run_ComputeFlowLines(), 0);
  ASSERT_EQ(rectangle.Op().RunIso(), 0);
  ASSERT_EQ(rectangle.Op().RunGrd(), 0);
  const int kept = rectangle.KeptCount(1);
  rectangle.Op().SetNbFlowsAndValues(1, 0, nullptr);
  {
    QVRTestDebugCapture capture;
    EXPECT_EQ(rectangle.Op().RunGrd(), 1);
  }
  EXPECT_EQ(rectangle.KeptCount(1), 0);
  EXPECT_EQ(rectangle.Op().Run_Intersection(), 1) << "the gradient counts are not done";
  rectangle.Op().SetDistance(1, 2.0);
  ASSERT_EQ(rectangle.Op().RunGrd(), 0);
  EXPECT_EQ(rectangle.KeptCount(1), kept);
  EXPECT_EQ(rectangle.Op().Run_Intersection(), 0);
}

// A new flow run discards the counts of the one before.
TEST(QVRTqmPolygonToBaseMeshImplCountsTest, NewFlowRunDiscardsTheCounts) {
  CountedRectangle rectangle;
  ASSERT_EQ(rectangle.Op().Run_ComputeFlowLines(), 0);
  ASSERT_EQ(rectangle.Op().RunIso(), 0);
  ASSERT_EQ(rectangle.Op().RunGrd(), 0);
  ASSERT_GT(rectangle.KeptCount(1), 0);
  ASSERT_EQ(rectangle.Op().Run_Intersection(), 0);
  ASSERT_EQ(rectangle.Op().Run_ComputeFlowLines(), 0);
  EXPECT_EQ(rectangle.KeptCount(1), 0);
  EXPECT_EQ(rectangle.KeptCount(2), 0);
  EXPECT_EQ(rectangle.Op().Run_Intersection(), 1);
  EXPECT_EQ(rectangle.Op().Run_CreateBaseMesh(false), 1);
}
