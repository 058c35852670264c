#include "QVRSubdivMesh.h"

#include <gtest/gtest.h>

#include <vector>

#include "QVRDylMesh.h"
#include "QVRGeoFactory.h"

namespace {

// The surface keeps its base mesh alive until the factory removes it, and no longer.
TEST(QVRSubdivMeshTest, HoldsItsBaseMeshUntilRemoved) {
  const int live = QVRDylMeshBase::GetNbLiveMeshes();
  QVRGeoFactory factory;
  QVRDylMesh* mesh = QVRDylCreateMesh();
  QVRSubdivMesh* first = factory.CreateSubdivMesh(mesh);
  QVRSubdivMesh* second = factory.CreateSubdivMesh(mesh);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->GetBaseMesh(), mesh);
  EXPECT_EQ(mesh->GetRefCount(), 3);
  EXPECT_NE(first->GetTag(), second->GetTag());
  EXPECT_EQ(first->GetTag(), first->GetIdentifier());
  EXPECT_EQ(factory.GetLiveObjects(), (std::vector<QVRGeoObject*>{first, second}));
  mesh->Release();
  EXPECT_EQ(QVRDylMeshBase::GetNbLiveMeshes(), live + 1);
  EXPECT_TRUE(factory.Remove(first));
  EXPECT_EQ(mesh->GetRefCount(), 1);
  EXPECT_EQ(factory.GetLiveObjects(), (std::vector<QVRGeoObject*>{second}));
  EXPECT_TRUE(factory.Remove(second));
  EXPECT_EQ(QVRDylMeshBase::GetNbLiveMeshes(), live);
  EXPECT_EQ(factory.CreateSubdivMesh(nullptr), nullptr);
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

// A surface still in the model goes with its factory, and its mesh with it.
TEST(QVRSubdivMeshTest, TheFactoryTakesItsSurfacesAlong) {
  const int live = QVRDylMeshBase::GetNbLiveMeshes();
  {
    QVRGeoFactory factory;
    QVRDylMesh* mesh = QVRDylCreateMesh();
    factory.CreateSubdivMesh(mesh);
    mesh->Release();
  }
  EXPECT_EQ(QVRDylMeshBase::GetNbLiveMeshes(), live);
}

}  // namespace
