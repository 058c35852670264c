// The check that a polygon is a clean open triangle mesh.

#include "QVRTqmMeshTopologyChecker.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One mesh with the verdict expected from Run() and a piece of text that the captured report must
// contain.
struct CheckCase {
  const char* name;
  QVRTestMesh mesh;
  bool clean;
  const char* message;
};

QVRTestMesh DoubledTriangle() {
  // The copy has the same corners in the same order, so each side belongs to two triangles
  // although the surface has no real neighbour there.
  QVRTestMesh mesh = QVRTestMeshes::Triangle();
  mesh.triangles.push_back(mesh.triangles[0]);
  return mesh;
}

QVRTestMesh WithIsolatedPoint() {
  QVRTestMesh mesh = QVRTestMeshes::Grid(2);
  // The grid has points 1 to 9, so this becomes point 10, which no triangle names.
  mesh.points.push_back(QVRMathPoint(5.0, 5.0, 0.0));
  return mesh;
}

// The cylinder and the holed disc have two borders each, so a clean mesh may have more than one.
// The tetrahedron is manifold and is refused only because it has no border.
TEST(QVRTqmMeshTopologyCheckerTest, TellsCleanOpenMeshesFromOthers) {
  const CheckCase cases[] = {
      {"a single triangle", QVRTestMeshes::Triangle(), true, ""},
      {"a grid", QVRTestMeshes::Grid(4), true, ""},
      {"an open cylinder", QVRTestSurfaces::Cylinder(12, 4, 1.0, 1.0), true, ""},
      {"a disc with a hole", QVRTestMeshes::Annulus(8), true, ""},
      {"a triangle listed twice", DoubledTriangle(), false, ""},
      {"a closed tetrahedron", QVRTestMeshes::Tetrahedron(), false, " ~~~~~~ Closed Mesh ~~~~~~ "},
      {"two fans at one vertex", QVRTestMeshes::PinchedVertex(), false, ""},
      {"a point without triangle", WithIsolatedPoint(), false, " ~~~~~~ Isolated Vertix found!!~~~~~~ "},
      {"three triangles on one edge", QVRTestMeshes::ThreeTrianglesOnAnEdge(), false, ""},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    QVRGeoFactory factory;
    QVRTestDebugCapture capture;
    QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, c.mesh);
    QVRTqmMeshTopologyChecker checker(polygon);
    EXPECT_EQ(checker.Run(), c.clean);
    EXPECT_TRUE(capture.Contains(c.message));
    factory.Remove(polygon);
  }
}

// True therefore does not prove that there is a mesh: a caller that needs one must test the
// pointer itself.
TEST(QVRTqmMeshTopologyCheckerTest, PassesWithoutPolygon) {
  QVRTqmMeshTopologyChecker checker(nullptr);
  EXPECT_TRUE(checker.Run());
}

}  // namespace
