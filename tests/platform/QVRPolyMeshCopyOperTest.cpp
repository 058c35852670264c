/*
 * Checks copying a whole mesh or a list of its triangles into another mesh, along with the tables
 * that relate old and new numbers. The first test varies whether unused vertices are copied and
 * follows a vertex normal across. The second covers repeated and invalid triangle numbers, where a
 * refused copy must not touch the target.
 */
#include <gtest/gtest.h>

#include "QVRTestMeshes.h"

#include "QVRIPolyMesh.h"
#include "QVRPolyMeshCopyOper.h"
#include "QVRPolyMeshImpl.h"

namespace {

TEST(QVRPolyMeshCopyOperTest, WholeCopyKeepsNumbersAndNormals) {
  QVRIPolyMesh* source = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(2));
  // The loose vertex gets number 10, the last one, so leaving it out shifts no other number and
  // the corners can be compared directly in both cases.
  source->AddVertex(QVRMathPoint(9, 9, 9));  // used by no triangle
  QVRIPolySurfaceVertexNormalLayer* layer = nullptr;
  source->GetVertexNormalLayer(layer);
  layer->SetNormal(4, QVRMathVector(0, 0, -1));
  layer->Release();

  struct Case {
    int usedOnly;
    int vertices;
  } cases[] = {{0, 10}, {1, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.usedOnly);
    QVRIPolyMesh* target = QVRPolyMeshImpl::New(1, 0, 0);
    QVRPolyMeshCopyOper copy;
    copy.ForceComputeVertexRange(c.usedOnly);
    ASSERT_TRUE(copy.Run(source, target));
    EXPECT_EQ(target->GetNbVertices(), c.vertices);
    ASSERT_EQ(target->GetNbTriangles(), source->GetNbTriangles());
    for (int t = 1; t <= source->GetNbTriangles(); ++t) {
      int a[3], b[3];
      source->GetTriangle(t, a);
      target->GetTriangle(t, b);
      for (int i = 0; i < 3; ++i) EXPECT_EQ(a[i], b[i]);
      EXPECT_EQ(copy.GetNewTriangle(t), t);
      EXPECT_EQ(copy.GetOldNumTriangle(t), t);
    }
    // A vertex that was not copied maps to 0, which is no valid number.
    EXPECT_EQ(copy.GetNewVertex(10), c.usedOnly ? 0 : 10);
    QVRIPolySurfaceVertexNormalLayer* copied = nullptr;
    target->GetVertexNormalLayer(copied);
    QVRMathVector n;
    EXPECT_TRUE(copied->GetNormal(4, n));
    EXPECT_EQ(n, QVRMathVector(0, 0, -1));
    copied->Release();
    target->Release();
  }
  source->Release();
}

TEST(QVRPolyMeshCopyOperTest, ListedTrianglesWithTheirVertices) {
  QVRIPolyMesh* source = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(2));
  QVRIPolyMesh* target = QVRPolyMeshImpl::New(1, 0, 0);
  QVRRawCollint listed;
  // The repeated 8 is copied once, and new numbers follow the first appearance in the list: 8
  // becomes 1 and 3 becomes 2.
  for (int t : {8, 3, 8}) listed.Append(t);
  QVRPolyMeshCopyOper copy;
  ASSERT_TRUE(copy.Run(source, listed, target));
  EXPECT_EQ(target->GetNbTriangles(), 2);
  EXPECT_EQ(copy.GetOldNumTriangle(1), 8);
  EXPECT_EQ(copy.GetOldNumTriangle(2), 3);
  int corners[3];
  target->GetTriangle(1, corners);
  for (int v : corners) {
    QVRMathPoint p, q;
    target->GetVertexPosition(v, p);
    // Vertex numbers may differ in a partial copy, so positions are compared by going back through
    // the old number.
    source->GetVertexPosition(copy.GetOldVertex(v), q);
    EXPECT_EQ(p, q);
  }
  // The list is now 8, 3, 8, 99: the valid numbers in front of 99 must not be copied either.
  listed.Append(99);
  EXPECT_FALSE(copy.Run(source, listed, target)) << "a number that is not a triangle";
  EXPECT_EQ(target->GetNbTriangles(), 2) << "a refused list leaves the target as it was";
  EXPECT_FALSE(copy.Run(source, source));
  EXPECT_FALSE(copy.Run(nullptr, target));
  target->Release();
  source->Release();
}

}  // namespace
