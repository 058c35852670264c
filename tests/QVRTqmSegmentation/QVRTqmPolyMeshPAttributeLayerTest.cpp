/*
 * Drives the vertex and triangle attribute layers of a polygon mesh through size, range and
 * liveness checks. The two layer classes share no call names for access, so a table of lambdas
 * over void* lets one test body run on both. Numbers start at 1, and the last argument of the
 * accessors turns the check for a live vertex or triangle on (1) or off (0). Layers are released
 * before the mesh they were created on.
 */
#include <gtest/gtest.h>

#include <functional>

#include "QVRTqmMeshClusterElement.h"
#include "QVRTqmMeshTriangleAttribute.h"
#include "QVRTqmPolyMeshTrianglePAttributeLayer.h"
#include "QVRTqmPolyMeshVertexPAttributeLayer.h"

#include "QVRIPolyMesh.h"
#include "QVRPolyMeshImpl.h"
#include "QVRTestMeshes.h"

namespace {

// One layer kind seen through the same calls.
struct LayerKind {
  const char* name;
  // The layer type is lost here, so the other functions of the same entry must cast back to the
  // very class this one created.
  std::function<void*(QVRIPolyMesh&)> create;
  std::function<unsigned(void*)> size;
  std::function<void(void*, int, QVRTqmPolyMeshAttribute*, unsigned char)> set;
  std::function<QVRTqmPolyMeshAttribute*(void*, int, unsigned char)> get;
  std::function<void(void*)> release;
};

using VLayer = QVRTqmPolyMeshVertexPAttributeLayer;
using TLayer = QVRTqmPolyMeshTrianglePAttributeLayer;

const LayerKind kKinds[] = {
    {"vertices", [](QVRIPolyMesh& m) -> void* { return QVRCreatePolyMeshVertexPAttributeLayer(m); },
     [](void* l) { return static_cast<VLayer*>(l)->GetSize(); },
     [](void* l, int n, QVRTqmPolyMeshAttribute* a, unsigned char c) { static_cast<VLayer*>(l)->SetVertexAttribute(n, a, c); },
     [](void* l, int n, unsigned char c) { return static_cast<VLayer*>(l)->GetVertexAttribute(n, c); },
     [](void* l) { static_cast<VLayer*>(l)->Release(); }},
    {"triangles", [](QVRIPolyMesh& m) -> void* { return QVRCreatePolyMeshTrianglePAttributeLayer(m); },
     [](void* l) { return static_cast<TLayer*>(l)->GetSize(); },
     [](void* l, int n, QVRTqmPolyMeshAttribute* a, unsigned char c) { static_cast<TLayer*>(l)->SetTriangleAttribute(n, a, c); },
     [](void* l, int n, unsigned char c) { return static_cast<TLayer*>(l)->GetTriangleAttribute(n, c); },
     [](void* l) { static_cast<TLayer*>(l)->Release(); }},
};

TEST(QVRTqmPolyMeshPAttributeLayerTest, ChecksGuardLiveNumbersAndTheRange) {
  for (const LayerKind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(2));  // 9 vertices, 8 triangles
    void* layer = kind.create(*mesh);
    ASSERT_NE(layer, nullptr);
    const unsigned size = kind.size(layer);
    EXPECT_EQ(size, kind.name[0] == 'v' ? 9u : 8u);
    // The layer hands back this same address, not a copy, so the attribute must stay alive while
    // it is read through the layer.
    QVRTqmMeshTriangleAttribute a;
    kind.set(layer, static_cast<int>(size), &a, 1);
    // The size is itself the last valid number: 9 for the vertices, 8 for the triangles. One more
    // is refused with either flag.
    EXPECT_EQ(kind.get(layer, static_cast<int>(size), 1), &a);
    EXPECT_EQ(kind.get(layer, static_cast<int>(size) + 1, 1), nullptr);
    EXPECT_EQ(kind.get(layer, static_cast<int>(size) + 1, 0), nullptr);
    kind.set(layer, static_cast<int>(size) + 1, &a, 0);  // out of range: ignored
    // Zero lies below the range, and switching the check off does not make it a usable number.
    kind.set(layer, 0, &a, 0);
    EXPECT_EQ(kind.get(layer, 0, 0), nullptr);
    kind.release(layer);
    mesh->Release();
  }
}

TEST(QVRTqmPolyMeshPAttributeLayerTest, DeadTriangleRefusesCheckedAccess) {
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(2));
  TLayer* layer = QVRCreatePolyMeshTrianglePAttributeLayer(*mesh);
  // The layer was sized before the removal, so 3 is still in its range of 1 to 8 but no longer
  // names a live triangle.
  ASSERT_TRUE(mesh->RemoveTriangle(3));
  QVRTqmMeshTriangleAttribute a;
  layer->SetTriangleAttribute(3, &a, 1);
  // Reading unchecked shows that the checked write stored nothing; a checked read would give null
  // either way.
  EXPECT_EQ(layer->GetTriangleAttribute(3, 0), nullptr);
  layer->SetTriangleAttribute(3, &a, 0);
  EXPECT_EQ(layer->GetTriangleAttribute(3, 0), &a);
  // The attribute is still stored from the unchecked write, yet a checked read hides it.
  EXPECT_EQ(layer->GetTriangleAttribute(3, 1), nullptr);
  layer->Release();
  mesh->Release();
}

TEST(QVRTqmPolyMeshPAttributeLayerTest, EmptyMeshGivesAnEmptyLayer) {
  QVRIPolyMesh* mesh = QVRPolyMeshImpl::New();
  VLayer* vertices = QVRCreatePolyMeshVertexPAttributeLayer(*mesh);
  TLayer* triangles = QVRCreatePolyMeshTrianglePAttributeLayer(*mesh);
  EXPECT_EQ(vertices->GetSize(), 0u);
  EXPECT_EQ(triangles->GetSize(), 0u);
  QVRTqmMeshClusterElement element;
  // 1 is the lowest number a filled layer accepts, so refusing it here shows that no slot exists.
  vertices->SetVertexAttribute(1, &element, 1);
  EXPECT_EQ(vertices->GetVertexAttribute(1, 1), nullptr);
  EXPECT_EQ(triangles->GetTriangleAttribute(1, 1), nullptr);
  vertices->Release();
  triangles->Release();
  mesh->Release();
}

TEST(QVRTqmPolyMeshPAttributeLayerTest, ElementReadBackFromTheLayerIsTheWholeRecord) {
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Triangle());
  VLayer* layer = QVRCreatePolyMeshVertexPAttributeLayer(*mesh);
  QVRTqmMeshClusterElement element(2, 0.5, 1.5);
  layer->SetVertexAttribute(2, &element, 1);
  // The layer returns the base type; the downcast holds only because a cluster element was stored
  // under this number.
  auto* back = static_cast<QVRTqmMeshClusterElement*>(layer->GetVertexAttribute(2, 1));
  ASSERT_EQ(back, &element);
  EXPECT_EQ(back->GetVertexNum(), 2);
  layer->Release();
  mesh->Release();
}

}  // namespace
