/*
 * Checks unit normals of triangles and vertices on a tetrahedron, and that a refused query returns
 * false without writing its output.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "QVRTestMeshes.h"

#include "QVRIPolyMesh.h"
#include "QVRPolyGeoUtil.h"

namespace {

TEST(QVRPolyGeoUtilTest, TriangleAndVertexNormals) {
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Tetrahedron());
  QVRPolyGeoUtil util(mesh);
  QVRMathVector n;
  // Triangle 4 faces away from the origin, so each component is 1/sqrt(3), about 0.577.
  ASSERT_TRUE(util.GetTriangleNormal(4, n));
  EXPECT_NEAR(n.x(), 1.0 / std::sqrt(3.0), 1e-12);
  EXPECT_NEAR(n.Norm(), 1.0, 1e-12);
  // At the origin the three axis faces of area 1/2 meet: the normal points along -(1, 1, 1).
  ASSERT_TRUE(util.GetVertexNormal(1, n, 0));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(n[i], -1.0 / std::sqrt(3.0), 1e-12);
  // Distinct components 1, 2, 3 reveal a write to the output by a failing call.
  QVRMathVector untouched(1, 2, 3);
  EXPECT_FALSE(util.GetTriangleNormal(9, untouched));
  EXPECT_FALSE(util.GetVertexNormal(9, untouched));
  EXPECT_FALSE(QVRPolyGeoUtil(nullptr).GetVertexNormal(1, untouched));
  EXPECT_EQ(untouched, QVRMathVector(1, 2, 3));
  mesh->Release();
}

}  // namespace
