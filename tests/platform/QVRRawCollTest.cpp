#include <gtest/gtest.h>

#include "QVRRawColl.h"

TEST(QVRRawCollTest, Placeholder) { EXPECT_EQ(QVRRawCollint().Size(), 0); }
