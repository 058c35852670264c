/*
 * Covers edits made directly on a mesh: merging and removing vertices, replacing a triangle's
 * corners, and writing positions through a layer. Accepted edits are followed by queries on
 * triangles and adjacency, refused ones by a check that the mesh kept its content. The Mesh
 * wrapper releases its reference when a test ends, including after a failed assertion. The last
 * test covers how the factory creates and drops meshes.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "QVRTestMeshes.h"

#include "QVRIPolyFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRIPolySurfaceVertexPositionLayer.h"
#include "QVRPolyFactoryRetriever.h"

namespace {

// Owns one reference to the mesh. Copying is deleted because a second owner would release the same
// reference again.
class Mesh {
public:
  explicit Mesh(const QVRTestMesh& m) : m_mesh(QVRTestMeshes::ToPolyMesh(m)) {}
  ~Mesh() { m_mesh->Release(); }
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;
  QVRIPolyMesh* operator->() const { return m_mesh; }
  QVRIPolyMesh* get() const { return m_mesh; }

private:
  QVRIPolyMesh* m_mesh;
};

// An empty result stands for a number without a triangle, which lets callers skip the gaps left by
// removals.
std::vector<int> Corners(QVRIPolyMesh* mesh, int t) {
  int c[3] = {0, 0, 0};
  if (!mesh->GetTriangle(t, c)) return {};
  return {c[0], c[1], c[2]};
}

TEST(QVRPolyMeshEditsTest, MergeVerticesRewritesTrianglesAndDropsTheDegenerateOnes) {
  // Grid(1): square (1, 2, 4, 3) split into (1, 2, 4) and (1, 4, 3).
  Mesh mesh(QVRTestMeshes::Grid(1));
  // The first vertex stays and the second goes: (1, 2, 4) becomes (1, 2, 1) and (1, 4, 3) becomes
  // (1, 1, 3), both degenerate.
  ASSERT_TRUE(mesh->MergeVertices(1, 4));
  EXPECT_FALSE(mesh->IsAVertex(4));
  EXPECT_EQ(mesh->GetNbTriangles(), 0) << "both triangles held the edge 1-4";

  Mesh grid(QVRTestMeshes::Grid(2));  // point (i, j) is j 3 + i + 1
  const int before = grid->GetNbTriangles();
  QVRMathPoint kept;
  grid->GetVertexPosition(5, kept);
  // Edge 5-6 belongs to (2, 6, 5) and (5, 6, 9), which collapse. Triangle (2, 3, 6) survives as
  // (2, 3, 5), so 6 of the 8 triangles remain.
  ASSERT_TRUE(grid->MergeVertices(5, 6));
  QVRMathPoint after;
  grid->GetVertexPosition(5, after);
  EXPECT_EQ(after, kept);
  EXPECT_FALSE(grid->IsAVertex(6));
  EXPECT_EQ(grid->GetNbTriangles(), before - 2) << "the two triangles of edge 5-6 go";
  for (int t = 1; t <= grid->GetMaxTriangleNumber(); ++t) {
    std::vector<int> c = Corners(grid.get(), t);
    if (c.empty()) continue;
    EXPECT_EQ(std::set<int>(c.begin(), c.end()).size(), 3u) << "triangle " << t;
    for (int v : c) EXPECT_NE(v, 6);
  }
}

TEST(QVRPolyMeshEditsTest, RefusedEditsLeaveTheMeshAsItWas) {
  Mesh mesh(QVRTestMeshes::TwoTrianglesSharingAnEdge());
  EXPECT_FALSE(mesh->MergeVertices(1, 1));
  EXPECT_FALSE(mesh->MergeVertices(1, 9));
  // Vertex numbers start at 1, so 0 is refused like the unknown number 9.
  EXPECT_FALSE(mesh->MergeVertices(0, 2));
  EXPECT_FALSE(mesh->ModifyTriangle(1, 1, 2, 9));
  EXPECT_FALSE(mesh->ModifyTriangle(5, 1, 2, 3));
  EXPECT_FALSE(mesh->RemoveVertex(9));
  EXPECT_EQ(mesh->GetNbTriangles(), 2);
  EXPECT_EQ(mesh->GetNbVertices(), 4);
  EXPECT_EQ(Corners(mesh.get(), 1), (std::vector<int>{1, 2, 3}));
}

TEST(QVRPolyMeshEditsTest, ModifyTriangleAndRemoveVertexKeepAdjacencyUpToDate) {
  Mesh mesh(QVRTestMeshes::TwoTrianglesSharingAnEdge());
  // The new corners reverse the triangle, from (1, 3, 4) to (3, 1, 4). Both triangles then run
  // from 3 to 1, yet the edge query must still find the two of them.
  ASSERT_TRUE(mesh->ModifyTriangle(2, 3, 1, 4));
  EXPECT_EQ(Corners(mesh.get(), 2), (std::vector<int>{3, 1, 4}));
  int t1 = 0, t2 = 0;
  ASSERT_TRUE(mesh->GetTrianglesAroundEdge(1, 3, t1, t2));
  EXPECT_EQ(t1, 1);
  EXPECT_EQ(t2, 2);
  // Vertex 2 belongs only to triangle 1, which goes with it; triangle 2 keeps its number.
  ASSERT_TRUE(mesh->RemoveVertex(2));
  EXPECT_FALSE(mesh->IsATriangle(1));
  EXPECT_TRUE(mesh->IsATriangle(2));
  QVRRawCollint around;
  mesh->GetTrianglesAroundVertex(1, around);
  EXPECT_EQ(around.Size(), 1);
}

TEST(QVRPolyMeshEditsTest, PositionLayerReadsAndWritesTheMesh) {
  Mesh mesh(QVRTestMeshes::Triangle());
  QVRIPolySurfaceVertexPositionLayer* layer = nullptr;
  ASSERT_EQ(mesh->GetVertexPositionLayer(layer), 0);
  ASSERT_NE(layer, nullptr);
  // The odd start value shows that the failed read of vertex 4 leaves the output alone.
  QVRMathPoint p(7.0, 7.0, 7.0);
  EXPECT_FALSE(layer->GetPosition(4, p));
  EXPECT_EQ(p, QVRMathPoint(7.0, 7.0, 7.0));
  ASSERT_TRUE(layer->SetPosition(2, QVRMathPoint(2.0, 0.0, 1.0)));
  QVRMathPoint seen;
  mesh->GetVertexPosition(2, seen);
  EXPECT_EQ(seen, QVRMathPoint(2.0, 0.0, 1.0));
  mesh->SetVertexPosition(3, QVRMathPoint(0.0, 3.0, 0.0));
  ASSERT_TRUE(layer->GetPosition(3, p));
  EXPECT_EQ(p, QVRMathPoint(0.0, 3.0, 0.0));
  EXPECT_EQ(layer->Release(), 0);
}

TEST(QVRPolyMeshEditsTest, FactoryMakesEmptyMeshesAndDeletesThem) {
  QVRIPolyFactory* factory = QVRPolyFactoryRetriever::GetPolyFactory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory, QVRPolyFactoryRetriever::GetPolyFactory());
  QVRIPolyMesh* mesh = nullptr;
  ASSERT_EQ(factory->CreatePolyMesh(mesh), 0);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetNbVertices(), 0);
  // The extra reference keeps the mesh alive through DeletePolyMesh, so the final Release can show
  // that exactly one reference was dropped.
  mesh->AddRef();
  factory->DeletePolyMesh(mesh);
  EXPECT_EQ(mesh->Release(), 0) << "the factory dropped one reference";
  factory->DeletePolyMesh(nullptr);
}

}  // namespace
