/*
 * Checks the adaptor that lets curvature code read a polygon and a poly mesh through one
 * interface. The twin fixture builds the same mesh both ways and compares the answers for points,
 * normals, neighbours and triangles. Other tests pin down the lifetime rules: the poly mesh
 * adaptor holds a reference until its last Release, while the polygon adaptor opens a session and
 * leaves it open. Some outputs belong to the caller, and some calls leave their output untouched
 * when there is nothing to report.
 */
#include "QVRTqmMeshForCurvature.h"

#include "QVRTqmMeshClusterElement.h"
#include "QVRTqmPolyMeshVertexPAttributeLayer.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"

#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct MeshRelease {
  void operator()(QVRIPolyMesh* mesh) const { mesh->Release(); }
};
using MeshHolder = std::unique_ptr<QVRIPolyMesh, MeshRelease>;

// Ends an adaptor through its reference count, which is also what gives back its reference on a
// poly mesh.
struct AdaptorRelease {
  void operator()(QVRTqmMeshForCurvature* mesh) const { mesh->Release(); }
};
using AdaptorHolder = std::unique_ptr<QVRTqmMeshForCurvature, AdaptorRelease>;

// Reference count of a poly mesh, read without changing it.
long CountOf(QVRIPolyMesh* mesh) {
  // The caller must already hold a reference; otherwise the Release would bring the count to zero
  // and delete the mesh.
  mesh->AddRef();
  return mesh->Release();
}

// The same mesh as a polygon and as a poly mesh, seen through both adaptors.
class MeshForCurvatureTwins : public ::testing::Test {
protected:
  // Adaptor 0 wraps the polygon and adaptor 1 the poly mesh, without an attribute layer. The tests
  // rely on this order.
  void Build(const QVRTestMesh& mesh) {
    m_polygon = QVRTestMeshes::ToPolygon(m_factory, mesh);
    m_polyMesh.reset(QVRTestMeshes::ToPolyMesh(mesh));
    m_adaptors[0].reset(QVRTqmCreateMeshForCurvature(m_polygon));
    m_adaptors[1].reset(QVRTqmCreateMeshForCurvature(m_polyMesh.get(), nullptr));
  }
  // The adaptors go before the polygon is removed from the factory, so none is left on a removed
  // polygon. The poly mesh follows through its holder. Adaptors and polygon are still null if
  // Build never ran.
  ~MeshForCurvatureTwins() override {
    m_adaptors[0].reset();
    m_adaptors[1].reset();
    if (m_polygon) m_factory.Remove(m_polygon, 0);
  }

  QVRGeoFactory m_factory;
  QVRFyrPolygon* m_polygon = nullptr;
  MeshHolder m_polyMesh;
  AdaptorHolder m_adaptors[2];
};

TEST(QVRTqmMeshForCurvatureTest, FactoriesRefuseANullMesh) {
  // The casts choose between the two overloads, which a bare null couldn't do in the first call.
  EXPECT_EQ(QVRTqmCreateMeshForCurvature(static_cast<QVRFyrPolygon*>(nullptr)), nullptr);
  EXPECT_EQ(QVRTqmCreateMeshForCurvature(static_cast<QVRIPolyMesh*>(nullptr), nullptr), nullptr);
}

TEST(QVRTqmMeshForCurvatureTest, PolyMeshAdaptorHoldsOneReferenceUntilReleased) {
  MeshHolder mesh(QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Tetrahedron()));
  // The count is compared with this starting value, so the test doesn't depend on how many
  // references a new mesh has.
  const long before = CountOf(mesh.get());
  QVRTqmMeshForCurvature* adaptor = QVRTqmCreateMeshForCurvature(mesh.get(), nullptr);
  ASSERT_NE(adaptor, nullptr);
  EXPECT_EQ(CountOf(mesh.get()), before + 1);
  // This counts references to the adaptor, not to the mesh: the mesh's count stays at before + 1
  // until the adaptor's last Release.
  EXPECT_EQ(adaptor->AddRef(), 2);
  adaptor->Release();
  EXPECT_EQ(CountOf(mesh.get()), before + 1);
  adaptor->Release();
  EXPECT_EQ(CountOf(mesh.get()), before);
}

TEST(QVRTqmMeshForCurvatureTest, PolygonAdaptorOpensASessionAndLeavesItOpen) {
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Tetrahedron());
  ASSERT_FALSE(polygon->IsInSession());
  QVRTqmMeshForCurvature* adaptor = QVRTqmCreateMeshForCurvature(polygon);
  ASSERT_NE(adaptor, nullptr);
  EXPECT_TRUE(polygon->IsInSession());
  adaptor->Release();
  EXPECT_TRUE(polygon->IsInSession());
  // The adaptor didn't end the session it opened, so the test does it before removing the polygon.
  polygon->EndSession();
  factory.Remove(polygon, 0);
}

TEST_F(MeshForCurvatureTwins, BothMeshKindsAnswerAlike) {
  Build(QVRTestSurfaces::Cylinder(8, 3, 1.0, 2.0));
  for (QVRTqmMeshForCurvature* mesh : {m_adaptors[0].get(), m_adaptors[1].get()}) {
    ASSERT_NE(mesh, nullptr);
    // Four rings of 8 vertices give 32, and 8 x 3 cells of two triangles give 48.
    EXPECT_EQ(mesh->GetNbVertices(), 32);
    EXPECT_EQ(mesh->GetNbTriangles(), 48);
    QVRMathBox box;
    mesh->GetBoundingBox(box);
    EXPECT_NEAR(box.GetHighLimit().z(), 2.0, 1e-12);
  }
  for (int v = 1; v <= 32; ++v) {
    SCOPED_TRACE(v);
    double p[2][3], n[2][3], q[2][3];
    QVRRawCollint neighbours[2], triangles[2];
    for (int k = 0; k < 2; ++k) {
      m_adaptors[k]->GetPoint(v, p[k]);
      m_adaptors[k]->GetVertexCoordinates(v, q[k]);
      m_adaptors[k]->GetVertexNormal(v, n[k], 0);
      EXPECT_TRUE(m_adaptors[k]->GetNeighbourVertices(v, neighbours[k]));
      // The order of neighbours may differ between the mesh kinds, so both lists are sorted before
      // comparison. The triangle lists are compared as they come and must agree in order too.
      std::sort(neighbours[k].Vector().begin(), neighbours[k].Vector().end());
      m_adaptors[k]->GetTrianglesAroundVertex(v, triangles[k]);
    }
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(p[0][c], p[1][c]);
      EXPECT_EQ(q[0][c], p[0][c]);
      EXPECT_NEAR(n[0][c], n[1][c], 1e-12);
    }
    // On a tube along z the normal is nearly radial, so its xy part has a length near 1. The wide
    // tolerance allows for the coarse mesh of 8 sides.
    EXPECT_NEAR(std::hypot(n[0][0], n[0][1]), 1.0, 0.2);
    EXPECT_EQ(neighbours[0], neighbours[1]);
    EXPECT_EQ(triangles[0], triangles[1]);
  }
  // The -1 values differ between neither mesh kind, so what is compared here is that both adaptors
  // give the two triangles in the same order.
  int t1[2] = {-1, -1}, t2[2] = {-1, -1};
  for (int k = 0; k < 2; ++k) m_adaptors[k]->GetEdgeTriangles(1, 9, t1[k], t2[k]);
  EXPECT_EQ(t1[0], t1[1]);
  EXPECT_EQ(t2[0], t2[1]);
  // Edge 1-2 lies on the bottom border: one triangle.
  for (int k = 0; k < 2; ++k) {
    int a = -1, b = -1;
    m_adaptors[k]->GetTrianglesAroundEdge(1, 2, a, b);
    EXPECT_GT(a, 0);
    // Triangle numbers start at 1, so 0 can stand for the missing second triangle.
    EXPECT_EQ(b, 0);
  }
}

TEST_F(MeshForCurvatureTwins, TriangleArraysAreFreedByTheCaller) {
  QVRTestMesh mesh = QVRTestMeshes::TwoTrianglesSharingAnEdge();
  mesh.points.emplace_back(5.0, 5.0, 0.0);  // point 5 has no triangle
  Build(mesh);
  for (QVRTqmMeshForCurvature* m : {m_adaptors[0].get(), m_adaptors[1].get()}) {
    int* triangles = nullptr;
    EXPECT_EQ(m->GetTrianglesAroundVertexArray(1, triangles), 2);
    ASSERT_NE(triangles, nullptr);
    EXPECT_EQ(triangles[0], 1);
    EXPECT_EQ(triangles[1], 2);
    // The array must go back through free, not delete[].
    std::free(triangles);
    int untouched = 0;
    // Pointing at a local variable shows that a vertex without triangles leaves the output pointer
    // alone: there is nothing to free, and a caller must initialise the pointer itself.
    int* kept = &untouched;
    EXPECT_EQ(m->GetTrianglesAroundVertexArray(5, kept), 0);
    EXPECT_EQ(kept, &untouched);
  }
}

TEST_F(MeshForCurvatureTwins, TriangleQueriesFollowEachMeshKind) {
  // Triangle 2 runs the shared edge the same way as triangle 1: it disagrees with its component.
  Build({"disagreeing pair", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{1, 2, 3}, {1, 4, 3}}});
  // The polygon reports 0 for the triangle that disagrees, while the poly mesh reports 1 for the
  // same triangle.
  struct Case {
    const char* name;
    int adaptor;
    int triangle;
    unsigned char orientation;
  } cases[] = {{"polygon, agreeing", 0, 1, 1}, {"polygon, disagreeing", 0, 2, 0}, {"poly mesh", 1, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int v[3] = {0, 0, 0};
    // 7 is neither of the two expected values, so the call must have written the result.
    unsigned char orientation = 7;
    m_adaptors[c.adaptor]->GetTriangle(c.triangle, v, orientation);
    EXPECT_EQ(orientation, c.orientation);
    // Both triangles are stored starting at vertex 1, and a disagreeing orientation doesn't change
    // which vertex comes first.
    EXPECT_EQ(v[0], 1);
  }
  for (int k = 0; k < 2; ++k) {
    double n[3] = {0, 0, 0}, u[3] = {0, 0, 0};
    // Without normalising, the normal's length is twice the area.
    m_adaptors[k]->GetTriangleNormal(1, n, 0);
    m_adaptors[k]->GetTriangleNormal(1, u, 1);
    // Triangle 1 has two perpendicular sides of length 1, so its area is 0.5 and the raw normal
    // has length 1.
    EXPECT_DOUBLE_EQ(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1.0);
    EXPECT_DOUBLE_EQ(u[2], 1.0);
    const int vertices[2] = {3, 4};
    double xyz[6] = {};
    m_adaptors[k]->GetVerticesCoordinates(2, vertices, xyz);
    // Coordinates are packed in the order asked for: xyz[0] is the x of vertex 3 at (1, 1, 0), and
    // xyz[4] is the y of vertex 4 at (0, 1, 0).
    EXPECT_EQ(xyz[0], 1.0);
    EXPECT_EQ(xyz[4], 1.0);
  }
}

TEST(QVRTqmMeshForCurvatureTest, VertexAttributesComeFromThePolygonOrTheLayer) {
  QVRGeoFactory factory;
  const QVRTestMesh grid = QVRTestMeshes::Grid(2);
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, grid);
  MeshHolder mesh(QVRTestMeshes::ToPolyMesh(grid));
  QVRTqmPolyMeshVertexPAttributeLayer* layer = QVRCreatePolyMeshVertexPAttributeLayer(*mesh);
  // One element serves both containers, so both adaptors must return the same address.
  QVRTqmMeshClusterElement element(5, 0.0, 0.0);
  polygon->SetVertexAttribute(5, &element);
  layer->SetVertexAttribute(5, &element, 1);
  AdaptorHolder onPolygon(QVRTqmCreateMeshForCurvature(polygon));
  AdaptorHolder onLayer(QVRTqmCreateMeshForCurvature(mesh.get(), layer));
  AdaptorHolder withoutLayer(QVRTqmCreateMeshForCurvature(mesh.get(), nullptr));
  for (QVRTqmMeshForCurvature* m : {onPolygon.get(), onLayer.get()}) {
    // The attribute comes back as a pointer to the base class, hence the cast before comparing.
    EXPECT_EQ(m->GetVertexAttribute(5), static_cast<QVRFyrAttribute*>(&element));
    EXPECT_EQ(m->GetVertexAttribute(4), nullptr);
  }
  // Without a layer a poly mesh has nowhere to look, and the answer is null instead of a failure.
  EXPECT_EQ(withoutLayer->GetVertexAttribute(5), nullptr);
  // The element lives on the stack, so it is detached before the layer and the polygon are given
  // up.
  polygon->SetVertexAttribute(5, nullptr);
  layer->SetVertexAttribute(5, nullptr, 1);
  layer->Release();
  factory.Remove(polygon, 0);
}

}  // namespace
