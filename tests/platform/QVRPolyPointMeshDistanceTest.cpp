/*
 * Checks the query for the closest point of a triangle mesh. A test builds a mesh, wraps it in an
 * accelerator made by New, runs a distance object against that tree and reads foot, distance,
 * weights, triangle and position from the record. The first test compares the answer with a scan
 * over the triangles; the others use a single triangle whose answers can be worked out by hand.
 * The tests release the tree before the mesh.
 */
#include "QVRPolyPointMeshDistance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "QVRTestMeshes.h"

#include "QVRIPolyMesh.h"
#include "QVRPolyPointMeshDistanceAccelerator.h"
#include "QVRPolyTriangleTree.h"

namespace {

TEST(QVRPolyPointMeshDistanceTest, ClosestTriangleMatchesABruteForceSearch) {
  QVRTestMesh grid = QVRTestMeshes::Grid(6);
  // Bending the flat grid gives neighbouring triangles different planes, so the tree has to choose
  // between candidates instead of projecting onto one plane.
  for (QVRMathPoint& p : grid.points) p[2] = std::sin(p.x()) * std::cos(p.y());
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(grid);
  QVRPolyPointMeshDistanceAccelerator* tree = QVRPolyPointMeshDistanceAccelerator::New(mesh, nullptr);
  ASSERT_EQ(tree->GetNbTriangles(), mesh->GetNbTriangles());
  const QVRPolyPointMeshDistance distance(0.0, 0.0);
  const unsigned seed = 20261226;
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> u(-1.0, 7.0);
  for (int k = 0; k < 200; ++k) {
    // x and y reach one unit past the grid's [0, 6] square and z covers [-4, 4), so feet also fall
    // on the border, seen from both sides.
    const QVRMathPoint p(u(random), u(random), u(random) - 3.0);
    double best = 1e300;
    for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
      QVRMathPoint c[3];
      mesh->GetTrianglePositions(t, c[0], c[1], c[2]);
      best = std::min(best, p.DistanceTo(QVRPolyTriangleTree::ClosestOnTriangle(p, c[0], c[1], c[2])));
    }
    QVRPolyPointMeshDistanceRecord r;
    ASSERT_EQ(distance.Run(p, *tree, r), 0);
    EXPECT_NEAR(r.distance, best, 1e-12);
    QVRMathPoint c[3];
    mesh->GetTrianglePositions(r.triangle, c[0], c[1], c[2]);
    const QVRMathPoint back = c[0] * r.weights[0] + c[1] * r.weights[1] + c[2] * r.weights[2];
    EXPECT_NEAR(back.DistanceTo(r.foot), 0.0, 1e-9) << "the weights give the foot";
    EXPECT_NEAR(r.weights[0] + r.weights[1] + r.weights[2], 1.0, 1e-12);
  }
  tree->Release();
  mesh->Release();
}

TEST(QVRPolyPointMeshDistanceTest, SnapsToCornersAndRefusesFarOrBadPoints) {
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Triangle());
  QVRPolyPointMeshDistanceAccelerator* tree = QVRPolyPointMeshDistanceAccelerator::New(mesh, nullptr);
  QVRPolyPointMeshDistanceRecord r;
  // The foot (0.995, 0.002, 0) is about 0.0054 from corner 2, within the snap distance 0.01, so
  // the weights become exactly 0 and 1 and can be compared without a tolerance.
  ASSERT_EQ(QVRPolyPointMeshDistance(0.01, 0.0).Run(QVRMathPoint(0.995, 0.002, 0.3), *tree, r), 0);
  EXPECT_EQ(r.weights[1], 1.0);
  EXPECT_EQ(r.weights[0], 0.0);
  // The second argument limits the distance: the point is 5 above the triangle against a limit of
  // 1. A value of 0 sets no limit, as the finite points of the other tests show.
  EXPECT_LT(QVRPolyPointMeshDistance(0.0, 1.0).Run(QVRMathPoint(0.2, 0.2, 5.0), *tree, r), 0);
  EXPECT_LT(QVRPolyPointMeshDistance(0.0, 0.0).Run(QVRMathPoint(NAN, 0, 0), *tree, r), 0);
  EXPECT_EQ(QVRPolyPointMeshDistanceAccelerator::New(nullptr, nullptr), nullptr);
  tree->Release();
  mesh->Release();
}

// The triangle (0,0,0) (1,0,0) (0,1,0): where the foot lies, from the snapped weights.
TEST(QVRPolyPointMeshDistanceTest, PositionTellsInsideSideOrCorner) {
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Triangle());
  QVRPolyPointMeshDistanceAccelerator* tree = QVRPolyPointMeshDistanceAccelerator::New(mesh, nullptr);
  // Position is 0 inside, 1 to 3 on a side and 4 to 6 at a corner. For example (0.6, 0.6, 0) has
  // its foot at (0.5, 0.5, 0) with weights 0, 0.5, 0.5, which is side 2-3, position 2.
  const struct {
    const char* name;
    QVRMathPoint p;
    int position;
  } cases[] = {
      {"inside", {0.2, 0.2, 0.1}, 0},      {"side 1-2", {0.5, -0.3, 0.0}, 1}, {"side 2-3", {0.6, 0.6, 0.0}, 2},
      {"side 1-3", {-0.2, 0.5, 0.0}, 3},  {"corner 1", {-1.0, -1.0, 0.0}, 4}, {"corner 2", {1.001, 0.0, 0.2}, 5},
      {"corner 3", {0.0, 2.0, 0.0}, 6},
  };
  const QVRPolyPointMeshDistance distance(0.01, 0.0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QVRPolyPointMeshDistanceRecord r;
    // A fresh record holds 7, outside the results 0 to 6, so a position that Run failed to set
    // cannot pass for an answer.
    EXPECT_EQ(r.position, 7);
    ASSERT_EQ(distance.Run(c.p, *tree, r), 0);
    EXPECT_EQ(r.position, c.position);
  }
  tree->Release();
  mesh->Release();
}

}  // namespace
