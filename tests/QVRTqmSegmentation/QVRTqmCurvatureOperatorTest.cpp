/*
 * Compares the curvature operator's answers with surfaces whose principal curvatures are known in
 * closed form: sphere, cylinder, torus and plane. The tests typically turn a generated mesh into a
 * polygon, build an operator on it with the old flag at 0 (curvature tensor) or 1 (paraboloid),
 * and query chosen vertices by their 1-based numbers. Queries return 0 on success and deliver k1
 * and k2 in order of increasing magnitude, with the directions and normal in the seven-argument
 * form. Further tests cover the polygonal mesh overload, the radius set by sharp neighbours, and
 * the codes for bad input.
 */
#include "QVRTqmCurvatureOperator.h"

#include "QVRTqmMeshClusterElement.h"
#include "QVRTqmMeshForCurvature.h"

#include "QVRCloudCSMCurvatures.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathVector.h"

#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <memory>
#include <vector>

namespace {

// Lets a unique_ptr give a mesh back through Release instead of delete, also when an ASSERT leaves
// the test early.
struct MeshRelease {
  void operator()(QVRIPolyMesh* mesh) const { mesh->Release(); }
};
using MeshHolder = std::unique_ptr<QVRIPolyMesh, MeshRelease>;
using OperatorHolder = std::unique_ptr<QVRTqmCurvatureOperator>;

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The mesh with every triangle turned over.
QVRTestMesh Reversed(QVRTestMesh mesh) {
  // Exchanging two corners reverses the winding: (1, 2, 3) becomes (1, 3, 2), which flips the
  // triangle's normal. The mesh is passed by value, so the caller's copy keeps its orientation.
  for (auto& t : mesh.triangles) std::swap(t[1], t[2]);
  return mesh;
}

// A polygon of its own factory for each case.
struct PolygonCase {
  // Has to stay declared before polygon: members are initialised in declaration order, and the
  // constructor passes the factory to ToPolygon.
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon;
  explicit PolygonCase(const QVRTestMesh& mesh) : polygon(QVRTestMeshes::ToPolygon(factory, mesh)) {}
};

// Vertices of the sphere between 45 degrees north and south, where its triangles are regular.
std::vector<int> MidLatitudes(int sectors, int stacks) {
  std::vector<int> vertices;
  // Vertex 1 is a pole and circle k starts at 2 + (k - 1) * sectors. With 48 sectors and 24 stacks
  // k runs from 7 to 17, so the first vertex taken is 2 + 6 * 48 = 290; circle 6, at exactly 45
  // degrees, is left out.
  for (int k = stacks / 4 + 1; k < stacks - stacks / 4; ++k)
    for (int i = 0; i < sectors; i += 3) vertices.push_back(2 + (k - 1) * sectors + i);
  return vertices;
}

// Vertices of the cylinder's inner circles.
std::vector<int> InnerCylinder(int sectors, int rings) {
  std::vector<int> vertices;
  // Circle k holds the vertices k * sectors + 1 to (k + 1) * sectors. Circles 0 and rings are
  // skipped because they are the open borders, where a vertex has neighbours on one side only;
  // with 40 sectors the first vertex is 41.
  for (int k = 1; k < rings; ++k)
    for (int i = 0; i < sectors; i += 2) vertices.push_back(k * sectors + i + 1);
  return vertices;
}

TEST(QVRTqmCurvatureOperatorTest, SphereCurvaturesAreTheInverseRadius) {
  const double r = 2.0;
  const QVRTestMesh sphere = QVRTestSurfaces::Sphere(48, 24, r);
  for (unsigned char old : {0, 1}) {
    SCOPED_TRACE(old ? "paraboloid" : "curvature tensor");
    PolygonCase c(sphere);
    QVRTestDebugCapture capture;
    OperatorHolder op(QVRTqmCreateCurvatureOperator(c.polygon, old));
    ASSERT_NE(op, nullptr);
    for (int v : MidLatitudes(48, 24)) {
      SCOPED_TRACE(v);
      double k1 = 0, k2 = 0, d1[3], d2[3], n[3];
      ASSERT_EQ(op->GetCurvatures(v, k1, k2, d1, d2, n, 1), 0);
      // The pair is ordered by magnitude, not by signed value, so a negative curvature can come
      // first.
      EXPECT_LE(std::fabs(k1), std::fabs(k2));
      // Signs are left to the convex-side test below; here the magnitude has to be within 5
      // percent, that is 0.5 plus or minus 0.025 for r = 2.
      EXPECT_NEAR(std::fabs(k1), 1.0 / r, 0.05 / r);
      EXPECT_NEAR(std::fabs(k2), 1.0 / r, 0.05 / r);
      // The normal points outwards and the directions span the tangent plane.
      double p[3];
      c.polygon->GetVertexCoordinates(v, p);
      // The sphere is centred on the origin, so p has length r and the quotient is the cosine of
      // the angle between normal and radius; 1e-3 leaves room for about 2.5 degrees. An inward
      // normal would give -1.
      EXPECT_NEAR(Dot(n, p) / r, 1.0, 1e-3);
      EXPECT_NEAR(Dot(d1, n), 0.0, 0.05);
      EXPECT_NEAR(Dot(d2, n), 0.0, 0.05);
      EXPECT_NEAR(Dot(d1, d1), 1.0, 1e-12);
    }
  }
}

TEST(QVRTqmCurvatureOperatorTest, CylinderCurvaturesAreZeroAlongTheAxisAndTheInverseRadiusAround) {
  const double r = 1.5;
  const QVRTestMesh cylinder = QVRTestSurfaces::Cylinder(40, 12, r, 4.0);
  for (unsigned char old : {0, 1}) {
    SCOPED_TRACE(old ? "paraboloid and normal cycle" : "curvature tensor");
    PolygonCase c(cylinder);
    QVRTestDebugCapture capture;
    OperatorHolder op(QVRTqmCreateCurvatureOperator(c.polygon, old));
    for (int v : InnerCylinder(40, 12)) {
      SCOPED_TRACE(v);
      double k1 = 0, k2 = 0, d1[3], d2[3], n[3];
      ASSERT_EQ(op->GetCurvatures(v, k1, k2, d1, d2, n, 1), 0);
      // Here k1 is the curvature along the straight axis, so it is compared with zero directly;
      // for r = 1.5 the margin is 0.02, against an expected k2 of about 0.667.
      EXPECT_NEAR(k1, 0.0, 0.03 / r);
      EXPECT_NEAR(std::fabs(k2), 1.0 / r, 0.05 / r);
      // The minimum curvature runs along the axis, the maximum round it.
      EXPECT_GT(std::fabs(d1[2]), 0.99);
      // Absolute values are used on both directions because a principal direction may point either
      // way along its line.
      EXPECT_LT(std::fabs(d2[2]), 0.1);
    }
  }
}

TEST(QVRTqmCurvatureOperatorTest, BothRoadsArePositiveOnConvexSides) {
  // Outward normals give positive curvatures; turning the triangles over negates them. The poles
  // have normals along the z axis, one of them along -z.
  const QVRTestMesh sphere = QVRTestSurfaces::Sphere(32, 16, 1.0);
  // Numbers start at 1, so the number of the last point equals the point count.
  const int south = static_cast<int>(sphere.points.size());
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    double sign;
  } cases[] = {{"outward", sphere, 1.0}, {"inward", Reversed(sphere), -1.0}};
  for (unsigned char old : {0, 1})
    for (const Case& c : cases)
      for (int v : {MidLatitudes(32, 16).front(), 1, south}) {
        SCOPED_TRACE(std::string(old ? "paraboloid " : "curvature tensor ") + c.name + " " + std::to_string(v));
        PolygonCase pc(c.mesh);
        QVRTestDebugCapture capture;
        OperatorHolder op(QVRTqmCreateCurvatureOperator(pc.polygon, old));
        double k1 = 0, k2 = 0, d1[3], d2[3], n[3];
        ASSERT_EQ(op->GetCurvatures(v, k1, k2, d1, d2, n, 1), 0);
        // Multiplying by the sign folds both windings onto the expected value +1. The margin is
        // wider than in the sphere test because the poles are included.
        EXPECT_NEAR(c.sign * k1, 1.0, 0.25);
        EXPECT_NEAR(c.sign * k2, 1.0, 0.25);
        // The three-argument query gives the same values, or their absolute values once unsigned.
        double u1 = 0, u2 = 0;
        ASSERT_EQ(op->GetCurvatures(v, u1, u2), 0);
        EXPECT_DOUBLE_EQ(u1, k1);
        // The setting stays on for the rest of this operator's life; each combination builds a new
        // operator, so it does not reach the next one.
        op->SetUnsignCurvatures(1);
        ASSERT_EQ(op->GetCurvatures(v, u1, u2), 0);
        EXPECT_DOUBLE_EQ(u1, std::fabs(k1));
        EXPECT_DOUBLE_EQ(u2, std::fabs(k2));
        if (old) continue;  // the old road applies the unsigned rule to both queries
        // On the tensor road the seven-argument query keeps its signs even in unsigned mode. The
        // inward sphere shows this: u1 must be the negative k1 again, where the three-argument
        // query has just given its absolute value.
        ASSERT_EQ(op->GetCurvatures(v, u1, u2, d1, d2, n, 1), 0);
        EXPECT_DOUBLE_EQ(u1, k1);
      }
}

TEST(QVRTqmCurvatureOperatorTest, PolyMeshAndPolygonGiveTheSameCurvatures) {
  const QVRTestMesh torus = QVRTestSurfaces::Torus(36, 18, 3.0, 1.0);
  PolygonCase c(torus);
  MeshHolder mesh(QVRTestMeshes::ToPolyMesh(torus));
  for (unsigned char old : {0, 1}) {
    QVRTestDebugCapture capture;
    OperatorHolder onPolygon(QVRTqmCreateCurvatureOperator(c.polygon, old));
    OperatorHolder onMesh(QVRTqmCreateCurvatureOperator(mesh.get(), nullptr, old));
    ASSERT_NE(onMesh, nullptr);
    // A circle round the tube has 18 vertices, and 37 = 2 * 18 + 1, so each step moves two circles
    // on and one place round the tube. The 18 vertices visited therefore take each place round the
    // tube once, on the outer and the inner side.
    for (int v = 1; v <= 36 * 18; v += 37) {
      double a1 = 0, a2 = 0, b1 = 0, b2 = 0;
      ASSERT_EQ(onPolygon->GetCurvatures(v, a1, a2), 0);
      ASSERT_EQ(onMesh->GetCurvatures(v, b1, b2), 0);
      EXPECT_NEAR(a1, b1, 1e-9);
      EXPECT_NEAR(a2, b2, 1e-9);
    }
  }
}

TEST(QVRTqmCurvatureOperatorTest, TorusOuterAndInnerCurvatures) {
  // On the outer equator k = 1/r round the tube and 1/(R + r) along it; on the inner one the
  // second is -1/(R - r).
  const double R = 3.0, r = 1.0;
  // With 36 steps round the tube, vertex 1 lies on the outer equator and vertex 19, half a turn
  // later, on the inner one. For R = 3 and r = 1 the expected pairs are (0.25, 1) and (-0.5, 1).
  PolygonCase c(QVRTestSurfaces::Torus(72, 36, R, r));
  OperatorHolder op(QVRTqmCreateCurvatureOperator(c.polygon, 0));
  struct Case {
    const char* name;
    int vertex;
    double k1;
    double k2;
  } cases[] = {{"outer equator", 1, 1.0 / (R + r), 1.0 / r}, {"inner equator", 18 + 1, -1.0 / (R - r), 1.0 / r}};
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.name);
    double k1 = 0, k2 = 0;
    ASSERT_EQ(op->GetCurvatures(cs.vertex, k1, k2), 0);
    // The margin needs the absolute value: k1 is -0.5 on the inner equator, and a negative
    // tolerance could never be met.
    EXPECT_NEAR(k1, cs.k1, 0.05 * std::fabs(cs.k1));
    EXPECT_NEAR(k2, cs.k2, 0.05 * cs.k2);
  }
}

TEST(QVRTqmCurvatureOperatorTest, ASharpNeighbourShrinksTheRadius) {
  PolygonCase c(QVRTestSurfaces::Sphere(32, 16, 1.0));
  const int v = MidLatitudes(32, 16).front();
  QVRTqmMeshForCurvature* mesh = QVRTqmCreateMeshForCurvature(c.polygon);
  QVRRawCollint neighbours;
  ASSERT_TRUE(mesh->GetNeighbourVertices(v, neighbours));
  // The third neighbour is sharp, the second sharp but open: the third one sets the radius.
  QVRTqmMeshClusterElement open(neighbours[2], 0, 0), sharp(neighbours[3], 0, 0);
  open.SetSharp(1);
  open.SetOpenVertex();
  sharp.SetSharp(1);
  c.polygon->SetVertexAttribute(neighbours[2], &open);
  c.polygon->SetVertexAttribute(neighbours[3], &sharp);
  double p[3], q[3];
  mesh->GetVertexCoordinates(v, p);
  mesh->GetVertexCoordinates(neighbours[3], q);
  // The expected radius is 98 percent of the distance to the sharp vertex, which keeps that vertex
  // just outside the neighbourhood. The tensor is then evaluated directly with this radius to
  // obtain the reference values.
  const double radius = 0.98 * std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                         (p[2] - q[2]) * (p[2] - q[2]));
  QVRCloudCSMCurvatures tensor;
  tensor.LoadMesh(mesh);
  double e1 = 0, e2 = 0;
  ASSERT_EQ(tensor.GetCurvatures(v, radius, e1, e2, nullptr, nullptr), 0);

  QVRTqmCurvatureOperator op(mesh, 0);
  // Gives up the test's own reference after its last direct use of the mesh; the operator still
  // works on the mesh in the query below.
  mesh->Release();
  double k1 = 0, k2 = 0;
  ASSERT_EQ(op.GetCurvatures(v, k1, k2), 0);
  // The tensor's two values are put into the operator's order, smaller magnitude first, with e1
  // first on a tie.
  EXPECT_DOUBLE_EQ(k1, std::fabs(e1) <= std::fabs(e2) ? e1 : e2);
  EXPECT_DOUBLE_EQ(k2, std::fabs(e1) <= std::fabs(e2) ? e2 : e1);
  // The attributes are local objects that are destroyed before the polygon, so they have to be
  // detached here.
  c.polygon->SetVertexAttribute(neighbours[2], nullptr);
  c.polygon->SetVertexAttribute(neighbours[3], nullptr);
}

TEST(QVRTqmCurvatureOperatorTest, FlatInteriorVertexGetsTheAxisFallback) {
  // In the plane z = 0 the directions are X and Y; in the plane x = 0 (normal along X) the first
  // one is Y.
  QVRTestMesh yz = QVRTestMeshes::Grid(4);
  // Moves (x, y, 0) to (0, x, y). This cyclic exchange of axes keeps the orientation, so the
  // normal turns from +Z to +X.
  for (QVRMathPoint& p : yz.points) p = QVRMathPoint(0.0, p.x(), p.y());
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    std::vector<double> dir1;
    std::vector<double> dir2;
  } cases[] = {{"z = 0", QVRTestMeshes::Grid(4), {1, 0, 0}, {0, 1, 0}}, {"x = 0", yz, {0, 1, 0}, {0, 0, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PolygonCase pc(c.mesh);
    QVRTestDebugCapture capture;
    OperatorHolder op(QVRTqmCreateCurvatureOperator(pc.polygon, 1));
    double k1 = 0, k2 = 0, d1[3], d2[3], n[3];
    // Vertex 13 is the centre of the 4 x 4 grid: 5 * 2 + 2 + 1.
    ASSERT_EQ(op->GetCurvatures(13, k1, k2, d1, d2, n, 1), 0);
    EXPECT_NEAR(k1, 0.0, 1e-12);
    EXPECT_NEAR(k2, 0.0, 1e-12);
    for (int i = 0; i < 3; ++i) {
      // The directions are compared with their signs, so the fallback's orientation is part of
      // what is checked.
      EXPECT_NEAR(d1[i], c.dir1[i], 1e-12);
      EXPECT_NEAR(d2[i], c.dir2[i], 1e-12);
    }
  }
}

TEST(QVRTqmCurvatureOperatorTest, BorderVertexOnTheOldRoadTakesTheParaboloidDirections) {
  PolygonCase c(QVRTestSurfaces::Cylinder(40, 6, 1.0, 2.0));
  QVRTestDebugCapture capture;
  OperatorHolder op(QVRTqmCreateCurvatureOperator(c.polygon, 1));
  double k1 = 0, k2 = 0, d1[3], d2[3], n[3];
  // Vertex 3 lies on the bottom circle.
  ASSERT_EQ(op->GetCurvatures(3, k1, k2, d1, d2, n, 1), 0);
  EXPECT_LE(std::fabs(k1), std::fabs(k2));
  // Looser than the 0.99 asked of inner vertices: about 26 degrees off the axis are accepted here
  // instead of about 8.
  EXPECT_GT(std::fabs(d1[2]), 0.9);
  EXPECT_NEAR(Dot(d1, d2), 0.0, 1e-6);
}

TEST(QVRTqmCurvatureOperatorTest, MeanTriangleArea) {
  PolygonCase c(QVRTestMeshes::Grid(3));
  OperatorHolder op(QVRTqmCreateCurvatureOperator(c.polygon, 0));
  // Each unit square of the grid is cut into two triangles of area 0.5.
  EXPECT_DOUBLE_EQ(op->GetMeanTriangleArea(), 0.5);
  EXPECT_EQ(op->IsOpenVertex(), 0);
  // Built with the constructor because the creation function returns null for a null polygon.
  // Without a mesh the area query answers -666.
  QVRTqmCurvatureOperator none(nullptr, 0);
  EXPECT_EQ(none.GetMeanTriangleArea(), -666.0);
}

TEST(QVRTqmCurvatureOperatorTest, OldAlgorithmIsAnnounced) {
  // The capture has to exist before the operator, since the message is expected from construction
  // alone, without any query.
  QVRTestDebugCapture capture;
  QVRTqmCurvatureOperator op(nullptr, 1);
  EXPECT_TRUE(capture.Contains("/!\\ Utilisation de l'ancien algo de courbure\n"));
}

TEST(QVRTqmCurvatureOperatorTest, BadInputFailsWithTheOperatorsCodes) {
  PolygonCase grid(QVRTestMeshes::Grid(2));
  PolygonCase nan(QVRTestMeshes::NaNVertex());
  QVRTestMesh lone = QVRTestMeshes::Triangle();
  // No triangle uses this fourth point, which makes vertex 4 the isolated one in the table.
  lone.points.emplace_back(3.0, 3.0, 0.0);
  PolygonCase isolated(lone);
  struct Case {
    const char* name;
    QVRFyrPolygon* polygon;
    unsigned char old;
    int vertex;
    // Expected return codes of the three-argument and the seven-argument query. They can differ
    // for one input: without a mesh the tensor road answers 1 to the first and -666 to the second.
    int three;
    int seven;
  } cases[] = {
      {"no mesh, tensor", nullptr, 0, 1, 1, -666},
      {"no mesh, paraboloid", nullptr, 1, 1, -666, -666},
      {"vertex 0", grid.polygon, 0, 0, 1, 1},
      {"vertex beyond the mesh", grid.polygon, 0, 100, 1, 1},
      {"vertex beyond the mesh, paraboloid", grid.polygon, 1, 100, 1, 1},
      {"vertex without triangle", isolated.polygon, 0, 4, 1, 1},
      {"next to a NaN vertex", nan.polygon, 0, 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTestDebugCapture capture;
    // A null polygon goes straight to the constructor, so that the queries themselves meet the
    // missing mesh.
    OperatorHolder op(c.polygon ? QVRTqmCreateCurvatureOperator(c.polygon, c.old)
                                : new QVRTqmCurvatureOperator(nullptr, c.old));
    ASSERT_NE(op, nullptr);
    double k1 = 9, k2 = 9, d1[3], d2[3], n[3];
    EXPECT_EQ(op->GetCurvatures(c.vertex, k1, k2), c.three);
    EXPECT_EQ(op->GetCurvatures(c.vertex, k1, k2, d1, d2, n, 1), c.seven);
  }
  EXPECT_EQ(QVRTqmCreateCurvatureOperator(static_cast<QVRFyrPolygon*>(nullptr), 0), nullptr);
  EXPECT_EQ(QVRTqmCreateCurvatureOperator(static_cast<QVRIPolyMesh*>(nullptr), nullptr, 0), nullptr);
}

}  // namespace
