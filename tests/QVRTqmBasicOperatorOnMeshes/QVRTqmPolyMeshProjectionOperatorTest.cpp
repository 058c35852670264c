/*
 * Checks projection of points onto the closest triangle of a mesh, given as a triangle number with
 * three corner weights, as a foot point, or as both. The tests use a unit square of two triangles
 * whose weights can be worked out by hand. A tolerance decides when a foot near a corner is
 * snapped onto it, and a null tolerance means the default one. The search structure is built at
 * the first query, so the order of mesh edits and queries matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTqmPolyMeshProjectionOperator.h"

#include "QVRIPolyMesh.h"
#include "QVRMathPoint.h"
#include "QVRResult.h"
#include "QVRTolerance.h"

namespace {

// Owns the reference that ToPolyMesh returns and releases it once, which is why copying is
// disabled. The projection operators are declared after it in each test and so are destroyed
// before it.
class Mesh {
public:
  explicit Mesh(const QVRTestMesh& m) : m_mesh(QVRTestMeshes::ToPolyMesh(m)) {}
  ~Mesh() { m_mesh->Release(); }
  Mesh(const Mesh&) = delete;
  Mesh& operator=(const Mesh&) = delete;
  QVRIPolyMesh& operator*() const { return *m_mesh; }

private:
  QVRIPolyMesh* m_mesh;
};

struct ProjectionCase {
  const char* name;
  QVRMathPoint point;
  int triangle;
  // Weights of the triangle's corners in their stored order, adding up to 1. For (0.75, 0.25) in
  // triangle 1, x = v + w = 0.75 and y = w = 0.25, so u = 0.25 and v = 0.5.
  double u, v, w;
};

// The unit square (0,0) (1,0) (1,1) (0,1) made of triangles (1, 2, 3) and (1, 3, 4).
const ProjectionCase kSquareCases[] = {
    {"above the first triangle", {0.75, 0.25, 1.0}, 1, 0.25, 0.5, 0.25},
    {"below the second triangle", {0.25, 0.75, -2.0}, 2, 0.25, 0.25, 0.5},
    {"beside the side 2-3", {2.0, 0.5, 0.0}, 1, 0.0, 0.5, 0.5},
    {"beyond corner 4", {-1.0, 3.0, 0.5}, 2, 0.0, 0.0, 1.0},
};

TEST(QVRTqmPolyMeshProjectionOperatorTest, ClosestTriangleWeightsAndPoint) {
  Mesh mesh(QVRTestMeshes::TwoTrianglesSharingAnEdge());
  // A tight tolerance keeps snapping from altering the weights.
  QVRTolerance tight(1.0e-9);
  QVRTqmPolyMeshProjectionOperator projection(*mesh, &tight);
  for (const ProjectionCase& c : kSquareCases) {
    SCOPED_TRACE(c.name);
    int t = 0;
    double u = 0.0, v = 0.0, w = 0.0;
    ASSERT_EQ(projection.ComputeProjection(c.point, t, u, v, w), QVR_S_OK);
    EXPECT_EQ(t, c.triangle);
    EXPECT_NEAR(u, c.u, 1e-12);
    EXPECT_NEAR(v, c.v, 1e-12);
    EXPECT_NEAR(w, c.w, 1e-12);

    QVRMathPoint foot;
    ASSERT_EQ(projection.ComputeProjection(c.point, foot), QVR_S_OK);
    QVRMathPoint p1, p2, p3;
    (*mesh).GetTrianglePositions(c.triangle, p1, p2, p3);
    EXPECT_LT(foot.DistanceTo(p1 * c.u + p2 * c.v + p3 * c.w), 1e-12);

    QVRMathPoint both;
    int t2 = 0;
    double u2 = 0.0, v2 = 0.0, w2 = 0.0;
    ASSERT_EQ(projection.ComputeProjection(c.point, both, t2, u2, v2, w2), QVR_S_OK);
    // The three overloads must agree exactly, not just within a tolerance.
    EXPECT_EQ(both, foot);
    EXPECT_EQ(t2, t);
    EXPECT_EQ(u2, u);
  }
}

TEST(QVRTqmPolyMeshProjectionOperatorTest, NullToleranceSnapsWithTheDefaultConfusionLength) {
  Mesh mesh(QVRTestMeshes::TwoTrianglesSharingAnEdge());
  // A foot 1e-4 away from corner 2, within the default confusion length (1e-3).
  const QVRMathPoint nearCorner(1.0 - 1.0e-4, 0.5e-4, 0.3);
  const double defaultLength = QVRGetDefaultTolerance()->GetLength();
  // The foot is about 1.1e-4 from the corner; this makes sure that it lies inside the default
  // length, or the snap below would not be due.
  ASSERT_GT(defaultLength, 2.0e-4);

  QVRTqmPolyMeshProjectionOperator byDefault(*mesh, nullptr);
  int t = 0;
  double u = 0.0, v = 0.0, w = 0.0;
  ASSERT_EQ(byDefault.ComputeProjection(nearCorner, t, u, v, w), QVR_S_OK);
  EXPECT_EQ(t, 1);
  EXPECT_EQ(v, 1.0);
  // Both other weights must be exactly zero, so the foot is the corner itself. Unsnapped they are
  // 1e-4 and 0.5e-4.
  EXPECT_EQ(u + w, 0.0);

  QVRTolerance tight(1.0e-9);
  QVRTqmPolyMeshProjectionOperator exact(*mesh, &tight);
  ASSERT_EQ(exact.ComputeProjection(nearCorner, t, u, v, w), QVR_S_OK);
  EXPECT_LT(v, 1.0);
  EXPECT_GT(u, 0.0);
}

TEST(QVRTqmPolyMeshProjectionOperatorTest, FailedRunPrintsAndLeavesOutputsAsTheyWere) {
  Mesh mesh(QVRTestMeshes::TwoTrianglesSharingAnEdge());
  QVRTqmPolyMeshProjectionOperator projection(*mesh, nullptr);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Values that no projection onto this mesh could give, so any write by a failed query would
  // show.
  int t = -7;
  double u = -7.0, v = -7.0, w = -7.0;
  QVRMathPoint foot(-7.0, -7.0, -7.0);
  {
    QVRTestDebugCapture debug;
    EXPECT_EQ(projection.ComputeProjection(QVRMathPoint(nan, 0.0, 0.0), t, u, v, w), QVR_E_FAIL);
    EXPECT_EQ(projection.ComputeProjection(QVRMathPoint(0.0, nan, 0.0), foot), QVR_E_FAIL);
    const std::string text = debug.Text();
    const std::string message = "@@@@ Erreur lors de la projection\n";
    ASSERT_NE(text.find(message), std::string::npos);
    // The second search starts one character after the first match, so it finds a message only if
    // the other failed query printed its own.
    EXPECT_NE(text.find(message, text.find(message) + 1), std::string::npos) << "one message per failed query";
  }
  EXPECT_EQ(t, -7);
  EXPECT_EQ(u, -7.0);
  EXPECT_EQ(w, -7.0);
  EXPECT_EQ(foot, QVRMathPoint(-7.0, -7.0, -7.0));
  // The next query runs again.
  EXPECT_EQ(projection.ComputeProjection(QVRMathPoint(0.5, 0.1, 0.0), foot), QVR_S_OK);
  EXPECT_LT(foot.DistanceTo(QVRMathPoint(0.5, 0.1, 0.0)), 1e-12);
}

TEST(QVRTqmPolyMeshProjectionOperatorTest, MeshWithoutTriangleFailsEveryQuery) {
  QVRTestMesh empty{"no triangle", {{0.0, 0.0, 0.0}}, {}};
  Mesh mesh(empty);
  QVRTqmPolyMeshProjectionOperator projection(*mesh, nullptr);
  QVRTestDebugCapture debug;
  QVRMathPoint foot;
  EXPECT_EQ(projection.ComputeProjection(QVRMathPoint(0.0, 0.0, 0.0), foot), QVR_E_FAIL);
  // The second query must fail as well, although the attempt to set up the search was already made
  // by the first.
  EXPECT_EQ(projection.ComputeProjection(QVRMathPoint(1.0, 0.0, 0.0), foot), QVR_E_FAIL);
  EXPECT_TRUE(debug.Contains("@@@@ Erreur lors de la projection"));
}

TEST(QVRTqmPolyMeshProjectionOperatorTest, SearchIsBuiltFromTheMeshAtTheFirstQuery) {
  Mesh mesh(QVRTestMeshes::TwoTrianglesSharingAnEdge());
  QVRTqmPolyMeshProjectionOperator projection(*mesh, nullptr);
  // An edit made before the first query is seen.
  (*mesh).SetVertexPosition(3, QVRMathPoint(1.0, 1.0, 1.0));
  QVRMathPoint foot;
  ASSERT_EQ(projection.ComputeProjection(QVRMathPoint(1.0, 1.0, 2.0), foot), QVR_S_OK);
  EXPECT_LT(foot.DistanceTo(QVRMathPoint(1.0, 1.0, 1.0)), 1e-12);
}

}  // namespace
