#include "QVRTqmRemeshTessellatedMesh.h"

#include <gtest/gtest.h>

#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRPolyMeshConsistentOrientationChecker.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"
#include "QVRTqmMesh2QuadTestCase.h"

namespace {

/// The meshes as one, each moved along x by its shift.
QVRTestMesh Together(const std::vector<std::pair<QVRTestMesh, double>>& parts) {
  QVRTestMesh all;
  for (const auto& [mesh, shift] : parts) {
    const int offset = static_cast<int>(all.points.size());
    for (const QVRMathPoint& p : mesh.points) all.points.push_back(QVRMathPoint(p.x() + shift, p.y(), p.z()));
    for (auto t : mesh.triangles) all.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
  }
  return all;
}

class QVRTqmRemeshTessellatedMeshTest : public ::testing::Test {
protected:
  QVRGeoFactory m_factory;
  QVRTestDebugCapture m_capture;
};

}  // namespace

// Two open sheets and a sphere are remeshed one by one; a speck under 0.1 % of the diagonal is
// kept as it is; the global mesh holds every result.
TEST_F(QVRTqmRemeshTessellatedMeshTest, EachComponentRemeshedAndJoined) {
  const QVRTestMesh speck = QVRTestSurfaces::Sphere(6, 4, 0.001);
  QVRTqmTestPolyMeshRef input(QVRTestMeshes::ToPolyMesh(Together({{QVRTestSurfaces::Rectangle(10, 10, 2.0, 2.0), 0.0},
                                                                   {QVRTestSurfaces::Sphere(16, 8, 1.0), 4.0},
                                                                   {QVRTestSurfaces::Rectangle(8, 8, 1.5, 1.5), 7.0},
                                                                   {speck, 10.0}})));
  QVRTqmRemeshTessellatedMesh remesh(&m_factory, nullptr, input.mesh);
  ASSERT_EQ(remesh.Run(), 0) << m_capture.Text();
  ASSERT_EQ(remesh.GetNbComponents(), 4);
  int total = 0;
  std::vector<QVRIPolyMesh*> results;
  for (int i = 1; i <= 4; ++i) {
    QVRIPolyMesh* result = nullptr;
    remesh.GetPolymesh(i, result);
    ASSERT_NE(result, nullptr) << i;
    EXPECT_EQ(QVRPolyMeshConsistentOrientationChecker::Check(result), 0) << i;
    total += result->GetNbTriangles();
    results.push_back(result);
  }
  EXPECT_EQ(results[3]->GetNbTriangles(), static_cast<int>(speck.triangles.size()));
  QVRIPolyMesh* none = results[0];
  remesh.GetPolymesh(0, none);
  EXPECT_EQ(none, nullptr);
  remesh.GetPolymesh(5, none);
  EXPECT_EQ(none, nullptr);
  QVRIPolyMesh* global = nullptr;
  remesh.GetGlobalPolymesh(global);
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(global->GetNbTriangles(), total);
  global->Release();
  for (QVRIPolyMesh* result : results) result->Release();
}

TEST_F(QVRTqmRemeshTessellatedMeshTest, RefusesMissingInputAndHandsOutNothing) {
  QVRTqmRemeshTessellatedMesh none(&m_factory, nullptr, nullptr);
  EXPECT_EQ(none.Run(), 1);
  QVRIPolyMesh* out = nullptr;
  none.GetGlobalPolymesh(out);
  EXPECT_EQ(out, nullptr);
  QVRTqmTestPolyMeshRef empty(QVRTestMeshes::ToPolyMesh(QVRTestMesh{}));
  QVRTqmRemeshTessellatedMesh nothing(&m_factory, nullptr, empty.mesh);
  EXPECT_EQ(nothing.Run(), 1);
  EXPECT_EQ(nothing.GetNbComponents(), 0);
}

// The orientation checker finds the one turned triangle and turns it back with the majority.
TEST(QVRPolyMeshConsistentOrientationCheckerTest, FindsAndMendsATurnedTriangle) {
  QVRTestMesh grid = QVRTestMeshes::Grid(3);
  std::swap(grid.triangles[8][1], grid.triangles[8][2]);  // the middle square's first triangle
  QVRTqmTestPolyMeshRef mesh(QVRTestMeshes::ToPolyMesh(grid));
  EXPECT_EQ(QVRPolyMeshConsistentOrientationChecker::Check(mesh.mesh), 3);
  EXPECT_EQ(QVRPolyMeshConsistentOrientationChecker::MakeConsistent(mesh.mesh), 1);
  EXPECT_EQ(QVRPolyMeshConsistentOrientationChecker::Check(mesh.mesh), 0);
  int v[3];
  mesh.mesh->GetTriangle(9, v);
  EXPECT_EQ(v[0], grid.triangles[8][0]);
  EXPECT_EQ(v[1], grid.triangles[8][2]);
}

// Each run starts clean: a second run on one sphere finds one component again, with its own
// result and global mesh; results the caller took from the first run stay the caller's.
TEST_F(QVRTqmRemeshTessellatedMeshTest, SecondRunStartsClean) {
  QVRTqmTestPolyMeshRef input(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Sphere(16, 8, 1.0)));
  QVRTqmRemeshTessellatedMesh remesh(&m_factory, nullptr, input.mesh);
  ASSERT_EQ(remesh.Run(), 0) << m_capture.Text();
  QVRIPolyMesh* first = nullptr;
  remesh.GetPolymesh(1, first);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(remesh.Run(), 0) << m_capture.Text();
  EXPECT_EQ(remesh.GetNbComponents(), 1);
  QVRIPolyMesh* second = nullptr;
  remesh.GetPolymesh(1, second);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  QVRIPolyMesh* extra = first;
  remesh.GetPolymesh(2, extra);
  EXPECT_EQ(extra, nullptr);
  QVRIPolyMesh* global = nullptr;
  remesh.GetGlobalPolymesh(global);
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(global->GetNbTriangles(), second->GetNbTriangles());
  EXPECT_GT(first->GetNbTriangles(), 0);  // still alive: the caller's
  for (QVRIPolyMesh* mesh : {first, second, global}) mesh->Release();
}
