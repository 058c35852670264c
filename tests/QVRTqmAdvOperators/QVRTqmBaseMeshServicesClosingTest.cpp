/*
 * Closes the holes of small meshes and checks the result by face counts, the mesh's own checks and
 * the Euler number. Two ways of closing are tested: the ladder, which puts new faces into the
 * holes, and the shell, which moves the mesh along its normals and joins it to a reversed copy
 * left in the old place. The services change the mesh they are given, so the tests that need the
 * old counts or positions take them before the call. MeshHolder releases its mesh at the end of
 * the scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "QVRTestBaseMeshes.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestHoleMeshes.h"
#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmBaseMeshServices2.h"
#include "QVRTqmServicesTestAccess.h"
#include "QVRTqmSwitches.h"

#include "QVRDylMesh.h"

namespace {

using Services2 = QVRTqmBaseMeshServices2;
using Access = QVRTqmBaseMeshServicesTestAccess;

// Owns one mesh for a scope. It must not be copied, since both holders would release the same
// mesh.
struct MeshHolder {
  QVRDylMesh* mesh;
  explicit MeshHolder(const QVRTestFaceMesh& m, unsigned seed = 0) : mesh(QVRTestBaseMeshes::ToBaseMesh(m, seed)) {}
  ~MeshHolder() { mesh->Release(); }
};

// Turns the services' print switch on for the scope.
struct PrintSwitch {
  // Set before the constructor's body runs, so it holds the old value that the destructor puts
  // back.
  int saved = Print_For_Tqm_services;
  PrintSwitch() { Print_For_Tqm_services = 1; }
  ~PrintSwitch() { Print_For_Tqm_services = saved; }
};

struct Counts {
  int vertices, edges, faces;
  bool operator==(const Counts& o) const { return vertices == o.vertices && edges == o.edges && faces == o.faces; }
};
Counts CountsOf(QVRDylMesh* m) { return {m->GetNbVertices(), m->GetNbEdges(), m->GetNbFaces()}; }
// 2 for a closed surface without handles, such as the cube with 8 - 12 + 6, and 0 for a torus. It
// tells holes closed one by one from holes joined to each other.
int Euler(QVRDylMesh* m) { return m->GetNbVertices() - m->GetNbEdges() + m->GetNbFaces(); }

std::vector<QVRDylEdge*> EdgesOf(QVRDylMesh* mesh) {
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  return edges->Vector();
}

std::vector<QVRDylVertex*> VerticesOf(QVRDylMesh* mesh) {
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  return vertices->Vector();
}

QVRMathPoint Mid(const QVRDylEdge* e) { return (e->GetStartVertex()->GetPoint() + e->GetEndVertex()->GetPoint()) * 0.5; }

void ExpectClosedAndSound(QVRDylMesh* mesh) {
  EXPECT_TRUE(mesh->IsClosed());
  EXPECT_EQ(mesh->Check(), QVRDylDiag_OK);
  EXPECT_EQ(mesh->CheckValidity(), QVRDylDiag_OK);
}

// The unit cube's surface without its top face: one hole of four edges at z = 1.
QVRTestFaceMesh OpenBox() {
  QVRTestFaceMesh box = QVRTestBaseMeshes::CubeSurface();
  // The cube's second face is its top. Five faces and all eight vertices remain. The tests below
  // find the rim by z = 1, so another face order in CubeSurface would break them.
  box.faces.erase(box.faces.begin() + 1);
  box.name = "open box";
  return box;
}

QVRTestFaceMesh RegularRing(int n) {
  std::vector<QVRMathPoint> loop;
  for (int k = 0; k < n; ++k) loop.emplace_back(std::cos(2 * M_PI * k / n), std::sin(2 * M_PI * k / n), 0.0);
  return QVRTestBaseMeshes::HoleRing(loop, 2.0);
}

using Driver = std::function<QVRDylDiag(QVRDylMesh*)>;
struct NamedDriver {
  const char* name;
  Driver run;
};
// The lambdas bring four signatures to one, with fixed offsets and flags. These values must not
// matter in the tests that use the table, as the meshes there are closed or null.
const NamedDriver kDrivers[] = {
    {"Call_Fill_Utility_1", [](QVRDylMesh* m) { return Services2::Call_Fill_Utility_1(nullptr, m, 0); }},
    {"Call_Fill_Utility_2", [](QVRDylMesh* m) { return Services2::Call_Fill_Utility_2(nullptr, m, 0.1, 1); }},
    {"Call_Fill_Utility_3", [](QVRDylMesh* m) { return Services2::Call_Fill_Utility_3(nullptr, m, 1); }},
    {"BasicClosedBaseMesh", [](QVRDylMesh* m) { return Access::BasicClosedBaseMesh(nullptr, m, 1); }},
};

TEST(QVRTqmBaseMeshServicesClosingTest, ClosedMeshesAreLeftAsTheyAre) {
  for (const NamedDriver& d : kDrivers) {
    SCOPED_TRACE(d.name);
    MeshHolder cube(QVRTestBaseMeshes::CubeSurface());
    const Counts before = CountsOf(cube.mesh);
    {
      // This capture has its own block so that it ends before the second one starts. Without
      // PrintSwitch the drivers must stay silent.
      QVRTestDebugCapture quiet;
      EXPECT_EQ(d.run(cube.mesh), QVRDylDiag_OK);
      EXPECT_EQ(quiet.Text(), "");
    }
    PrintSwitch on;
    QVRTestDebugCapture capture;
    EXPECT_EQ(d.run(cube.mesh), QVRDylDiag_OK);
    EXPECT_TRUE(CountsOf(cube.mesh) == before);
    if (std::string(d.name) != "BasicClosedBaseMesh") {
      EXPECT_TRUE(capture.Contains(" modele deja fermee = 0   ou  Error QVRDylDiag_OK\n")) << capture.Text();
    }
  }
}

TEST(QVRTqmBaseMeshServicesClosingTest, BadInputIsRefusedWithTheMeshUnchanged) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (const NamedDriver& d : kDrivers) {
    SCOPED_TRACE(d.name);
    EXPECT_EQ(d.run(nullptr), QVRDylDiag_MissingArgument);
  }
  struct Case {
    const char* name;
    std::function<QVRDylDiag(QVRDylMesh*)> run;
  } cases[] = {
      {"shell with a NaN offset", [&](QVRDylMesh* m) { return Services2::Call_Fill_Utility_2(nullptr, m, nan, 1); }},
      {"shell with an infinite offset", [&](QVRDylMesh* m) { return Services2::Call_Fill_Utility_2(nullptr, m, inf, 0); }},
      {"offset by NaN", [&](QVRDylMesh* m) { return Access::BasicOffset(m, nan); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshHolder box(OpenBox());
    const Counts before = CountsOf(box.mesh);
    QVRTestDebugCapture capture;
    EXPECT_EQ(c.run(box.mesh), QVRDylDiag_MissingArgument);
    EXPECT_TRUE(CountsOf(box.mesh) == before);
    // Moving by NaN would leave the counts as they were and spoil only the positions, so these are
    // looked at too.
    for (QVRDylVertex* v : VerticesOf(box.mesh)) EXPECT_TRUE(v->GetPoint().IsFinite());
    EXPECT_TRUE(capture.Contains("not a finite number"));
  }
  EXPECT_EQ(Access::BasicOffset(nullptr, 0.5), QVRDylDiag_MissingArgument);
}

TEST(QVRTqmBaseMeshServicesClosingTest, LaddersCloseEachHoleFromItsNarrowestPlace) {
  // A ring has two borders of n edges; each is closed by the ladder: 3 edges a triangle, 4 a quad,
  // 5 a quad and a triangle, 6 two quads.
  struct Case {
    const char* name;
    QVRTestFaceMesh ring;
    int facesPerHole;
  } cases[] = {{"three", RegularRing(3), 1}, {"four", RegularRing(4), 1}, {"five", RegularRing(5), 2},
               {"six", RegularRing(6), 2}};
  for (const Case& c : cases)
    for (unsigned seed : {0u, 5u}) {
      SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
      MeshHolder ring(c.ring, seed);
      // Read before the closing, which adds faces: a ring of five has 5, and a quad and a triangle
      // in each of its two holes make it 5 + 2 * 2 = 9.
      const int n = ring.mesh->GetNbFaces();
      EXPECT_EQ(Services2::Call_Fill_Utility_3(nullptr, ring.mesh, 0), QVRDylDiag_OK);
      ExpectClosedAndSound(ring.mesh);
      EXPECT_EQ(ring.mesh->GetNbFaces(), n + 2 * c.facesPerHole);
      EXPECT_EQ(Euler(ring.mesh), 2);
    }
  // A 2 x 1 hole of six edges: the new edge crosses it where it is 1 wide, giving two unit quads.
  const QVRTestFaceMesh rectangle = QVRTestBaseMeshes::HoleRing({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {0, 1, 0}}, 2.0);
  // Two quads come from joining opposite points of the six. The three choices are sqrt(5), 1 and
  // sqrt(5) long, so the pair (1, 0) and (1, 1) is taken.
  MeshHolder h(rectangle);
  EXPECT_EQ(Access::BasicClosedBaseMesh(nullptr, h.mesh, 0), QVRDylDiag_OK);
  QVRDylVertex* bottom = nullptr;
  QVRDylVertex* top = nullptr;
  for (QVRDylVertex* v : VerticesOf(h.mesh)) {
    if (v->GetPoint() == QVRMathPoint(1, 0, 0)) bottom = v;
    if (v->GetPoint() == QVRMathPoint(1, 1, 0)) top = v;
  }
  ASSERT_TRUE(bottom && top);
  QVRDylEdge* across = nullptr;
  QVRTqmBaseMeshServices::FindEdgeInBaseMesh(0.0, bottom, top, across);
  ASSERT_NE(across, nullptr);
  EXPECT_EQ(across->GetNbFaces(), 2);
  EXPECT_NEAR(QVRTqmBaseMeshServices::FaceArea(across->GetFirstFace()), 1.0, 1e-12);
  EXPECT_NEAR(QVRTqmBaseMeshServices::FaceArea(across->GetSecondFace()), 1.0, 1e-12);
}

TEST(QVRTqmBaseMeshServicesClosingTest, SharpFlagMarksTheFormerBorder) {
  for (int sharp : {0, 1}) {
    SCOPED_TRACE(sharp);
    MeshHolder box(OpenBox());
    EXPECT_EQ(Services2::Call_Fill_Utility_3(nullptr, box.mesh, sharp), QVRDylDiag_OK);
    ExpectClosedAndSound(box.mesh);
    for (QVRDylEdge* e : EdgesOf(box.mesh)) {
      // The middle is at z = 1 only if both ends are: an upright edge gives 0.5 and a bottom edge
      // 0. The rim has four edges and is closed by one quad, so no new edge lies there.
      const bool rim = Mid(e).z() == 1.0;
      EXPECT_EQ(e->GetValue(), sharp && rim ? 100 : 0);
    }
    for (QVRDylVertex* v : VerticesOf(box.mesh)) EXPECT_EQ(v->GetValue(), sharp && v->GetPoint().z() == 1.0 ? 1.0 : 0.0);
  }
}

TEST(QVRTqmBaseMeshServicesClosingTest, ChainsThatCannotBoundAHoleStayOpen) {
  // Two holes touching at a vertex: the chain through it is ambiguous; it and the later ones stay.
  MeshHolder pinched(QVRTestBaseMeshes::TwoHolesSharingAVertex());
  Access::BasicClosedBaseMesh(nullptr, pinched.mesh, 0);
  int innerBorder = 0;
  for (QVRDylEdge* e : EdgesOf(pinched.mesh)) {
    const QVRMathPoint m = Mid(e);
    // The window takes in the edges of the two small holes and leaves out the outer border, so 8
    // means that both holes of 4 edges are still open.
    if (m.x() > 0.9 && m.x() < 3.1 && m.y() > 0.9 && m.y() < 3.1 && e->GetNbFaces() == 1) ++innerBorder;
  }
  EXPECT_EQ(innerBorder, 8);

  // A zigzag of lone edges is no hole: it gets no face, only the box's own hole is closed.
  MeshHolder box(OpenBox());
  std::vector<QVRDylVertex*> path;
  for (int k = 0; k <= 5; ++k) path.push_back(box.mesh->CreateVertex(QVRMathPoint(3.0 + k, k % 2, 0.0)));
  std::vector<QVRDylEdge*> lone;
  // Created from the far end back, so the order of creation runs against the path from (3, 0) to
  // (8, 1).
  for (int k = 5; k >= 1; --k) lone.push_back(box.mesh->CreateEdge(path[k - 1], path[k]));
  EXPECT_EQ(Access::BasicClosedBaseMesh(nullptr, box.mesh, 0), QVRDylDiag_OK);
  EXPECT_EQ(box.mesh->GetNbFaces(), 6);
  for (QVRDylEdge* e : lone) EXPECT_EQ(e->GetNbFaces(), 0);
}

TEST(QVRTqmBaseMeshServicesClosingTest, OffsetMovesEveryVertexAlongItsNormal) {
  // At a corner of the cube the normals of its three faces add up along the outward diagonal.
  const QVRMathPoint centre(0.5, 0.5, 0.5);
  for (double d : {0.0, 0.5, -0.25}) {
    SCOPED_TRACE(d);
    MeshHolder cube(QVRTestBaseMeshes::CubeSurface());
    QVRDylVertex* lone = cube.mesh->CreateVertex(QVRMathPoint(5, 5, 5));
    std::vector<QVRMathPoint> before;
    // Positions are taken after the lone vertex is added, and in the mesh's own order, because
    // before[k] and after[k] must belong to the same vertex.
    for (QVRDylVertex* v : VerticesOf(cube.mesh)) before.push_back(v->GetPoint());
    EXPECT_EQ(Access::BasicOffset(cube.mesh, d), QVRDylDiag_OK);
    const std::vector<QVRDylVertex*> after = VerticesOf(cube.mesh);
    for (size_t k = 0; k < after.size(); ++k) {
      if (after[k] == lone) {
        EXPECT_EQ(lone->GetPoint(), QVRMathPoint(5, 5, 5));  // no face, no direction: it stays
        continue;
      }
      QVRMathVector out = before[k] - centre;
      out.Normalize();
      // A corner moves by d along the diagonal. With d = 0.5 each coordinate changes by 0.5 /
      // sqrt(3), about 0.289, so (1, 1, 1) goes to about (1.289, 1.289, 1.289) and the faces move
      // by less than d.
      EXPECT_NEAR(after[k]->GetPoint().DistanceTo(before[k] + out * d), 0.0, 1e-12);
    }
  }
}

TEST(QVRTqmBaseMeshServicesClosingTest, ShellJoinsTheOffsetMeshToAReversedCopy) {
  struct Case {
    // 0 marks no seam edge, 1 marks those on both sides, and 2 only those on the copy, which is
    // why modes 1 and 2 both expect 4 on the copy.
    int sharpMode;
    int sharpEdges;  // 4 rim edges per seam
  } cases[] = {{0, 0}, {1, 8}, {2, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sharpMode);
    MeshHolder box(OpenBox());
    // Taken before the call, because the given mesh itself moves and only the copy is found at
    // these points afterwards.
    std::vector<QVRMathPoint> original;
    for (QVRDylVertex* v : VerticesOf(box.mesh)) original.push_back(v->GetPoint());
    EXPECT_EQ(Services2::Call_Fill_Utility_2(nullptr, box.mesh, 0.1, c.sharpMode), QVRDylDiag_OK);
    ExpectClosedAndSound(box.mesh);
    // Moved faces, copied faces and one joining quad for each rim edge. With 16 vertices and 12 +
    // 12 + 4 edges the Euler number is 16 - 28 + 14 = 2.
    EXPECT_EQ(box.mesh->GetNbFaces(), 5 + 5 + 4);
    EXPECT_EQ(Euler(box.mesh), 2);
    // The copy keeps the original positions.
    for (const QVRMathPoint& p : original) {
      int found = 0;
      for (QVRDylVertex* v : VerticesOf(box.mesh)) found += v->GetPoint() == p ? 1 : 0;
      EXPECT_EQ(found, 1);
    }
    auto isOriginal = [&](const QVRDylVertex* v) {
      return std::find(original.begin(), original.end(), v->GetPoint()) != original.end();
    };
    int sharp = 0, sharpOnCopy = 0;
    for (QVRDylEdge* e : EdgesOf(box.mesh))
      if (e->GetValue() == 100) {
        ++sharp;
        sharpOnCopy += isOriginal(e->GetStartVertex()) && isOriginal(e->GetEndVertex()) ? 1 : 0;
      }
    EXPECT_EQ(sharp, c.sharpEdges);
    EXPECT_EQ(sharpOnCopy, c.sharpMode ? 4 : 0);
  }
}

TEST(QVRTqmBaseMeshServicesClosingTest, ShellOfARingJoinsBothBorders) {
  MeshHolder ring(RegularRing(6));
  EXPECT_EQ(Services2::Call_Fill_Utility_2(nullptr, ring.mesh, 0.2, 1), QVRDylDiag_OK);
  ExpectClosedAndSound(ring.mesh);
  // 6 faces moved, 6 copied and 6 joining quads at each of the two borders. Joining both borders
  // makes the shell a torus, hence the Euler number 24 - 48 + 24 = 0.
  EXPECT_EQ(ring.mesh->GetNbFaces(), 4 * 6);
  EXPECT_EQ(Euler(ring.mesh), 0);
  int sharp = 0;
  for (QVRDylEdge* e : EdgesOf(ring.mesh)) sharp += e->GetValue() == 100 ? 1 : 0;
  EXPECT_EQ(sharp, 4 * 6);
}

TEST(QVRTqmBaseMeshServicesClosingTest, ShellFailuresAreReported) {
  // Without offset the seams are edges of no length: the mesh check reports them.
  MeshHolder box(OpenBox());
  EXPECT_EQ(Services2::Call_Fill_Utility_2(nullptr, box.mesh, 0.0, 0), QVRDylDiag_EdgeLenghtMin);
  // A mesh without border gives nothing to join: it goes back where it was.
  MeshHolder cube(QVRTestBaseMeshes::CubeSurface());
  std::vector<QVRMathPoint> before;
  for (QVRDylVertex* v : VerticesOf(cube.mesh)) before.push_back(v->GetPoint());
  QVRDylMesh* mesh = cube.mesh;
  EXPECT_EQ(Access::AdvancedClosedBaseMesh(nullptr, mesh, 0.3, 1), QVRDylDiag_OK);
  EXPECT_EQ(mesh, cube.mesh);
  const std::vector<QVRDylVertex*> after = VerticesOf(cube.mesh);
  for (size_t k = 0; k < after.size(); ++k) EXPECT_EQ(after[k]->GetPoint(), before[k]);
}

TEST(QVRTqmBaseMeshServicesClosingTest, FillDriverClosesEveryHole) {
  const QVRTestFaceMesh sphere = QVRTestHoleMeshes::Without(
      QVRTestHoleMeshes::CubeSphere(4, 1.0), [](const QVRMathPoint& p) { return std::fabs(p.z()) > 0.85; });
  MeshHolder h(sphere);
  EXPECT_EQ(Services2::Call_Fill_Utility_1(nullptr, h.mesh, 0), QVRDylDiag_OK);
  ExpectClosedAndSound(h.mesh);
  // Both ends of the sphere are cut off, which leaves two holes. Closing each gives 2; a tube
  // joining them would also be closed but give 0.
  EXPECT_EQ(Euler(h.mesh), 2);
}

}  // namespace
