/*
 * Exercises the extractor's static steps one by one on meshes small enough to work out by hand:
 * joining trim segments, ordering a border, turning four sides into UV targets, solving for the
 * free vertices and building a flat mesh from a parameterisation operator. The steps return 0 on
 * success and a diagnostic number otherwise, with results in reference arguments. Vertex numbers
 * and the QVRRawColl collections count from 1, while std::vector, plain arrays and GetPoint count
 * from 0, which explains the index shifts. Meshes are reference-counted, so a test releases the
 * ones it makes or receives.
 */
#include "QVRTqmP2QSubdivFacesSupportExtractorPrivate.h"

#include "QVRIPolyMesh.h"
#include "QVRMathSetOfPoints.h"
#include "QVRParamOperator.h"
#include "QVRPolyMeshCopyOper.h"
#include "QVRPolyMeshImpl.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestFlowField.h"
#include "QVRTestSurfaces.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Extractor = QVRTqmP2QSubdivFacesSupportExtractorPrivate;
constexpr double kEps = 1e-9;

// Lays each segment out as six doubles, start x, y, z then end x, y, z, so n segments give 2n
// points. Consecutive segments repeat their junction, which is what AddTrimPolyline has to merge.
QVRRawColldouble Segments(const std::vector<std::pair<QVRMathPoint, QVRMathPoint>>& segments) {
  QVRRawColldouble flow;
  for (const auto& [a, b] : segments)
    for (const QVRMathPoint* p : {&a, &b})
      for (int c = 0; c < 3; ++c) flow.Append((*p)[c]);
  return flow;
}

// Junction points of consecutive segments: once when equal, their midpoint when closer than the
// resolution, both otherwise (so the polyline does not cut across the surface).
TEST(QVRTqmP2QSubdivFacesSupportExtractorPrivateTest, TrimPolylineKeepsDistinctJunctionPoints) {
  struct Case {
    const char* name;
    QVRMathPoint start;  // start of the second segment; the first ends at (1, 0, 0)
    std::vector<QVRMathPoint> expected;
  };
  const Case cases[] = {
      {"equal", {1, 0, 0}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
      {"closer than res", {1, 2e-4, 0}, {{0, 0, 0}, {1, 1e-4, 0}, {2, 0, 0}}},
      {"apart", {1, 0.01, 0}, {{0, 0, 0}, {1, 0, 0}, {1, 0.01, 0}, {2, 0, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTestDebugCapture capture;
    QVRMathSetOfPoints set;
    // With a resolution of 1e-3, the second case has junction points 2e-4 apart and yields one
    // point at (1, 1e-4, 0). The third has them 0.01 apart and keeps both, giving four points.
    ASSERT_EQ(Extractor::AddTrimPolyline(Segments({{{0, 0, 0}, {1, 0, 0}}, {c.start, {2, 0, 0}}}), 1e-3, set), 0);
    ASSERT_EQ(set.GetNbPoints(), static_cast<int>(c.expected.size()));
    for (int k = 0; k < set.GetNbPoints(); ++k) EXPECT_NEAR(set.GetPoint(k).DistanceTo(c.expected[k]), 0.0, 1e-12);
  }
  QVRTestDebugCapture capture;
  // Two points plus one extra make 9 doubles, so 3 points: the last has no partner to form a
  // segment, and the call returns 63.
  QVRRawColldouble odd = Segments({{{0, 0, 0}, {1, 0, 0}}});
  odd.Append(5.0);
  odd.Append(5.0);
  odd.Append(5.0);
  QVRMathSetOfPoints set;
  EXPECT_EQ(Extractor::AddTrimPolyline(odd, 1e-3, set), 63);
  EXPECT_TRUE(capture.Contains("le nombre de points dans le flux (3) n'est pas pair"));
}

// The unit square of 4 x 4 cells, point (i, j) number 5 j + i + 1.
int SquarePoint(int i, int j) { return 5 * j + i + 1; }

TEST(QVRTqmP2QSubdivFacesSupportExtractorPrivateTest, BorderWalkFollowsBorderSides) {
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Rectangle(4, 4, 1.0, 1.0));
  QVRRawCollint border;
  ASSERT_EQ(Extractor::ExtractOrderedBorderVertices(*mesh, SquarePoint(0, 0), border), 0);
  // The grid has 5 x 5 = 25 points, of which the inner 3 x 3 = 9 are off the border, leaving 16.
  // The start vertex is not repeated at the end.
  ASSERT_EQ(border.Size(), 16);
  // Stops one entry early because the body reads entry k + 1. A step of 0.25 is one cell side; a
  // cell diagonal would measure about 0.354.
  for (int k = 1; k < border.Size(); ++k) {  // consecutive entries are border neighbours
    QVRMathPoint a, b;
    mesh->GetVertexPosition(border[k], a);
    mesh->GetVertexPosition(border[k + 1], b);
    EXPECT_NEAR(a.DistanceTo(b), 0.25, kEps);
  }
  QVRTestDebugCapture capture;
  // Point (2, 2) is number 5 * 2 + 2 + 1 = 13, the centre of the square, so no border walk can
  // start there.
  EXPECT_EQ(Extractor::ExtractOrderedBorderVertices(*mesh, SquarePoint(2, 2), border), 50);
  EXPECT_TRUE(capture.Contains("le vertex 13 n'est pas sur un bord de maillage"));
  mesh->Release();
}

// Corner targets along the sides by arc length; each side's last vertex starts the next side.
TEST(QVRTqmP2QSubdivFacesSupportExtractorPrivateTest, ConstraintsSpreadSidesByArcLength) {
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Rectangle(4, 1, 4.0, 1.0));
  // Bottom side with uneven spacing: x = 0, 1, 3, 4.
  QVRMathPoint p;
  mesh->GetVertexPosition(3, p);
  mesh->SetVertexPosition(3, QVRMathPoint(3.0, 0.0, 0.0));
  mesh->GetVertexPosition(4, p);
  mesh->SetVertexPosition(4, QVRMathPoint(3.5, 0.0, 0.0));
  // The sides run head to tail around the patch: each begins with the vertex that ended the one
  // before, and the last returns to vertex 1.
  std::vector<QVRRawCollint> sides(4);
  for (int v : {1, 2, 3, 4, 5}) sides[0].Append(v);
  for (int v : {5, 10}) sides[1].Append(v);
  for (int v : {10, 9, 8, 7, 6}) sides[2].Append(v);
  for (int v : {6, 1}) sides[3].Append(v);
  QVRRawCollint fixed;
  QVRRawColldouble targets;
  ASSERT_EQ(Extractor::BuildParameterisationConstraints(*mesh, sides, true, fixed, targets), 0);
  // The sides list 5 + 2 + 5 + 2 = 14 vertices; the four shared corners are counted once, which
  // leaves 10.
  ASSERT_EQ(fixed.Size(), 10);
  // The bottom vertices now lie at x = 0, 1, 3, 3.5 and 4; divided by the side length 4, these
  // give the expected u. Spreading by vertex count would give steps of 0.25 instead.
  const double expectedU[] = {0.0, 0.25, 0.75, 0.875, 1.0};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(fixed[k + 1], k + 1);
    // Targets are stored as u, v pairs in the order of the fixed vertices: entry k + 1 of fixed
    // owns targets 2k + 1 and 2k + 2.
    EXPECT_NEAR(targets[2 * k + 1], expectedU[k], kEps);
    EXPECT_NEAR(targets[2 * k + 2], 0.0, kEps);
  }
  EXPECT_EQ(fixed[6], 10);  // the top side starts at corner 3, (1, 1)
  EXPECT_NEAR(targets[11], 1.0, kEps);
  EXPECT_NEAR(targets[12], 1.0, kEps);
  // Exactly four sides are needed to match the corners of the unit square, so three are refused
  // with 1.
  EXPECT_EQ(Extractor::BuildParameterisationConstraints(*mesh, std::vector<QVRRawCollint>(3), true, fixed, targets), 1);
  mesh->Release();
}

// Gives the solver a separate mesh to write UVs into, so the support keeps the 3D positions that
// the results are compared with. The caller must release the copy.
QVRIPolyMesh* Copy(QVRIPolyMesh* mesh) {
  QVRIPolyMesh* copy = QVRPolyMeshImpl::New();
  QVRPolyMeshCopyOper().Run(mesh, copy);
  return copy;
}

// Mean-value weights reproduce linear functions: a planar patch whose border targets are an
// affine image of its positions is flattened by that same affine map.
TEST(QVRTqmP2QSubdivFacesSupportExtractorPrivateTest, ImposedParameterisationHasLinearPrecision) {
  QVRTestMesh patch = QVRTestSurfaces::Rectangle(5, 4, 2.0, 1.0);
  patch.points[6 * 2 + 2] = QVRMathPoint(0.9, 0.55, 0.0);  // point (2, 2) moved: an uneven inner vertex
  QVRIPolyMesh* support = QVRTestMeshes::ToPolyMesh(patch);
  QVRIPolyMesh* flat = Copy(support);
  QVRRawCollint fixed;
  QVRRawColldouble targets;
  // The map's determinant is 0.5 * 1 + 0.1 * 0.2 = 0.52, which is positive, so triangles keep
  // their orientation and no twist is expected. For example, (2, 1) goes to (1.1, 0.6).
  const auto affine = [](const QVRMathPoint& p) { return QVRMathPoint(0.5 * p.x() + 0.1 * p.y(), p.y() - 0.2 * p.x(), 0); };
  for (int v = 1; v <= support->GetMaxVertexNumber(); ++v) {
    QVRMathPoint p;
    support->GetVertexPosition(v, p);
    // Leaves the 4 x 3 inner vertices free and fixes the 18 on the border. The small margin keeps
    // rounding in the coordinates from making a border vertex look like an inner one.
    if (p.x() > 1e-12 && p.x() < 2.0 - 1e-12 && p.y() > 1e-12 && p.y() < 1.0 - 1e-12) continue;
    fixed.Append(v);
    targets.Append(affine(p).x());
    targets.Append(affine(p).y());
  }
  // Starts at the opposite of the expected answer, so the check below passes only if the call
  // really sets it.
  bool twisted = true;
  ASSERT_EQ(Extractor::ImposeUVParamInMesh2D(*support, *flat, fixed, targets, twisted), 0);
  EXPECT_FALSE(twisted);
  for (int v = 1; v <= support->GetMaxVertexNumber(); ++v) {
    QVRMathPoint p, uv;
    support->GetVertexPosition(v, p);
    flat->GetVertexPosition(v, uv);
    EXPECT_NEAR(uv.DistanceTo(affine(p)), 0.0, 1e-9) << v;
  }
  support->Release();
  flat->Release();
}

// A patch of over 20 000 free vertices: the system is solved sparse (dense, it would take 3 GB).
TEST(QVRTqmP2QSubdivFacesSupportExtractorPrivateTest, LargePatchIsSolvedSparse) {
  const int n = 150;
  QVRIPolyMesh* support = QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Rectangle(n, n, 1.0, 1.0));
  QVRIPolyMesh* flat = Copy(support);
  QVRRawCollint fixed;
  QVRRawColldouble targets;
  for (int v = 1; v <= support->GetMaxVertexNumber(); ++v) {
    // Inverts the row-by-row numbering v = (n + 1) * j + i + 1: with n = 150, vertex 152 gives i =
    // 0 and j = 1. Skipping the inner points leaves 149 * 149 = 22201 unknown vertices.
    const int i = (v - 1) % (n + 1), j = (v - 1) / (n + 1);
    if (i != 0 && j != 0 && i != n && j != n) continue;
    fixed.Append(v);
    targets.Append(static_cast<double>(i) / n);
    targets.Append(static_cast<double>(j) / n);
  }
  bool twisted = true;
  ASSERT_EQ(Extractor::ImposeUVParamInMesh2D(*support, *flat, fixed, targets, twisted), 0);
  QVRMathPoint uv;
  // Here i = 75 and j = 50, so the vertex is 50 * 151 + 75 + 1 = 7626. The border targets equal
  // the positions, so the solution should too: (0.5, 1/3).
  flat->GetVertexPosition((n / 3) * (n + 1) + n / 2 + 1, uv);  // point (n/2, n/3)
  EXPECT_NEAR(uv.DistanceTo(QVRMathPoint(0.5, static_cast<double>(n / 3) / n, 0.0)), 0.0, 1e-9);
  support->Release();
  flat->Release();
}

TEST(QVRTqmP2QSubdivFacesSupportExtractorPrivateTest, ImposedParameterisationRefusals) {
  QVRTestDebugCapture capture;
  // A patch without inner vertex: the border targets alone.
  QVRIPolyMesh* cell = QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Rectangle(1, 1, 3.0, 3.0));
  QVRIPolyMesh* cellFlat = Copy(cell);
  QVRRawCollint fixed;
  QVRRawColldouble targets;
  // All four vertices are fixed, so there is nothing to solve and vertex 3 must end at its own
  // target (3, -3).
  for (int v = 1; v <= 4; ++v) {
    fixed.Append(v);
    targets.Append(v);
    targets.Append(-v);
  }
  bool twisted = false;
  ASSERT_EQ(Extractor::ImposeUVParamInMesh2D(*cell, *cellFlat, fixed, targets, twisted), 0);
  QVRMathPoint uv;
  cellFlat->GetVertexPosition(3, uv);
  EXPECT_EQ(uv, QVRMathPoint(3.0, -3.0, 0.0));

  // A patch with a hole: the inner border's vertices are free and lie on a border.
  QVRIPolyMesh* ring = QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::SquareWithHole(4, 1, 2));
  QVRIPolyMesh* ringFlat = Copy(ring);
  // The collections are shared by the cases, and entries left from the single cell would otherwise
  // stay among the constraints.
  fixed.RemoveAll();
  targets.RemoveAll();
  for (int v = 1; v <= 5; ++v) {
    fixed.Append(v);
    targets.Append(0.0);
    targets.Append(0.0);
  }
  EXPECT_EQ(Extractor::ImposeUVParamInMesh2D(*ring, *ringFlat, fixed, targets, twisted), 50);

  // A support folded onto itself is twisted before anything moves.
  QVRTestMesh folded = QVRTestMeshes::TwoTrianglesSharingAnEdge();
  folded.points[3] = QVRMathPoint(1.0, -1.0, 0.0);  // point 4 folds the second triangle over
  QVRIPolyMesh* fold = QVRTestMeshes::ToPolyMesh(folded);
  QVRIPolyMesh* foldFlat = Copy(fold);
  // A twist is reported through the flag and the check itself still returns 0;
  // ImposeUVParamInMesh2D is what turns the same condition into diagnostic 50.
  EXPECT_EQ(Extractor::CheckTwistsInFlattenMesh(*foldFlat, twisted), 0);
  EXPECT_TRUE(twisted);
  EXPECT_EQ(Extractor::ImposeUVParamInMesh2D(*fold, *foldFlat, fixed, targets, twisted), 50);
  EXPECT_TRUE(capture.Contains("@@@@ le mesh 2D est twisté"));
  for (QVRIPolyMesh* m : {cell, cellFlat, ring, ringFlat, fold, foldFlat}) m->Release();
}

TEST(QVRTqmP2QSubdivFacesSupportExtractorPrivateTest, FlattenMeshTakesTheOperatorsUVs) {
  // The operator takes vertices and triangles counted from 0. Each neighbour entry names the
  // triangle across the edge from that corner to the next, or -1 on the border: edge 2-0 of the
  // first triangle is edge 0-2 of the second.
  const int triangles[] = {0, 1, 2, 0, 2, 3};
  const int neighbours[] = {-1, -1, 1, 0, -1, -1};
  const double coordinates[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
  QVRParamOperator param(triangles, neighbours, coordinates, 2, 4, 2);
  ASSERT_EQ(param.Run(), 0);
  QVRIPolyMesh* flat = nullptr;
  ASSERT_EQ(Extractor::BuildFlattenMesh(triangles, 2, 4, &param, flat), 0);
  ASSERT_NE(flat, nullptr);
  EXPECT_EQ(flat->GetNbTriangles(), 2);
  for (int v = 0; v < 4; ++v) {
    double u = 0, w = 0;
    ASSERT_TRUE(param.GetUVforVertex(v, u, w));
    QVRMathPoint p;
    // Operator vertex v becomes mesh vertex v + 1, with its UV as x and y and zero as z.
    flat->GetVertexPosition(v + 1, p);
    EXPECT_EQ(p, QVRMathPoint(u, w, 0.0));
  }
  // Released before the refused calls because they reuse the same pointer, which is null once they
  // are done.
  flat->Release();
  EXPECT_EQ(Extractor::BuildFlattenMesh(nullptr, 2, 4, &param, flat), 1);
  EXPECT_EQ(Extractor::BuildFlattenMesh(triangles, 2, 4, nullptr, flat), 72);
  EXPECT_EQ(flat, nullptr);
}

}  // namespace
