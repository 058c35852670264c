/*
 * Checks the operator that closes a hole in a mesh with new faces. Each case builds a mesh with a
 * known hole, picks a border edge of it as seed, runs the operator and compares the mesh before
 * and after. The parametrised test asks for a sound, unfolded patch close to the surface the hole
 * was cut from. Further tests pin down the exact result on a flat grid, the sharp border mode, and
 * the refusals, which must leave the mesh unchanged.
 */
#include "QVRKyvFillSubdivisionMeshOperator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QVRTestHoleMeshes.h"

#include "QVRDylMesh.h"
#include "QVRTolerance.h"

namespace {

using Surface = std::function<QVRMathVector(const QVRMathPoint&)>;

// Takes over a mesh that the caller has built and releases it at the end of the scope. It stands
// before the operator in each test, so the operator goes first.
struct MeshHolder {
  QVRDylMesh* mesh;
  explicit MeshHolder(QVRDylMesh* m) : mesh(m) {}
  ~MeshHolder() { mesh->Release(); }
};

// Comparing this count before and after a fill gives the number of edges around the hole, since
// each of them gains its second face.
int BorderEdges(QVRDylMesh* mesh) {
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  int n = 0;
  for (const QVRDylEdge* e : edges->Vector()) n += e->IsOnBorder() ? 1 : 0;
  return n;
}

QVRMathPoint Midpoint(const QVRDylEdge* e) { return (e->GetStartVertex()->GetPoint() + e->GetEndVertex()->GetPoint()) * 0.5; }

// The first border edge whose midpoint `inHole` accepts.
QVRDylEdge* HoleSeed(QVRDylMesh* mesh, const std::function<bool(const QVRMathPoint&)>& inHole) {
  // The outer rim of an open sheet is border too, so inHole has to tell the two apart. The result
  // is null when no edge fits.
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  for (QVRDylEdge* e : edges->Vector())
    if (e->IsOnBorder() && inHole(Midpoint(e))) return e;
  return nullptr;
}

// Sums the cross products of successive corners, which gives twice the area vector of the face and
// also works for a quad that is not flat. The unit square, counter-clockwise, gives (0, 0, 2). The
// length is not normalised, so use the direction or sign only. The mean of the corners is returned
// in centre.
QVRMathVector Normal(const QVRDylFace* f, QVRMathPoint& centre) {
  QVRMathVector n;
  centre = QVRMathPoint();
  for (int k = 1; k <= f->GetNbEdges(); ++k) {
    const QVRMathPoint& a = f->GetVertex(k)->GetPoint();
    // After the last corner comes the first: with 4 edges, k = 4 gives 1.
    const QVRMathPoint& b = f->GetVertex(k % f->GetNbEdges() + 1)->GetPoint();
    n += a.AsVector().Cross(b.AsVector());
    centre += a;
  }
  centre /= f->GetNbEdges();
  return n;
}

struct HoleCase {
  std::string name;
  std::function<QVRTestFaceMesh()> build;
  std::function<bool(const QVRMathPoint&)> inHole;  // true on the hole's border and inside it
  // Need not have unit length, because only the sign of a dot product with it is used.
  Surface normal;                                   // outward normal of the surface at a point
  std::function<double(const QVRMathPoint&)> off;   // distance from a point to the surface
  // Scales the allowed deviation: 4.0 permits 0.2, 1.0 permits 0.05.
  double holeSize;
};

void PrintTo(const HoleCase& c, std::ostream* os) { *os << c.name; }

// Level at (5, 5), the middle of the hole cut from it. It rises along x and falls along y: 0.2 at
// (3, 5), -0.2 at (5, 3). The normal in its case follows from the slopes 0.1 * (x - 5) and -0.1 *
// (y - 5), so change them together.
double Saddle(double x, double y) { return 0.05 * ((x - 5) * (x - 5) - (y - 5) * (y - 5)); }

// The functions in the list are called after this one has returned, so they must capture by copy,
// as they do here.
std::vector<HoleCase> Cases() {
  auto flat = [](const QVRMathPoint&) { return QVRMathVector(0, 0, 1); };
  auto flatOff = [](const QVRMathPoint& p) { return std::fabs(p.z()); };
  auto box = [](double x0, double x1, double y0, double y1) {
    return [=](const QVRMathPoint& p) { return p.x() > x0 && p.x() < x1 && p.y() > y0 && p.y() < y1; };
  };
  // Includes the limits, with a little slack for rounding, because the midpoints of the hole's
  // border edges lie exactly on them. The strict test in box would reject those.
  auto boxBorder = [](double x0, double x1, double y0, double y1) {
    return [=](const QVRMathPoint& p) {
      return p.x() >= x0 - 1e-9 && p.x() <= x1 + 1e-9 && p.y() >= y0 - 1e-9 && p.y() <= y1 + 1e-9;
    };
  };
  // With r = 1.01 this accepts the chords along a circle of radius 1, whose midpoints lie just
  // inside it, and rejects those of the outer circle of radius 2.
  auto insideCircle = [](double r) { return [=](const QVRMathPoint& p) { return p.AsVector().Norm() < r; }; };
  // The two rings differ in having an even and an odd number of edges around the hole, which
  // decides whether quads alone can fill it.
  return {
      {"square", [=] { return QVRTestHoleMeshes::Without(QVRTestHoleMeshes::Sheet(8, 8, [](double, double) { return 0.0; }), box(2, 6, 2, 6)); },
       boxBorder(2, 6, 2, 6), flat, flatOff, 4.0},
      {"circular", [] { return QVRTestHoleMeshes::PolarRing(24, 3, 1.0, 2.0); }, insideCircle(1.01), flat, flatOff, 2.0},
      {"circular odd", [] { return QVRTestHoleMeshes::PolarRing(23, 3, 1.0, 2.0); }, insideCircle(1.01), flat, flatOff,
       2.0},
      {"saddle",
       [=] { return QVRTestHoleMeshes::Without(QVRTestHoleMeshes::Sheet(10, 10, Saddle), box(3, 7, 3, 7)); },
       boxBorder(3, 7, 3, 7),
       [](const QVRMathPoint& p) { return QVRMathVector(-0.1 * (p.x() - 5), 0.1 * (p.y() - 5), 1.0); },
       [](const QVRMathPoint& p) { return std::fabs(p.z() - Saddle(p.x(), p.y())); }, 4.0},
      {"long thin", [=] { return QVRTestHoleMeshes::Without(QVRTestHoleMeshes::Sheet(24, 6, [](double, double) { return 0.0; }), box(2, 22, 2, 4)); },
       boxBorder(2, 22, 2, 4), flat, flatOff, 20.0},
      {"sphere cap", [] { return QVRTestHoleMeshes::Without(QVRTestHoleMeshes::CubeSphere(8, 1.0), [](const QVRMathPoint& p) { return p.z() > 0.85; }); },
       [](const QVRMathPoint& p) { return p.z() > 0.6; }, [](const QVRMathPoint& p) { return p.AsVector(); },
       [](const QVRMathPoint& p) { return std::fabs(p.AsVector().Norm() - 1.0); }, 1.0},
  };
}

class QVRKyvFillSubdivisionMeshOperatorHoleTest : public testing::TestWithParam<HoleCase> {};

TEST_P(QVRKyvFillSubdivisionMeshOperatorHoleTest, ClosesTheHoleWithUnfoldedQuadsThatFollowTheSurface) {
  const HoleCase& c = GetParam();
  MeshHolder holder(QVRTestBaseMeshes::ToBaseMesh(c.build()));
  QVRDylMesh* mesh = holder.mesh;
  ASSERT_EQ(mesh->Check(), QVRDylDiag_OK);
  QVRDylEdge* seed = HoleSeed(mesh, c.inHole);
  ASSERT_NE(seed, nullptr);
  QVRListPtrQVRDylFace* before = nullptr;
  // The count also marks where the new faces start in the later list, from faces + 1 on.
  const int faces = mesh->GetFaces(before);
  const int borderBefore = BorderEdges(mesh);

  std::unique_ptr<QVRKyvFillSubdivisionMeshOperator> fill(QVRKyvCreateFillSubdivisionMeshOperator(mesh, nullptr));
  // With an empty list and 0, the seed alone has to lead the operator to the whole hole.
  fill->SetHoleToFill(seed, QVRListPtrQVRDylEdge(), 0);
  ASSERT_EQ(fill->Run(), 0);

  EXPECT_EQ(seed->GetNbFaces(), 2);
  // For the square hole, 32 outer and 16 hole edges before and 32 after give 16.
  const int holeEdges = borderBefore - BorderEdges(mesh);
  EXPECT_GE(holeEdges, 5);
  EXPECT_EQ(mesh->Check(), QVRDylDiag_OK);
  EXPECT_EQ(mesh->CheckValidity(), QVRDylDiag_OK);
  QVRListPtrQVRDylFace* after = nullptr;
  mesh->GetFaces(after);
  int triangles = 0;
  for (int k = faces + 1; k <= after->Size(); ++k) {
    const QVRDylFace* f = (*after)[k];
    ASSERT_TRUE(f->GetNbEdges() == 3 || f->GetNbEdges() == 4);
    triangles += f->GetNbEdges() == 3 ? 1 : 0;
  }
  // In a patch of q quads each inner edge is used twice and each hole edge once, so 4 * q = 2 *
  // inner + holeEdges and holeEdges must be even. An odd hole such as the one with 23 edges
  // therefore needs a triangle.
  EXPECT_EQ(triangles, holeEdges % 2) << "quads only, one triangle for an odd hole";
  // Covers the old faces too, which confirms that the case's normal agrees with the way the mesh
  // was built.
  for (const QVRDylFace* f : after->Vector()) {
    QVRMathPoint centre;
    const QVRMathVector n = Normal(f, centre);
    EXPECT_GT(n.Dot(c.normal(centre)), 0.0) << "a face folded over at " << centre.x() << " " << centre.y();
  }
  QVRListPtrQVRDylVertex created;
  fill->GetNewVertices(created);
  // Without this check an empty list would leave worst at 0 and pass the distance test below.
  EXPECT_FALSE(created.IsEmpty());
  double worst = 0.0;
  for (const QVRDylVertex* v : created.Vector()) worst = std::max(worst, c.off(v->GetPoint()));
  EXPECT_LT(worst, 0.05 * c.holeSize) << "the patch leaves the surface";
}

INSTANTIATE_TEST_SUITE_P(Holes, QVRKyvFillSubdivisionMeshOperatorHoleTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<HoleCase>& info) {
                           // Test names may hold only letters, digits and underscores, so "long
                           // thin" becomes "long_thin".
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (ch == ' ') ch = '_';
                           return name;
                         });

TEST(QVRKyvFillSubdivisionMeshOperatorTest, SquareHoleOfAFlatGridIsFilledByTheGridItself) {
  MeshHolder holder(QVRTestBaseMeshes::ToBaseMesh(QVRTestHoleMeshes::Without(
      QVRTestHoleMeshes::Sheet(8, 8, [](double, double) { return 0.0; }),
      [](const QVRMathPoint& p) { return p.x() > 2 && p.x() < 6 && p.y() > 2 && p.y() < 6; })));
  // The limits lie just outside the hole's sides at 2 and 6 and well inside the sheet's rim at 0
  // and 8, so the seed cannot come from the rim.
  QVRDylEdge* seed = HoleSeed(holder.mesh, [](const QVRMathPoint& p) { return p.x() > 1.9 && p.x() < 6.1 && p.y() > 1.9 && p.y() < 6.1; });
  std::unique_ptr<QVRKyvFillSubdivisionMeshOperator> fill(QVRKyvCreateFillSubdivisionMeshOperator(holder.mesh, nullptr));
  fill->SetHoleToFill(seed, QVRListPtrQVRDylEdge(), 0);
  ASSERT_EQ(fill->Run(), 0);
  QVRListPtrQVRDylVertex created;
  fill->GetNewVertices(created);
  // The fair surface of a regular grid hole is the grid: 3 x 3 inner vertices on unit points.
  ASSERT_EQ(created.Size(), 9);
  for (const QVRDylVertex* v : created.Vector()) {
    const QVRMathPoint& p = v->GetPoint();
    // Compares with the nearest whole number, so the test does not depend on the order in which
    // vertices were created.
    EXPECT_NEAR(p.x(), std::round(p.x()), 1e-9);
    EXPECT_NEAR(p.y(), std::round(p.y()), 1e-9);
    EXPECT_NEAR(p.z(), 0.0, 1e-12);
  }
}

TEST(QVRKyvFillSubdivisionMeshOperatorTest, SharpModeOnListedEdgesMakesTheBorderACrease) {
  MeshHolder holder(QVRTestBaseMeshes::ToBaseMesh(QVRTestHoleMeshes::PolarRing(12, 2, 1.0, 2.0)));
  QVRListPtrQVRDylEdge* edges = nullptr;
  holder.mesh->GetEdges(edges);
  QVRListPtrQVRDylEdge hole;
  for (QVRDylEdge* e : edges->Vector())
    if (e->IsOnBorder() && Midpoint(e).AsVector().Norm() < 1.01) hole.Append(e);
  ASSERT_EQ(hole.Size(), 12);
  std::unique_ptr<QVRKyvFillSubdivisionMeshOperator> fill(QVRKyvCreateFillSubdivisionMeshOperator(holder.mesh, nullptr));
  // Here the border is handed over in full, with mode 1, and the seed is one of its own edges.
  fill->SetHoleToFill(hole[1], hole, 1);
  fill->SetSharpBorder();
  ASSERT_EQ(fill->Run(), 0);
  for (const QVRDylEdge* e : hole.Vector()) {
    EXPECT_EQ(e->GetNbFaces(), 2);
    EXPECT_EQ(e->GetValue(), 100);
  }
  EXPECT_EQ(holder.mesh->Check(), QVRDylDiag_OK);
  EXPECT_EQ(holder.mesh->CheckValidity(), QVRDylDiag_OK);
}

struct RefusalCase {
  std::string name;
  std::function<QVRTestFaceMesh()> build;
  // A function, because the edge can be chosen only once the mesh exists. It may return null,
  // which is a case of its own.
  std::function<QVRDylEdge*(QVRDylMesh*)> seed;
  // 0.0 stands for the ordinary length of 0.001, see the tolerance built in the loop.
  double confusion;
  int expected;
};

TEST(QVRKyvFillSubdivisionMeshOperatorTest, RefusedHolesLeaveTheMeshAsItWas) {
  auto anyBorder = [](QVRDylMesh* m) { return HoleSeed(m, [](const QVRMathPoint& p) { return p.AsVector().Norm() < 1.01; }); };
  // The reasons differ: no seed, a seed that already has faces on both sides, a border that passes
  // twice through one vertex, and a confusion length of 5.0 that exceeds the hole's diameter of
  // 2.0.
  const RefusalCase cases[] = {
      {"no seed", [] { return QVRTestHoleMeshes::PolarRing(8, 1, 1.0, 2.0); }, [](QVRDylMesh*) { return nullptr; }, 0.0, 54},
      {"inner edge as seed", [] { return QVRTestHoleMeshes::PolarRing(8, 2, 1.0, 2.0); },
       [](QVRDylMesh* m) {
         QVRListPtrQVRDylEdge* e = nullptr;
         m->GetEdges(e);
         for (QVRDylEdge* x : e->Vector())
           if (!x->IsOnBorder()) return x;
         // The cast keeps both returns of the lambda at the same type; a bare nullptr would not
         // let the return type be deduced.
         return static_cast<QVRDylEdge*>(nullptr);
       },
       0.0, 64},
      {"pinched border", [] { return QVRTestBaseMeshes::TwoHolesSharingAVertex(); },
       [](QVRDylMesh* m) { return HoleSeed(m, [](const QVRMathPoint& p) { return p.x() > 1 && p.x() < 3 && p.y() > 1 && p.y() < 3; }); },
       0.0, 64},
      {"hole within the confusion length", [] { return QVRTestHoleMeshes::PolarRing(8, 1, 1.0, 2.0); }, anyBorder, 5.0, 50},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    MeshHolder holder(QVRTestBaseMeshes::ToBaseMesh(c.build()));
    // All three counts are kept, so that a refusal which left stray vertices or edges behind would
    // show even with no face added.
    const int faces = holder.mesh->GetNbFaces(), edges = holder.mesh->GetNbEdges(), vertices = holder.mesh->GetNbVertices();
    // Passed to the operator by address, so it is declared first and outlives it.
    QVRTolerance tolerance(0.001, c.confusion > 0.0 ? c.confusion : 0.001);
    std::unique_ptr<QVRKyvFillSubdivisionMeshOperator> fill(QVRKyvCreateFillSubdivisionMeshOperator(holder.mesh, nullptr));
    fill->SetTolerance(&tolerance);
    fill->SetHoleToFill(c.seed(holder.mesh), QVRListPtrQVRDylEdge(), 0);
    EXPECT_EQ(fill->Run(), c.expected);
    EXPECT_EQ(holder.mesh->GetNbFaces(), faces);
    EXPECT_EQ(holder.mesh->GetNbEdges(), edges);
    EXPECT_EQ(holder.mesh->GetNbVertices(), vertices);
    QVRListPtrQVRDylVertex created;
    fill->GetNewVertices(created);
    EXPECT_TRUE(created.IsEmpty());
  }
}

}  // namespace
