#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "QVRCloudPolygonize.h"
#include "QVRResult.h"

namespace {

TEST(QVRCloudPolygonizeTest, OneTriangleNamesItsPointsByOffset) {
  const float xyz[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  QVRCloudPolygonizeTo2DOper oper(3, xyz);
  const double origin[3] = {0, 0, 0}, first[3] = {1, 0, 0}, second[3] = {0, 1, 0}, normal[3] = {0, 0, 1};
  oper.SetProjectPlane(origin, first, second, normal);
  ASSERT_EQ(oper.Run(), QVR_S_OK);
  int count = 0;
  int* indices = nullptr;
  oper.GetResult(count, indices);
  std::unique_ptr<int[]> owned(indices);
  ASSERT_EQ(count, 3);
  // Counter-clockwise about +z: 0, 3, 6 up to rotation.
  int k = 0;
  while (indices[k] != 0) ++k;
  EXPECT_EQ(indices[(k + 1) % 3], 3);
  EXPECT_EQ(indices[(k + 2) % 3], 6);
}

TEST(QVRCloudPolygonizeTest, RepeatedPointIsLeftOutAndBadPointsFail) {
  const float square[] = {0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1, 1, 0, 1};  // the last repeats the second
  float min[3], max[3];
  QVRFyrBscServices::GetMinMaxCoords(5, square, nullptr, 3, min, max);
  EXPECT_EQ(min[2], 1.0f);
  EXPECT_EQ(max[0], 1.0f);
  QVRCloudPolygonizeTo3DOper oper(square, 5, min, max);
  ASSERT_EQ(oper.Run(), QVR_S_OK);
  int count = 0;
  int* indices = nullptr;
  oper.GetResult(indices, count);
  std::unique_ptr<int[]> owned(indices);
  ASSERT_EQ(count, 6);
  std::set<int> used(indices, indices + count);
  EXPECT_EQ(used, (std::set<int>{0, 3, 6, 9}));

  const float nan[] = {0, 0, 0, 1, 0, 0, std::numeric_limits<float>::quiet_NaN(), 1, 0};
  QVRCloudPolygonizeTo2DOper bad(3, nan);
  EXPECT_EQ(bad.Run(), QVR_E_FAIL);
  QVRCloudPolygonizeTo2DOper none(-1, nullptr);
  EXPECT_EQ(none.Run(), QVR_E_FAIL);
}

}  // namespace
