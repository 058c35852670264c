/*
 * Exercises the manifold checks and the thin-triangle and bow-tie repairs on small meshes whose
 * defects are known in advance. A test builds a mesh or a polygon, runs one repair, then compares
 * return code, triangle count and captured report, often checking the result again with
 * CheckPolyMesh or CheckManifoldness. Poly meshes are held by MeshReference, while polygons belong
 * to a QVRGeoFactory and must be removed from it. Triangles name their vertices from 1, whereas
 * the points vector is indexed from 0.
 */
#include "QVRTqmManifoldRepair.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRPolyFixSmallAngleTrianglesOper.h"

namespace {

// Takes over the caller's reference without adding one, and releases it at the end of the scope,
// also when a failed ASSERT leaves the test early.
struct MeshReference {
  QVRIPolyMesh* mesh;
  explicit MeshReference(QVRIPolyMesh* m) : mesh(m) {}
  ~MeshReference() { mesh->Release(); }
};

// Two unit squares of two triangles each that touch at their corner 3 (a bow-tie vertex).
QVRTestMesh TwoSquaresAtACorner() {
  // All four triangles list vertex 3, the point (1, 1, 0), but no side is shared between the two
  // squares.
  return {"two squares at a corner",
          {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}},
          {{1, 2, 3}, {1, 3, 4}, {3, 5, 6}, {3, 6, 7}}};
}

// A 4 x 4 grid whose point (2, 2) sits 0.002 from (3, 2): the triangles at that side are needles.
QVRTestMesh GridWithNeedles() {
  QVRTestMesh mesh = QVRTestMeshes::Grid(4);
  // A row has 5 points, so index 2 * 5 + 2 = 12 is the point (2, 2), which the triangles call
  // vertex 13.
  mesh.points[2 * 5 + 2] = QVRMathPoint(2.998, 2.0, 0.0);
  mesh.name = "grid with needles";
  return mesh;
}

// Measures thin triangles apart from the repair functions, so a test can compare before and after.
// The finder takes radians: 1 degree is passed as about 0.01745.
int SmallAngleTriangles(QVRIPolyMesh* mesh, double degrees) {
  QVRPolyFixSmallAngleTrianglesOper finder;
  finder.SetMesh(mesh);
  finder.SetTolerance(degrees * QVRPI / 180.0);
  QVRRawCollint found;
  return finder.GetSmallAngleTriangles(found);
}

TEST(QVRTqmManifoldRepairTest, CheckPolyMeshReportsNonManifoldBarsAndVertices) {
  struct Case {
    QVRTestMesh mesh;
    int expected;
    std::string printed;
  } cases[] = {{QVRTestMeshes::Grid(3), 0, ""},
               {QVRTestMeshes::PinchedVertex(), 1, "@@@@ NbNonManifoldVertices = 1\n  { 1 }\nCheckPolyMesh KO\n"},
               {QVRTestMeshes::ThreeTrianglesOnAnEdge(), 1, "@@@@ NbNonManifoldBars = 1\nCheckPolyMesh KO\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh.name);
    MeshReference m(QVRTestMeshes::ToPolyMesh(c.mesh));
    // Created after the mesh is built, so the exact comparison below covers the text of the check
    // alone.
    QVRTestDebugCapture capture;
    EXPECT_EQ(CheckPolyMesh(*m.mesh), c.expected);
    EXPECT_EQ(capture.Text(), c.printed);
  }
  // A missing polygon gets a code of its own, distinct from 0 for a sound mesh and 1 for the
  // pinched one.
  EXPECT_EQ(CheckManifoldness(nullptr), -666);
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::PinchedVertex());
  {
    QVRTestDebugCapture quiet;
    EXPECT_EQ(CheckManifoldness(polygon), 1);
  }
  factory.Remove(polygon);
}

TEST(QVRTqmManifoldRepairTest, ThinTrianglesAreFixedUntilNoneIsLeft) {
  MeshReference m(QVRTestMeshes::ToPolyMesh(GridWithNeedles()));
  // Without this guard the test would pass on a mesh that had nothing to repair.
  ASSERT_GT(SmallAngleTriangles(m.mesh, 1.0), 0);
  const int triangles = m.mesh->GetNbTriangles();
  QVRTestDebugCapture capture;
  EXPECT_EQ(DetectAndFixThinTriangles(*m.mesh, 1.0), 0);
  EXPECT_EQ(SmallAngleTriangles(m.mesh, 1.0), 0);
  EXPECT_EQ(m.mesh->GetNbTriangles(), triangles - 2) << "one side collapsed, its two triangles gone";
  EXPECT_EQ(CheckPolyMesh(*m.mesh), 0);
  EXPECT_TRUE(capture.Contains("--> Correction de "));
  // The highest vertex number equals the count only if the number freed by the collapse has been
  // closed up.
  EXPECT_EQ(m.mesh->GetMaxVertexNumber(), m.mesh->GetNbVertices()) << "compacted";
}

// Refused calls return 1 and leave the triangle count as it was. A bad angle is refused without a
// word, a non-manifold mesh with a message. NaN has its own case because it compares false with
// everything, so a test such as angle <= 0 would let it through.
TEST(QVRTqmManifoldRepairTest, ThinTriangleFixersRefuseBadInput) {
  struct Case {
    std::string name;
    QVRTestMesh mesh;
    double angle;
    int expected;
    bool silent;
  } cases[] = {{"zero angle", GridWithNeedles(), 0.0, 1, true},
               {"negative angle", GridWithNeedles(), -5.0, 1, true},
               {"NaN angle", GridWithNeedles(), std::numeric_limits<double>::quiet_NaN(), 1, true},
               {"non-manifold input", QVRTestMeshes::PinchedVertex(), 1.0, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshReference m(QVRTestMeshes::ToPolyMesh(c.mesh));
    const int triangles = m.mesh->GetNbTriangles();
    QVRTestDebugCapture capture;
    EXPECT_EQ(DetectAndFixThinTriangles(*m.mesh, c.angle), c.expected);
    EXPECT_EQ(m.mesh->GetNbTriangles(), triangles);
    EXPECT_EQ(capture.Text().empty(), c.silent);
    if (!c.silent) {
      EXPECT_TRUE(capture.Contains("@@@@ PolyMesh d'entrée invalide dans la méthode DetectAndFixThinTriangles(...)"));
    }
  }
  QVRTestDebugCapture capture;
  EXPECT_EQ(DetectAndFixThinTrianglesFyr(nullptr, 1.0), 1) << "a missing polygon is a failure, not a crash";
}

// The cap's two base angles are about atan(0.001 / 0.5) = 0.11 degree, under the limit of 1, and
// its longest side has no neighbour to flip with. The fixer must therefore give up by itself; it
// returns 0 although the thin triangle is still there.
TEST(QVRTqmManifoldRepairTest, FixerThatKeepsFindingAsManyStopsAfterTheSecondPass) {
  // A lone cap on the border: its longest side cannot be flipped.
  MeshReference m(QVRTestMeshes::ToPolyMesh({"cap", {{0, 0, 0}, {1, 0, 0}, {0.5, 0.001, 0}}, {{1, 2, 3}}}));
  QVRTestDebugCapture capture;
  EXPECT_EQ(DetectAndFixThinTriangles(*m.mesh, 1.0), 0);
  EXPECT_TRUE(capture.Contains("Possibilité de boucle inifinie, on sort du correcteur de triangles fins.\n"));
  EXPECT_EQ(m.mesh->GetNbTriangles(), 1);
}

// The 3 x 3 grid has 3 * 3 * 2 = 18 triangles with no angle under 45 degrees.
TEST(QVRTqmManifoldRepairTest, MeshWithoutThinTrianglesIsOnlyChecked) {
  MeshReference m(QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(3)));
  QVRTestDebugCapture capture;
  EXPECT_EQ(DetectAndFixThinTriangles(*m.mesh, 1.0), 0);
  EXPECT_FALSE(capture.Contains("Correction"));
  EXPECT_EQ(m.mesh->GetNbTriangles(), 18);
}

TEST(QVRTqmManifoldRepairTest, PolygonFixerRepairsThroughItsView) {
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, GridWithNeedles());
  QVRTestDebugCapture capture;
  EXPECT_EQ(DetectAndFixThinTrianglesFyr(polygon, 1.0), 0);
  // The grid starts with 4 * 4 * 2 = 32 triangles and the collapsed side takes two with it.
  EXPECT_EQ(polygon->GetNbTriangles(false), 30);
  EXPECT_EQ(CheckManifoldness(polygon), 0);
  factory.Remove(polygon);
}

// On the same pinched mesh DetectAndFixThinTriangles returns 1, so the two functions are not
// interchangeable for a caller that relies on the return code.
TEST(QVRTqmManifoldRepairTest, SmallAngleFixerReportsButDoesNotFailOnANonManifoldResult) {
  MeshReference m(QVRTestMeshes::ToPolyMesh(QVRTestMeshes::PinchedVertex()));
  QVRTestDebugCapture capture;
  EXPECT_EQ(DetectAndFixThinTriangles_(*m.mesh, 1.0), 0);
  EXPECT_TRUE(capture.Contains("@@@@ NbNonManifoldVertices = 1"));
  MeshReference sound(QVRTestMeshes::ToPolyMesh(GridWithNeedles()));
  EXPECT_EQ(DetectAndFixThinTriangles_(*sound.mesh, 1.0), 0);
  // The capture still holds the first run's text, but the "KO" of a failed check does not match
  // this.
  EXPECT_TRUE(capture.Contains("OK\n"));
  EXPECT_EQ(SmallAngleTriangles(sound.mesh, 1.0), 0);
}

TEST(QVRTqmManifoldRepairTest, BowTieVertexIsRemovedWithItsTriangles) {
  QVRGeoFactory factory;
  QVRFyrPolygon* bowTie = QVRTestMeshes::ToPolygon(factory, TwoSquaresAtACorner());
  RemoveNonManifoldVertices_(&factory, bowTie);
  EXPECT_EQ(bowTie->GetNbTriangles(false), 0) << "every triangle touched the shared corner";
  EXPECT_FALSE(bowTie->IsInSession());
  QVRTestMesh wider = QVRTestMeshes::Grid(2);
  // A second grid touching the first at its corner (2, 2) only.
  const int offset = static_cast<int>(wider.points.size());
  QVRTestMesh other = QVRTestMeshes::Grid(2);
  for (QVRMathPoint& p : other.points) wider.points.push_back(p + QVRMathVector(2, 2, 0));
  for (auto t : other.triangles) {
    // Vertex 1 of the second grid lands on (2, 2), which is vertex 9 of the first, so it is
    // renamed to 9 and the two grids share it. The others shift by the 9 points already there: 2
    // becomes 11. The moved copy of vertex 1, number 10, is used by no triangle.
    for (int& v : t) v = (v == 1) ? 9 : v + offset;
    wider.triangles.push_back(t);
  }
  QVRFyrPolygon* twoGrids = QVRTestMeshes::ToPolygon(factory, wider);
  RemoveNonManifoldVertices_(&factory, twoGrids);
  // Each grid has 8 triangles, two of them at the shared corner because the diagonal ends there:
  // 16 - 2 - 2 = 12.
  EXPECT_EQ(twoGrids->GetNbTriangles(false), 16 - 4) << "only the triangles at the shared corner go";
  EXPECT_EQ(CheckManifoldness(twoGrids), 0);
  QVRFyrPolygon* grid = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Grid(3));
  RemoveNonManifoldVertices_(&factory, grid);
  EXPECT_EQ(grid->GetNbTriangles(false), 18);
  EXPECT_EQ(grid->GetNbVertices(), 16);
  // Without a factory the call leaves the polygon as it is.
  RemoveNonManifoldVertices_(nullptr, grid);
  EXPECT_EQ(grid->GetNbTriangles(false), 18);
  for (QVRFyrPolygon* p : {bowTie, twoGrids, grid}) factory.Remove(p);
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

}  // namespace
