/*
 * Checks what a polygon keeps beside its bare geometry: attributes attached to points and
 * triangles, its free edges, and sub-polygons cut out of it, plus the boundary test of a poly
 * mesh. Test meshes are turned into polygons owned by the fixture's factory, edited or queried by
 * number, and handed back at the end. The attribute test depends on its order of calls, since
 * numbers shift at Compact and not at the removal before it.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "QVRFyrAttribute.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"

namespace {

// TearDown fails when a polygon is still live, so a test has to pass each polygon it makes or
// derives to m_factory.Remove.
class QVRFyrPolygonAttributesTest : public ::testing::Test {
protected:
  void TearDown() override { EXPECT_EQ(m_factory.GetLiveCount(), 0) << "objects left in the factory"; }
  QVRFyrPolygon* Make(const QVRTestMesh& mesh) { return QVRTestMeshes::ToPolygon(m_factory, mesh); }
  QVRGeoFactory m_factory;
};

TEST_F(QVRFyrPolygonAttributesTest, AttachmentsFollowLiveNumbersThroughRemovalAndCompact) {
  QVRFyrPolygon* p = Make(QVRTestMeshes::Grid(2));  // 9 points, 8 triangles
  QVRFyrAttribute a, b, c;
  EXPECT_EQ(p->GetVertexAttribute(5), nullptr);
  EXPECT_TRUE(p->SetVertexAttribute(9, &a));
  EXPECT_TRUE(p->SetTriangleAttribute(8, &b));
  EXPECT_TRUE(p->SetTriangleAttribute(3, &c));
  {
    // The capture lives in its own block, so it covers just the refused calls.
    QVRTestDebugCapture debug;
    EXPECT_FALSE(p->SetVertexAttribute(10, &a));
    EXPECT_FALSE(p->SetTriangleAttribute(0, &a));
    EXPECT_TRUE(debug.Contains("no point number 10"));
  }
  EXPECT_EQ(p->GetVertexAttribute(10), nullptr);
  EXPECT_EQ(p->GetVertexAttribute(9), &a);

  // Triangle 1 goes: triangle 8 moves to number 7, triangle 3 to number 2.
  ASSERT_TRUE(p->RemoveTriangle(1));
  // Before Compact the removed number is a gap that answers null; triangle 2 has not moved into it
  // yet.
  EXPECT_EQ(p->GetTriangleAttribute(1), nullptr);
  p->Compact();
  EXPECT_EQ(p->GetTriangleAttribute(7), &b);
  EXPECT_EQ(p->GetTriangleAttribute(2), &c);
  EXPECT_EQ(p->GetTriangleAttribute(8), nullptr);
  EXPECT_EQ(p->GetVertexAttribute(9), &a);

  // Removing a point drops its own attachment and those of its triangles.
  ASSERT_TRUE(p->RemovePoint(9));
  EXPECT_EQ(p->GetTriangleAttribute(7), nullptr);
  // Setting null is a valid call that clears the attachment and reports success.
  EXPECT_TRUE(p->SetTriangleAttribute(2, nullptr));
  EXPECT_EQ(p->GetTriangleAttribute(2), nullptr);
  m_factory.Remove(p, 0);
}

TEST_F(QVRFyrPolygonAttributesTest, FreeEdgesAreTheBorderSides) {
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    int count;
  };
  // Two triangles have 6 sides, of which the shared one takes up 2, leaving 4. Grid(3) has 3
  // border sides along each of its 4 borders, so 12.
  const Case cases[] = {
      {"tetrahedron", QVRTestMeshes::Tetrahedron(), 0},
      {"two triangles", QVRTestMeshes::TwoTrianglesSharingAnEdge(), 4},
      {"grid 3", QVRTestMeshes::Grid(3), 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRFyrPolygon* p = Make(c.mesh);
    int count = -1;
    int* pairs = nullptr;
    ASSERT_TRUE(p->GetFreeEdges(count, pairs));
    EXPECT_EQ(count, c.count);
    for (int k = 0; k < count; ++k) {
      int t1 = 0, t2 = 0;
      // A free edge is one with a single triangle around it. The pairs array holds two point
      // numbers per edge.
      EXPECT_EQ(p->GetTrianglesAroundEdge(pairs[2 * k], pairs[2 * k + 1], t1, t2), 1);
    }
    delete[] pairs;
    m_factory.Remove(p, 0);
  }
}

TEST_F(QVRFyrPolygonAttributesTest, SubPolygonKeepsPointNumbers) {
  QVRFyrPolygon* p = Make(QVRTestMeshes::Grid(2));
  // Triangles 7 and 8 are the square (1, 1): points 5, 6, 9, 8; triangle 8 listed twice.
  const int list[] = {8, 7, 8};
  QVRFyrPolygon* sub = p->CreateSubPolygon(3, list);
  ASSERT_NE(sub, nullptr);
  // The repeated 8 is taken once, so three entries give two triangles.
  EXPECT_EQ(sub->GetNbTriangles(false), 2);
  EXPECT_EQ(sub->GetNbVertices(), 4);
  std::set<int> vertices;
  // The vertex numbers have gaps here, so the loop runs to the highest number, not to the vertex
  // count.
  for (int v = 1; v <= sub->GetMaxVertexNumber(); ++v)
    if (sub->IsAVertex(v)) vertices.insert(v);
  EXPECT_EQ(vertices, (std::set<int>{5, 6, 8, 9}));
  int original[3], copied[3];
  p->GetTriangle(8, original);
  sub->GetTriangle(1, copied);
  // Triangles are renumbered in list order, unlike points: source triangle 8 comes first and
  // becomes 1. Comparing sets leaves the corner order open.
  EXPECT_EQ(std::set<int>(original, original + 3), std::set<int>(copied, copied + 3));
  QVRMathPoint a, b;
  ASSERT_TRUE(sub->GetVertexCoordinates(9, a));
  p->GetVertexCoordinates(9, b);
  EXPECT_EQ(a, b);
  EXPECT_EQ(sub->GetVertexOfPoint(1), 0);
  EXPECT_EQ(sub->GetFactory(), &m_factory);

  // Triangle 1 exists but 99 does not; one bad entry refuses the whole list.
  const int dead[] = {1, 99};
  EXPECT_EQ(p->CreateSubPolygon(2, dead), nullptr);
  EXPECT_EQ(p->CreateSubPolygon(0, list), nullptr);
  EXPECT_EQ(p->CreateSubPolygon(1, nullptr), nullptr);
  m_factory.Remove(sub, 0);
  m_factory.Remove(p, 0);
}

TEST_F(QVRFyrPolygonAttributesTest, BoundaryVerticesOfAPolyMesh) {
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(2));
  // In the 3 by 3 points of Grid(2) only the centre, number 5, is off the border.
  for (int v = 1; v <= 9; ++v) EXPECT_EQ(mesh->IsBoundaryVertex(v), v != 5) << v;
  EXPECT_FALSE(mesh->IsBoundaryVertex(10));
  mesh->Release();
  QVRIPolyMesh* closed = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Tetrahedron());
  for (int v = 1; v <= 4; ++v) EXPECT_FALSE(closed->IsBoundaryVertex(v));
  closed->Release();
}

}  // namespace
