/*
 * Checks remeshing towards a target edge length by measuring the resulting mesh instead of
 * comparing it with fixed triangles. Stats, Area and AllUpwards reduce a mesh to values that hold
 * for any acceptable triangulation: edge lengths, border edges, total area and orientation. A flat
 * square, a rectangle with kept or free borders, and a closed sphere cover the accepted input.
 * Refused input must return an error code and leave the triangle and vertex counts unchanged.
 */
#include "QVRPolyMeshRemesherOpe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <utility>

#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

#include "QVRIPolyMesh.h"
#include "QVRPolyPointMeshDistanceAccelerator.h"
#include "QVRResult.h"
#include "QVRTolerance.h"

namespace {

struct EdgeStats {
  int edges = 0;
  int borderEdges = 0;
  double mean = 0.0;
  double longest = 0.0;
};

// Counts the triangles on each undirected edge first, then measures each edge once, so that shared
// edges do not weigh double in the mean.
EdgeStats Stats(QVRIPolyMesh* mesh) {
  std::map<std::pair<int, int>, int> count;
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    int v[3];
    if (!mesh->GetTriangle(t, v)) continue;
    // The sorted pair gives both directions one key: corners 3, 1 and 1, 3 both count under (1,
    // 3).
    for (int k = 0; k < 3; ++k) ++count[std::minmax(v[k], v[(k + 1) % 3])];
  }
  EdgeStats s;
  for (const auto& e : count) {
    QVRMathPoint a, b;
    mesh->GetVertexPosition(e.first.first, a);
    mesh->GetVertexPosition(e.first.second, b);
    const double length = a.DistanceTo(b);
    ++s.edges;
    // An edge seen once has a single triangle and is on the border.
    s.borderEdges += e.second == 1 ? 1 : 0;
    s.mean += length;
    s.longest = std::max(s.longest, length);
  }
  // A mesh without edges keeps a mean of 0 instead of dividing by zero.
  if (s.edges) s.mean /= s.edges;
  return s;
}

double Area(QVRIPolyMesh* mesh) {
  double area = 0.0;
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    QVRMathPoint a, b, c;
    if (mesh->GetTrianglePositions(t, a, b, c)) area += 0.5 * (b - a).Cross(c - a).Norm();
  }
  return area;
}

// True when every triangle turns counter-clockwise seen from +z.
bool AllUpwards(QVRIPolyMesh* mesh) {
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    QVRMathPoint a, b, c;
    // The comparison includes 0, so a triangle collapsed to zero area fails as well as one turned
    // over.
    if (mesh->GetTrianglePositions(t, a, b, c) && (b - a).Cross(c - a).z() <= 0.0) return false;
  }
  return true;
}

TEST(QVRPolyMeshRemesherOpeTest, PlanarSquareReachesTheTargetLengthAndKeepsItsShape) {
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::TwoTrianglesSharingAnEdge());
  const double length = 0.1;
  QVRPolyMeshRemesherOpe remesher(mesh, length, nullptr);
  remesher.SetReprojectOnOriginalMesh(true);
  ASSERT_EQ(remesher.Run(5), QVR_S_OK);
  const EdgeStats s = Stats(mesh);
  // For a target of 0.1 the mean must lie between 0.075 and 0.125, and no edge may reach 0.2.
  EXPECT_NEAR(s.mean, length, 0.25 * length);
  EXPECT_LT(s.longest, 2.0 * length);
  // Relaxation may move vertices, but overlaps, gaps or a cut corner would change the unit area.
  EXPECT_NEAR(Area(mesh), 1.0, 1e-9);
  EXPECT_TRUE(AllUpwards(mesh));
  for (int v = 1; v <= mesh->GetMaxVertexNumber(); ++v) {
    QVRMathPoint p;
    if (!mesh->GetVertexPosition(v, p)) continue;
    EXPECT_NEAR(p.z(), 0.0, 1e-12);
    EXPECT_TRUE(p.x() > -1e-12 && p.x() < 1.0 + 1e-12 && p.y() > -1e-12 && p.y() < 1.0 + 1e-12);
  }
  mesh->Release();
}

TEST(QVRPolyMeshRemesherOpeTest, KeptBordersAreNotSplit) {
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Rectangle(2, 2, 1.0, 1.0));
    // Has to be counted before Run, which edits the mesh in place.
    const int borderBefore = Stats(mesh).borderEdges;
    QVRPolyMeshRemesherOpe remesher(mesh, 0.1, nullptr);
    remesher.SetKeepBorders(keep);
    ASSERT_EQ(remesher.Run(3), QVR_S_OK);
    if (keep) {
      EXPECT_EQ(Stats(mesh).borderEdges, borderBefore);
    } else {
      // A piece is at most 0.1333 long and 1 / 0.1333 = 7.5, so each side needs at least 8 pieces
      // and the square at least 32.
      EXPECT_GE(Stats(mesh).borderEdges, 4 * 8);  // each side of length 1 in pieces of at most 4/3 x 0.1
    }
    EXPECT_NEAR(Area(mesh), 1.0, 1e-9);
    mesh->Release();
  }
}

TEST(QVRPolyMeshRemesherOpeTest, ClosedSurfaceKeepsItsTopologyAndStaysOnTheInput) {
  QVRIPolyMesh* sphere = QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Sphere(12, 8, 1.0));
  // Has to be built before Run changes the sphere: the later distances are meant to be measured
  // against the input surface, not against the result.
  QVRPolyPointMeshDistanceAccelerator* original = QVRPolyPointMeshDistanceAccelerator::New(sphere, nullptr);
  QVRPolyMeshRemesherOpe remesher(sphere, 0.2, nullptr);
  remesher.SetReprojectOnOriginalMesh(true);
  remesher.SetNbRelaxationSteps(3);
  ASSERT_EQ(remesher.Run(3), QVR_S_OK);
  const EdgeStats s = Stats(sphere);
  EXPECT_EQ(s.borderEdges, 0);
  // Vertices minus edges plus triangles is 2 for a closed surface of sphere type; a handle would
  // lower it to 0.
  EXPECT_EQ(sphere->GetNbVertices() - s.edges + sphere->GetNbTriangles(), 2);
  EXPECT_NEAR(s.mean, 0.2, 0.05);
  for (int v = 1; v <= sphere->GetMaxVertexNumber(); ++v) {
    QVRMathPoint p, foot, corners[3];
    int triangle = 0;
    double squareDistance = 0.0;
    if (!sphere->GetVertexPosition(v, p)) continue;
    ASSERT_TRUE(original->Closest(p, triangle, corners, foot, squareDistance));
    // The limit is on the squared distance, so a vertex may be at most 1e-10 away from the input
    // surface.
    EXPECT_LT(squareDistance, 1e-20);
  }
  original->Release();
  sphere->Release();
}

TEST(QVRPolyMeshRemesherOpeTest, BadInputLeavesTheMeshUnchanged) {
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    double length;
    long expected;
  };
  QVRTestMesh flipped = QVRTestMeshes::TwoTrianglesSharingAnEdge();
  // Triangle 1 is (1, 2, 3) and runs from 3 to 1, as (1, 4, 3) does. Neighbours with matching
  // orientation run their shared edge in opposite directions.
  flipped.triangles[1] = {1, 4, 3};  // runs the shared edge 1-3 the same way as the first
  // NaN has its own case because it compares false with everything, so a test such as length <= 0
  // would let it through.
  const Case cases[] = {
      {"zero length", QVRTestMeshes::Grid(2), 0.0, QVR_E_FAIL},
      {"negative length", QVRTestMeshes::Grid(2), -0.5, QVR_E_FAIL},
      {"NaN length", QVRTestMeshes::Grid(2), std::numeric_limits<double>::quiet_NaN(), QVR_E_FAIL},
      {"length too small for the size cap", QVRTestMeshes::Grid(2), 1e-6, QVR_E_FAIL},
      {"non-manifold edge", QVRTestMeshes::ThreeTrianglesOnAnEdge(), 0.1, QVR_E_FAIL},
      {"inconsistent orientation", flipped, 0.1, QVR_E_FAIL},
      {"NaN vertex", QVRTestMeshes::NaNVertex(), 0.1, QVR_E_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(c.mesh);
    const int triangles = mesh->GetNbTriangles(), vertices = mesh->GetNbVertices();
    QVRPolyMeshRemesherOpe remesher(mesh, c.length, nullptr);
    EXPECT_EQ(remesher.Run(2), c.expected);
    EXPECT_EQ(mesh->GetNbTriangles(), triangles);
    EXPECT_EQ(mesh->GetNbVertices(), vertices);
    mesh->Release();
  }
  QVRPolyMeshRemesherOpe none(nullptr, 0.1, nullptr);
  // A null mesh has its own error code, distinct from the failure code for unusable input.
  EXPECT_EQ(none.Run(1), QVR_E_POINTER);
}

}  // namespace
