/*
 * Checks that a mesh counts as closed when it has triangles and no bar with a single triangle, and
 * that the number of such bars is reported on request.
 */
#include "QVRPolyMeshOpenOrCloseChecker.h"

#include <gtest/gtest.h>

#include "QVRTestMeshes.h"

#include "QVRIPolyMesh.h"

namespace {

TEST(QVRPolyMeshOpenOrCloseCheckerTest, ClosedMeansTrianglesWithoutBorderBar) {
  struct Case {
    QVRTestMesh mesh;
    bool closed;
    int borderBars;
  };
  // Without triangles there is no border bar, yet the mesh is not closed, so a zero count alone
  // does not decide.
  QVRTestMesh empty{"no triangle", {{0, 0, 0}}, {}};
  const Case cases[] = {
      {QVRTestMeshes::Tetrahedron(), true, 0},
      {QVRTestMeshes::OpenCube(), false, 4},
      {QVRTestMeshes::Grid(2), false, 8},
      {QVRTestMeshes::ThreeTrianglesOnAnEdge(), false, 6},
      {empty, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh.name);
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(c.mesh);
    // Starting at -1 shows that the count is written even when it is 0.
    int bars = -1;
    EXPECT_EQ(QVRPolyMeshOpenOrCloseChecker::IsMeshClosed(mesh, &bars), c.closed);
    EXPECT_EQ(bars, c.borderBars);
    EXPECT_EQ(QVRPolyMeshOpenOrCloseChecker::IsMeshClosed(mesh), c.closed);
    mesh->Release();
  }
  int bars = -1;
  EXPECT_FALSE(QVRPolyMeshOpenOrCloseChecker::IsMeshClosed(nullptr, &bars));
  EXPECT_EQ(bars, 0);
}

}  // namespace
