/*
 * Joins elements of a disjoint-set structure in mixed argument order and checks that Find gives
 * the lowest element of the joined set.
 */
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
  // Merges {2, 4, 5} with {1, 3} through elements that are not their names.
  sets.Join(5, 3);
  for (int i = 1; i < 6; ++i) EXPECT_EQ(sets.Find(i), 1) << i;
  EXPECT_EQ(sets.Find(0), 0);
  QVRDisjointSets none(-1);  // a negative size gives no element
  (void)none;
}

}  // namespace
