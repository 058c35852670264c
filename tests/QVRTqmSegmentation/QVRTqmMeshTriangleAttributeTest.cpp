/*
 * Checks the per-triangle record on its own: which fields SetData replaces, how the flags share
 * storage without disturbing each other, and that a pointer to either base leads back to the same
 * record.
 */
#include <gtest/gtest.h>

#include "QVRTqmMeshTriangleAttribute.h"

namespace {

TEST(QVRTqmMeshTriangleAttributeTest, SetDataCopiesOnlyTheGivenArrays) {
  QVRTqmMeshTriangleAttribute record;
  const double normal[3] = {0.0, 0.0, 1.0}, center[3] = {1.0, 2.0, 3.0}, lengths[3] = {3.0, 4.0, 5.0};
  record.SetData(7, normal, center, 6.0, lengths);
  EXPECT_EQ(record.GetNum(), 7);
  EXPECT_DOUBLE_EQ(record.GetNormal()[2], 1.0);
  EXPECT_DOUBLE_EQ(record.GetCenter()[1], 2.0);
  EXPECT_DOUBLE_EQ(record.GetPerimeter(), 12.0);

  // Null arrays leave normal, center and edge lengths as the first call set them, while number and
  // area are replaced.
  record.SetData(8, nullptr, nullptr, 2.5, nullptr);
  EXPECT_EQ(record.GetNum(), 8);
  EXPECT_DOUBLE_EQ(record.GetArea(), 2.5);
  EXPECT_DOUBLE_EQ(record.GetNormal()[2], 1.0);
  EXPECT_DOUBLE_EQ(record.GetCenter()[0], 1.0);
  EXPECT_DOUBLE_EQ(record.GetEdgeLength(2), 5.0);
  // Valid edge indices are 0 to 2; others on either side give 0.0 instead of reading past the
  // array.
  for (int i : {-1, 3, 1 << 30}) EXPECT_EQ(record.GetEdgeLength(i), 0.0) << i;
  EXPECT_DOUBLE_EQ(QVRTqmMeshTriangleAttribute().GetPerimeter(), 0.0);
}

TEST(QVRTqmMeshTriangleAttributeTest, FlagBitsAreIndependent) {
  QVRTqmMeshTriangleAttribute record;
  record.SetInsideFinalRegion(5);
  record.SetTempFlag(1);
  record.SetSharpTriangle(2);
  EXPECT_EQ(record.IsSharpTriangle(), 1);
  // GetTempFlag returns the masked bit, 64 when set, whereas the other two getters give 0 or 1
  // even after 5 or 2 was stored.
  EXPECT_EQ(record.GetTempFlag(), 64);
  record.SetSharpTriangle(0);
  EXPECT_EQ(record.IsSharpTriangle(), 0);
  EXPECT_EQ(record.IsInsideFinalRegion(), 1);
  EXPECT_EQ(record.GetTempFlag(), 64);
  record.SetTempFlag(0);
  EXPECT_EQ(record.GetTempFlag(), 0);
  EXPECT_EQ(record.IsInsideFinalRegion(), 1);
}

TEST(QVRTqmMeshTriangleAttributeTest, RecordIsSeenThroughEitherBase) {
  QVRTqmMeshTriangleAttribute record;
  record.SetTrianglePosition(QVRTqmMeshTrianglePosition_NoBorderEdge);
  QVRTqmPolyMeshAttribute* layerView = &record;
  QVRFyrAttribute* polygonView = &record;
  // The two bases may lie at different addresses within the record, so each cast has to adjust the
  // pointer back.
  EXPECT_EQ(static_cast<QVRTqmMeshTriangleAttribute*>(layerView), &record);
  EXPECT_EQ(dynamic_cast<QVRTqmMeshTriangleAttribute*>(polygonView), &record);
  QVRTqmMeshTriangleAttribute copy(record);
  EXPECT_EQ(copy.GetTrianglePosition(), QVRTqmMeshTrianglePosition_NoBorderEdge);
}

}  // namespace
