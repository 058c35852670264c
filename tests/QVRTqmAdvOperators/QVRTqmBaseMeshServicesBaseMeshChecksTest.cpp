/*
 * Tests the base mesh services: closedness, validity against an expected face count, cleaning of
 * valence-two vertices and short edges, self-intersection and OBJ export. The tests run the
 * services on small meshes whose right answer can be worked out by hand, mostly from tables of
 * cases. Base meshes are reference counted and released by the test, whereas polygons are made and
 * removed through a factory, whose live count shows whether a service left working objects behind.
 * The export tests write to the temporary folder and compare the whole text of the file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "QVRTestBaseMeshes.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmBaseMeshServices3.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"

namespace {

using Services = QVRTqmBaseMeshServices;
using Services3 = QVRTqmBaseMeshServices3;

// Two quads sharing an edge split by point 7 in its middle: an inner vertex of valence two.
QVRTestFaceMesh SplitSharedEdge() {
  // Faces name points from 1. The first face passes 2, 7, 5 and the second 5, 7, 2, so point 7 has
  // just the edges to 2 and 5, and both faces run along them in opposite directions.
  return {"split shared edge",
          {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {1, 0.5, 0}},
          {{1, 2, 7, 5, 4}, {2, 3, 6, 5, 7}}};
}

// A quad in z = 0 and a quad standing across it in x = 1.
QVRTestFaceMesh CrossingQuads() {
  // The quads share no point. The second spans y from 0.5 to 1.5 and z from -1 to 1, so it cuts
  // through the inside of the first along x = 1.
  return {"crossing quads",
          {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, 0.5, -1}, {1, 1.5, -1}, {1, 1.5, 1}, {1, 0.5, 1}},
          {{1, 2, 3, 4}, {5, 6, 7, 8}}};
}

// A file that cannot be opened gives an empty string, which then differs from the expected text.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool FileExists(const std::string& path) { return std::ifstream(path).good(); }

// The start value 1e300 is also the result for a mesh without edges.
double ShortestEdge(QVRDylMesh* mesh) {
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  double shortest = 1e300;
  for (QVRDylEdge* e : edges->Vector())
    shortest = std::min(shortest, e->GetStartVertex()->GetPoint().DistanceTo(e->GetEndVertex()->GetPoint()));
  return shortest;
}

TEST(QVRTqmBaseMeshServicesBaseMeshChecksTest, ClosedMeansEveryEdgeHasTwoFaces) {
  struct Case {
    QVRTestFaceMesh mesh;
    unsigned char closed;
  };
  // A lone point has no edge that could break the rule and so counts as closed, while the null
  // mesh below does not. The single quad fails because its four edges have one face each.
  const Case cases[] = {
      {QVRTestBaseMeshes::QuadGrid(1, 1), 0},
      {QVRTestBaseMeshes::CubeSurface(), 1},
      {QVRTestBaseMeshes::Annulus(), 0},
      {QVRTestFaceMesh{"no edge", {{0, 0, 0}}, {}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh.name);
    QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(c.mesh);
    EXPECT_EQ(Services::CheckIfABaseMeshIsClosed(mesh), c.closed);
    mesh->Release();
  }
  EXPECT_EQ(Services::CheckIfABaseMeshIsClosed(nullptr), 0);
}

TEST(QVRTqmBaseMeshServicesBaseMeshChecksTest, ValidityNeedsMoreThanAFifthOfTheExpectedFaces) {
  struct Case {
    const char* name;
    int expected;
    QVRTestFaceMesh mesh;
    unsigned char valid;
  };
  // The limit is strict: a fifth of 10 is 2, so 2 faces are too few and 3 are enough. With 0
  // expected, one face is still needed. The last mesh has two faces and passes the count, so it is
  // its valence-two vertex that makes it bad.
  const Case cases[] = {
      {"10 expected, 2 faces", 10, QVRTestBaseMeshes::QuadGrid(2, 1), 0},
      {"10 expected, 3 faces", 10, QVRTestBaseMeshes::QuadGrid(3, 1), 1},
      {"12 expected, 2 faces", 12, QVRTestBaseMeshes::QuadGrid(2, 1), 0},
      {"0 expected, 1 face", 0, QVRTestBaseMeshes::QuadGrid(1, 1), 1},
      {"0 expected, no face", 0, QVRTestFaceMesh{"lone point", {{0, 0, 0}}, {}}, 0},
      {"valence-two vertex", 0, SplitSharedEdge(), 0},
  };
  QVRTestDebugCapture capture;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(c.mesh);
    // The second reference keeps a bad mesh alive after check_validity_of_basemesh has released
    // it, so that the remaining count can be read below.
    mesh->AddRef();
    EXPECT_EQ(Services3::check_if_basemesh_is_valid(c.expected, mesh), c.valid);
    QVRDylMesh* checked = mesh;
    EXPECT_EQ(Services3::check_validity_of_basemesh(c.expected, checked), c.valid);
    EXPECT_EQ(checked, c.valid ? mesh : nullptr);
    // The validity check consumed one reference of a bad mesh; the other is ours.
    EXPECT_EQ(mesh->Release(), c.valid ? 1 : 0);
    // A good mesh still has the reference it was created with; a bad one was freed by the release
    // above.
    if (c.valid) mesh->Release();
  }
  // The capture spans the whole table, so one row writing the text is enough; a count of 2 fits
  // the rows expecting 10 and 12.
  EXPECT_TRUE(capture.Contains(" pas de basemesh mTBF : NbFacesOfSubdiv = 2"));
  EXPECT_TRUE(capture.Contains(" pas de basemesh mTBF diag = QVRDylDiag_InvalidValenceTwoVertex"));
  QVRDylMesh* none = nullptr;
  EXPECT_EQ(Services3::check_validity_of_basemesh(10, none), 0);
  EXPECT_EQ(Services3::check_if_basemesh_is_valid(10, nullptr), 0);
  // For a null mesh the message ends after its prefix, without a face count or a diagnostic.
  EXPECT_TRUE(capture.Contains(" pas de basemesh mTBF \n"));
}

TEST(QVRTqmBaseMeshServicesBaseMeshChecksTest, BasicCleaningRepairsValenceTwoAndShortEdges) {
  // Valence two: the split vertex is taken out, leaving two quads.
  QVRDylMesh* split = QVRTestBaseMeshes::ToBaseMesh(SplitSharedEdge());
  QVRListPtrQVRDylVertex none;
  // Shared by all the calls below and not cleared between them: the empty list expected at the
  // end, after a call that reported two edges, needs the service to empty it.
  QVRListPtrQVRDylEdge removed;
  EXPECT_EQ(Services::BasicCheckandCleanBaseMesh(0.01, none, split, removed), QVRDylDiag_OK);
  EXPECT_EQ(split->GetNbVertices(), 6);
  EXPECT_TRUE(removed.IsEmpty());
  split->Release();

  // Short edges: an inner edge of 1e-10 (diagnostic 29) and one of 0.05; with a minimum length
  // of 0.01 every edge shorter than 0.1 goes.
  QVRTestFaceMesh grid = QVRTestBaseMeshes::QuadGrid(4, 4);
  // Points lie row by row, five to a row, so index j * 5 + i is point (i, j): 1 * 5 + 1 = 6 is (1,
  // 1). The gap of 1e-10 keeps the two points distinct.
  grid.points[1 * 5 + 1] = QVRMathPoint(2.0 - 1e-10, 1.0, 0.0);  // point (1, 1) onto (2, 1)
  grid.points[2 * 5 + 3] = QVRMathPoint(3.0, 2.95, 0.0);          // point (3, 2) near (3, 3)
  QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(grid);
  // Makes sure the mesh is bad beforehand; otherwise an OK after cleaning would prove nothing.
  ASSERT_EQ(mesh->CheckValidity(), QVRDylDiag_EdgeLenghtMin);
  EXPECT_EQ(Services::BasicCheckandCleanBaseMesh(0.01, none, mesh, removed), QVRDylDiag_OK);
  // Just the edges of 1e-10 and 0.05 are below 0.1; the others at the moved points are longer than
  // 1.
  EXPECT_EQ(removed.Size(), 2);
  EXPECT_GE(ShortestEdge(mesh), 0.1);
  mesh->Release();

  EXPECT_EQ(Services::BasicCheckandCleanBaseMesh(0.01, none, nullptr, removed), QVRDylDiag_MissingArgument);
  // A length that is no length leaves the mesh alone.
  for (double length : {std::nan(""), -1.0, HUGE_VAL}) {
    // A fresh mesh for each length, still with its short edges, so the unchanged diagnostic below
    // shows that nothing was cleaned. NaN needs its own case, since a test such as length < 0 is
    // false for it.
    QVRDylMesh* shortEdges = QVRTestBaseMeshes::ToBaseMesh(grid);
    EXPECT_EQ(Services::BasicCheckandCleanBaseMesh(length, none, shortEdges, removed), QVRDylDiag_MissingArgument);
    EXPECT_EQ(shortEdges->CheckValidity(), QVRDylDiag_EdgeLenghtMin);
    EXPECT_TRUE(removed.IsEmpty());
    shortEdges->Release();
  }
}

TEST(QVRTqmBaseMeshServicesBaseMeshChecksTest, SelfIntersectionsOfTheTriangulation) {
  QVRGeoFactory factory;
  struct Case {
    QVRTestFaceMesh mesh;
    bool crossing;
  };
  const Case cases[] = {{QVRTestBaseMeshes::CubeSurface(), false},
                        {QVRTestBaseMeshes::QuadGrid(3, 2), false},
                        {CrossingQuads(), true}};
  // Base meshes do not count in this factory, so one reading before the loop serves all cases.
  const int live = factory.GetLiveCount();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh.name);
    QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(c.mesh);
    // The two services answer in opposite senses: this one returns 1 when there is no crossing,
    // the other counts the crossing pairs.
    EXPECT_EQ(Services::CheckIntersectionOnBaseMesh(&factory, mesh), c.crossing ? 0 : 1);
    // No count can be -1, so a 0 afterwards was written by the service.
    int pairs = -1;
    Services3::check_self_intersection_in_basemesh(&factory, mesh, pairs);
    if (c.crossing) {
      // The exact number depends on how the quads are split into triangles, so it is left open.
      EXPECT_GT(pairs, 0);
    } else {
      EXPECT_EQ(pairs, 0);
    }
    EXPECT_EQ(factory.GetLiveCount(), live) << "working polygons are removed";
    // The conversion to polygons must leave the base mesh itself intact.
    EXPECT_EQ(mesh->Check(), QVRDylDiag_OK);
    mesh->Release();
  }
  // Nothing to convert: nothing found.
  QVRDylMesh* empty = QVRDylCreateMesh();
  EXPECT_EQ(Services::CheckIntersectionOnBaseMesh(&factory, empty), 1);
  int pairs = -1;
  Services3::check_self_intersection_in_basemesh(&factory, empty, pairs);
  EXPECT_EQ(pairs, 0);
  empty->Release();
  EXPECT_EQ(Services::CheckIntersectionOnBaseMesh(nullptr, nullptr), 1);
  Services3::check_self_intersection_in_basemesh(nullptr, nullptr, pairs);
  EXPECT_EQ(pairs, 0);
}

TEST(QVRTqmBaseMeshServicesBaseMeshChecksTest, ObjExportWritesPointsThenTriangles) {
  QVRGeoFactory factory;
  const std::string path = testing::TempDir() + "qvrtqm_export_triangle.obj";
  std::remove(path.c_str());
  QVRTestMesh m = QVRTestMeshes::Triangle();
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, m);
  ASSERT_EQ(Services::ExportInOBJFile(&factory, polygon, path.c_str()), 0);
  // The whole text is compared, so the double spaces and the blank line after each block are part
  // of the format.
  EXPECT_EQ(ReadFile(path),
            "#Obj File: Exported From MorvaneShapeQYT\n\n"
            "v 0  0  0\nv 1  0  0\nv 0  1  0\n\n"
            "f 1  2  3\n");

  // Fifteen significant digits; after a removal the numbers run from 1 without gaps.
  m = QVRTestMeshes::TwoTrianglesSharingAnEdge();
  // A third and two thirds have no finite decimal form, so they show the rounding at the fifteenth
  // digit, while -0.5 gets no trailing zeros.
  m.points[3] = QVRMathPoint(1.0 / 3.0, 2.0 / 3.0, -0.5);
  QVRFyrPolygon* two = QVRTestMeshes::ToPolygon(factory, m);
  // Takes the triangle at point 2 with it. Points 1, 3 and 4 are left and are written as 1, 2 and
  // 3, so the face must be renumbered to match.
  two->RemovePoint(2);
  ASSERT_EQ(Services::ExportInOBJFile(&factory, two, path.c_str()), 0);
  EXPECT_EQ(ReadFile(path),
            "#Obj File: Exported From MorvaneShapeQYT\n\n"
            "v 0  0  0\nv 1  1  0\nv 0.333333333333333  0.666666666666667  -0.5\n\n"
            "f 1  2  3\n");
  std::remove(path.c_str());
  factory.Remove(two);
  factory.Remove(polygon);
}

TEST(QVRTqmBaseMeshServicesBaseMeshChecksTest, ObjExportOfNothingWritesTheHeaderOrNothing) {
  QVRGeoFactory factory;
  const std::string path = testing::TempDir() + "qvrtqm_export_empty.obj";
  std::remove(path.c_str());
  QVRFyrPolygon* empty = factory.CreateFyrPolygon();
  // An empty polygon has its own code: 1, against 0 for a full export and -1 for refused input,
  // and the header is still written.
  EXPECT_EQ(Services::ExportInOBJFile(&factory, empty, path.c_str()), 1);
  EXPECT_EQ(ReadFile(path), "#Obj File: Exported From MorvaneShapeQYT\n\n");
  // Needed for the loop below, which expects no file at this path.
  std::remove(path.c_str());

  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Triangle());
  // Opening a file for writing does not create its folder, so this path cannot be opened.
  const std::string missingFolder = testing::TempDir() + "qvrtqm_no_such_folder/out.obj";
  struct Case {
    const char* name;
    QVRGeoFactory* factory;
    QVRFyrPolygon* polygon;
    const char* path;
  };
  const Case cases[] = {{"no factory", nullptr, polygon, path.c_str()},
                        {"no polygon", &factory, nullptr, path.c_str()},
                        {"no path", &factory, polygon, nullptr},
                        {"empty path", &factory, polygon, ""},
                        {"folder missing", &factory, polygon, missingFolder.c_str()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Services::ExportInOBJFile(c.factory, c.polygon, c.path), -1);
    // In the first two rows the path itself is good, so a file here would mean it was opened
    // before the other arguments were checked.
    EXPECT_FALSE(FileExists(path));
  }
  factory.Remove(polygon);
  factory.Remove(empty);
}

}  // namespace
