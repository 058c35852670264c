/*
 * Checks Loop subdivision of triangle meshes by comparing the refined mesh with the masks worked
 * out by hand from the input. Each test builds a mesh, gives it to a smoother, runs a number of
 * steps and takes the result, which a small holder releases at the end of its scope. Vertex and
 * triangle numbers start at 1, while the point arrays of the test meshes start at 0. The tests
 * cover topology, vertex and edge positions, borders, dropped components, repeated runs and
 * failures.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"
#include "QVRTqmLoopSmoothMesh.h"

#include "QVRIPolyMesh.h"
#include "QVRPolyGetHolesOper.h"
#include "QVRResult.h"

namespace {

/// One reference on a poly mesh, released at the end of the scope.
class MeshRef {
public:
  // Takes over the reference the caller already has and adds none, so a mesh must be given to one
  // holder at most.
  explicit MeshRef(QVRIPolyMesh* mesh = nullptr) : m_mesh(mesh) {}
  ~MeshRef() {
    if (m_mesh) m_mesh->Release();
  }
  // A copy would release the same single reference a second time.
  MeshRef(const MeshRef&) = delete;
  MeshRef& operator=(const MeshRef&) = delete;
  QVRIPolyMesh* get() const { return m_mesh; }
  QVRIPolyMesh* operator->() const { return m_mesh; }

private:
  QVRIPolyMesh* m_mesh;
};

/// The meshes side by side in one test mesh, the second moved by `shift` along x.
QVRTestMesh Side(const QVRTestMesh& a, const QVRTestMesh& b, double shift) {
  QVRTestMesh m{a.name + " + " + b.name, a.points, a.triangles};
  // The corners of b move up by the number of points in a: with 9 points in a, corner 1 of b
  // becomes 10. No points are merged, so the two parts stay separate components.
  const int offset = static_cast<int>(a.points.size());
  for (const QVRMathPoint& p : b.points) m.points.emplace_back(p.x() + shift, p.y(), p.z());
  for (const auto& t : b.triangles) m.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
  return m;
}

QVRMathPoint PositionOf(QVRIPolyMesh* mesh, int v) {
  QVRMathPoint p;
  // A failed lookup is recorded but does not stop the test; the default point is then returned.
  EXPECT_TRUE(mesh->GetVertexPosition(v, p)) << "vertex " << v;
  return p;
}

int CountEdges(QVRIPolyMesh* mesh) {
  // The smaller number comes first in each pair, so the two triangles that share an edge insert
  // the same key and the edge counts once.
  std::set<std::pair<int, int>> edges;
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    int c[3];
    // Numbers up to the maximum may be unused; those are skipped.
    if (!mesh->GetTriangle(t, c)) continue;
    for (int i = 0; i < 3; ++i) edges.insert(std::minmax(c[i], c[(i + 1) % 3]));
  }
  return static_cast<int>(edges.size());
}

int CountHoles(QVRIPolyMesh* mesh) {
  QVRPolyGetHolesOper holes(mesh);
  return holes.Run();
}

TEST(QVRTqmLoopSmoothMeshTest, EachStepQuadruplesAClosedMeshAndKeepsItClosed) {
  const QVRTestMesh sphere = QVRTestSurfaces::Sphere(6, 3, 1.0);  // 24 triangles, 14 vertices
  MeshRef input(QVRTestMeshes::ToPolyMesh(sphere));
  const int T = input->GetNbTriangles();
  // A component of 8 triangles is dropped whole, so the input has to be larger for anything to be
  // refined.
  ASSERT_GT(T, 8);
  for (int steps : {1, 2}) {
    SCOPED_TRACE(steps);
    QVRTqmLoopSmoothMesh smoother(input.get());
    ASSERT_EQ(smoother.Run(steps), QVR_S_OK);
    MeshRef result(smoother.GetResult());
    ASSERT_NE(result.get(), nullptr);
    // Each step cuts a triangle into four, a shift by two bits: 24 becomes 96, then 384.
    EXPECT_EQ(result->GetNbTriangles(), T << (2 * steps));
    const int V = result->GetNbVertices(), E = CountEdges(result.get()), F = result->GetNbTriangles();
    // Euler's formula for a closed surface without handles. After one step the 14 vertices and 36
    // edges give 50 vertices, and 50 - 144 + 96 = 2.
    EXPECT_EQ(V - E + F, 2);
    EXPECT_EQ(CountHoles(result.get()), 0);
    // The smoothed vertices stay within the unit sphere (Loop's masks are convex combinations).
    for (int v = 1; v <= result->GetMaxVertexNumber(); ++v)
      EXPECT_LE(PositionOf(result.get(), v).AsVector().Norm(), 1.0 + 1e-12);
  }
  EXPECT_EQ(input->GetNbTriangles(), T) << "the input is not changed";
}

TEST(QVRTqmLoopSmoothMeshTest, OldVerticesFollowTheValenceMask) {
  // Valence 3: the north pole of a three-sector sphere (its ring is points 2, 3, 4).
  MeshRef sphere(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Sphere(3, 4, 1.0)));
  QVRTqmLoopSmoothMesh s3(sphere.get());
  ASSERT_EQ(s3.Run(1), QVR_S_OK);
  MeshRef r3(s3.GetResult());
  // The old position weighs 7/16 and each of the three neighbours 3/16, which add up to 1. Old
  // vertices keep their numbers, so vertex 1 can be compared directly.
  QVRMathPoint expected3 = PositionOf(sphere.get(), 1) * (7.0 / 16.0);
  for (int v : {2, 3, 4}) expected3 += PositionOf(sphere.get(), v) * (3.0 / 16.0);
  EXPECT_LT(PositionOf(r3.get(), 1).DistanceTo(expected3), 1e-12);

  // Valence 6: an inner vertex of a grid, raised out of the plane.
  QVRTestMesh grid = QVRTestMeshes::Grid(4);
  // Row 2, column 2 of a 5 by 5 point grid, plus 1 for numbering from 1: vertex 13, at (2, 2).
  const int centre = 2 * 5 + 2 + 1;
  grid.points[centre - 1] = QVRMathPoint(2.0, 2.0, 1.0);
  MeshRef flat(QVRTestMeshes::ToPolyMesh(grid));
  QVRTqmLoopSmoothMesh s6(flat.get());
  ASSERT_EQ(s6.Run(1), QVR_S_OK);
  MeshRef r6(s6.GetResult());
  // With six neighbours the vertex keeps 5/8 of itself and takes 1/16 from each. The neighbours
  // lie at height 0 and evenly around it, so x and y stay and the height falls from 1 to 5/8.
  EXPECT_LT(PositionOf(r6.get(), centre).DistanceTo(QVRMathPoint(2.0, 2.0, 5.0 / 8.0)), 1e-12);
}

// Every inner edge a-b with far corners c and d gets a new point at 3/8 (a + b) + 1/8 (c + d),
// on irregular closed meshes where any other weighting lands elsewhere.
TEST(QVRTqmLoopSmoothMeshTest, NewEdgePointsFollowTheEdgeMask) {
  // Scales each point by a factor between 0.9 and 1.1 that depends on its index. This breaks the
  // symmetry that could let a wrong mask land on the right point.
  const auto bumped = [](QVRTestMesh m) {
    for (std::size_t i = 0; i < m.points.size(); ++i)
      m.points[i] = m.points[i] * (1.0 + 0.1 * std::sin(3.0 * static_cast<double>(i)));
    return m;
  };
  for (const QVRTestMesh& m : {bumped(QVRTestSurfaces::Sphere(5, 4, 1.0)), bumped(QVRTestSurfaces::Torus(6, 4, 2.0, 0.7))}) {
    SCOPED_TRACE(m.name);
    MeshRef input(QVRTestMeshes::ToPolyMesh(m));
    QVRTqmLoopSmoothMesh smoother(input.get());
    ASSERT_EQ(smoother.Run(1), QVR_S_OK);
    MeshRef result(smoother.GetResult());
    ASSERT_NE(result.get(), nullptr);
    // Far corners of each edge, from the two triangles on it.
    std::map<std::pair<int, int>, std::vector<int>> far;
    // For each side the third corner is filed under the unordered edge. On a closed mesh both
    // triangles of an edge contribute, hence the two entries asserted below.
    for (const auto& t : m.triangles)
      for (int k = 0; k < 3; ++k) far[std::minmax(t[k], t[(k + 1) % 3])].push_back(t[(k + 2) % 3]);
    const auto at = [&](int v) { return m.points[v - 1]; };
    for (const auto& [edge, corners] : far) {
      ASSERT_EQ(corners.size(), 2u);
      const QVRMathPoint expected = (at(edge.first) + at(edge.second)) * (3.0 / 8.0) +
                                    (at(corners[0]) + at(corners[1])) * (1.0 / 8.0);
      // The numbers given to new points are not assumed, so the expected point is searched for
      // among all the vertices of the result.
      double nearest = std::numeric_limits<double>::infinity();
      for (int v = 1; v <= result->GetMaxVertexNumber(); ++v)
        if (result->IsAVertex(v)) nearest = std::min(nearest, PositionOf(result.get(), v).DistanceTo(expected));
      EXPECT_LT(nearest, 1e-12) << "edge " << edge.first << "-" << edge.second;
    }
  }
}

TEST(QVRTqmLoopSmoothMeshTest, FrozenBordersKeepTheirPositionsOverEveryStep) {
  const QVRTestMesh grid = QVRTestMeshes::Grid(4);
  MeshRef input(QVRTestMeshes::ToPolyMesh(grid));
  for (unsigned char freeze : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(freeze));
    QVRTqmLoopSmoothMesh smoother(input.get());
    smoother.FreezeBoundaries(freeze);
    ASSERT_EQ(smoother.Run(2), QVR_S_OK);
    MeshRef result(smoother.GetResult());
    // The original vertices keep their numbers through the steps.
    const QVRMathPoint corner = PositionOf(result.get(), 1);
    if (freeze) {
      // The 4 by 4 grid has 25 original vertices; inner ones are skipped because freezing does not
      // hold them.
      for (int v = 1; v <= 25; ++v) {
        if (!input->IsBoundaryVertex(v)) continue;
        EXPECT_EQ(PositionOf(result.get(), v), PositionOf(input.get(), v)) << v;
      }
    } else {
      EXPECT_NE(corner, PositionOf(input.get(), 1));
    }
    // Border edges get their midpoints: the first step puts one at (0.5, 0, 0).
    bool midpoint = false;
    for (int v = 1; v <= result->GetMaxVertexNumber(); ++v)
      if (result->IsAVertex(v) && PositionOf(result.get(), v).DistanceTo(QVRMathPoint(0.5, 0.0, 0.0)) < 1e-12)
        midpoint = true;
    // With frozen borders the midpoint of the first step is itself a border vertex and the second
    // step leaves it in place. Without freezing no vertex is expected there.
    EXPECT_EQ(midpoint, freeze != 0);
    // The rim of an open grid counts as one hole, so refining must not tear the mesh or close its
    // border.
    EXPECT_EQ(CountHoles(result.get()), 1);
  }
}

TEST(QVRTqmLoopSmoothMeshTest, SmallComponentsAreDroppedAndOthersStayDisjoint) {
  const QVRTestMesh big = QVRTestMeshes::Grid(3);    // 18 triangles
  const QVRTestMesh small = QVRTestMeshes::Grid(2);  // 8 triangles
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    int steps;
    int triangles;
    int vertices;
  };
  // A 3 by 3 grid has 16 vertices and 33 edges. One step adds a point per edge, giving 49
  // vertices, and turns 18 triangles into 72. The shift of 10 keeps the parts apart.
  const Case cases[] = {
      {"one component of 8 triangles", small, 1, 0, 0},
      {"a copy of the kept component", Side(big, small, 10.0), 0, 18, 16},
      {"two kept components", Side(big, big, 10.0), 1, 2 * 72, 2 * 49},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshRef input(QVRTestMeshes::ToPolyMesh(c.mesh));
    QVRTqmLoopSmoothMesh smoother(input.get());
    ASSERT_EQ(smoother.Run(c.steps), QVR_S_OK);
    MeshRef result(smoother.GetResult());
    ASSERT_NE(result.get(), nullptr);
    EXPECT_EQ(result->GetNbTriangles(), c.triangles);
    EXPECT_EQ(result->GetNbVertices(), c.vertices);
  }
  // Run(0) copies the kept vertices at their places.
  MeshRef input(QVRTestMeshes::ToPolyMesh(Side(small, big, 10.0)));
  QVRTqmLoopSmoothMesh smoother(input.get());
  ASSERT_EQ(smoother.Run(0), QVR_S_OK);
  MeshRef copy(smoother.GetResult());
  // The small grid comes first and its 9 vertices are dropped, so input vertices 10 to 25 become 1
  // to 16 in the copy.
  for (int v = 1; v <= 16; ++v) EXPECT_EQ(PositionOf(copy.get(), v), PositionOf(input.get(), 9 + v));
}

TEST(QVRTqmLoopSmoothMeshTest, RunsAgainAndCopiesWithoutSharingReferences) {
  MeshRef input(QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(3)));
  QVRTqmLoopSmoothMesh smoother(input.get());
  ASSERT_EQ(smoother.Run(1), QVR_S_OK);
  MeshRef first(smoother.GetResult());
  ASSERT_EQ(smoother.Run(1), QVR_S_OK);
  MeshRef second(smoother.GetResult());
  // The first result is still held during the second run, so its address cannot be reused and
  // differing pointers prove a new mesh.
  EXPECT_NE(first.get(), second.get());
  EXPECT_EQ(second->GetNbTriangles(), first->GetNbTriangles()) << "a new run forgets the former components";
  {
    QVRTqmLoopSmoothMesh copy(smoother);
    QVRTqmLoopSmoothMesh assigned(nullptr);
    assigned = copy;
    // The target already holds components from the copy, so this assignment also exercises
    // replacing them.
    assigned = smoother;
    EXPECT_EQ(copy.GetResult(), smoother.GetResult());
  }
  // The original still holds its components after the copies are gone.
  ASSERT_EQ(smoother.Run(1), QVR_S_OK);
  MeshRef third(smoother.GetResult());
  EXPECT_EQ(third->GetNbTriangles(), first->GetNbTriangles());
}

TEST(QVRTqmLoopSmoothMeshTest, BadInputFailsWithoutResult) {
  QVRTestMesh nanGrid = QVRTestMeshes::Grid(3);
  // Index 5 is vertex 6. One coordinate that is not finite is enough to make the run fail.
  nanGrid.points[5].SetCoord(std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0);
  MeshRef withNaN(QVRTestMeshes::ToPolyMesh(nanGrid));
  MeshRef sphere(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Sphere(6, 3, 1.0)));
  struct Case {
    const char* name;
    QVRIPolyMesh* mesh;
    int steps;
    const char* message;
  };
  // The sphere has 24 triangles, and 24 * 4^14 is about 6.4 billion, above the int limit of about
  // 2.1 billion. With 13 steps the count of about 1.6 billion would still fit.
  const Case cases[] = {
      {"null mesh", nullptr, 1, "no mesh"},
      {"NaN vertex", withNaN.get(), 1, "not finite"},
      {"triangle numbers past int", sphere.get(), 14, "too many triangles"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmLoopSmoothMesh smoother(c.mesh);
    // The capture has to exist before Run, which prints the reason for the failure.
    QVRTestDebugCapture debug;
    EXPECT_EQ(smoother.Run(c.steps), QVR_E_FAIL);
    EXPECT_EQ(smoother.GetResult(), nullptr);
    EXPECT_TRUE(debug.Contains(c.message)) << debug.Text();
  }
}

}  // namespace
