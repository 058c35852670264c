#include <gtest/gtest.h>

#include <vector>

#include "QVRTqmBaseMeshUnfold.h"

#include "QVRDylMesh.h"
#include "QVRIPolyMesh.h"
#include "QVRMeshValidity.h"
#include "QVRTestBaseMeshes.h"
#include "QVRTestMeshes.h"

namespace {

struct Fixture {
  QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(QVRTestBaseMeshes::QuadGrid(4, 4));
  QVRIPolyMesh* surface = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(4));
  std::vector<QVRDylVertex*> vertices;
  Fixture() {
    QVRListPtrQVRDylVertex* list = nullptr;
    mesh->GetVertices(list);
    vertices = list->Vector();
  }
  ~Fixture() {
    mesh->Release();
    surface->Release();
  }
  // Point (i, j) of the 4 x 4 grid.
  QVRDylVertex* At(int i, int j) const { return vertices[j * 5 + i]; }
};

// The inner point (2, 2) pulled past its right neighbour turns the faces on its right over.
TEST(QVRTqmBaseMeshUnfoldTest, AFoldIsRelaxedOutOntoTheSurfaceAndTheBorderStays) {
  Fixture f;
  f.At(2, 2)->SetPoint(QVRMathPoint(5.0, 2.0, 0.0));
  ASSERT_GT(QVRTqmBaseMeshUnfold::FoldedFaces(f.mesh).size(), 0u);
  ASSERT_GT(QVRMeshValidity(f.mesh).GetNbFoldedEdges(), 0);
  std::vector<QVRMathPoint> border;
  for (int k = 0; k <= 4; ++k) border.push_back(f.At(k, 0)->GetPoint());

  EXPECT_EQ(QVRTqmBaseMeshUnfold::Run(f.mesh, f.surface), 0);
  const QVRMeshValidity report(f.mesh);
  EXPECT_TRUE(report.IsValid()) << report.Summary();
  for (int k = 0; k <= 4; ++k) EXPECT_EQ(f.At(k, 0)->GetPoint().DistanceTo(border[k]), 0.0) << k;
  const QVRMathPoint moved = f.At(2, 2)->GetPoint();
  EXPECT_LT(moved.x(), 3.0);
  EXPECT_NEAR(moved.z(), 0.0, 1e-12);
}

TEST(QVRTqmBaseMeshUnfoldTest, NothingMovesWithoutFoldOrWithoutSurface) {
  Fixture f;
  const QVRMathPoint centre = f.At(2, 2)->GetPoint();
  EXPECT_EQ(QVRTqmBaseMeshUnfold::Run(f.mesh, f.surface), 0);
  EXPECT_EQ(f.At(2, 2)->GetPoint().DistanceTo(centre), 0.0);

  f.At(2, 2)->SetPoint(QVRMathPoint(5.0, 2.0, 0.0));
  const int folded = static_cast<int>(QVRTqmBaseMeshUnfold::FoldedFaces(f.mesh).size());
  EXPECT_EQ(QVRTqmBaseMeshUnfold::Run(f.mesh, nullptr), folded);
  EXPECT_EQ(f.At(2, 2)->GetPoint().DistanceTo(QVRMathPoint(5.0, 2.0, 0.0)), 0.0);
  EXPECT_EQ(QVRTqmBaseMeshUnfold::Run(nullptr, f.surface), 0);
}

}  // namespace
