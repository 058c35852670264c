/*
 * Finds triangles with too small an angle, repairs them and checks that the mesh stays manifold.
 * The tolerance is an angle in radians, and both operators used here take a mesh and a tolerance
 * first, then list the thin triangles, then repair a given list.
 */
#include "QVRPolyFixSmallAngleTrianglesOper.h"

#include <gtest/gtest.h>

#include <string>

#include "QVRTestMeshes.h"

#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRPolyFixThinTrianglesOperator.h"
#include "QVRPolyMeshChecker.h"

namespace {

constexpr double kOneDegree = QVRPI / 180.0;

// A 3 x 3 grid whose centre row point (1, 1) is moved next to `to`.
QVRTestMesh GridWithPointNear(const QVRMathPoint& to) {
  QVRTestMesh m = QVRTestMeshes::Grid(3);
  m.points[5] = to;  // point (1, 1)
  return m;
}

// Both counts are needed, since two fans can touch at a vertex without sharing a bad edge.
bool Manifold(QVRIPolyMesh* mesh) {
  QVRPolyMeshChecker checker(mesh);
  checker.Run();
  return checker.GetNbNonManifoldBars() == 0 && checker.GetNbNonManifoldVertices() == 0;
}

TEST(QVRPolyFixSmallAngleTrianglesOperTest, NeedlesAreCollapsedAndCapsFlipped) {
  struct Case {
    std::string name;
    QVRTestMesh mesh;
    int trianglesLost;
  } cases[] = {{"needle", GridWithPointNear({1.999, 1.0, 0.0}), 2},
               {"cap", GridWithPointNear({1.5, 0.5005, 0.0}), 0}};
  // The needle's point lies 0.001 from (2, 1); collapsing that short edge removes the two
  // triangles beside it. The cap's point lies almost on the middle of the diagonal from (1, 0) to
  // (2, 1), so the diagonal is flipped and no triangle is lost.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(c.mesh);
    QVRPolyFixThinTrianglesOperator fixer;
    fixer.SetMesh(mesh);
    fixer.SetTolerance(2.0 * kOneDegree);
    QVRRawCollint thin;
    ASSERT_GT(fixer.GetSmallAngleTriangles(thin), 0);
    const int triangles = mesh->GetNbTriangles();
    EXPECT_GT(fixer.RunOnSelectedTriangles(thin), 0);
    EXPECT_EQ(fixer.GetSmallAngleTriangles(thin), 0);
    EXPECT_EQ(mesh->GetNbTriangles(), triangles - c.trianglesLost);
    EXPECT_TRUE(Manifold(mesh));
    mesh->Release();
  }
}

TEST(QVRPolyFixSmallAngleTrianglesOperTest, RepairsThatWouldSpoilTheMeshAreNotMade) {
  // A cap whose longest side is on the border cannot be flipped; a sound triangle is not touched.
  QVRIPolyMesh* cap = QVRTestMeshes::ToPolyMesh({"border cap", {{0, 0, 0}, {1, 0, 0}, {0.5, 0.001, 0}}, {{1, 2, 3}}});
  QVRPolyFixSmallAngleTrianglesOper fixer;
  fixer.SetMesh(cap);
  fixer.SetTolerance(kOneDegree);
  QVRRawCollint thin;
  ASSERT_EQ(fixer.GetSmallAngleTriangles(thin), 1);
  EXPECT_EQ(fixer.RunOnSelectedTriangles(thin), 0);
  EXPECT_EQ(cap->GetNbTriangles(), 1);
  QVRRawCollint sound;
  sound.Append(1);
  QVRIPolyMesh* triangle = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Triangle());
  fixer.SetMesh(triangle);
  // Being in the list is not enough: the triangle's angles are above the tolerance, so nothing is
  // repaired.
  EXPECT_EQ(fixer.RunOnSelectedTriangles(sound), 0);
  EXPECT_EQ(triangle->GetNbTriangles(), 1);
  fixer.SetMesh(nullptr);
  // Without a mesh the repair reports an error, while the search just finds nothing.
  EXPECT_LT(fixer.RunOnSelectedTriangles(sound), 0);
  EXPECT_EQ(fixer.GetSmallAngleTriangles(thin), 0);
  cap->Release();
  triangle->Release();
}

}  // namespace
