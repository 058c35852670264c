// A base mesh handed out for a polygon follows it: same topology, and near it both ways.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "qvrtqm_follows_input.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRObjBaseMeshIO.h"
#include "QVRObjFile.h"
#include "QVRRefHolder.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

namespace {

struct FollowCase {
  const char* name;
  double shift;         // along x, as a share of the box's diagonal
  bool dropOneFace;     // the base mesh loses a face: a border the box has not
  bool follows;
  const char* reason;   // a word of `why` when it does not follow
};

class QVRTqmFollowsInputTest : public ::testing::TestWithParam<FollowCase> {};

TEST_P(QVRTqmFollowsInputTest, BaseMeshOfTheBoxFollowsItOnlyWhenNearAndOfItsTopology) {
  const FollowCase& c = GetParam();
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, QVRTestSurfaces::Box(4, 1.0));
  ASSERT_NE(polygon, nullptr);
  // The base mesh: the unit box's twelve triangles, moved along x.
  const QVRTestMesh box = QVRTestSurfaces::Box(1, 1.0);
  const double diagonal = std::sqrt(3.0);
  QVRObjFile obj;
  for (const QVRMathPoint& p : box.points) {
    obj.xyz.push_back(p.x() + c.shift * diagonal);
    obj.xyz.push_back(p.y());
    obj.xyz.push_back(p.z());
  }
  for (size_t t = c.dropOneFace ? 1 : 0; t < box.triangles.size(); ++t)
    obj.faces.push_back({box.triangles[t][0] - 1, box.triangles[t][1] - 1, box.triangles[t][2] - 1});
  std::string error;
  const auto mesh = QVRRefHolder<QVRDylMesh>::Adopt(QVRObjBaseMeshIO::FromObj(obj, c.name, error));
  ASSERT_TRUE(mesh) << error;
  std::string why;
  EXPECT_EQ(FollowsInput(mesh.Get(), polygon, 0.05, why), c.follows) << why;
  if (c.follows) EXPECT_TRUE(why.empty()) << why;
  else EXPECT_NE(why.find(c.reason), std::string::npos) << why;
  factory.Remove(polygon, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QVRTqmFollowsInputTest,
    ::testing::Values(FollowCase{"same", 0.0, false, true, ""}, FollowCase{"near", 0.02, false, true, ""},
                      FollowCase{"far", 0.1, false, false, "of the diagonal"},
                      FollowCase{"open", 0.0, true, false, "topology"}),
    [](const ::testing::TestParamInfo<FollowCase>& info) { return std::string(info.param.name); });

}  // namespace
