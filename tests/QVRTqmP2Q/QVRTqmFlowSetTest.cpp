#include "QVRTqmFlowSet.h"

#include "QVRTqmFlowGeometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records flow f as one segment per given triangle, the k-th from (k, y) to (k + 1, y).
void AddFlow(QVRTqmFlowSet& set, int f, const std::vector<int>& triangles, double y) {
  set.EnsureFlowSlot(f);
  for (std::size_t k = 0; k < triangles.size(); ++k) {
    const double s[6] = {double(k), y, 0.0, double(k + 1), y, 0.0};
    int t = triangles[k];
    set.triangles[f].Append(t);
    set.segmentFlows[t - 1].Append(f);
    set.flowsPerTriangle[t - 1].Append(f);
    for (double c : s) {
      set.points[f].Append(c);
      set.segments[t - 1].Append(c);
    }
  }
}

// Compaction moves the flows with points below the count without touching their points, so that
// a flow appended at the count lands in a free slot instead of merging into a live flow.
TEST(QVRTqmFlowSetTest, CompactionFreesTheSlotsAboveTheCount) {
  QVRTqmFlowSet set;
  set.Reset(4, 3);
  AddFlow(set, 1, {1, 2}, 1.0);
  AddFlow(set, 2, {2, 3}, 2.0);
  AddFlow(set, 3, {3}, 3.0);
  RemoveFlowFromTriangles(3, set);  // an emptied slot after the live ones
  set.count = 4;
  set.firstList.Append(1);
  set.firstList.Append(3);
  set.closedFlows.Append(2);
  const std::vector<double> flow1 = set.points[1].Vector(), flow2 = set.points[2].Vector();

  EXPECT_EQ(set.CompactFlows(), 2);
  EXPECT_EQ(set.count, 2);
  EXPECT_EQ(set.points[0].Vector(), flow1);
  EXPECT_EQ(set.points[1].Vector(), flow2);
  EXPECT_TRUE(set.points[2].IsEmpty());
  EXPECT_EQ(set.triangles[0].Vector(), (std::vector<int>{1, 2}));
  EXPECT_EQ(set.segmentFlows[1].Vector(), (std::vector<int>{0, 1}));
  EXPECT_EQ(set.flowsPerTriangle[2].Vector(), (std::vector<int>{1}));
  EXPECT_EQ(set.segments[2].Vector(), (std::vector<double>{1.0, 2.0, 0.0, 2.0, 2.0, 0.0}));
  EXPECT_EQ(set.firstList.Vector(), (std::vector<int>{0}));
  EXPECT_EQ(set.closedFlows.Vector(), (std::vector<int>{1}));

  QVRTqmFlowSet added;
  added.Reset(1, 3);
  AddFlow(added, 0, {3}, 4.0);
  AppendFlowPoints(set.count, set, 0, added);
  EXPECT_EQ(set.points[2].Vector(), added.points[0].Vector());
  EXPECT_EQ(set.points[1].Vector(), flow2);
}

}  // namespace
