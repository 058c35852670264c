/*
 * Checks the ordering that places free unknowns before fixed ones. Compute builds the order, which
 * is then read through 1-based indices up to GetSize.
 */
#include <gtest/gtest.h>

#include "QVRTqmUnknownsOrdering.h"

#include <vector>

namespace {

struct OrderingCase {
  const char* name;
  std::vector<int> vertexNumbers;
  std::vector<int> fixed;
  // Holds 1-based positions in `vertexNumbers`, not vertex numbers. For {4, 10, 12, 30} with 30
  // and 4 fixed, the free positions 2 and 3 come first, then 1 and 4: ascending, whatever the
  // order of the fixed list.
  std::vector<int> expected;
};

std::vector<int> OrderOf(const OrderingCase& c) {
  std::vector<int> numbers = c.vertexNumbers;
  QVRRawCollint fixed;
  for (int v : c.fixed) fixed.Append(v);
  QVRTqmUnknownsOrdering ordering(static_cast<int>(numbers.size()), numbers.data(), fixed);
  EXPECT_EQ(ordering.Compute(), 0);
  std::vector<int> order;
  for (int k = 1; k <= ordering.GetSize(); ++k) order.push_back(ordering.GetIndex(k));
  return order;
}

}  // namespace

TEST(QVRTqmUnknownsOrderingTest, FreeIndicesFirstThenFixedOnes) {
  const OrderingCase cases[] = {
      {"two of five fixed", {1, 2, 3, 4, 5}, {2, 4}, {1, 3, 5, 2, 4}},
      {"nothing fixed", {7, 8, 9}, {}, {1, 2, 3}},
      {"repeated fixed vertex counts once", {1, 2, 3, 4}, {3, 3, 1}, {2, 4, 1, 3}},
      {"fixed vertex not in the field", {1, 2, 3}, {9}, {1, 2, 3}},
      {"vertex numbers with gaps", {4, 10, 12, 30}, {30, 4}, {2, 3, 1, 4}},
      {"all fixed", {1, 2}, {2, 1}, {1, 2}},
  };
  for (const OrderingCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OrderOf(c), c.expected);
  }
}

TEST(QVRTqmUnknownsOrderingTest, FixedCountIgnoresRepeats) {
  std::vector<int> numbers = {1, 2, 3};
  QVRRawCollint fixed;
  for (int v : {2, 2, 3}) fixed.Append(v);
  QVRTqmUnknownsOrdering ordering(3, numbers.data(), fixed);
  // Available without calling Compute; the repeated 2 counts once.
  EXPECT_EQ(ordering.GetFixedCount(), 2);
}
