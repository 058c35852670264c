/*
 * Cuts holes into small quad spheres, hands the meshes to the hole-filling calls of two service
 * classes, and compares the diagnostic, the fill flag, the list of created vertices and the mesh
 * afterwards. A holder owns each sphere mesh and releases it at the end of its scope. Fills change
 * the mesh in place, so a mesh with a filled hole is not used for a second fill. Output arguments
 * often start from a value that differs from the expected one, which shows that the call wrote
 * them. The last test closes a flat vertex loop with a fan round one new point.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "QVRTestBaseMeshes.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestHoleMeshes.h"
#include "QVRTestMeshes.h"
#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmBaseMeshServices2.h"

#include "QVRDylMesh.h"
#include "QVRIPolyMesh.h"
#include "QVRSoftwareConfiguration.h"
#include "QVRTolerance.h"

namespace {

using Services = QVRTqmBaseMeshServices;
using Services2 = QVRTqmBaseMeshServices2;

// Owns one mesh for the length of a scope, so a failing check still releases it. Use one holder
// per mesh, because each destructor calls Release once.
struct MeshHolder {
  QVRDylMesh* mesh;
  explicit MeshHolder(const QVRTestFaceMesh& m) : mesh(QVRTestBaseMeshes::ToBaseMesh(m)) {}
  ~MeshHolder() { mesh->Release(); }
};

// The unit sphere of 6 x n x n quads without the faces whose centre lies above `top` (a hole round
// the north pole), and below -`bottom` when given (a second hole round the south pole).
QVRTestFaceMesh SphereWithHoles(int n, double top, double bottom = 2.0) {
  // With the default `bottom` of 2.0 the second condition asks for z below -2, which no point of
  // the unit sphere meets, so the south side stays whole.
  return QVRTestHoleMeshes::Without(QVRTestHoleMeshes::CubeSphere(n, 1.0), [=](const QVRMathPoint& p) {
    return p.z() > top || p.z() < -bottom;
  });
}

// Holes of the unit sphere: one quad round a pole (4 edges) or four (8 edges).
QVRTestFaceMesh FourEdgeHole() { return SphereWithHoles(3, 0.9); }
// Four quads meet at the pole when n is even, so removing them leaves a 2 x 2 opening with 8
// border edges; with n = 3 a single quad sits on the pole and leaves 4.
QVRTestFaceMesh EightEdgeHole() { return SphereWithHoles(4, 0.85); }
QVRTestFaceMesh TwoEightEdgeHoles() { return SphereWithHoles(4, 0.85, 0.85); }

// Border edges of the north hole.
bool Above(const QVRMathPoint& p) { return p.z() > 0.0; }

void ExpectSound(QVRDylMesh* mesh) {
  EXPECT_EQ(mesh->Check(), QVRDylDiag_OK);
  EXPECT_EQ(mesh->CheckValidity(), QVRDylDiag_OK);
}

TEST(QVRTqmBaseMeshServicesHoleFillingTest, HoleOfFourEdgesGetsOneFaceAndLargerOnesTheFillOperator) {
  struct Case {
    std::string name;
    QVRTestFaceMesh mesh;
    // False means that the hole is closed by a face on the existing border vertices, so the list
    // of created vertices has to come back empty.
    bool newVertices;
  } cases[] = {{"four edges", FourEdgeHole(), false}, {"eight edges", EightEdgeHole(), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (bool sharpFamily : {false, true}) {
      // Built anew for each service family, since the first fill closes the hole that the second
      // one needs.
      MeshHolder h(c.mesh);
      QVRListPtrQVRDylVertex border = QVRTestHoleMeshes::BorderVertices(h.mesh, Above);
      const int faces = h.mesh->GetNbFaces();
      // 7 is neither of the two flag results, so reading 1 afterwards proves that the call set it.
      unsigned char filled = 7;
      QVRListPtrQVRDylVertex created;
      // The null entry has to be gone after the call: the four-edge case expects an empty list,
      // and the loop below dereferences each entry.
      created.Append(nullptr);
      const QVRDylDiag d = sharpFamily ? Services2::FillOneHole_2(nullptr, border, h.mesh, filled, created, nullptr)
                                       : Services::FillOneHole(nullptr, border, h.mesh, filled, created, nullptr);
      EXPECT_EQ(d, QVRDylDiag_OK);
      EXPECT_EQ(filled, 1);
      EXPECT_TRUE(h.mesh->IsClosed());
      EXPECT_EQ(created.IsEmpty(), !c.newVertices);
      // With n = 3 the sphere has 6 * 9 = 54 quads, 53 without the one at the pole, and 54 again
      // after the fill. For the larger hole the number of new faces is left open.
      if (!c.newVertices) {
        EXPECT_EQ(h.mesh->GetNbFaces(), faces + 1);
      }
      for (const QVRDylVertex* v : created.Vector()) EXPECT_EQ(v->GetMesh(), h.mesh);
      ExpectSound(h.mesh);
    }
  }
}

TEST(QVRTqmBaseMeshServicesHoleFillingTest, FillOneHoleInputsThatFillNothing) {
  MeshHolder closed(QVRTestHoleMeshes::CubeSphere(2, 1.0));
  MeshHolder open(EightEdgeHole());
  QVRListPtrQVRDylVertex none;
  QVRListPtrQVRDylVertex* all = nullptr;
  open.mesh->GetVertices(all);
  QVRListPtrQVRDylVertex inner;  // the vertices of the south pole, far from the hole
  for (QVRDylVertex* v : all->Vector())
    if (v->GetPoint().z() < -0.5) inner.Append(v);
  struct Case {
    std::string name;
    QVRDylMesh* mesh;
    QVRListPtrQVRDylVertex* border;
    // A closed mesh is no error: there is nothing to fill, so the diagnostic is OK and just the
    // flag says that no fill took place.
    QVRDylDiag expected;
  } cases[] = {{"no mesh", nullptr, &none, QVRDylDiag_NoMesh},
               {"closed mesh", closed.mesh, &none, QVRDylDiag_OK},
               {"no border edge joins the vertices", open.mesh, &inner, QVRDylDiag_NullEdge}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from 3 shows that the flag is reset to 0 on the early returns too, including the
    // one for a null mesh.
    unsigned char filled = 3;
    QVRListPtrQVRDylVertex created;
    EXPECT_EQ(Services::FillOneHole(nullptr, *c.border, c.mesh, filled, created, nullptr), c.expected);
    EXPECT_EQ(filled, 0);
    EXPECT_EQ(Services2::FillOneHole_2(nullptr, *c.border, c.mesh, filled, created, nullptr), c.expected);
    EXPECT_EQ(filled, 0);
  }
}

TEST(QVRTqmBaseMeshServicesHoleFillingTest, RefusedFillIsNoFailureAndTheSharpRetryTakesOver) {
  // A confusion length larger than the hole makes the first fill operator refuse it; the sharp
  // retry is made without the tolerance.
  QVRTolerance wide(0.001, 5.0);
  MeshHolder plain(EightEdgeHole());
  QVRListPtrQVRDylVertex border = QVRTestHoleMeshes::BorderVertices(plain.mesh, Above);
  const int faces = plain.mesh->GetNbFaces();
  unsigned char filled = 1;
  QVRListPtrQVRDylVertex created;
  // The refusal shows in the flag and not in the diagnostic, so a caller has to read `filled` to
  // learn whether the hole is gone.
  EXPECT_EQ(Services::FillOneHole(&wide, border, plain.mesh, filled, created, nullptr), QVRDylDiag_OK);
  EXPECT_EQ(filled, 0);
  EXPECT_EQ(plain.mesh->GetNbFaces(), faces) << "the refused fill leaves the mesh as it was";

  MeshHolder sharp(EightEdgeHole());
  // The list is gathered again because its vertices belong to one mesh; those of `plain` mean
  // nothing to `sharp`.
  border = QVRTestHoleMeshes::BorderVertices(sharp.mesh, Above);
  QVRListPtrQVRDylEdge* edges = nullptr;
  sharp.mesh->GetEdges(edges);
  // The rim has to be collected before the fill, since a filled hole leaves no border edge to
  // find. The pointers are read again afterwards, so the test also relies on the fill keeping
  // these edges.
  std::vector<QVRDylEdge*> rim;
  for (QVRDylEdge* e : edges->Vector())
    if (e->IsOnBorder()) rim.push_back(e);
  EXPECT_EQ(Services2::FillOneHole_2(&wide, border, sharp.mesh, filled, created, nullptr), QVRDylDiag_OK);
  EXPECT_EQ(filled, 1);
  EXPECT_TRUE(sharp.mesh->IsClosed());
  EXPECT_TRUE(created.IsEmpty()) << "a sharp fill lists no vertex";
  for (const QVRDylEdge* e : rim) {
    // A border edge starts with one face, and the fill adds the second.
    EXPECT_EQ(e->GetNbFaces(), 2);
    EXPECT_EQ(e->GetValue(), 0) << "the former border edges are cleared";
  }
  ExpectSound(sharp.mesh);
}

TEST(QVRTqmBaseMeshServicesHoleFillingTest, PassDriversFillOneHolePerPass) {
  for (int maximum : {1, 10}) {
    SCOPED_TRACE("maximum passes " + std::to_string(maximum));
    MeshHolder h(TwoEightEdgeHoles());
    unsigned char filled = 0;
    QVRListPtrQVRDylVertex created;
    EXPECT_EQ(Services::DetectHolesAndFill(nullptr, maximum, h.mesh, filled, created), QVRDylDiag_OK);
    // The flag is 1 for both limits, although a limit of 1 leaves the second hole open. It tells
    // that a hole was filled, not that the mesh is closed.
    EXPECT_EQ(filled, 1);
    // One pass closes one of the two holes, so the mesh is closed with a limit of 10 but not with
    // 1.
    EXPECT_EQ(h.mesh->IsClosed() != 0, maximum > 1);
    ExpectSound(h.mesh);
    MeshHolder h2(TwoEightEdgeHoles());
    EXPECT_EQ(Services2::DetectHolesAndFill_2(nullptr, maximum, h2.mesh, filled, created), QVRDylDiag_OK);
    EXPECT_EQ(h2.mesh->IsClosed() != 0, maximum > 1);
  }
  unsigned char filled = 5;
  QVRListPtrQVRDylVertex created;
  EXPECT_EQ(Services::DetectHolesAndFill(nullptr, 10, nullptr, filled, created), QVRDylDiag_NoMesh);
  EXPECT_EQ(filled, 0);
}

TEST(QVRTqmBaseMeshServicesHoleFillingTest, EdgeMapRemembersAHoleThatCannotBeFilled) {
  QVRTolerance wide(0.001, 5.0);
  MeshHolder h(EightEdgeHole());
  QVRMapOfPtrToInt edges;
  unsigned char filled = 1;
  EXPECT_EQ(Services::DetectHolesAndFill(&wide, 10, h.mesh, &edges, filled), QVRDylDiag_OK);
  EXPECT_EQ(filled, 0);
  QVRListPtrQVRDylEdge* all = nullptr;
  h.mesh->GetEdges(all);
  int border = 0;
  for (const QVRDylEdge* e : all->Vector())
    if (e->IsOnBorder()) {
      ++border;
      // The map is keyed by edge pointer, and 1 marks an edge whose hole has been tried.
      EXPECT_EQ(edges.Locate(e), 1);
    }
  // Guards the loop above, which would pass without checking anything if the mesh had no border
  // edge.
  EXPECT_EQ(border, 8);
  const int faces = h.mesh->GetNbFaces();
  // Without the tolerance this kind of hole can be filled, as the first test shows, so the entries
  // in the map are what holds the second call back.
  EXPECT_EQ(Services::DetectHolesAndFill(nullptr, 10, h.mesh, &edges, filled), QVRDylDiag_OK);
  EXPECT_EQ(filled, 0) << "the second call skips the recorded hole";
  EXPECT_EQ(h.mesh->GetNbFaces(), faces);
}

TEST(QVRTqmBaseMeshServicesHoleFillingTest, ConfigurationDriversFillEveryHoleThroughOneHoleFillers) {
  // Reference counted: it is created with new and given back by the Release at the end, after the
  // last call that uses it.
  QVRSoftwareConfiguration* configuration = new QVRSoftwareConfiguration();
  for (bool sharpFamily : {false, true}) {
    SCOPED_TRACE(sharpFamily ? "DetectHolesAndFill_2" : "DetectHolesAndFill");
    MeshHolder h(TwoEightEdgeHoles());
    unsigned char filled = 0;
    QVRListPtrQVRDylVertex created;
    // The integer argument is 0 here and both holes are still filled, so 0 does not mean that no
    // hole may be treated.
    const QVRDylDiag d = sharpFamily ? Services2::DetectHolesAndFill_2(configuration, nullptr, 0, h.mesh, filled, created)
                                     : Services::DetectHolesAndFill(configuration, nullptr, 0, h.mesh, filled, created);
    EXPECT_EQ(d, QVRDylDiag_OK);
    EXPECT_EQ(filled, 1);
    EXPECT_TRUE(h.mesh->IsClosed());
    EXPECT_FALSE(created.IsEmpty());
    ExpectSound(h.mesh);
  }
  MeshHolder h(TwoEightEdgeHoles());
  QVRMapOfPtrToInt edges;
  unsigned char filled = 0;
  EXPECT_EQ(Services::DetectHolesAndFill(configuration, nullptr, 0, h.mesh, &edges, filled), QVRDylDiag_OK);
  EXPECT_EQ(filled, 1);
  // Two holes of 8 edges give 16 entries, so edges are recorded for holes that get filled as well
  // as for refused ones.
  EXPECT_EQ(edges.Size(), 16) << "both holes' edges recorded";
  configuration->Release();
}

TEST(QVRTqmBaseMeshServicesHoleFillingTest, FanFillTakesTheLastEntryAsTheClosingRepeat) {
  struct Case {
    std::string name;
    // Vertex numbers start at 1. The open loop 1 2 3 4 and the closed loop 1 2 3 4 1 describe the
    // same rim and both give four triangles, one per side.
    std::vector<int> loop;
    int result, triangles;
  } cases[] = {{"four distinct vertices", {1, 2, 3, 4}, 0, 4},
               {"closed form", {1, 2, 3, 4, 1}, 0, 4},
               {"first two at one place", {1, 5, 2, 3, 4}, 0, 5},
               {"two distinct vertices", {1, 2, 1}, 1, 0},
               {"not a vertex", {1, 2, 99}, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Points 1 and 5 share one place but have different numbers. The loop 1 5 2 3 4 therefore has
    // five sides, one of zero length, and gives five triangles.
    QVRTestMesh square{"square rim", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}}, {{1, 2, 5}}};
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(square);
    const int vertices = mesh->GetNbVertices(), triangles = mesh->GetNbTriangles();
    QVRRawCollint loop;
    for (int v : c.loop) loop.Append(v);
    EXPECT_EQ(Services::FillByInsertionOnePoint(1e-6, mesh, loop), c.result);
    EXPECT_EQ(mesh->GetNbTriangles(), triangles + c.triangles);
    // Success adds exactly the centre of the fan; a refused loop must leave no stray vertex
    // behind.
    EXPECT_EQ(mesh->GetNbVertices(), vertices + (c.result == 0 ? 1 : 0));
    for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
      int v[3];
      // Triangle numbers may have gaps, so the result of GetTriangle decides whether `v` was
      // filled. The check compares vertex numbers, not areas.
      if (mesh->GetTriangle(t, v)) {
        EXPECT_TRUE(v[0] != v[1] && v[1] != v[2] && v[0] != v[2]) << "no degenerate fan";
      }
    }
    mesh->Release();
  }
  QVRRawCollint loop;
  EXPECT_EQ(Services::FillByInsertionOnePoint(1e-6, nullptr, loop), 1);
}

}  // namespace
