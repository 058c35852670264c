/*
 * Exercises one-based sequences of ints and of pointers, and maps from int or pointer keys to
 * ints. Positions start at 1, which leaves 0 free as the answer of a search that finds nothing.
 * Make appends its values in order and supplies both inputs and the expected sequences.
 */
#include <gtest/gtest.h>

#include "QVRHTable.h"
#include "QVRListPtr.h"
#include "QVRRawColl.h"

namespace {

QVRRawCollint Make(std::initializer_list<int> values) {
  QVRRawCollint c;
  for (int v : values) c.Append(v);
  return c;
}

}  // namespace

TEST(QVRRawCollTest, OneBasedAccessAndEdits) {
  QVRRawCollint c = Make({5, 6, 9});
  EXPECT_EQ(c[1], 5);
  EXPECT_EQ(c[3], 9);
  c.InsertAt(1, 4);
  // Size() + 1 is 5 here, the position just past the last element, so the insertion acts as an
  // append.
  c.InsertAt(c.Size() + 1, 10);
  EXPECT_EQ(c, Make({4, 5, 6, 9, 10}));
  c.RemovePosition(2);
  EXPECT_EQ(c, Make({4, 6, 9, 10}));
}

TEST(QVRRawCollTest, LocateFindsFirstAtOrAfterStart) {
  QVRRawCollint c = Make({3, 7, 3, 8});
  EXPECT_EQ(c.Locate(3), 1);
  // The start skips the match at 1, yet the result still counts from the front of the collection.
  EXPECT_EQ(c.Locate(3, 2), 3);
  EXPECT_EQ(c.Locate(42), 0);
  EXPECT_EQ(QVRRawCollint().Locate(3), 0);
}

TEST(QVRRawCollTest, RemoveValueAndDuplicatesKeepOrder) {
  QVRRawCollint c = Make({2, 9, 2, 4, 9, 1});
  // The 2 is the position of the first 9, not the number removed: the later 9 stays.
  EXPECT_EQ(c.RemoveValue(9), 2);
  EXPECT_EQ(c.RemoveValue(42), 0);
  EXPECT_EQ(c, Make({2, 2, 4, 9, 1}));
  c.RemoveDuplicates();
  EXPECT_EQ(c, Make({2, 4, 9, 1}));
}

TEST(QVRRawCollTest, CopiesAreIndependent) {
  QVRRawCollint a = Make({1, 2});
  QVRRawCollint b = a;
  b[1] = 7;
  EXPECT_EQ(a[1], 1);
}

TEST(QVRListPtrTest, HoldsNoOwnershipAndLocatesPointers) {
  int x = 0, y = 0;
  QVRListPtr<int> l;
  l.Append(&x);
  l.Append(&y);
  l.Append(&x);
  EXPECT_EQ(l.Locate(&x), 1);
  EXPECT_EQ(l.Locate(&x, 2), 3);
  QVRListPtr<int> copy = l;
  // x and y live on the stack, so the list must drop its pointers without deleting them.
  l.RemoveAll();
  EXPECT_EQ(copy.Size(), 3);
  EXPECT_EQ(copy[2], &y);
}

TEST(QVRHTableTest, AbsentKeyGivesDefault) {
  QVRMapOfIntToInt m;
  m.Insert(4, 12);
  m.Insert(4, 13);
  EXPECT_EQ(m.Locate(4), 13);
  // A stored 0 would read the same as an absent key.
  EXPECT_EQ(m.Locate(5), 0);
  QVRMapOfPtrToInt p;
  int k = 0;
  p.Insert(&k, 1);
  EXPECT_EQ(p.Locate(&k), 1);
  EXPECT_EQ(p.Locate(nullptr), 0);
}

struct BadIndexCase {
  const char* name;
  int size;
  int index;
};

class QVRRawCollDeathTest : public ::testing::TestWithParam<BadIndexCase> {};

TEST_P(QVRRawCollDeathTest, OutOfRangeStopsWithTheListMessage) {
  const BadIndexCase& c = GetParam();
  QVRRawCollint coll;
  for (int i = 0; i < c.size; ++i) coll.Append(i);
  QVRListPtr<int> list;
  for (int i = 0; i < c.size; ++i) list.Append(nullptr);
  // The expected text is a regular expression matched against the dying child process's stderr.
  EXPECT_DEATH((void)coll[c.index], "iPos > 0 && iPos <= _Size");
  EXPECT_DEATH((void)list[c.index], "iPos > 0 && iPos <= _Size");
}

INSTANTIATE_TEST_SUITE_P(Cases, QVRRawCollDeathTest,
                         ::testing::Values(BadIndexCase{"zero", 3, 0}, BadIndexCase{"past_end", 3, 4},
                                           BadIndexCase{"negative", 3, -1}, BadIndexCase{"empty", 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QVRRawCollDeathTest, InsertOutsideRangeStops) {
  QVRRawCollint c = Make({1, 2});
  // With two elements positions 1 to 3 are accepted, so 0 and 4 are the nearest refused.
  EXPECT_DEATH(c.InsertAt(0, 5), "iPos >= 1 && iPos <= _Size\\+1");
  EXPECT_DEATH(c.InsertAt(4, 5), "iPos >= 1 && iPos <= _Size\\+1");
}
