/*
 * Checks the attribute's zero defaults, its setter, and that copying and assignment carry the data
 * over.
 */
#include <gtest/gtest.h>

#include "QVRTqmTolVertexAttribute.h"

namespace {

TEST(QVRTqmTolVertexAttributeTest, HoldsAVertexNumberAndATolerance) {
  QVRTqmTolVertexAttribute attribute;
  EXPECT_EQ(attribute.GetNum(), 0);
  EXPECT_EQ(attribute.GetTol(), 0.0);
  attribute.SetData(7, 0.5);
  EXPECT_EQ(attribute.GetNum(), 7);
  // Exact comparison works because 0.5 has an exact binary representation.
  EXPECT_EQ(attribute.GetTol(), 0.5);
  QVRTqmTolVertexAttribute copy(attribute), assigned;
  assigned = attribute;
  EXPECT_EQ(copy.GetNum(), 7);
  EXPECT_EQ(assigned.GetTol(), 0.5);
}

}  // namespace
