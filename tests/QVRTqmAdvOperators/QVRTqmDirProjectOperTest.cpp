#include "QVRTqmDirProjectOper.h"

#include "QVRIPolyMesh.h"
#include "QVRTestMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace {

// The number of references held on a mesh.
long References(QVRIPolyMesh* mesh) {
  const long count = mesh->AddRef() - 1;
  mesh->Release();
  return count;
}

// The 2 x 2 grid of [0, 2]^2 at height z as a poly mesh (one reference, released by the holder).
struct Mesh {
  QVRIPolyMesh* mesh;
  explicit Mesh(double z = 0.0) {
    QVRTestMesh grid = QVRTestMeshes::Grid(2);
    for (QVRMathPoint& p : grid.points) p[2] = z;
    mesh = QVRTestMeshes::ToPolyMesh(grid);
  }
  ~Mesh() { mesh->Release(); }
};

std::unique_ptr<QVRTqmDirProjectOper> Projector(std::initializer_list<QVRIPolyMesh*> meshes, bool flag = false) {
  std::unique_ptr<QVRTqmDirProjectOper> p(QVRTqmDirProjectOper::NewOperator());
  QVRListPtrQVRIPolySurface targets;
  for (QVRIPolyMesh* m : meshes) targets.Append(m);
  EXPECT_TRUE(p->LoadTargets(targets, flag));
  p->SetProjectionMode(0);
  return p;
}

struct ProjectCase {
  const char* name;
  int mode;
  QVRMathVector direction;
  QVRMathPoint point;
  int code;
  QVRMathPoint foot;
  int location;
};

TEST(QVRTqmDirProjectOperTest, ProjectsAndTellsWhereThePointLanded) {
  const ProjectCase cases[] = {
      {"nearest, inside a triangle", 0, {0, 0, 0}, {0.75, 0.25, 2}, 1, {0.75, 0.25, 0}, 4},
      {"nearest, on an inner vertex", 0, {0, 0, 0}, {1, 1, 2}, 1, {1, 1, 0}, 2},
      {"nearest, beyond the border", 0, {0, 0, 0}, {2.5, 0.5, 0}, 2, {2, 0.5, 0}, 3},
      {"along a direction", 1, {0, 0, -2}, {1.5, 0.25, 3}, 1, {1.5, 0.25, 0}, 4},
      {"along a slanted line", 2, {1, 0, 1}, {0.25, 0.5, -1}, 1, {1.25, 0.5, 0}, 4},
  };
  Mesh grid;
  for (const ProjectCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Projector({grid.mesh});
    p->SetProjectionMode(c.mode);
    p->SetProjectionDirection(c.direction[0], c.direction[1], c.direction[2]);
    ASSERT_TRUE(p->Run(c.point));
    double foot[3];
    EXPECT_EQ(p->GetResult(foot), c.code);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(foot[i], c.foot[i], 1e-12);
    QVRMathVector n;
    ASSERT_TRUE(p->GetNormal(n));
    EXPECT_NEAR(n[2], 1.0, 1e-12);
    int corner = -1, triangle = -1, location = -1;
    QVRIPolyMesh* hit = nullptr;
    p->GetInfos(&corner, &triangle, hit, &location);
    EXPECT_EQ(hit, grid.mesh);
    EXPECT_EQ(location, c.location);
    int v[3];
    ASSERT_TRUE(grid.mesh->GetTriangleVertices(triangle, v));
    QVRMathPoint a;
    grid.mesh->GetVertexPosition(v[corner], a);
    if (c.location == 2) {
      EXPECT_LT(a.DistanceTo(c.foot), 1e-12);
    }
  }
}

// A point off the border of targets loaded "interior only" gets position 3 from the engine: no
// code and no normal.
TEST(QVRTqmDirProjectOperTest, EnginePositionThreeGivesNoCodeAndNoNormal) {
  Mesh grid;
  auto p = Projector({grid.mesh}, true);
  ASSERT_TRUE(p->Run(QVRMathPoint(3, 1, 0)));
  QVRMathPoint foot;
  EXPECT_EQ(p->GetResult(foot), 0);
  QVRMathVector n(7, 7, 7);
  EXPECT_FALSE(p->GetNormal(n));
  EXPECT_EQ(n, QVRMathVector());
  ASSERT_TRUE(p->Run(QVRMathPoint(1.5, 1, 1)));
  EXPECT_EQ(p->GetResult(foot), 1);
  EXPECT_TRUE(p->GetNormal(n));
}

// Each target holds two references of the operator until it is replaced or the operator goes.
TEST(QVRTqmDirProjectOperTest, TargetsHoldTwoReferencesEach) {
  Mesh a, b;
  const long before = References(a.mesh);
  auto p = Projector({a.mesh, b.mesh, a.mesh});
  EXPECT_EQ(References(a.mesh), before + 4);
  EXPECT_EQ(References(b.mesh), before + 2);
  QVRListPtrQVRIPolySurface onlyB;
  onlyB.Append(b.mesh);
  ASSERT_TRUE(p->LoadTargets(onlyB, false));
  EXPECT_EQ(References(a.mesh), before);
  EXPECT_EQ(References(b.mesh), before + 2);
  QVRListPtrQVRIPolySurface nulls;
  nulls.Append(nullptr);
  nulls.Append(nullptr);
  EXPECT_FALSE(p->LoadTargets(nulls, false));
  EXPECT_EQ(References(b.mesh), before);
  EXPECT_FALSE(p->Run(QVRMathPoint(1, 1, 1))) << "no targets are left";
  ASSERT_TRUE(p->LoadTargets(onlyB, false));
  p.reset();
  EXPECT_EQ(References(b.mesh), before);
}

// Three equal meshes: the engine sees them third, second, first, and the first it sees wins ties.
TEST(QVRTqmDirProjectOperTest, TargetsReachTheEngineInReverseOrder) {
  Mesh first, second, third;
  auto p = Projector({first.mesh, second.mesh, third.mesh});
  ASSERT_TRUE(p->Run(QVRMathPoint(0.5, 0.5, 1)));
  QVRIPolyMesh* hit = nullptr;
  p->GetInfos(nullptr, nullptr, hit, nullptr);
  EXPECT_EQ(hit, third.mesh);
}

// Triangles numbered above the live count (a mesh with a gap) are projected on too.
TEST(QVRTqmDirProjectOperTest, MeshWithNumberingGapsIsReadWhole) {
  Mesh grid;
  ASSERT_TRUE(grid.mesh->RemoveTriangle(1));
  ASSERT_EQ(grid.mesh->GetNbTriangles(), 7);
  auto p = Projector({grid.mesh});
  // Above the last triangle, (1, 1) - (2, 2) - (1, 2) of the top right square.
  ASSERT_TRUE(p->Run(QVRMathPoint(1.25, 1.75, 1)));
  double foot[3];
  EXPECT_EQ(p->GetResult(foot), 1);
  EXPECT_NEAR(foot[2], 0.0, 1e-12);
  int triangle = 0;
  QVRIPolyMesh* hit = nullptr;
  p->GetInfos(nullptr, &triangle, hit, nullptr);
  EXPECT_EQ(triangle, 8);
}

TEST(QVRTqmDirProjectOperTest, BadInputFindsNothing) {
  Mesh grid;
  auto p = Projector({grid.mesh});
  const double* none = nullptr;
  EXPECT_FALSE(p->Run(none));
  EXPECT_FALSE(p->Run(QVRMathPoint(NAN, 0, 0)));
  double foot[3] = {1, 1, 1};
  EXPECT_EQ(p->GetResult(foot), 0);
  EXPECT_EQ(foot[0], 0.0);
  // An unknown mode reaches the engine, which projects nothing in it.
  p->SetProjectionMode(5);
  EXPECT_FALSE(p->Run(QVRMathPoint(1, 1, 1)));
  p->SetProjectionMode(1);
  p->SetProjectionDirection(0.0f, 0.0f, 0.0f);
  EXPECT_FALSE(p->Run(QVRMathPoint(1, 1, 1))) << "mode 1 without direction";
  p->SetProjectionDirection(0.0f, 0.0f, -1.0f);
  EXPECT_TRUE(p->Run(QVRMathPoint(1, 1, 1)));
  int corner = -1;
  QVRIPolyMesh* hit = nullptr;
  p->GetInfos(&corner, nullptr, hit, nullptr);
  EXPECT_EQ(hit, grid.mesh);
}

}  // namespace
