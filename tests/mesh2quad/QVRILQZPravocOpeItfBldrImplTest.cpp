#include "QVRTqmBaseMeshServices.h"

#include <gtest/gtest.h>

#include <cstring>

#include "QVRBaseUnknown.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRILQZPravocOpeItfBldr.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

namespace {

/// The services interface as another module reaches it: through the object model.
QVRILQZPravocOpeItfBldr* Builder() {
  return static_cast<QVRILQZPravocOpeItfBldr*>(QVRFillDictionary::Create(IID_QVRILQZPravocOpeItfBldr));
}

}  // namespace

TEST(QVRILQZPravocOpeItfBldrImplTest, RegisteredAtLoadAndReferenceCounted) {
  EXPECT_STREQ(QVRFillDictionary::ProviderOf(IID_QVRILQZPravocOpeItfBldr), "QVRILQZPravocOpeItfBldrImpl");
  QVRILQZPravocOpeItfBldr* builder = Builder();
  ASSERT_NE(builder, nullptr);
  EXPECT_TRUE(builder->IsAKindOf("QVRILQZPravocOpeItfBldr"));
  EXPECT_TRUE(builder->IsAKindOf("QVRBaseUnknown"));
  EXPECT_TRUE(builder->IsAKindOf("QVRPWXObjectBuilder"));  // as registered
  EXPECT_FALSE(builder->IsAKindOf("QVRTqmMesh2Quad"));
  void* again = nullptr;
  ASSERT_EQ(builder->QueryInterface(IID_QVRILQZPravocOpeItfBldr, &again), 0);
  EXPECT_EQ(again, builder);
  EXPECT_NE(builder->QueryInterface("QVRUnknownInterface", &again), 0);
  EXPECT_EQ(again, nullptr);
  EXPECT_EQ(builder->Release(), 1u);
  EXPECT_EQ(builder->Release(), 0u);
  EXPECT_EQ(QVRFillDictionary::Create("QVRUnknownInterface"), nullptr);
}

// The forwarders give what the services give, with the fixed trailing arguments.
TEST(QVRILQZPravocOpeItfBldrImplTest, ForwardsToTheServices) {
  QVRGeoFactory factory;
  QVRILQZPravocOpeItfBldr* builder = Builder();
  ASSERT_NE(builder, nullptr);
  QVRFyrPolygon* sphere = QVRTestMeshes::ToPolygon(factory, QVRTestSurfaces::Sphere(12, 6, 1.0));
  double area[2] = {0, 0}, volume[2] = {0, 0};
  int components[2] = {0, 0}, closed[2] = {0, 0};
  builder->ComputePolygonAreaVolumeFromWUD(sphere, area[0], volume[0], components[0], closed[0], true);
  QVRTqmBaseMeshServices::ComputePolygonAreaVolumeFromWUD(sphere, area[1], volume[1], components[1], closed[1], true);
  EXPECT_EQ(area[0], area[1]);
  EXPECT_EQ(volume[0], volume[1]);
  EXPECT_EQ(closed[0], 1);

  // CopyMesh of a polygon, reoriented.
  QVRFyrPolygon* copy = builder->CopyMesh(sphere);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetNbTriangles(false), sphere->GetNbTriangles(false));

  // RefineMesh without its flags: the older path, run on to the target.
  QVRFyrPolygon* refined[2] = {builder->CopyMesh(sphere), builder->CopyMesh(sphere)};
  builder->RefineMesh(&factory, refined[0], 400);
  QVRTqmBaseMeshServices::RefineMesh(&factory, refined[1], 400, false, false);
  EXPECT_GT(refined[0]->GetNbTriangles(false), sphere->GetNbTriangles(false));
  EXPECT_EQ(refined[0]->GetNbTriangles(false), refined[1]->GetNbTriangles(false));

  double mean[2] = {0, 0};
  builder->EstimateMeanEdgeOfMesh(sphere, mean[0]);
  QVRTqmBaseMeshServices::EstimateMeanEdgeOfMesh(sphere, mean[1]);
  EXPECT_EQ(mean[0], mean[1]);
  for (QVRFyrPolygon* p : {copy, refined[0], refined[1], sphere}) factory.Remove(p);
  builder->Release();
}
