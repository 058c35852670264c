/*
 * Runs QVRTqmMeshTopologyChecker over a table of small meshes, each paired with the verdict Run
 * must give and, for some, a line of debug output. The parameterized test turns a mesh into a
 * polygon of the fixture's factory, checks it, confirms that it was only read and removes it, so
 * that TearDown finds nothing alive. Two plain tests cover a null polygon and one that has a point
 * but no triangle.
 */
#include "QVRTqmMeshTopologyChecker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <utility>

#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"

namespace {

struct CheckerCase {
  const char* name;
  QVRTestMesh mesh;
  // The value Run must return; a closed mesh counts as false here, like a defective one.
  bool clean;
  const char* message;  // a line the failure prints, or null
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name with it;
// otherwise a failure would show the bytes of the struct.
void PrintTo(const CheckerCase& c, std::ostream* os) { *os << c.name; }

// Works on its own copy of the mesh. The point goes at the end, so the vertex numbers in the
// triangles stay right and no triangle uses the new one.
QVRTestMesh WithIsolatedPoint(QVRTestMesh mesh) {
  mesh.points.push_back(QVRMathPoint(5.0, 5.0, 0.0));
  return mesh;
}

QVRTestMesh TriangleTwice() {
  QVRTestMesh mesh = QVRTestMeshes::Triangle();
  mesh.triangles.push_back(mesh.triangles[0]);
  return mesh;
}

// A fan of six triangles round vertex 1 (closed) whose outer ring is the border.
QVRTestMesh Hexagon() {
  QVRTestMesh mesh{"hexagon", {QVRMathPoint(0.0, 0.0, 0.0)}, {}};
  for (int k = 0; k < 6; ++k)
    mesh.points.push_back(QVRMathPoint(std::cos(k * M_PI / 3.0), std::sin(k * M_PI / 3.0), 0.0));
  // Triangles count vertices from 1: the centre is 1 and the ring 2 to 7. The modulo closes the
  // fan, as k = 5 gives {1, 7, 2}.
  for (int k = 0; k < 6; ++k) mesh.triangles.push_back({1, 2 + k, 2 + (k + 1) % 6});
  return mesh;
}

// Two hexagonal fans glued at their centre only: one vertex with two closed fans.
QVRTestMesh TwoFansAtOneVertex() {
  QVRTestMesh mesh = Hexagon();
  for (int k = 0; k < 6; ++k)
    mesh.points.push_back(QVRMathPoint(std::cos(k * M_PI / 3.0), std::sin(k * M_PI / 3.0), 1.0));
  // The second ring, at z = 1, has vertices 8 to 13, so k = 5 gives {1, 13, 8}. No edge is common
  // to both fans.
  for (int k = 0; k < 6; ++k) mesh.triangles.push_back({1, 8 + k, 8 + (k + 1) % 6});
  return mesh;
}

// A grid whose triangles do not all run the same way round: the fans stay single.
QVRTestMesh GridWithOneTriangleFlipped() {
  QVRTestMesh mesh = QVRTestMeshes::Grid(3);
  // Swapping two corners reverses the fifth triangle but keeps its three edges, so its neighbours
  // are the same as before.
  std::swap(mesh.triangles[4][1], mesh.triangles[4][2]);
  return mesh;
}

class QVRTqmMeshTopologyCheckerTest : public testing::TestWithParam<CheckerCase> {
protected:
  void TearDown() override { EXPECT_EQ(m_factory.GetLiveCount(), 0); }
  QVRGeoFactory m_factory;
};

TEST_P(QVRTqmMeshTopologyCheckerTest, TellsCleanOpenMeshes) {
  const CheckerCase& c = GetParam();
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(m_factory, c.mesh);
  const int triangles = polygon->GetNbTriangles(false);
  QVRTestDebugCapture capture;
  {
    // The inner scope destroys the checker before the polygon is examined, so the checks below
    // also cover what its destructor does.
    QVRTqmMeshTopologyChecker checker(polygon);
    EXPECT_EQ(checker.Run(), c.clean);
  }
  // A null message means the output is not checked, even for a mesh that must fail.
  if (c.message) {
    EXPECT_TRUE(capture.Contains(c.message)) << capture.Text();
  }
  EXPECT_EQ(polygon->GetNbTriangles(false), triangles) << "the polygon is only read";
  EXPECT_FALSE(polygon->IsInSession());
  m_factory.Remove(polygon);
}

// The last argument makes the case name the end of the test name, as in TellsCleanOpenMeshes/Grid,
// so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Meshes, QVRTqmMeshTopologyCheckerTest,
    testing::Values(CheckerCase{"SingleTriangle", QVRTestMeshes::Triangle(), true, nullptr},
                    CheckerCase{"TwoTriangles", QVRTestMeshes::TwoTrianglesSharingAnEdge(), true, nullptr},
                    CheckerCase{"Grid", QVRTestMeshes::Grid(4), true, nullptr},
                    CheckerCase{"ClosedFanInside", Hexagon(), true, nullptr},
                    CheckerCase{"Annulus", QVRTestMeshes::Annulus(8), true, nullptr},
                    CheckerCase{"OpenCube", QVRTestMeshes::OpenCube(), true, nullptr},
                    CheckerCase{"MixedOrientation", GridWithOneTriangleFlipped(), true, nullptr},
                    CheckerCase{"TriangleListedTwice", TriangleTwice(), false, nullptr},
                    CheckerCase{"Tetrahedron", QVRTestMeshes::Tetrahedron(), false, " ~~~~~~ Closed Mesh ~~~~~~ "},
                    CheckerCase{"BowTie", QVRTestMeshes::PinchedVertex(), false, nullptr},
                    CheckerCase{"TwoClosedFansAtOneVertex", TwoFansAtOneVertex(), false, nullptr},
                    CheckerCase{"NonManifoldEdge", QVRTestMeshes::ThreeTrianglesOnAnEdge(), false, nullptr},
                    CheckerCase{"IsolatedVertex", WithIsolatedPoint(QVRTestMeshes::Grid(2)), false,
                                " ~~~~~~ Isolated Vertix found!!~~~~~~ "}),
    [](const testing::TestParamInfo<CheckerCase>& info) { return std::string(info.param.name); });

// No polygon at all passes, in contrast to the next test, where a polygon without triangles fails.
TEST(QVRTqmMeshTopologyCheckerNoInputTest, NoPolygonPasses) {
  QVRTqmMeshTopologyChecker checker(nullptr);
  EXPECT_TRUE(checker.Run());
}

TEST(QVRTqmMeshTopologyCheckerNoInputTest, PolygonWithoutTrianglesFails) {
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = factory.CreateFyrPolygon();
  polygon->AddPoint(QVRMathPoint(0.0, 0.0, 0.0));
  QVRTqmMeshTopologyChecker checker(polygon);
  EXPECT_FALSE(checker.Run());
  factory.Remove(polygon);
}

}  // namespace
