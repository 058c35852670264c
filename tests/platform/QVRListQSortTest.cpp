/*
 * Sorts arrays of pointers with QVRListQSort and checks that the values come out in non-decreasing
 * order and that no pointer is lost or doubled. Each combination of size, pattern and key range is
 * sorted from the same block under both comparators.
 */
#include "QVRListQSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Sizes around the insertion-sort threshold and above it, with many equal keys, in increasing,
// decreasing and shuffled order (fixed seed 11); and a comparator that never answers 0.
TEST(QVRListQSortTest, SortsPointersByTheComparatorAndKeepsThemAll) {
  std::mt19937 random(11);
  // The comparators receive the stored pointers themselves, not the addresses of their slots as
  // with std::qsort.
  const auto byValue = [](const void* a, const void* b) {
    const int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
    return x < y ? -1 : x > y ? 1 : 0;
  };
  // For equal values this answers 1 whichever comes first, so the sort must finish without relying
  // on a 0 or on consistent answers.
  const auto neverEqual = [](const void* a, const void* b) {
    return *static_cast<const int*>(a) < *static_cast<const int*>(b) ? -1 : 1;
  };
  for (int size : {0, 1, 2, 11, 12, 13, 100, 1000})
    for (int pattern = 0; pattern < 3; ++pattern)
      for (int keys : {3, 1000000}) {
        SCOPED_TRACE(testing::Message() << size << " " << pattern << " " << keys);
        std::vector<int> values(size);
        for (int i = 0; i < size; ++i) values[i] = pattern == 0 ? i % keys : pattern == 1 ? (size - i) % keys : int(random() % keys);
        std::vector<void*> block;
        for (int& v : values) block.push_back(&v);
        for (const auto& compare : {wlq::internal::QVRListCompare(byValue), wlq::internal::QVRListCompare(neverEqual)}) {
          std::vector<void*> sorted = block;
          wlq::internal::QVRListQSort(sorted.data(), size, compare);
          for (int i = 1; i < size; ++i)
            ASSERT_LE(*static_cast<int*>(sorted[i - 1]), *static_cast<int*>(sorted[i])) << i;
          // Ordering both copies by address makes them comparable as sets, since pointers to equal
          // values may end up in any order.
          std::vector<void*> a = block, b = sorted;
          std::sort(a.begin(), a.end());
          std::sort(b.begin(), b.end());
          EXPECT_EQ(a, b) << "the same pointers";
        }
      }
  wlq::internal::QVRListQSort(nullptr, 5, byValue);  // nothing to sort
}

}  // namespace
