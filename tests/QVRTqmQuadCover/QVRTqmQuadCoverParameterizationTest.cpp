/*
 * Checks the quad cover parameterization in its two stages, on meshes whose answer is known
 * beforehand. ComputeTemplateMesh opens a mesh along a cut, and the test counts the copied
 * vertices and the borders this leaves. MinimizeEnergyOptimize solves for (u, v); the tests feed
 * it template corners and constant frames directly rather than the output of the first stage. Mesh
 * vertices and triangles are numbered from 1 while the vectors that describe them start at 0.
 */
#include "QVRTqmQuadCoverParameterization.h"

#include "QVRIPolyMesh.h"
#include "QVRPolyGetHolesOper.h"
#include "QVRPolyMeshImpl.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Takes over one reference to the mesh and drops it at the end of the scope, also when an ASSERT
// leaves the test early. The pointer must not be null, and a copy of the holder would release the
// mesh twice.
struct Holder {
  explicit Holder(QVRIPolyMesh* m) : mesh(m) {}
  ~Holder() { mesh->Release(); }
  QVRIPolyMesh* mesh;
};

// Grid point (i, j) of QVRTestMeshes::Grid(n).
int GridPoint(int n, int i, int j) { return j * (n + 1) + i + 1; }

// The edges are allocated here and left to the caller, who ends with QVRTqmFreeEdges. Five points
// give four edges.
QVRTqmListOfEdge PathCut(int n, const std::vector<std::pair<int, int>>& path) {
  QVRTqmListOfEdge cut;
  // Comparing k + 1 keeps an empty path harmless, where size() - 1 would wrap to a huge unsigned
  // number.
  for (std::size_t k = 0; k + 1 < path.size(); ++k)
    cut.Append(new QVRTqmQuadCoverEdge(GridPoint(n, path[k].first, path[k].second),
                                       GridPoint(n, path[k + 1].first, path[k + 1].second), 0.0));
  return cut;
}

TEST(QVRTqmQuadCoverParameterizationTest, CutVerticesGetOneCopyPerWedgeBetweenCutEdges) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::pair<int, int>>> paths;
    int copies;
    int borders;
  };
  // An inner vertex where m cut edges meet has m wedges and needs m - 1 copies: three edges at (3,
  // 3) give two, the single edge at a slit's end gives none. A slit opens a second border loop,
  // while a cut from the border only lengthens the outer one.
  const Case cases[] = {
      // A slit: its three inner vertices are split, its two ends are not.
      {"simple path", {{{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}}}, 3, 2},
      // Three branches meeting at (3, 3): two copies there, one per inner vertex elsewhere.
      {"three branches", {{{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}}, {{3, 3}, {3, 4}, {3, 5}}}, 5, 2},
      // A path from the border into the mesh: its border end is split too.
      {"from the border", {{{0, 3}, {1, 3}, {2, 3}}}, 2, 1},
  };
  const int n = 6;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Holder grid(QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(n)));
    const int nt = grid.mesh->GetNbTriangles(), nv = grid.mesh->GetNbVertices();
    QVRTqmListOfEdge cut;
    for (const auto& path : c.paths) {
      QVRTqmListOfEdge part = PathCut(n, path);
      cut.Append(part);
    }
    std::vector<QVRTqmRotationBlock> blocks(nt, QVRTqmRotationBlock{});
    std::vector<QVRMathVector> S1(nt, QVRMathVector(1, 0, 0)), S2(nt, QVRMathVector(0, 1, 0));
    std::vector<QVRTqmTemplateCorners> corners;
    std::vector<int> origins;
    QVRTqmQuadCoverGraph graph;
    QVRTqmListOfVertex holes;
    // One expected border singles out the path from the border. Its end (0, 3) is passed as point
    // 3 * 7 + 0 + 1 = 22.
    if (c.borders == 1) holes.Append(new int(GridPoint(n, 0, 3)));
    Holder templ(QVRPolyMeshImpl::New());
    QVRTqmQuadCoverParameterization(grid.mesh).ComputeTemplateMesh(cut, blocks, holes, S1, S2, corners, origins,
                                                                   graph, templ.mesh);
    EXPECT_EQ(templ.mesh->GetNbVertices(), nv + c.copies);
    EXPECT_EQ(templ.mesh->GetNbTriangles(), nt);
    ASSERT_EQ(static_cast<int>(origins.size()), nv + c.copies);
    // The copies are numbered after the nv mesh vertices, and each must name a vertex it comes
    // from.
    for (int i = nv; i < nv + c.copies; ++i) EXPECT_GE(origins[i], 1);
    QVRPolyGetHolesOper borders(templ.mesh);
    EXPECT_EQ(borders.Run(), c.borders);
    QVRTqmFreeEdges(cut);
    QVRTqmFreeVertices(holes);
  }
}

// Solve on a planar mesh without cut, frames along x and y: (u, v) is (x, y) up to one scale.
void ExpectPlanarIdentity(QVRIPolyMesh* mesh, double tolerance) {
  const int nt = mesh->GetNbTriangles(), nv = mesh->GetNbVertices();
  // The solve accepts a triangle whose three corners are all 0, but not a 0 beside real corners,
  // as the test of bad corners below shows.
  std::vector<QVRTqmTemplateCorners> corners(nt, QVRTqmTemplateCorners{0, 0, 0});
  std::vector<QVRMathVector> S1(nt, QVRMathVector(1, 0, 0)), S2(nt, QVRMathVector(0, 1, 0));
  Holder param(QVRPolyMeshImpl::New());
  ASSERT_EQ(QVRTqmQuadCoverParameterization(mesh).MinimizeEnergyOptimize(corners, nv, S1, S2, param.mesh), 0);
  ASSERT_EQ(param.mesh->GetNbVertices(), nv);
  QVRMathPoint p1, q1, p2, q2;
  mesh->GetVertexPosition(1, p1);
  param.mesh->GetVertexPosition(1, q1);
  mesh->GetVertexPosition(2, p2);
  param.mesh->GetVertexPosition(2, q2);
  // Vertices 1 and 2 must differ in x, or this divides by zero. The sign of s is left free, so a
  // half turn (s = -1) passes; y is checked with the same s, so a mirror image does not.
  const double s = (q2.x() - q1.x()) / (p2.x() - p1.x());
  EXPECT_NEAR(std::fabs(s), 1.0, tolerance);
  for (int v = 1; v <= nv; ++v) {
    QVRMathPoint p, q;
    mesh->GetVertexPosition(v, p);
    param.mesh->GetVertexPosition(v, q);
    // Differences from vertex 1 are compared because the solution may be shifted as a whole.
    ASSERT_NEAR(q.x() - q1.x(), s * (p.x() - p1.x()), tolerance) << v;
    ASSERT_NEAR(q.y() - q1.y(), s * (p.y() - p1.y()), tolerance) << v;
  }
}

TEST(QVRTqmQuadCoverParameterizationTest, PlanarSquareIsTheIdentityUpToScale) {
  Holder grid(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Rectangle(10, 10, 2.0, 2.0)));
  ExpectPlanarIdentity(grid.mesh, 1e-5);
}

TEST(QVRTqmQuadCoverParameterizationTest, SystemsBeyond46341VariablesKeepEveryEntry) {
  // 221 x 221 vertices: row x N + column no longer fits a 32-bit key.
  Holder grid(QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Rectangle(220, 220, 1.0, 1.0)));
  // 221 * 221 = 48841 vertices, and 48841 squared is 2385443281, above the signed 32-bit limit of
  // 2147483647; 46340 squared still fits.
  ExpectPlanarIdentity(grid.mesh, 1e-4);
}

TEST(QVRTqmQuadCoverParameterizationTest, TrianglesWithoutAreaAddNothing) {
  QVRTestMesh m = QVRTestSurfaces::Rectangle(2, 2, 2.0, 2.0);
  // points[1] is vertex 2, moved from (1, 0) to the middle of the line from vertex 1 at (0, 0) to
  // vertex 5 at (1, 1). This has to happen before the mesh is built from m.
  m.points[1] = QVRMathPoint(0.5, 0.5, 0.0);  // triangle (1, 2, 5) now has its corners on a line
  Holder mesh(QVRTestMeshes::ToPolyMesh(m));
  const int nt = mesh.mesh->GetNbTriangles(), nv = mesh.mesh->GetNbVertices();
  std::vector<QVRTqmTemplateCorners> corners(nt, QVRTqmTemplateCorners{0, 0, 0});
  std::vector<QVRMathVector> S1(nt, QVRMathVector(1, 0, 0)), S2(nt, QVRMathVector(0, 1, 0));
  Holder param(QVRPolyMeshImpl::New());
  ASSERT_EQ(QVRTqmQuadCoverParameterization(mesh.mesh).MinimizeEnergyOptimize(corners, nv, S1, S2, param.mesh), 0);
  for (int v = 1; v <= nv; ++v) {
    QVRMathPoint q;
    param.mesh->GetVertexPosition(v, q);
    // A division by the zero area would show up here as an infinite or NaN coordinate.
    EXPECT_TRUE(q.IsFinite()) << v;
  }
}

TEST(QVRTqmQuadCoverParameterizationTest, TemplateCornersOutsideTheTemplateFailTheSolve) {
  Holder grid(QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(2)));
  const int nt = grid.mesh->GetNbTriangles(), nv = grid.mesh->GetNbVertices();
  struct Case {
    const char* name;
    QVRTqmTemplateCorners bad;
  };
  // Valid corners run from 1 to nv, which is 9 here, so 0, -1 and 10 lie just outside or beyond
  // both ends.
  const Case cases[] = {{"zero", {0, 2, 5}}, {"negative", {-1, 2, 5}}, {"above n", {nv + 1, 2, 5}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<QVRTqmTemplateCorners> corners(nt, QVRTqmTemplateCorners{0, 0, 0});
    corners[0] = c.bad;
    std::vector<QVRMathVector> S1(nt, QVRMathVector(1, 0, 0)), S2(nt, QVRMathVector(0, 1, 0));
    Holder param(QVRPolyMeshImpl::New());
    EXPECT_EQ(QVRTqmQuadCoverParameterization(grid.mesh).MinimizeEnergyOptimize(corners, nv, S1, S2, param.mesh), 1);
    // A failed solve must leave the result mesh empty, not half filled.
    EXPECT_EQ(param.mesh->GetNbVertices(), 0);
    EXPECT_EQ(param.mesh->GetNbTriangles(), 0);
  }
}

TEST(QVRTqmQuadCoverParameterizationTest, OrientedEdgeNamesTheTriangleWhereItRunsForward) {
  Holder two(QVRTestMeshes::ToPolyMesh(QVRTestMeshes::TwoTrianglesSharingAnEdge()));
  EXPECT_EQ(FindTriangleWithOrientedEdge(1, 3, two.mesh), 1);  // (1, 2, 3) holds 3 -> 1
  EXPECT_EQ(FindTriangleWithOrientedEdge(3, 1, two.mesh), 2);  // (1, 3, 4) holds 1 -> 3
  // Points 2 and 4 are the corners off the shared edge, so no triangle joins them. Triangles count
  // from 1, which leaves 0 free to mean none.
  EXPECT_EQ(FindTriangleWithOrientedEdge(2, 4, two.mesh), 0);
  EXPECT_EQ(FindTriangleWithOrientedEdge(1, 3, nullptr), 0);
}

}  // namespace
