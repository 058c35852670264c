/*
 * Runs the operator that turns a grid of points into a quad mesh, on good grids and on refused
 * ones. The input is a flat array of x, y, z triples, row by row, that stays alive in the test
 * while the operator runs. After a good run GetMesh gives a mesh that the caller must release;
 * after a refused one it gives null. Both tests compare the number of live meshes with the one at
 * their start.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "QVRDylCreateMeshFromGridOperator.h"
#include "QVRDylMesh.h"

namespace {

// Points of a rows x columns grid of the plane z = 0, row by row, spacing 1.
std::vector<double> GridPoints(int rows, int columns) {
  std::vector<double> p;
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) p.insert(p.end(), {double(i), double(j), 0.0});
  return p;
}

TEST(QVRDylCreateMeshFromGridOperatorTest, GridGivesValidQuadsOverItsPoints) {
  const int live = QVRDylMeshBase::GetNbLiveMeshes();
  struct Case {
    const char* name;
    int rows, columns;
  } cases[] = {{"2 x 2", 2, 2}, {"3 x 5", 3, 5}, {"10 x 30", 10, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> points = GridPoints(c.rows, c.columns);
    QVRDylCreateMeshFromGridOperator grid(points.data(), c.rows, c.columns);
    ASSERT_EQ(grid.Run(), QVRDylDiag_OK);
    QVRDylMesh* mesh = grid.GetMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->CheckValidity(), QVRDylDiag_OK);
    EXPECT_EQ(mesh->GetNbVertices(), c.rows * c.columns);
    EXPECT_EQ(mesh->GetNbFaces(), (c.rows - 1) * (c.columns - 1));
    // Edges along the rows plus edges along the columns: 3 x 5 gives 3 * 4 + 5 * 2 = 22, and the
    // line above gives 2 * 4 = 8 quads. A higher count would mean that neighbouring quads do not
    // share an edge.
    EXPECT_EQ(mesh->GetNbEdges(), c.rows * (c.columns - 1) + c.columns * (c.rows - 1));
    QVRListPtrQVRDylFace* faces = nullptr;
    mesh->GetFaces(faces);
    for (int f = 1; f <= faces->Size(); ++f) EXPECT_EQ((*faces)[f]->GetNbEdges(), 4);
    // Gives back the caller's reference, without which the live count at the end would be too
    // high.
    mesh->Release();
  }
  EXPECT_EQ(QVRDylMeshBase::GetNbLiveMeshes(), live);
}

TEST(QVRDylCreateMeshFromGridOperatorTest, BadGridsAreRefusedWithoutMesh) {
  const int live = QVRDylMeshBase::GetNbLiveMeshes();
  std::vector<double> nan = GridPoints(2, 2);
  // Index 4 is the y of the second point, so the refusal depends on a look past the first point.
  nan[4] = std::numeric_limits<double>::quiet_NaN();
  const std::vector<double> line = GridPoints(1, 4);
  struct Case {
    const char* name;
    const double* points;
    int rows, columns;
    QVRDylDiag expected;
  } cases[] = {{"null points", nullptr, 2, 2, QVRDylDiag_MissingArgument},
               {"one row", line.data(), 1, 4, QVRDylDiag_MissingArgument},
               {"NaN point", nan.data(), 2, 2, QVRDylDiag_InvalidPoint}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRDylCreateMeshFromGridOperator grid(c.points, c.rows, c.columns);
    EXPECT_EQ(grid.Run(), c.expected);
    EXPECT_EQ(grid.GetMesh(), nullptr);
  }
  EXPECT_EQ(QVRDylMeshBase::GetNbLiveMeshes(), live);
}

}  // namespace
