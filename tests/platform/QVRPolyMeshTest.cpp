/*
 * Covers the mesh interface over its lifetime: reference counts, views on a polygon, queries,
 * edits, iterators and normals. Meshes, iterators and layers are counted separately, and an
 * iterator or layer can outlive the mesh it came from. Removed elements leave gaps in the
 * numbering until Compact closes them, so many checks depend on which numbers are live at that
 * point. A view works on the same data as its polygon, which makes edits and renumbering visible
 * from both sides.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRPolyMeshImpl.h"
#include "QVRResult.h"
#include "QVRTestMeshes.h"

namespace {

// A polygon made in the factory has to be removed before the test ends, or the live count in
// TearDown is not 0.
class QVRPolyMeshTest : public ::testing::Test {
protected:
  void TearDown() override { EXPECT_EQ(m_factory.GetLiveCount(), 0) << "objects left in the factory"; }
  QVRGeoFactory m_factory;
};

// Begin restarts the iterator, so the same one can be walked again after an earlier pass.
std::vector<int> Walk(QVRIPolySurfaceIterator* it) {
  std::vector<int> out;
  for (it->Begin(); !it->End(); it->Next()) out.push_back(it->Get());
  return out;
}

}  // namespace

TEST_F(QVRPolyMeshTest, ReferenceCountsBalance) {
  QVRIPolyMesh* mesh = QVRPolyMeshImpl::New(1, 0, 0);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->GetNbVertices(), 0);
  EXPECT_EQ(mesh->GetNbTriangles(), 0);
  EXPECT_EQ(mesh->AddRef(), 2);
  EXPECT_EQ(mesh->Release(), 1);
  QVRIPolySurfaceIterator* it = nullptr;
  ASSERT_EQ(mesh->GetVertexIterator(it), QVR_S_OK);
  QVRIPolySurfaceVertexNormalLayer* layer = nullptr;
  ASSERT_EQ(mesh->GetVertexNormalLayer(layer), QVR_S_OK);
  EXPECT_EQ(mesh->Release(), 0);  // the mesh goes; its iterator and layer keep the storage
  // The storage still answers but holds no vertex, so the walk is over at once and a normal for
  // vertex 1 is refused.
  EXPECT_TRUE(it->End());
  EXPECT_FALSE(layer->SetNormal(1, QVRMathVector(0, 0, 1)));
  EXPECT_EQ(it->AddRef(), 2);
  EXPECT_EQ(it->Release(), 1);
  EXPECT_EQ(it->Release(), 0);
  EXPECT_EQ(layer->Release(), 0);
}

TEST_F(QVRPolyMeshTest, ViewSharesNumbersAndEditsWithItsPolygon) {
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(m_factory, QVRTestMeshes::Grid(2));
  // Removing a triangle before the view exists leaves a gap at 1, which proves that the view keeps
  // the polygon's numbers instead of counting afresh.
  polygon->RemoveTriangle(1);
  QVRIPolyMesh* view = nullptr;
  ASSERT_TRUE(polygon->GetPolyMesh(view, 0));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->GetMaxTriangleNumber(), polygon->GetNbTriangles(true));
  EXPECT_FALSE(view->IsATriangle(1));
  for (int t = 2; t <= 8; ++t) {
    int a[3], b[3];
    ASSERT_TRUE(view->GetTriangle(t, a));
    ASSERT_TRUE(polygon->GetTriangle(t, b));
    EXPECT_EQ(std::vector<int>(a, a + 3), std::vector<int>(b, b + 3));
  }
  // Edits through the view are polygon edits, and the other way round.
  int v = view->AddVertex(QVRMathPoint(3, 3, 0));
  EXPECT_EQ(v, 10);
  // The new triangle gets number 9 although 1 is free: removed numbers are not used again. It runs
  // edge 6-9 from 9 to 6, opposite to its neighbour (5, 6, 9).
  int t = view->AddTriangle(9, 6, v);
  EXPECT_EQ(t, 9);
  EXPECT_TRUE(polygon->IsATriangle(t));
  EXPECT_TRUE(polygon->IsAVertex(v));
  ASSERT_TRUE(polygon->SetVertexCoordinates(v, QVRMathPoint(4, 4, 0)));
  QVRMathPoint q;
  ASSERT_TRUE(view->GetVertexPosition(v, q));
  EXPECT_EQ(q, QVRMathPoint(4, 4, 0));
  int t1 = 0, t2 = 0;
  EXPECT_TRUE(view->GetTrianglesAroundEdge(9, 6, t1, t2));
  EXPECT_EQ(t2, t);
  // Numbers 2 to 9 move down to 1 to 8, so the numbers in t and v must not be relied on for
  // triangles afterwards.
  view->Compact();  // renumbers the polygon too
  EXPECT_EQ(polygon->GetNbTriangles(true), 8);
  EXPECT_TRUE(polygon->IsATriangle(8));
  // The list of surfaces holds the view without a reference.
  QVRListPtrQVRIPolySurface targets;
  targets.Append(view);
  EXPECT_EQ(targets[1]->GetMesh(), view);
  // Only the polygon leaves the factory here; the view holds its own reference and still has to be
  // released.
  m_factory.Remove(polygon);
  EXPECT_EQ(view->GetNbTriangles(), 8);  // the view outlives its polygon
  EXPECT_EQ(view->Release(), 0);
}

TEST_F(QVRPolyMeshTest, StandaloneMeshQueriesAndEdits) {
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::TwoTrianglesSharingAnEdge());
  EXPECT_EQ(mesh->GetFirstVertexNumber(), 1);
  EXPECT_EQ(mesh->GetLastVertexNumber(), 4);
  int n[3];
  // Entry k belongs to the side from corner k to the next one, and 0 marks a border. Triangle 1 is
  // (1, 2, 3), so only its third side, 3-1, has a neighbour.
  ASSERT_TRUE(mesh->GetAdjacentTriangles(1, n));
  EXPECT_EQ(std::vector<int>(n, n + 3), (std::vector<int>{0, 0, 2}));  // across 3-1
  int v[3];
  ASSERT_TRUE(mesh->GetTriangleNeighbours(2, v, n));
  EXPECT_EQ(std::vector<int>(n, n + 3), (std::vector<int>{1, 0, 0}));  // across 1-3
  QVRRawCollint list;
  ASSERT_TRUE(mesh->GetVertexNeighbours(1, list));
  EXPECT_EQ(list.Vector(), (std::vector<int>{2, 3, 4}));
  ASSERT_TRUE(mesh->GetTrianglesAroundVertex(3, list));
  EXPECT_EQ(list.Vector(), (std::vector<int>{1, 2}));
  // The list still holds 1 and 2 from the query before; a failed query has to empty it so that no
  // old result is taken for a new one.
  EXPECT_FALSE(mesh->GetTrianglesAroundVertex(9, list));
  EXPECT_EQ(list.Size(), 0);
  QVRMathPoint p0, p1, p2;
  ASSERT_TRUE(mesh->GetTrianglePositions(2, p0, p1, p2));
  EXPECT_EQ(p2, QVRMathPoint(0, 1, 0));
  QVRMathBox box;
  ASSERT_TRUE(mesh->GetBoundingBox(box));
  EXPECT_EQ(box.GetHighLimit(), QVRMathPoint(1, 1, 0));
  // Vertex 7 does not exist, and 0 is returned because valid triangle numbers start at 1.
  EXPECT_EQ(mesh->AddTriangle(1, 2, 7), 0);

  // Flip of the shared diagonal 1-3 into 2-4; numbers stay.
  ASSERT_TRUE(mesh->FlipEdge(1, 3));
  // Here n only serves as scratch space for the two triangle numbers.
  EXPECT_FALSE(mesh->GetTrianglesAroundEdge(1, 3, n[0], n[1]));
  EXPECT_TRUE(mesh->GetTrianglesAroundEdge(2, 4, n[0], n[1]));
  EXPECT_EQ(n[0], 1);
  EXPECT_EQ(n[1], 2);
  // A flip exchanges the diagonal of two triangles, and side 1-2 has only one.
  EXPECT_FALSE(mesh->FlipEdge(1, 2));  // a border edge
  mesh->Release();

  // A mesh without vertices has no box, and its first vertex number is 0.
  QVRIPolyMesh* empty = QVRPolyMeshImpl::New();
  EXPECT_FALSE(empty->GetBoundingBox(box));
  EXPECT_EQ(empty->GetFirstVertexNumber(), 0);
  empty->Release();
}

TEST_F(QVRPolyMeshTest, RemoveTriangleDropsOrphansOnlyWhenAsked) {
  for (int flag : {0, 1}) {
    SCOPED_TRACE(flag);
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::TwoTrianglesSharingAnEdge());
    // Vertices 1 and 3 are still used by triangle 1, so they stay with either flag.
    ASSERT_TRUE(mesh->RemoveTriangle(2, flag));  // (1, 3, 4): only vertex 4 becomes an orphan
    EXPECT_EQ(mesh->IsAVertex(4), flag == 0);
    EXPECT_TRUE(mesh->IsAVertex(1));
    EXPECT_TRUE(mesh->IsAVertex(3));
    // The number is already gone, so a second removal fails and the vertex count is not changed
    // again.
    EXPECT_FALSE(mesh->RemoveTriangle(2, flag));
    EXPECT_EQ(mesh->GetNbVertices(), flag == 0 ? 4 : 3);
    mesh->Release();
  }
}

TEST_F(QVRPolyMeshTest, IteratorsWalkLiveNumbersInOrder) {
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(2));
  mesh->RemoveTriangle(3, 1);  // (2, 3, 6): vertex 3 goes with it
  // Flag 0 keeps all corners of the triangle, so vertex 3 is the only vertex missing from the
  // walk.
  mesh->RemoveTriangle(8, 0);
  QVRIPolySurfaceIterator *tri = nullptr, *ver = nullptr;
  ASSERT_EQ(mesh->GetTriangleIterator(tri), QVR_S_OK);
  ASSERT_EQ(mesh->GetVertexIterator(ver), QVR_S_OK);
  EXPECT_EQ(Walk(tri), (std::vector<int>{1, 2, 4, 5, 6, 7}));
  EXPECT_EQ(Walk(ver), (std::vector<int>{1, 2, 4, 5, 6, 7, 8, 9}));
  // Removing the current triangle does not end the walk.
  std::vector<int> seen;
  // Removing the current triangle makes Get return 0, while the iterator keeps its place so that
  // Next still reaches the following live number.
  for (tri->Begin(); !tri->End(); tri->Next()) {
    seen.push_back(tri->Get());
    mesh->RemoveTriangle(tri->Get());
    EXPECT_EQ(tri->Get(), 0);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 4, 5, 6, 7}));
  EXPECT_EQ(mesh->GetNbTriangles(), 0);
  tri->Release();
  ver->Release();
  mesh->Release();
}

TEST_F(QVRPolyMeshTest, VertexNormalsFollowCompact) {
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(1));
  QVRIPolySurfaceVertexNormalLayer* layer = nullptr;
  ASSERT_EQ(mesh->GetVertexNormalLayer(layer), QVR_S_OK);
  QVRMathVector n(9, 9, 9);
  EXPECT_FALSE(layer->GetNormal(4, n));
  EXPECT_EQ(n, QVRMathVector(9, 9, 9));
  ASSERT_TRUE(layer->SetNormal(4, QVRMathVector(0, 0, 1)));
  // Vertex 2 is removed below, and its normal must not pass to the vertex that takes over number
  // 2.
  ASSERT_TRUE(layer->SetNormal(2, QVRMathVector(1, 0, 0)));
  EXPECT_FALSE(layer->SetNormal(5, QVRMathVector()));
  // The mesh had 4 vertices, so this one is number 5. It lies in no triangle and has no normal.
  int extra = mesh->AddVertex(QVRMathPoint(2, 2, 2));
  EXPECT_FALSE(layer->GetNormal(extra, n));
  mesh->RemoveTriangle(1, 1);  // (1, 2, 4): vertex 2 is left without triangle and goes
  // The live vertices 1, 3, 4, 5 become 1, 2, 3, 4, and the normals have to move with them.
  mesh->Compact();
  ASSERT_TRUE(layer->GetNormal(3, n));  // former vertex 4
  EXPECT_EQ(n, QVRMathVector(0, 0, 1));
  EXPECT_FALSE(layer->GetNormal(4, n));  // former vertex 5 never had one
  layer->Release();
  mesh->Release();
}

TEST(QVRPolyMeshAppendTest, BulkAppendMatchesOneByOneAdds) {
  const QVRTestMesh grid = QVRTestMeshes::Grid(2);
  QVRIPolyMesh* oneByOne = QVRTestMeshes::ToPolyMesh(grid);
  auto* bulk = static_cast<QVRPolyMeshImpl*>(QVRPolyMeshImpl::New());
  // One vertex in front shifts the appended ones by 1, so an index taken as an absolute number
  // would show up.
  bulk->AddVertex(QVRMathPoint(9, 9, 9));  // the appended points follow the existing ones
  std::vector<std::array<int, 3>> triangles;
  // Append takes indices from 0 into the given points, while the test mesh numbers its corners
  // from 1.
  for (const auto& t : grid.triangles) triangles.push_back({t[0] - 1, t[1] - 1, t[2] - 1});
  ASSERT_TRUE(bulk->Append(grid.points, triangles));
  EXPECT_EQ(bulk->GetNbTriangles(), oneByOne->GetNbTriangles());
  for (int t = 1; t <= oneByOne->GetMaxTriangleNumber(); ++t) {
    int a[3], b[3];
    ASSERT_TRUE(oneByOne->GetTriangle(t, a));
    ASSERT_TRUE(bulk->GetTriangle(t, b));
    // Grid corner 1 becomes index 0 and then mesh vertex 2, one higher than in the mesh built one
    // by one.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(b[k], a[k] + 1);
  }
  EXPECT_EQ(bulk->IsBoundaryVertex(2), oneByOne->IsBoundaryVertex(1));
  // Index 99 exceeds the 9 given points, so the triangle has to be refused.
  EXPECT_FALSE(bulk->Append(grid.points, {{0, 1, 99}})) << "an index out of range";
  EXPECT_EQ(bulk->GetNbTriangles(), oneByOne->GetNbTriangles()) << "nothing added";
  bulk->Release();
  oneByOne->Release();
}
