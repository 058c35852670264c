/*
 * Checks an integer array that stores its values in pages of 8192 and finds them through a page
 * table growing by 100 entries. Values are appended, then read by position from 1, while the tests
 * follow the byte count, the table capacity and the memory booked under the array's tag.
 */
#include <gtest/gtest.h>

#include "QVRTqmPagedIntArray.h"

#include "QVRPWXError.h"

namespace {

TEST(QVRTqmPagedIntArrayTest, PagesKeepTheirValuesAsTheArrayGrows) {
  const long long booked = QVRPWXemBooked(QVRTqmPagedIntArray::kMemoryTag);
  {
    QVRTqmPagedIntArray values;
    EXPECT_EQ(values.GetDynamicMemoryBytes(), 0u);
    for (int i = 1; i <= 8192; ++i) ASSERT_EQ(values.Append(3 * i), static_cast<std::uint32_t>(i));
    const int* first = &values[1];
    // The table takes 100 * 8 = 800 bytes and one page 8192 * 4 = 32768, together 33568.
    EXPECT_EQ(values.GetDynamicMemoryBytes(), 100u * 8 + 8192u * 4);
    EXPECT_EQ(values.Append(-1), 8193u) << "the 8193rd value opens the second page";
    EXPECT_EQ(values.GetDynamicMemoryBytes(), 100u * 8 + 2 * 8192u * 4);
    // Growth adds a page instead of moving the old one, so addresses taken earlier stay valid.
    EXPECT_EQ(&values[1], first) << "stored values do not move";
    for (int i = 1; i <= 8192; ++i) ASSERT_EQ(values[i], 3 * i);
    EXPECT_EQ(values[8193], -1);
    EXPECT_GT(QVRPWXemBooked(QVRTqmPagedIntArray::kMemoryTag), booked);
  }
  EXPECT_EQ(QVRPWXemBooked(QVRTqmPagedIntArray::kMemoryTag), booked) << "every page is given back";
}

TEST(QVRTqmPagedIntArrayTest, PageTableGrowsByOneHundredEntries) {
  QVRTqmPagedIntArray values;
  // These 819200 values fill exactly 100 pages, so the next one needs page 101 and a larger table.
  // Value i sits at position i + 1.
  for (int i = 0; i < 100 * 8192; ++i) values.Append(i);
  EXPECT_EQ(values.GetPageTableCapacity(), 100u);
  values.Append(7);
  EXPECT_EQ(values.GetPageTableCapacity(), 200u);
  EXPECT_EQ(values[100 * 8192 + 1], 7);
  EXPECT_EQ(values[100 * 8192], 100 * 8192 - 1);
}

// Valid positions run from 1 to the count, so 0 throws as well as 3 when two values are stored.
TEST(QVRTqmPagedIntArrayTest, RemoveAllAndAccessOutsideTheCount) {
  QVRTqmPagedIntArray values;
  EXPECT_TRUE(values.RemoveAll());
  EXPECT_EQ(values.Size(), 0u);
  EXPECT_THROW(values[1], QVRPWXIndexOutOfRangeError);
  values.Append(4);
  values.Append(5);
  EXPECT_THROW(values[0], QVRPWXIndexOutOfRangeError);
  EXPECT_THROW(values[3], QVRPWXIndexOutOfRangeError);
  try {
    values[3];
  } catch (const QVRPWXIndexOutOfRangeError& error) {
    EXPECT_EQ(error.GetPosition(), 3);
  }
  EXPECT_TRUE(values.RemoveAll());
  EXPECT_EQ(values.Size(), 0u);
  EXPECT_EQ(values.GetPageTableCapacity(), 0u);
  EXPECT_EQ(values.Append(9), 1u) << "the next append starts a new table";
  EXPECT_EQ(values[1], 9);
}

}  // namespace
