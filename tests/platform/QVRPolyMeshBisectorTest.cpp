/*
 * Exercises the split of one triangle at the midpoint of its longest side, together with the other
 * triangles on that side. Each case measures the mesh before and after the split, so that lost
 * area or a turned triangle shows up as a changed sum. TrianglesOnEdge then inspects the sides
 * around the new vertex to prove that the neighbours were split too. Input that cannot be split
 * must leave the triangle and vertex counts as they were.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "QVRTestMeshes.h"

#include "QVRIPolyMesh.h"
#include "QVRPolyMeshBisector.h"

namespace {

/// Sum of the triangle areas and of their normals' z components (twice the projected area).
void Measure(QVRIPolyMesh* mesh, double& area, double& projected) {
  area = projected = 0.0;
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    QVRMathPoint a, b, c;
    // Removed triangles leave gaps in the numbering, so the loop runs to the highest number and
    // skips those without positions.
    if (!mesh->GetTrianglePositions(t, a, b, c)) continue;
    const QVRMathVector n = (b - a).Cross(c - a);
    area += 0.5 * n.Norm();
    projected += 0.5 * n[2];
  }
}

/// Number of triangles on edge a-b.
int TrianglesOnEdge(QVRIPolyMesh* mesh, int a, int b) {
  QVRRawCollint around;
  mesh->GetTrianglesAroundVertex(a, around);
  int count = 0;
  for (int i = 1; i <= around.Size(); ++i) {
    int v[3];
    mesh->GetTriangle(around[i], v);
    // Each comparison chain yields 0 or 1, so a triangle around a counts once when b is one of its
    // corners.
    count += v[0] == b || v[1] == b || v[2] == b;
  }
  return count;
}

TEST(QVRPolyMeshBisectorTest, SplitsTheLongestSideWithItsNeighbours) {
  // Side 1-2 has length 2 and the other sides sqrt(1.25), about 1.118, so it is the longest side
  // in all three triangles.
  const QVRTestMesh fin{"three triangles on the longest side",
                        {{0, 0, 0}, {2, 0, 0}, {1, 0.5, 0}, {1, -0.5, 0}, {1, 0, 0.5}},
                        {{1, 2, 3}, {2, 1, 4}, {1, 2, 5}}};
  struct Case {
    QVRTestMesh mesh;
    int a, b;    // the longest side of triangle 1
    int onSide;  // its number of triangles
    QVRMathPoint midpoint;
  } cases[] = {
      {QVRTestMeshes::Triangle(), 2, 3, 1, {0.5, 0.5, 0.0}},
      {QVRTestMeshes::TwoTrianglesSharingAnEdge(), 1, 3, 2, {0.5, 0.5, 0.0}},
      {fin, 1, 2, 3, {1.0, 0.0, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh.name);
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(c.mesh);
    double area0, projected0;
    Measure(mesh, area0, projected0);
    // New triangles are numbered after the highest existing one: with two triangles the halves of
    // triangle 1 become 3 and 4. It must be read before the split.
    const int first = mesh->GetMaxTriangleNumber() + 1;

    ASSERT_TRUE(QVRPolyMeshBisector().Run(mesh, 1));
    EXPECT_FALSE(mesh->IsATriangle(1));
    // Every triangle on the side is replaced by two, a net gain of one each: the fin goes from 3
    // to 6.
    EXPECT_EQ(mesh->GetNbTriangles(), static_cast<int>(c.mesh.triangles.size()) + c.onSide);
    const int m = mesh->GetMaxVertexNumber();
    QVRMathPoint p;
    ASSERT_TRUE(mesh->GetVertexPosition(m, p));
    EXPECT_LT(p.DistanceTo(c.midpoint), 1e-15);
    // The halves of the given triangle come first and share the new vertex.
    for (int t : {first, first + 1}) {
      int v[3];
      ASSERT_TRUE(mesh->GetTriangle(t, v));
      EXPECT_TRUE(v[0] == m || v[1] == m || v[2] == m);
    }
    // Conforming: the halves of the side keep its triangles, every other side at m has two.
    QVRRawCollint neighbours;
    mesh->GetVertexNeighbours(m, neighbours);
    // The neighbours are the two ends of the side plus the opposite corner of each split triangle,
    // so the fin gives 2 + 3 = 5.
    EXPECT_EQ(neighbours.Size(), 2 + c.onSide);
    for (int i = 1; i <= neighbours.Size(); ++i) {
      const int w = neighbours[i];
      EXPECT_EQ(TrianglesOnEdge(mesh, m, w), w == c.a || w == c.b ? c.onSide : 2) << w;
    }
    double area, projected;
    Measure(mesh, area, projected);
    EXPECT_NEAR(area, area0, 1e-12);
    EXPECT_NEAR(projected, projected0, 1e-12) << "orientations are kept";
    mesh->Release();
  }
}

TEST(QVRPolyMeshBisectorTest, SplitOfTheDiagonalLeavesNoHangingVertex) {
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(2));
  ASSERT_TRUE(QVRPolyMeshBisector().Run(mesh, 1));
  const int m = mesh->GetMaxVertexNumber();
  QVRRawCollint neighbours;
  mesh->GetVertexNeighbours(m, neighbours);
  // Triangle 1 is (1, 2, 5) and shares its diagonal 1-5 with (1, 5, 4), so the midpoint is joined
  // to 1, 5, 2 and 4.
  ASSERT_EQ(neighbours.Size(), 4);
  for (int i = 1; i <= neighbours.Size(); ++i) EXPECT_EQ(TrianglesOnEdge(mesh, m, neighbours[i]), 2);
  mesh->Release();
}

TEST(QVRPolyMeshBisectorTest, RefusesWhatItCannotSplit) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  QVRTestMesh repeated{"repeated corner", {{0, 0, 0}, {1, 0, 0}}, {{1, 2, 2}}};
  QVRTestMesh point{"one position", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {{1, 2, 3}}};
  // The NaN corner makes two side lengths NaN, so comparing lengths cannot name a longest side.
  QVRTestMesh notFinite{"NaN corner", {{0, 0, 0}, {1, 0, 0}, {nan, 1, 0}}, {{1, 2, 3}}};
  struct Case {
    QVRTestMesh mesh;
    int triangle;
  } cases[] = {{repeated, 1}, {point, 1}, {notFinite, 1}, {QVRTestMeshes::Triangle(), 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh.name);
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(c.mesh);
    EXPECT_FALSE(QVRPolyMeshBisector().Run(mesh, c.triangle));
    EXPECT_EQ(mesh->GetNbTriangles(), 1);
    EXPECT_EQ(mesh->GetNbVertices(), static_cast<int>(c.mesh.points.size()));
    mesh->Release();
  }
  EXPECT_FALSE(QVRPolyMeshBisector().Run(nullptr, 1));
}

}  // namespace
