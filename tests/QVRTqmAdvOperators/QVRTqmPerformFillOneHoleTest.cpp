/*
 * Cuts holes out of flat sheets and a sphere, has QVRTqmPerformFillOneHole close them, and checks
 * what became of the host mesh. A test builds a QVRTestFaceMesh, hands it to a MeshHolder, picks
 * the hole's border vertices by position and passes both to Fill, which runs the operator and
 * reports its result with the vertices and faces gained. The mesh is edited in place, so the
 * checks after a run read the same mesh. The sphere test and the null-mesh check create the filler
 * directly.
 */
#include "QVRTqmPerformFillOneHole.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "QVRTestBaseMeshes.h"
#include "QVRTestHoleMeshes.h"

#include "QVRDylMesh.h"
#include "QVRTolerance.h"

namespace {

// Gives the base mesh back with one Release when the scope ends, also when an ASSERT leaves the
// test early. A holder is not to be copied, because two of them would release the same pointer.
struct MeshHolder {
  QVRDylMesh* mesh;
  explicit MeshHolder(const QVRTestFaceMesh& m) : mesh(QVRTestBaseMeshes::ToBaseMesh(m)) {}
  ~MeshHolder() { mesh->Release(); }
};

// The border vertices of the hole in loop order (so that consecutive ones share an edge).
QVRListPtrQVRDylVertex InLoopOrder(QVRDylMesh* mesh, QVRListPtrQVRDylVertex border) {
  // These lists count from 1, so border[1] starts the loop and loop[loop.Size()] is its current
  // end. A pass appends the first unused vertex joined to that end by an edge, looked up in both
  // directions. The border must be one connected loop, since the walk stops only when all its
  // vertices are placed.
  QVRListPtrQVRDylVertex loop;
  loop.Append(border[1]);
  while (loop.Size() < border.Size())
    for (QVRDylVertex* v : border.Vector())
      if (!loop.Locate(v) && (mesh->FindEdge(loop[loop.Size()], v) || mesh->FindEdge(v, loop[loop.Size()]))) {
        loop.Append(v);
        break;
      }
  return loop;
}

// A flat sheet of n x m quads scaled by `size`, without the quads inside [a, b]^2 (unscaled)
// and, with `corner`, without its first quad too.
QVRTestFaceMesh ScaledSheetWithHole(int n, double size, double a, double b, int m = 0, bool corner = false) {
  QVRTestFaceMesh sheet = QVRTestHoleMeshes::Without(
      QVRTestHoleMeshes::Sheet(n, m > 0 ? m : n, [](double, double) { return 0.0; }), [=](const QVRMathPoint& p) {
        // With a = 4 and b = 6 the quads centred at 4.5 and 5.5 go, four in all; with 4 and 5 just
        // one goes.
        return (p.x() > a && p.x() < b && p.y() > a && p.y() < b) || (corner && p.x() < 1 && p.y() < 1);
      });
  // Scaling comes last, so a, b and the corner test stay in units of one quad whatever the size.
  for (QVRMathPoint& p : sheet.points) p *= size;
  return sheet;
}

struct Outcome {
  QVRDylDiag result;
  int newVertices;
  int addedFaces;
};

Outcome Fill(QVRDylMesh* mesh, QVRListPtrQVRDylVertex border, QVRTolerance* tolerance = nullptr) {
  std::unique_ptr<QVRTqmPerformFillOneHole> filler(QVRCreatePerformFillOneHole(nullptr, tolerance, mesh, border));
  filler->SetBaseMeshParameters(100, 10);
  // Counted before Run, because the fill changes the mesh itself and only the difference shows
  // what it added.
  const int faces = mesh->GetNbFaces();
  Outcome o{filler->Run(), 0, 0};
  QVRListPtrQVRDylVertex created;
  filler->GetListOfNewVertex(created);
  o.newVertices = created.Size();
  o.addedFaces = mesh->GetNbFaces() - faces;
  for (const QVRDylVertex* v : created.Vector()) EXPECT_EQ(v->GetMesh(), mesh);
  return o;
}

TEST(QVRTqmPerformFillOneHoleTest, SmallMeshesAreFilledInPlaceAndLargeOnesOnABand) {
  // 2 x 2 quads removed: an 8-edge hole, closed by 4 quads round one new vertex either way.
  struct Case {
    std::string name;
    QVRTestFaceMesh mesh;
    double size;
    // Faces before the fill: 12 x 11 - 4 - 1 = 127, 32 x 32 - 4 = 1020 and 16 x 16 - 4 = 252.
    int faces;
  } cases[] = {{"127 faces", ScaledSheetWithHole(12, 1.0, 4, 6, 11, true), 1.0, 127},
               {"1020 faces, diagonal 9.99", ScaledSheetWithHole(32, 9.99 / (32 * std::sqrt(2.0)), 4, 6),
                9.99 / (32 * std::sqrt(2.0)), 1020},
               {"252 faces, diagonal above 10", ScaledSheetWithHole(16, 1.0, 4, 6), 1.0, 252}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MeshHolder h(c.mesh);
    ASSERT_EQ(h.mesh->GetNbFaces(), c.faces);
    QVRListPtrQVRDylVertex border = QVRTestHoleMeshes::BorderVertices(h.mesh, [&](const QVRMathPoint& p) {
      // The mesh is already scaled here, so the window is scaled too. Its margin of a tenth of a
      // quad takes in the rim from 4 to 6 and leaves out the sheet's outer border.
      return p.x() > 3.9 * c.size && p.x() < 6.1 * c.size && p.y() > 3.9 * c.size && p.y() < 6.1 * c.size;
    });
    ASSERT_EQ(border.Size(), 8);
    const Outcome o = Fill(h.mesh, border);
    EXPECT_EQ(o.result, QVRDylDiag_OK);
    EXPECT_EQ(o.newVertices, 1);
    EXPECT_EQ(o.addedFaces, 4);
    EXPECT_EQ(h.mesh->Check(), QVRDylDiag_OK);
    EXPECT_EQ(h.mesh->CheckValidity(), QVRDylDiag_OK);
  }
}

TEST(QVRTqmPerformFillOneHoleTest, BandedFillReusesTheBorderEdgesOfTheHost) {
  MeshHolder h(ScaledSheetWithHole(16, 1.0, 4, 6));
  QVRListPtrQVRDylVertex border = QVRTestHoleMeshes::BorderVertices(h.mesh, [](const QVRMathPoint& p) {
    return p.x() > 3.9 && p.x() < 6.1 && p.y() > 3.9 && p.y() < 6.1;
  });
  QVRListPtrQVRDylEdge* edges = nullptr;
  const int edgesBefore = h.mesh->GetEdges(edges);
  const Outcome o = Fill(h.mesh, border);
  ASSERT_EQ(o.result, QVRDylDiag_OK);
  // Four quads have 16 sides: 8 lie on the border and the other 8 are the four spokes, counted
  // twice. A larger increase would mean that border edges were duplicated.
  EXPECT_EQ(h.mesh->GetNbEdges(), edgesBefore + 4) << "only the four spokes of the new vertex are new";
  for (const QVRDylVertex* v : border.Vector()) EXPECT_FALSE(v->IsOnBorder()) << "every border edge has its second face";
}

// A single quad is missing, so one face on its four corners closes the hole and no centre vertex
// is needed.
TEST(QVRTqmPerformFillOneHoleTest, HoleOfFourEdgesOnALargeMeshGetsOneFace) {
  MeshHolder h(ScaledSheetWithHole(16, 1.0, 4, 5));
  QVRListPtrQVRDylVertex border =
      InLoopOrder(h.mesh, QVRTestHoleMeshes::BorderVertices(h.mesh, [](const QVRMathPoint& p) { return p.x() > 3.9 && p.x() < 5.1 && p.y() > 3.9 && p.y() < 5.1; }));
  ASSERT_EQ(border.Size(), 4);
  const Outcome o = Fill(h.mesh, border);
  EXPECT_EQ(o.result, QVRDylDiag_OK);
  EXPECT_EQ(o.newVertices, 0);
  EXPECT_EQ(o.addedFaces, 1);
}

TEST(QVRTqmPerformFillOneHoleTest, BandedFillOfASphereFollowsTheRemovedSurface) {
  // Radius 5: 6 x 12 x 12 faces and a box diagonal above 10 take the band.
  const double radius = 5.0;
  MeshHolder h(QVRTestHoleMeshes::Without(QVRTestHoleMeshes::CubeSphere(12, radius),
                                          [=](const QVRMathPoint& p) { return p.z() > 0.8 * radius; }));
  QVRListPtrQVRDylVertex border = QVRTestHoleMeshes::BorderVertices(h.mesh, [](const QVRMathPoint&) { return true; });
  double holeSize = 0.0;
  // The largest distance between two border vertices serves as the size of the hole and scales the
  // tolerance below.
  for (const QVRDylVertex* a : border.Vector())
    for (const QVRDylVertex* b : border.Vector()) holeSize = std::max(holeSize, a->GetPoint().DistanceTo(b->GetPoint()));
  std::unique_ptr<QVRTqmPerformFillOneHole> filler(QVRCreatePerformFillOneHole(nullptr, nullptr, h.mesh, border));
  ASSERT_EQ(filler->Run(), QVRDylDiag_OK);
  EXPECT_TRUE(h.mesh->IsClosed());
  EXPECT_EQ(h.mesh->Check(), QVRDylDiag_OK);
  EXPECT_EQ(h.mesh->CheckValidity(), QVRDylDiag_OK);
  QVRListPtrQVRDylVertex created;
  filler->GetListOfNewVertex(created);
  // Without a new vertex worst would stay 0 and the last check would pass without testing
  // anything.
  ASSERT_FALSE(created.IsEmpty());
  double worst = 0.0;
  for (const QVRDylVertex* v : created.Vector()) worst = std::max(worst, std::fabs(v->GetPoint().AsVector().Norm() - radius));
  // The hole is roughly 6 across, which allows a deviation of about 0.3. A flat lid at z = 4 would
  // lie about 1 inside the sphere at its centre and fail.
  EXPECT_LT(worst, 0.05 * holeSize) << "hole of size " << holeSize;
}

TEST(QVRTqmPerformFillOneHoleTest, HoleLeftOpenIsAFailureOfTheRun) {
  // A confusion length above the hole's size makes the fill operator refuse it.
  QVRTolerance wide(0.001, 50.0);
  // The hole spans 3 x 3 units with a diagonal of about 4.2, far below the length of 50.
  MeshHolder h(ScaledSheetWithHole(8, 1.0, 2, 5));
  QVRListPtrQVRDylVertex border = QVRTestHoleMeshes::BorderVertices(h.mesh, [](const QVRMathPoint& p) { return p.x() > 1.9 && p.x() < 5.1 && p.y() > 1.9 && p.y() < 5.1; });
  const Outcome o = Fill(h.mesh, border, &wide);
  EXPECT_EQ(o.result, QVRDylDiag_OperationFailed) << "not 0: the hole is still open";
  EXPECT_EQ(o.addedFaces, 0);
  QVRListPtrQVRDylVertex none;
  // A filler can be created without a mesh; the error comes from Run.
  std::unique_ptr<QVRTqmPerformFillOneHole> filler(QVRCreatePerformFillOneHole(nullptr, nullptr, nullptr, none));
  EXPECT_EQ(filler->Run(), QVRDylDiag_MissingMesh);
}

}  // namespace
