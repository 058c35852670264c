/*
 * Checks Loop subdivision through properties that hold whatever the vertex numbering: triangle
 * counts, the Euler characteristic, staying inside the input's ball, reproducing a plane and
 * keeping a frozen border. A smoother is built on a mesh, Run takes the number of steps, and
 * GetResult then hands over a separate mesh that the caller must release. Input that cannot be
 * subdivided gives an error code from Run and a null result.
 */
#include "QVRPolySmoothMeshByLoopSubdiv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

#include "QVRIPolyMesh.h"
#include "QVRPolyGetHolesOper.h"
#include "QVRResult.h"

namespace {

// Number of distinct edges of the mesh's live triangles.
int EdgeCount(QVRIPolyMesh* mesh) {
  std::set<std::pair<int, int>> edges;
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    int v[3];
    // Triangle numbers can have gaps, so numbers without a live triangle are skipped.
    if (!mesh->GetTriangle(t, v)) continue;
    // minmax puts the smaller number first. Two neighbours run their common edge in opposite
    // directions, and both then insert the same entry, which the set keeps once.
    for (int k = 0; k < 3; ++k) edges.insert(std::minmax(v[k], v[(k + 1) % 3]));
  }
  return static_cast<int>(edges.size());
}

TEST(QVRPolySmoothMeshByLoopSubdivTest, EachStepSplitsEveryTriangleIntoFourOnAClosedSurface) {
  QVRIPolyMesh* sphere = QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Sphere(8, 5, 1.0));
  const int v0 = sphere->GetNbVertices(), t0 = sphere->GetNbTriangles(), e0 = EdgeCount(sphere);
  // Zero steps is a valid request too: it must still give a result, with the counts of the input.
  for (int steps = 0; steps <= 2; ++steps) {
    SCOPED_TRACE(steps);
    QVRPolySmoothMeshByLoopSubdiv smoother(sphere);
    ASSERT_EQ(smoother.Run(steps), QVR_S_OK);
    QVRIPolyMesh* result = smoother.GetResult();
    ASSERT_NE(result, nullptr);
    // Four to the power of steps: 1, 4 and 16 for 0, 1 and 2 steps.
    const int factor = 1 << (2 * steps);
    EXPECT_EQ(result->GetNbTriangles(), t0 * factor);
    // Euler characteristic of the sphere: V - E + F = 2 at every step.
    EXPECT_EQ(result->GetNbVertices() - EdgeCount(result) + result->GetNbTriangles(), v0 - e0 + t0);
    // Loop's masks are convex combinations: the smoothed sphere lies inside the input's ball.
    for (int v = 1; v <= result->GetMaxVertexNumber(); ++v) {
      QVRMathPoint p;
      if (result->GetVertexPosition(v, p)) {
        EXPECT_LE(p.AsVector().Norm(), 1.0 + 1e-12);
      }
    }
    result->Release();
  }
  // The input must come through all three runs uncut, since each run starts from it and t0 is the
  // base of each count.
  EXPECT_EQ(sphere->GetNbTriangles(), t0);
  sphere->Release();
}

TEST(QVRPolySmoothMeshByLoopSubdivTest, PlanesStayPlanarAndFrozenBordersStay) {
  // Loop's masks reproduce affine functions: a tilted plane stays that plane, border included.
  QVRTestMesh grid = QVRTestMeshes::Grid(4);
  for (QVRMathPoint& p : grid.points) p[2] = 0.5 * p.x() - 0.25 * p.y() + 1.0;
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(grid);
  QVRPolyGetHolesOper holes(mesh);
  // The open grid has a single border loop, reported as hole 1.
  ASSERT_EQ(holes.Run(), 1);
  std::set<std::pair<double, double>> border;
  for (int k = 1; k <= holes.GetHole(1).Size(); ++k) {
    QVRMathPoint p;
    mesh->GetVertexPosition(holes.GetHole(1)[k], p);
    // Border points are remembered by their exact x and y, not by number, as the result may number
    // its vertices differently. Only a point that has not moved at all is counted as kept further
    // down.
    border.insert({p.x(), p.y()});
  }
  for (int freeze = 0; freeze <= 1; ++freeze) {
    SCOPED_TRACE(freeze);
    QVRPolySmoothMeshByLoopSubdiv smoother(mesh);
    smoother.FreezeBoundaries(freeze);
    ASSERT_EQ(smoother.Run(2), QVR_S_OK);
    QVRIPolyMesh* result = smoother.GetResult();
    int kept = 0;
    for (int v = 1; v <= result->GetMaxVertexNumber(); ++v) {
      QVRMathPoint p;
      if (!result->GetVertexPosition(v, p)) continue;
      EXPECT_NEAR(p.z(), 0.5 * p.x() - 0.25 * p.y() + 1.0, 1e-12);
      kept += border.count({p.x(), p.y()}) ? 1 : 0;
    }
    // Frozen: every former border vertex is still there; free: the corners move inwards.
    if (freeze) {
      EXPECT_EQ(kept, static_cast<int>(border.size()));
    } else {
      // On a straight, evenly spaced side the border mask gives back the same point, so a free
      // border can still keep some of its points. The test therefore asks for fewer, not for none.
      EXPECT_LT(kept, static_cast<int>(border.size()));
    }
    result->Release();
  }
  mesh->Release();
}

TEST(QVRPolySmoothMeshByLoopSubdivTest, ResultBelongsToTheCallerOnceAskedFor) {
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Tetrahedron());
  QVRIPolyMesh* result = nullptr;
  {
    // The block ends the smoother's life while the result is still in use, to show that the result
    // outlives it.
    QVRPolySmoothMeshByLoopSubdiv smoother(mesh);
    ASSERT_EQ(smoother.Run(1), QVR_S_OK);
    result = smoother.GetResult();
    EXPECT_EQ(smoother.GetResult(), result);
    // Two calls to GetResult have handed out one reference between them: AddRef makes it 2 and
    // Release brings it back to 1. The Release after the block then reaches 0, so the destroyed
    // smoother neither kept nor dropped a reference.
    EXPECT_EQ(result->AddRef(), 2);
    EXPECT_EQ(result->Release(), 1);
  }
  EXPECT_EQ(result->Release(), 0);
  mesh->Release();
}

TEST(QVRPolySmoothMeshByLoopSubdivTest, BadInputGivesNoResult) {
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    long expected;
  };
  const Case cases[] = {
      {"non-manifold edge", QVRTestMeshes::ThreeTrianglesOnAnEdge(), QVR_E_FAIL},
      {"NaN vertex", QVRTestMeshes::NaNVertex(), QVR_E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(c.mesh);
    QVRPolySmoothMeshByLoopSubdiv smoother(mesh);
    EXPECT_EQ(smoother.Run(1), c.expected);
    EXPECT_EQ(smoother.GetResult(), nullptr);
    mesh->Release();
  }
  // The constructor accepts a null mesh; Run reports it, with a code different from that of a mesh
  // it cannot subdivide.
  QVRPolySmoothMeshByLoopSubdiv none(nullptr);
  EXPECT_EQ(none.Run(1), QVR_E_POINTER);
  EXPECT_EQ(none.GetResult(), nullptr);
}

}  // namespace
