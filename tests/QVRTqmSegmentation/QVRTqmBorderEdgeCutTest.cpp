// Cutting a border edge of a base mesh at a point the border passes by without a vertex.

#include <gtest/gtest.h>

#include <map>

#include "QVRTqmBorderEdgeCut.h"

#include "QVRDylFace.h"
#include "QVRDylMesh.h"
#include "QVRDylVertex.h"
#include "QVRMeshValidity.h"
#include "QVRTestBaseMeshes.h"

namespace {

struct Case {
  const char* name;
  QVRMathPoint point;
  bool cut;
};

// Faces of the mesh by number of sides.
std::map<int, int> Sides(QVRDylMesh* mesh) {
  QVRListPtrQVRDylFace* faces = nullptr;
  mesh->GetFaces(faces);
  std::map<int, int> sides;
  for (QVRDylFace* f : faces->Vector())
    if (f) ++sides[f->GetNbEdges()];
  return sides;
}

bool HasVertexAt(QVRDylMesh* mesh, const QVRMathPoint& point) {
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  for (QVRDylVertex* v : vertices->Vector())
    if (v && v->GetPoint().DistanceTo(point) < 1e-12) return true;
  return false;
}

class QVRTqmBorderEdgeCutTest : public ::testing::TestWithParam<Case> {};

// A 2 x 1 strip of unit quads. A point on the middle of a border edge, or inside the quad on it
// (where a triangle outside the edge would turn over), becomes a corner of that quad; a point past
// the strip's end or farther from every border edge than its length is not put in.
TEST_P(QVRTqmBorderEdgeCutTest, APointBesideTheMiddleOfABorderEdgeBecomesACornerOfItsFace) {
  const Case& c = GetParam();
  QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(QVRTestBaseMeshes::QuadGrid(2, 1));
  ASSERT_NE(mesh, nullptr);
  const QVRMeshValidity before(mesh);
  EXPECT_EQ(QVRTqmBorderEdgeCut::Run(mesh, c.point), c.cut);
  const QVRMeshValidity after(mesh);
  EXPECT_TRUE(after.IsValid()) << after.Failure();
  EXPECT_TRUE(after.SameTopologyAs(before));
  EXPECT_EQ(HasVertexAt(mesh, c.point), c.cut);
  EXPECT_EQ(mesh->GetNbVertices(), c.cut ? 7 : 6);
  EXPECT_EQ(mesh->GetNbFaces(), 2);
  EXPECT_EQ(Sides(mesh), c.cut ? (std::map<int, int>{{4, 1}, {5, 1}}) : (std::map<int, int>{{4, 2}}));
  EXPECT_EQ(mesh->Check(), QVRDylDiag_OK);
  mesh->Release();
}

INSTANTIATE_TEST_SUITE_P(Points, QVRTqmBorderEdgeCutTest,
                         ::testing::Values(Case{"OnTheEdge", QVRMathPoint(0.5, 0.0, 0.0), true},
                                           Case{"InsideTheQuad", QVRMathPoint(1.6, 0.2, 0.0), true},
                                           Case{"OutsideTheEdge", QVRMathPoint(0.4, 1.3, 0.0), true},
                                           Case{"PastTheEnd", QVRMathPoint(2.5, -0.5, 0.0), false},
                                           Case{"FarAway", QVRMathPoint(0.5, -2.0, 0.0), false}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(QVRTqmBorderEdgeCutStandalone, NoMeshIsNoCut) {
  EXPECT_FALSE(QVRTqmBorderEdgeCut::Run(nullptr, QVRMathPoint(0.0, 0.0, 0.0)));
}

}  // namespace
