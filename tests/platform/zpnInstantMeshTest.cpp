/*
 * Checks half-edge neighbours, edge subdivision and quad remeshing on generated surfaces. Every
 * test goes through FromTestMesh to get a RawMesh, and the checks rely on triangle t owning
 * half-edges 3t to 3t + 2. The tests that remesh set the scale and its inverse before init, then
 * call Remesh and read the outcome with getResult.
 */
#include "zpnInstantMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "QVRTestSurfaces.h"

namespace {

using zpn::geometry::InstantMesh;
using zpn::geometry::InstantMeshNew;
using zpn::geometry::RawMesh;

std::shared_ptr<RawMesh> FromTestMesh(const QVRTestMesh& iMesh) {
  auto mesh = std::make_shared<RawMesh>(0);
  for (const auto& p : iMesh.points) mesh->addPoint(float(p[0]), float(p[1]), float(p[2]));
  mesh->createTriangles();
  // Corner numbers start at 1 in the test mesh and at 0 in RawMesh, so corners 1, 2, 3 become 0,
  // 1, 2.
  for (const auto& t : iMesh.triangles)
    mesh->addTriangle(uint32_t(t[0] - 1), uint32_t(t[1] - 1), uint32_t(t[2] - 1));
  return mesh;
}

TEST(zpnRawMeshTest, NeighboursPairOppositeHalfEdgesAndMarkBorders) {
  auto mesh = FromTestMesh(QVRTestSurfaces::Rectangle(2, 1, 2.0, 1.0));
  mesh->buildNeighborInfo(false, false);
  int borders = 0;
  for (uint32_t e = 0; e < 3 * mesh->numTriangles(); ++e) {
    const uint32_t f = mesh->neighbor(e);
    if (f == RawMesh::kInvalid) {
      EXPECT_TRUE(mesh->checkEdgeFeature(e, RawMesh::kBorderEdge));
      ++borders;
      continue;
    }
    // The relation must be mutual, and f has to start where e ends: consistently oriented
    // triangles run along their shared edge in opposite directions.
    EXPECT_EQ(mesh->neighbor(f), e);
    EXPECT_EQ(mesh->edgeStart(f), mesh->edgeEnd(e));
  }
  EXPECT_EQ(borders, 6);  // the outline of a 2 x 1 grid of squares
  // Index 99 lies beyond the points of this small grid, so the triangle must be refused.
  EXPECT_EQ(mesh->addTriangle(0, 1, 99), RawMesh::kInvalid);
}

TEST(zpnRawMeshTest, PreSubdivisionBoundsEdgesAndKeepsTheMeshConforming) {
  auto mesh = FromTestMesh(QVRTestSurfaces::Box(1, 4.0));
  mesh->preSubdivideInput(1.0f);
  mesh->buildNeighborInfo(false, false);
  float area = 0.f;
  for (uint32_t t = mesh->triangleStart(); t < mesh->triangleEnd(); ++t) {
    ASSERT_TRUE(mesh->triangleExists(t));
    area += 0.5f * mesh->triangleNormal(t).norm();
    for (uint32_t e = 3 * t; e < 3 * t + 3; ++e) {
      EXPECT_LE(mesh->edgeVector(e).norm(), 1.0f + 1e-5f);
      EXPECT_NE(mesh->neighbor(e), RawMesh::kInvalid);  // no T-junction, still closed
    }
  }
  // Six faces of 4 x 4 give 96, which splitting edges must not change. Half the normal's length is
  // a triangle's area only while triangleNormal stays unnormalised.
  EXPECT_NEAR(area, 96.f, 1e-3f);
}

TEST(zpnInstantMeshTest, QuadDiagonalsPairTrianglesOfTheResult) {
  for (bool second : {false, true}) {
    SCOPED_TRACE(second ? "second back end" : "first back end");
    std::unique_ptr<InstantMesh> remesher(second ? new InstantMeshNew : new InstantMesh);
    auto mesh = FromTestMesh(QVRTestSurfaces::Sphere(32, 16, 1.0));
    remesher->setScale(0.3);
    remesher->setInvScale(1.0 / 0.3);
    ASSERT_TRUE(remesher->init(mesh, true));
    remesher->Remesh();
    auto result = remesher->getResult();
    ASSERT_NE(result, nullptr);
    ASSERT_GT(result->numTriangles(), 0u);
    for (uint32_t t = result->triangleStart(); t < result->triangleEnd(); ++t)
      for (uint32_t e = 3 * t; e < 3 * t + 3; ++e) {
        // A diagonal must be flagged from both of its triangles, so a flag on a border half-edge
        // or on one side only fails here.
        if (!result->checkEdgeFeature(e, RawMesh::kQuadDiagonal)) continue;
        const uint32_t f = result->neighbor(e);
        ASSERT_NE(f, RawMesh::kInvalid);
        EXPECT_TRUE(result->checkEdgeFeature(f, RawMesh::kQuadDiagonal));
      }
  }
}

TEST(zpnInstantMeshTest, PureQuadPairsEveryTriangleAndTriangleModeNone) {
  struct Case {
    const char* name;
    int mode;
    bool pureQuad;
    bool everyTrianglePaired;
    bool anyPaired;
  };
  const Case cases[] = {{"pure quad", 0, true, true, true}, {"triangles", 2, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstantMesh remesher;
    remesher.setScale(0.25);
    remesher.setInvScale(4.0);
    remesher.setMode(c.mode);
    ASSERT_TRUE(remesher.init(FromTestMesh(QVRTestSurfaces::Torus(64, 24, 2.0, 0.7)), true));
    remesher.Remesh();
    // Has to come after Remesh and before getResult, so that the counted triangles are those of
    // the pure quad mesh.
    if (c.pureQuad) remesher.makePureQuadMesh();
    const auto result = remesher.getResult();
    ASSERT_NE(result, nullptr);
    size_t paired = 0;
    for (uint32_t t = result->triangleStart(); t < result->triangleEnd(); ++t)
      for (uint32_t e = 3 * t; e < 3 * t + 3; ++e) paired += result->checkEdgeFeature(e, RawMesh::kQuadDiagonal);
    EXPECT_EQ(paired == result->numTriangles(), c.everyTrianglePaired);
    EXPECT_EQ(paired > 0, c.anyPaired);
  }
}

TEST(zpnInstantMeshTest, InitRefusesEmptyMeshAndBadScale) {
  InstantMesh remesher;
  // A valid scale first, so that the next two refusals can only come from the mesh.
  remesher.setScale(1.0);
  EXPECT_FALSE(remesher.init(nullptr, true));
  EXPECT_FALSE(remesher.init(std::make_shared<RawMesh>(0), true));
  // NaN needs its own case because it compares false with everything, and a plain test for scale
  // <= 0 would let it pass.
  for (double scale : {0.0, -1.0, std::nan("")}) {
    remesher.setScale(scale);
    EXPECT_FALSE(remesher.init(FromTestMesh(QVRTestSurfaces::Sphere(8, 6, 1.0)), true));
  }
}

}  // namespace
