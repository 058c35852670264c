// The rule that keeps or closes the borders of a polygon before its conversion.

#include "QVRTqmBorderStatusRule.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// `largest` is a zero-based index into `statuses`; `active` is set by hand in each row, not
// counted from the list.
struct RuleCase {
  const char* name;
  std::vector<int> statuses;
  int largest;
  int active;
  bool circularBefore;
  QVRTqmBorderStatusCase expectedCase;
  std::vector<int> expected;
  bool circularAfter;
};

TEST(QVRTqmBorderStatusRuleTest, KeepsOrClosesBordersByTheirClassification) {
  // In the LargestKept rows every border but the largest ends at 4, and circular mode drops only
  // where the largest started at 3: {3, 4, 1} gives {3, 4, 4} and false, while {0, 2, 0, 3} raises
  // its first 0 to 3 and stays true. In the TwoKept rows a 4 stays and the rest become 2.
  const RuleCase cases[] = {
      {"two classified active borders are kept", {1, 3}, 0, 2, false, QVRTqmBorderStatusCase_AllKept, {2, 2}, true},
      {"the largest of three kept, one classified left", {3, 4, 1}, 0, 1, true, QVRTqmBorderStatusCase_LargestKept,
       {3, 4, 4}, false},
      {"an unclassified border closed does not leave the count", {3, 0, 2}, 0, 1, true,
       QVRTqmBorderStatusCase_LargestKept, {3, 4, 4}, false},
      {"an unclassified largest border leaves circular mode alone", {0, 2, 0, 3}, 0, 1, true,
       QVRTqmBorderStatusCase_LargestKept, {3, 4, 4, 4}, true},
      {"a largest border of status 2 or 4 keeps it", {4, 1}, 0, 1, true, QVRTqmBorderStatusCase_LargestKept, {4, 4},
       true},
      {"two classified of three active borders", {1, 0, 3}, 2, 3, false, QVRTqmBorderStatusCase_TwoKept, {2, 2, 2},
       true},
      {"two classified keep a closed border closed", {4, 1, 3}, 2, 2, false, QVRTqmBorderStatusCase_TwoKept,
       {4, 2, 2}, true},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The rule rewrites both arguments in place, so each const row is copied first.
    std::vector<int> statuses = c.statuses;
    bool circular = c.circularBefore;
    EXPECT_EQ(QVRTqmDecideBorderStatuses(statuses, c.largest, c.active, circular), c.expectedCase);
    EXPECT_EQ(statuses, c.expected);
    EXPECT_EQ(circular, c.circularAfter);
  }
}

}  // namespace
