#include "QVRParamOperator.h"

#include "QVRMathSparseNxNMatrix.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Arrays {
  std::vector<int> triangles, neighbours;
  std::vector<double> coordinates;
  int TriangleCount() const { return static_cast<int>(triangles.size()) / 3; }
  int VertexCount() const { return static_cast<int>(coordinates.size()) / 3; }
};

Arrays ToArrays(const QVRTestMesh& mesh) {
  Arrays a;
  for (const auto& t : mesh.triangles)
    for (int c : t) {
      a.triangles.push_back(c - 1);
      a.neighbours.push_back(-1);
    }
  for (const QVRMathPoint& p : mesh.points)
    for (int c = 0; c < 3; ++c) a.coordinates.push_back(p[c]);
  return a;
}

double SignedArea(const QVRParamOperator& op, const int* t) {
  double u[3], v[3];
  for (int k = 0; k < 3; ++k) op.GetUVforVertex(t[k], u[k], v[k]);
  return 0.5 * ((u[1] - u[0]) * (v[2] - v[0]) - (u[2] - u[0]) * (v[1] - v[0]));
}

// The border goes onto the circle of centre (0.5, 0.5) and radius 0.5; the inside keeps every
// triangle's orientation.
TEST(QVRParamOperatorTest, FlattensADiscInsideTheCircle) {
  const QVRTestMesh meshes[] = {QVRTestSurfaces::Rectangle(4, 3, 2.0, 1.0), QVRTestSurfaces::Sphere(8, 6, 1.0),
                                QVRTestSurfaces::SquareWithHole(5, 1, 2)};
  QVRTestMesh cap = meshes[1];
  cap.triangles.resize(cap.triangles.size() / 2);  // the northern half of the sphere
  for (const QVRTestMesh& mesh : {meshes[0], cap, meshes[2]}) {
    SCOPED_TRACE(mesh.name);
    const Arrays a = ToArrays(mesh);
    QVRParamOperator op(a.triangles.data(), a.neighbours.data(), a.coordinates.data(), a.TriangleCount(),
                        a.VertexCount(), 2);
    ASSERT_EQ(op.Run(), 0);
    std::vector<unsigned char> used(a.VertexCount(), 0);
    for (int c : a.triangles) used[c] = 1;
    for (int v = 0; v < a.VertexCount(); ++v) {
      if (!used[v]) continue;  // the southern points of the cap
      double u = 0, w = 0;
      ASSERT_TRUE(op.GetUVforVertex(v, u, w));
      EXPECT_LE(std::hypot(u - 0.5, w - 0.5), 0.5 + 1e-12);
    }
    for (int t = 0; t < a.TriangleCount(); ++t) EXPECT_GT(SignedArea(op, &a.triangles[3 * t]), 0.0) << t;
  }
}

TEST(QVRParamOperatorTest, RefusesWhatItCannotFlatten) {
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    int mode;
    int expected;
  };
  QVRTestMesh outOfRange = QVRTestMeshes::Triangle();
  outOfRange.triangles[0][2] = 7;
  const Case cases[] = {
      {"mode 1", QVRTestMeshes::Grid(2), 1, 1},
      {"closed", QVRTestMeshes::Tetrahedron(), 2, 3},
      {"edge of three triangles", QVRTestMeshes::ThreeTrianglesOnAnEdge(), 2, 2},
      {"index out of range", outOfRange, 2, 1},
      {"NaN vertex", QVRTestMeshes::NaNVertex(), 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Arrays a = ToArrays(c.mesh);
    QVRParamOperator op(a.triangles.data(), a.neighbours.data(), a.coordinates.data(), a.TriangleCount(),
                        static_cast<int>(c.mesh.points.size()), c.mode);
    EXPECT_EQ(op.Run(), c.expected);
    double u = -1, v = -1;
    EXPECT_EQ(op.GetUVforVertex(0, u, v), 0);
    EXPECT_EQ(u, -1.0);
  }
  QVRParamOperator none(nullptr, nullptr, nullptr, 0, 0, 2);
  EXPECT_EQ(none.Run(), 1);
}

TEST(QVRMathSparseNxNMatrixTest, SolvesGeneralSystems) {
  // [[2, 1, 0], [0, 3, -1], [1, 0, 4]] x = b, for two right-hand sides.
  QVRMathSparseNxNMatrix a(3);
  EXPECT_TRUE(a.SetCoef(0, 0, 2));
  EXPECT_TRUE(a.SetCoef(0, 1, 0.5));
  EXPECT_TRUE(a.AddCoef(0, 1, 0.5));
  EXPECT_TRUE(a.SetCoef(1, 1, 3));
  EXPECT_TRUE(a.SetCoef(1, 2, -1));
  EXPECT_TRUE(a.SetCoef(2, 0, 1));
  EXPECT_TRUE(a.SetCoef(2, 2, 7));
  EXPECT_TRUE(a.SetCoef(2, 2, 4));  // the last value stays
  EXPECT_FALSE(a.SetCoef(3, 0, 1));
  EXPECT_FALSE(a.AddCoef(0, 0, std::nan("")));
  EXPECT_EQ(a.GetNbEntries(), 6);
  const double x[2][3] = {{1, 2, 3}, {-1, 0.5, 2}};
  std::vector<double> b;
  for (const auto& col : x) {
    b.push_back(2 * col[0] + col[1]);
    b.push_back(3 * col[1] - col[2]);
    b.push_back(col[0] + 4 * col[2]);
  }
  ASSERT_EQ(a.Solve(b, 2), 0);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(b[3 * c + i], x[c][i], 1e-12);

  std::vector<double> wrong(5, 0.0);
  EXPECT_EQ(a.Solve(wrong, 2), 1);
  QVRMathSparseNxNMatrix singular(2);
  singular.SetCoef(0, 0, 1);
  singular.SetCoef(1, 0, 1);
  std::vector<double> rhs = {1, 2};
  EXPECT_EQ(singular.Solve(rhs, 1), 2);
  EXPECT_EQ(rhs, (std::vector<double>{1, 2}));
}

}  // namespace
