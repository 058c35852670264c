/*
 * Runs the operator that fills a hole in a mesh with faces given as triangles and quads on the
 * hole's corners, then compares its result code and the mesh counts with the expected ones. Each
 * test builds a Fixture, a ring mesh with a six-sided hole, and hands the operator the mesh, the
 * corner loop and a list of records. The numbers in a record are 1-based positions in that loop.
 * An accepted list must give each hole side its second face; a refused one must leave the counts
 * as they were.
 */
#include "QVRKyvQuadDecompositionToFacesOperator.h"

#include "QVRDylMesh.h"
#include "QVRTestBaseMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A hexagon (points 1..6, counter-clockwise) inside a ring of six quads.
QVRTestFaceMesh Hexagon() {
  std::vector<QVRMathPoint> loop;
  for (int k = 0; k < 6; ++k) loop.push_back({std::cos(k * M_PI / 3), std::sin(k * M_PI / 3), 0.0});
  QVRTestFaceMesh mesh = QVRTestBaseMeshes::HoleRing(loop, 2.0);
  // Relies on the loop's points being numbered 1 to 6 in the ring mesh, so that this face shares
  // its six sides with the quads.
  mesh.faces.push_back({1, 2, 3, 4, 5, 6});
  return mesh;
}

// Owns a mesh whose hexagon was taken out again, leaving a hole. The tests declare the operator
// after the fixture, so it is destroyed before the mesh is released.
struct Fixture {
  QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(Hexagon(), 3);
  QVRDylFace* hexagon = nullptr;
  QVRListPtrQVRDylVertex corners;
  int edges = 0;

  Fixture() {
    QVRListPtrQVRDylFace* faces = nullptr;
    mesh->GetFaces(faces);
    // The ring's faces are quads, so six edges single out the hexagon whatever its place in the
    // face list.
    for (QVRDylFace* f : faces->Vector())
      if (f->GetNbEdges() == 6) hexagon = f;
    // The corners are read before the face is removed, in the face's own order; that order is the
    // orientation the new faces must fit.
    for (int k = 1; k <= 6; ++k) corners.Append(hexagon->GetVertex(k));
    mesh->RemoveFace(hexagon);
    // Counted after the removal, so it is the baseline for both added edges and undone runs.
    edges = mesh->GetNbEdges();
  }
  ~Fixture() { mesh->Release(); }
};

struct DecompositionCase {
  const char* name;
  std::vector<QVRKyvQDOQuadrangle> records;
  // Cutting the hole into n faces takes n - 1 inner edges: four triangles add 3, two quads add 1.
  int newEdges;
};

// The records may come in either orientation; the faces take the hole's and the mesh checks clean.
TEST(QVRKyvQuadDecompositionToFacesOperatorTest, FillsTheHoleInItsOrientation) {
  const DecompositionCase cases[] = {
      {"fan of triangles, as given", {{1, 2, 3}, {1, 3, 4}, {1, 4, 5}, {1, 5, 6}}, 3},
      {"fan of triangles, reversed", {{3, 2, 1}, {4, 3, 1}, {5, 4, 1}, {6, 5, 1}}, 3},
      {"mixed orientations", {{1, 2, 3}, {4, 3, 1}, {1, 4, 5}, {6, 5, 1}}, 3},
      {"two quads", {{1, 2, 3, 4}, {4, 5, 6, 1}}, 1},
      {"quad and two triangles, reversed", {{4, 3, 2, 1}, {5, 4, 1}, {1, 6, 5}}, 2},
  };
  for (const DecompositionCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    QVRListValQVRKyvQDOQuadrangle records;
    for (const QVRKyvQDOQuadrangle& q : c.records) records.Append(q);
    QVRKyvQuadDecompositionToFacesOperator op(f.mesh, f.corners, records);
    ASSERT_EQ(op.Run(), QVRDylDiag_OK);
    EXPECT_EQ(op.GetNewFaces().Size(), static_cast<int>(c.records.size()));
    EXPECT_EQ(f.mesh->GetNbEdges(), f.edges + c.newEdges);
    EXPECT_EQ(f.mesh->Check(), QVRDylDiag_OK);
    // Filling the hexagon leaves the ring's outer border open, so the mesh must still not be
    // closed.
    EXPECT_TRUE(f.mesh->IsClosed() == 0);
    // Every former hole side now has two faces.
    for (int k = 1; k <= 6; ++k) {
      // k % 6 + 1 wraps corner 6 back to 1. The edge is looked up both ways round, as the check
      // does not depend on the direction it was stored in.
      QVRDylEdge* e = f.mesh->FindEdge(f.corners[k], f.corners[k % 6 + 1]);
      if (!e) e = f.mesh->FindEdge(f.corners[k % 6 + 1], f.corners[k]);
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->GetNbFaces(), 2);
    }
  }
}

TEST(QVRKyvQuadDecompositionToFacesOperatorTest, RefusesWhatDoesNotTileTheHoleAndLeavesTheMesh) {
  // The cases fail for different reasons. With the middle triangle missing, all six hole sides are
  // covered once, yet 1-3, 3-5 and 5-1 have one face each. In the clashing case the first record
  // runs 1-2 along the loop but 4-3 against it, so turning it round cannot help.
  const DecompositionCase cases[] = {
      {"position outside the list", {{1, 2, 3}, {1, 3, 4}, {1, 4, 5}, {1, 5, 7}}, 0},
      {"repeated corner", {{1, 2, 2}, {1, 3, 4}, {1, 4, 5}, {1, 5, 6}}, 0},
      {"a hole side missing", {{1, 2, 3}, {1, 3, 4}, {1, 4, 5}}, 0},
      {"middle triangle missing", {{1, 2, 3}, {3, 4, 5}, {5, 6, 1}}, 0},
      {"a hole side twice", {{1, 2, 3}, {1, 3, 4}, {1, 4, 5}, {1, 5, 6}, {1, 2, 6}}, 0},
      {"an inner edge held three times", {{1, 2, 3, 4}, {1, 4, 5, 6}, {1, 3, 4}}, 0},
      {"orientations that clash", {{1, 2, 4, 3}, {4, 5, 6, 1}}, 0},
  };
  for (const DecompositionCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    const int faces = f.mesh->GetNbFaces();
    QVRListValQVRKyvQDOQuadrangle records;
    for (const QVRKyvQDOQuadrangle& q : c.records) records.Append(q);
    QVRKyvQuadDecompositionToFacesOperator op(f.mesh, f.corners, records);
    EXPECT_EQ(op.Run(), QVRDylDiag_UnexpectedConfiguration);
    EXPECT_EQ(f.mesh->GetNbFaces(), faces);
    EXPECT_EQ(f.mesh->GetNbEdges(), f.edges);
    EXPECT_EQ(op.GetNewFaces().Size(), 0);
  }
}

TEST(QVRKyvQuadDecompositionToFacesOperatorTest, BadInputGetsItsCode) {
  Fixture f;
  QVRListValQVRKyvQDOQuadrangle records;
  records.Append({1, 2, 3});
  QVRListPtrQVRDylVertex withNull = f.corners;
  withNull[2] = nullptr;
  QVRListPtrQVRDylVertex two;
  two.Append(f.corners[1]);
  two.Append(f.corners[2]);
  struct Case {
    const char* name;
    QVRDylMesh* mesh;
    const QVRListPtrQVRDylVertex* vertices;
    QVRListValQVRKyvQDOQuadrangle records;
    QVRDylDiag expected;
  };
  // Each case spoils one argument and keeps the others usable, so the code returned belongs to
  // that argument. Two vertices cannot bound a face and share the code of a null vertex.
  const Case cases[] = {
      {"no mesh", nullptr, &f.corners, records, QVRDylDiag_NoMesh},
      {"a null vertex", f.mesh, &withNull, records, QVRDylDiag_MissingVertex},
      {"two vertices", f.mesh, &two, records, QVRDylDiag_MissingVertex},
      {"no record", f.mesh, &f.corners, {}, QVRDylDiag_MissingArgument},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRKyvQuadDecompositionToFacesOperator op(c.mesh, *c.vertices, c.records);
    EXPECT_EQ(op.Run(), c.expected);
    EXPECT_EQ(f.mesh->GetNbEdges(), f.edges);
  }
}

// A face the mesh refuses undoes what the run made; a loop side whose edges are all taken is
// refused.
TEST(QVRKyvQuadDecompositionToFacesOperatorTest, RefusedFaceUndoesTheOthers) {
  Fixture f;
  const int faces = f.mesh->GetNbFaces();
  QVRListValQVRKyvQDOQuadrangle fan;
  for (const QVRKyvQDOQuadrangle& q : {QVRKyvQDOQuadrangle{1, 2, 3}, {1, 3, 4}, {1, 4, 5}, {1, 5, 6}}) fan.Append(q);
  // The loop against the hole's orientation: the faces would run their sides as the ring does.
  QVRListPtrQVRDylVertex reversed;
  for (int k = 6; k >= 1; --k) reversed.Append(f.corners[k]);
  // The fan's positions tile the reversed loop just as well, so this refusal is about orientation
  // and has its own code.
  EXPECT_EQ(QVRKyvQuadDecompositionToFacesOperator(f.mesh, reversed, fan).Run(), QVRDylDiag_OrientationClash);
  EXPECT_EQ(f.mesh->GetNbFaces(), faces);
  EXPECT_EQ(f.mesh->GetNbEdges(), f.edges);
  ASSERT_EQ(QVRKyvQuadDecompositionToFacesOperator(f.mesh, f.corners, fan).Run(), QVRDylDiag_OK);
  // The same fan again: each side of the hole now has its two faces.
  EXPECT_EQ(QVRKyvQuadDecompositionToFacesOperator(f.mesh, f.corners, fan).Run(), QVRDylDiag_UnexpectedConfiguration);
  // Four faces and three inner edges come from the accepted run alone; the repeated one must add
  // nothing.
  EXPECT_EQ(f.mesh->GetNbFaces(), faces + 4);
  EXPECT_EQ(f.mesh->GetNbEdges(), f.edges + 3);
  EXPECT_EQ(f.mesh->Check(), QVRDylDiag_OK);
}

}  // namespace
