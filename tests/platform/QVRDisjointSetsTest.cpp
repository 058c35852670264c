#include <gtest/gtest.h>

#include "QVRDisjointSets.h"

namespace {

TEST(QVRDisjointSetsTest, SetsJoinAndAreNamedByTheirLowestElement) {
  QVRDisjointSets sets(6);
  sets.Join(4, 2);
  sets.Join(5, 4);
  sets.Join(3, 1);
  EXPECT_EQ(sets.Find(5), 2);
  EXPECT_EQ(sets.Find(4), 2);
  EXPECT_EQ(sets.Find(3), 1);
  EXPECT_EQ(sets.Find(0), 0);
  sets.Join(5, 3);
  for (int i = 1; i < 6; ++i) EXPECT_EQ(sets.Find(i), 1) << i;
  EXPECT_EQ(sets.Find(0), 0);
  EXPECT_EQ(QVRDisjointSets(-1).Size(), 0);
}

TEST(QVRDisjointSetsTest, ClearedSetsGrowOneElementAtATime) {
  QVRDisjointSets sets(3);
  sets.Join(0, 2);
  sets.Clear();
  EXPECT_EQ(sets.Size(), 0);
  EXPECT_EQ(sets.Add(), 0);
  EXPECT_EQ(sets.Add(), 1);
  EXPECT_EQ(sets.Add(), 2);
  EXPECT_EQ(sets.Find(2), 2);  // the join before Clear is gone
  sets.Join(2, 1);
  EXPECT_EQ(sets.Find(2), 1);
  EXPECT_EQ(sets.Find(0), 0);
}

}  // namespace
