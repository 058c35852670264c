#include <gtest/gtest.h>

#include <cmath>
#include <functional>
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

// A 4 x 4 grid on a surface bent along x = 2, the triangles of the surface a quarter of a quad. The
// inner point (1, 2) pulled onto the crease past (2, 3) folds four faces; relaxing their rings
// takes the crease's vertices beside the fold off the crease and is undone, but single corners
// moved along their edges unfold them on the surface, the crease kept.
TEST(QVRTqmBaseMeshUnfoldTest, AFoldBesideACreaseIsMovedOutOntoTheSurface) {
  const struct {
    const char* name;
    std::function<double(double)> height;
  } cases[] = {
      {"ridge of 90 degrees", [](double x) { return std::fabs(x - 2.0); }},
      {"ridge of 60 degrees", [](double x) { return 0.577 * std::fabs(x - 2.0); }},
      {"step up", [](double x) { return x < 2.0 ? 0.0 : 1.2 * (x - 2.0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTestMesh triangles = QVRTestMeshes::Grid(16);
    for (QVRMathPoint& p : triangles.points) p = QVRMathPoint(p.x() / 4.0, p.y() / 4.0, c.height(p.x() / 4.0));
    QVRIPolyMesh* surface = QVRTestMeshes::ToPolyMesh(triangles);
    QVRTestFaceMesh grid = QVRTestBaseMeshes::QuadGrid(4, 4);
    for (QVRMathPoint& p : grid.points) p = QVRMathPoint(p.x(), p.y(), c.height(p.x()));
    grid.points[2 * 5 + 1] = QVRMathPoint(2.0, 3.25, c.height(2.0));
    QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(grid);
    QVRListPtrQVRDylVertex* list = nullptr;
    mesh->GetVertices(list);
    const std::vector<QVRDylVertex*> vertices = list->Vector();
    // Folded, or a corner whose sides run back over each other where the point lies on the crease.
    const QVRMeshValidity planted(mesh);
    ASSERT_GT(planted.GetNbFoldedEdges() + planted.GetNbZeroAreaFaces(), 0);
    const double before = QVRTqmBaseMeshUnfold::Distance(QVRTqmBaseMeshUnfold::LiveFaces(mesh), surface);

    EXPECT_EQ(QVRTqmBaseMeshUnfold::Run(mesh, surface), 0);
    const QVRMeshValidity report(mesh);
    EXPECT_TRUE(report.IsValid()) << report.Summary();
    EXPECT_LE(QVRTqmBaseMeshUnfold::Distance(QVRTqmBaseMeshUnfold::LiveFaces(mesh), surface), before + 1e-12);
    for (int k = 0; k < static_cast<int>(grid.points.size()); ++k) {
      const QVRMathPoint& p = vertices[k]->GetPoint();
      EXPECT_NEAR(p.z(), c.height(p.x()), 1e-9) << k;
      // The border stays, the crease's points stay on it.
      const int i = k % 5, j = k / 5;
      if (i == 0 || i == 4 || j == 0 || j == 4) {
        EXPECT_EQ(p.DistanceTo(grid.points[k]), 0.0) << k;
      }
      if (i == 2) {
        EXPECT_NEAR(p.x(), 2.0, 1e-12) << k;
      }
    }
    mesh->Release();
    surface->Release();
  }
}

// The inner point (2, 2) pulled left past (1, 2) leaves the faces on its left crossing themselves,
// every face still turned up, so no edge is folded: it is moved back along an edge, on the surface.
TEST(QVRTqmBaseMeshUnfoldTest, AFaceCrossingItselfIsMovedOutOntoTheSurface) {
  Fixture f;
  f.At(2, 2)->SetPoint(QVRMathPoint(0.6, 2.0, 0.0));
  ASSERT_EQ(QVRTqmBaseMeshUnfold::CrossedFaces(f.mesh).size(), 2u);
  ASSERT_EQ(QVRMeshValidity(f.mesh).GetNbFoldedEdges(), 0) << QVRMeshValidity(f.mesh).Summary();
  ASSERT_EQ(QVRMeshValidity(f.mesh).GetNbZeroAreaFaces(), 0) << QVRMeshValidity(f.mesh).Summary();
  ASSERT_TRUE(QVRTqmBaseMeshUnfold::FoldedFaces(f.mesh).empty());
  const QVRMathPoint left = f.At(1, 2)->GetPoint();

  EXPECT_EQ(QVRTqmBaseMeshUnfold::Run(f.mesh, f.surface), 0);
  EXPECT_TRUE(QVRTqmBaseMeshUnfold::CrossedFaces(f.mesh).empty());
  const QVRMeshValidity report(f.mesh);
  const QVRMathPoint moved = f.At(2, 2)->GetPoint();
  EXPECT_TRUE(report.IsValid()) << report.Summary() << " at " << moved.x() << " " << moved.y();
  EXPECT_GT(moved.x(), 1.0);
  EXPECT_NEAR(moved.z(), 0.0, 1e-12);
  EXPECT_EQ(f.At(1, 2)->GetPoint().DistanceTo(left), 0.0);
}

TEST(QVRTqmBaseMeshUnfoldTest, NothingMovesWithoutFoldOrWithoutSurface) {
  Fixture f;
  const QVRMathPoint centre = f.At(2, 2)->GetPoint();
  EXPECT_EQ(QVRTqmBaseMeshUnfold::Run(f.mesh, f.surface), 0);
  EXPECT_EQ(f.At(2, 2)->GetPoint().DistanceTo(centre), 0.0);

  f.At(2, 2)->SetPoint(QVRMathPoint(5.0, 2.0, 0.0));
  const int folded = static_cast<int>(QVRTqmBaseMeshUnfold::FoldedFaces(f.mesh).size());
  EXPECT_EQ(QVRTqmBaseMeshUnfold::Run(f.mesh, nullptr), folded);
  EXPECT_EQ(QVRTqmBaseMeshUnfold::MoveOutOfFolds(QVRTqmBaseMeshUnfold::FoldedFaces(f.mesh), {}, nullptr), 0);
  EXPECT_EQ(f.At(2, 2)->GetPoint().DistanceTo(QVRMathPoint(5.0, 2.0, 0.0)), 0.0);
  EXPECT_EQ(QVRTqmBaseMeshUnfold::Run(nullptr, f.surface), 0);
}

}  // namespace
