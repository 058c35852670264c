/*
 * Checks the flattening of triangle meshes into a UV plane, together with the sparse linear
 * solver. Test meshes with 1-based corners go through ToArrays into flat 0-based arrays, the
 * operator is built on them, and its queries are read once Run has returned 0. Mode 2 lays the
 * border on a circle and mode 3 leaves it free. The results are judged by signed UV areas, edge
 * lengths, distortion figures and the map from UV back to 3D, and unsuitable meshes by the code
 * that Run returns.
 */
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

// Corners drop from 1-based to 0-based, and each corner gets a neighbour entry of -1, so the
// operator receives no adjacency from the tests. Points stay in their order, which lets vertex v
// of the arrays be compared with mesh.points[v].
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

// Half the cross product of two sides in UV: positive when the corners run counter-clockwise,
// negative when the triangle is turned over. Corners (0,0), (1,0), (0,1) give 0.5. Call it only
// after a successful Run, because the result of GetUVforVertex is ignored and u and v start unset.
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
  // Dropping triangles opens the closed sphere and so gives it a border. The points are all kept,
  // which leaves vertices that belong to no triangle; these are skipped below.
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
  // The meshes count corners from 1, so ToArrays hands this one over as 6.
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
    // The value -1 marks the outputs as unwritten: after a refused Run the query must return 0 and
    // leave u alone.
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
  // Adds to the 0.5 set just before, which makes the coefficient 1 of the matrix above.
  EXPECT_TRUE(a.AddCoef(0, 1, 0.5));
  EXPECT_TRUE(a.SetCoef(1, 1, 3));
  EXPECT_TRUE(a.SetCoef(1, 2, -1));
  EXPECT_TRUE(a.SetCoef(2, 0, 1));
  EXPECT_TRUE(a.SetCoef(2, 2, 7));
  EXPECT_TRUE(a.SetCoef(2, 2, 4));  // the last value stays
  EXPECT_FALSE(a.SetCoef(3, 0, 1));
  EXPECT_FALSE(a.AddCoef(0, 0, std::nan("")));
  // Entries are counted by position, not by call: eight calls were accepted, but (0, 1) and (2, 2)
  // were each written twice, and the two refused calls add nothing.
  EXPECT_EQ(a.GetNbEntries(), 6);
  const double x[2][3] = {{1, 2, 3}, {-1, 0.5, 2}};
  std::vector<double> b;
  // The right-hand sides are computed from known solutions and stored one whole column after the
  // other. For x = (1, 2, 3) the column is 4, 3, 13. Solve then writes the solutions over them in
  // the same layout.
  for (const auto& col : x) {
    b.push_back(2 * col[0] + col[1]);
    b.push_back(3 * col[1] - col[2]);
    b.push_back(col[0] + 4 * col[2]);
  }
  ASSERT_EQ(a.Solve(b, 2), 0);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(b[3 * c + i], x[c][i], 1e-12);

  // Two right-hand sides for three unknowns need 6 values, so a vector of 5 is refused with code
  // 1.
  std::vector<double> wrong(5, 0.0);
  EXPECT_EQ(a.Solve(wrong, 2), 1);
  QVRMathSparseNxNMatrix singular(2);
  singular.SetCoef(0, 0, 1);
  // Both coefficients lie in column 0, so the second unknown appears in no equation and the matrix
  // is singular. The solver must report 2 and leave the right-hand side as it was.
  singular.SetCoef(1, 0, 1);
  std::vector<double> rhs = {1, 2};
  EXPECT_EQ(singular.Solve(rhs, 1), 2);
  EXPECT_EQ(rhs, (std::vector<double>{1, 2}));
}

QVRParamOperator Operator(const Arrays& a, int mode) {
  return QVRParamOperator(a.triangles.data(), a.neighbours.data(), a.coordinates.data(), a.TriangleCount(),
                          a.VertexCount(), mode);
}

double UVDistance(const QVRParamOperator& op, int a, int b) {
  double ua = 0, va = 0, ub = 0, vb = 0;
  op.GetUVforVertex(a, ua, va);
  op.GetUVforVertex(b, ub, vb);
  return std::hypot(ua - ub, va - vb);
}

// A planar patch, with or without holes, is laid out by the free border as it is: every edge
// keeps its length (the pins sit at their 3D distance), no triangle folds, the distortion is 1.
TEST(QVRParamOperatorFreeBorderTest, LaysAPlanarPatchOutIsometrically) {
  QVRTestMesh tilted = QVRTestSurfaces::Rectangle(6, 3, 4.0, 2.0);
  tilted.name = "tilted rectangle";
  // Tilts the rectangle without stretching it, as 0.6 and 0.8 are the cosine and sine of one
  // angle: a side of length 2 along y becomes (1.2, 1.6), still of length 2. The flat layout must
  // therefore show the original lengths.
  for (QVRMathPoint& p : tilted.points) p = QVRMathPoint(p.x(), 0.6 * p.y(), 0.8 * p.y() + 5.0);
  for (const QVRTestMesh& mesh : {tilted, QVRTestSurfaces::Annulus(16, 3, 1.0, 2.0),
                                  QVRTestSurfaces::SquareWithHole(6, 2, 2)}) {
    SCOPED_TRACE(mesh.name);
    const Arrays a = ToArrays(mesh);
    QVRParamOperator op = Operator(a, 3);
    ASSERT_EQ(op.Run(), 0);
    for (const auto& t : mesh.triangles)
      for (int k = 0; k < 3; ++k) {
        const int i = t[k] - 1, j = t[(k + 1) % 3] - 1;
        // Equal edge lengths fix the shape of a triangle but not the side it faces, which is why
        // IsTwisted is checked as well.
        EXPECT_NEAR(UVDistance(op, i, j), mesh.points[i].DistanceTo(mesh.points[j]), 1e-9);
      }
    EXPECT_FALSE(op.IsTwisted());
    double lo = 0, hi = 0, ratio = 0;
    ASSERT_TRUE(op.ComputeDistortion(2, lo, hi, ratio));
    EXPECT_NEAR(lo, 1.0, 1e-9);
    EXPECT_NEAR(hi, 1.0, 1e-9);
    EXPECT_NEAR(ratio, 1.0, 1e-9);
  }
}

// A band round a tube has two borders and cannot be unrolled without a cut: it becomes a ring.
TEST(QVRParamOperatorFreeBorderTest, FlattensABandRoundATubeIntoARing) {
  const QVRTestMesh tube = QVRTestSurfaces::Cylinder(24, 4, 1.0, 0.6);
  const Arrays a = ToArrays(tube);
  QVRParamOperator op = Operator(a, 3);
  ASSERT_EQ(op.Run(), 0);
  EXPECT_FALSE(op.IsTwisted());
  for (int t = 0; t < a.TriangleCount(); ++t) EXPECT_GT(SignedArea(op, &a.triangles[3 * t]), 0.0) << t;
  for (int v = 0; v < a.VertexCount(); ++v) {
    double u = 0, w = 0, xyz[3];
    op.GetUVforVertex(v, u, w);
    // Sending a vertex to UV and back returns its own 3D point only if no other part of the ring
    // covers that place.
    ASSERT_TRUE(op.GetXYZforUV(u, w, xyz));
    EXPECT_NEAR(QVRMathPoint(xyz).DistanceTo(tube.points[v]), 0.0, 1e-9) << "the map is one to one";
  }
  QVRParamOperator refusing = Operator(a, 3);
  // With 0 the operator accepts a single border. The tube has two and is refused with 3, while the
  // grid below has one and still passes.
  refusing.AcceptInternalBoundarie(0);
  EXPECT_EQ(refusing.Run(), 3) << "holes refused";
  QVRParamOperator disc = Operator(ToArrays(QVRTestMeshes::Grid(3)), 3);
  disc.AcceptInternalBoundarie(0);
  EXPECT_EQ(disc.Run(), 0);
}

// The free border orients the triangles itself; the circle border needs them oriented.
TEST(QVRParamOperatorFreeBorderTest, OrientsThePatchByItsMajority) {
  QVRTestMesh mesh = QVRTestMeshes::Grid(3);
  // Swapping two corners reverses triangle 4 alone, so it runs its shared edges the same way as
  // its neighbours. The circle border answers 2 to that.
  std::swap(mesh.triangles[4][1], mesh.triangles[4][2]);
  const Arrays a = ToArrays(mesh);
  EXPECT_EQ(Operator(a, 2).Run(), 2);
  QVRParamOperator op = Operator(a, 3);
  ASSERT_EQ(op.Run(), 0);
  EXPECT_FALSE(op.IsTwisted());
  for (int t = 0; t < a.TriangleCount(); ++t) {
    const double area = SignedArea(op, &a.triangles[3 * t]);
    // The areas are taken with the corner order of the input arrays, which still hold triangle 4
    // reversed. A layout without folds therefore shows it as negative and the others as positive.
    EXPECT_TRUE(t == 4 ? area < 0.0 : area > 0.0) << t << ": the turned triangle is the odd one out";
  }
}

TEST(QVRParamOperatorFreeBorderTest, RefusesWhatItCannotFlatten) {
  QVRTestMesh twoPieces = QVRTestMeshes::Grid(1);
  twoPieces.points.emplace_back(5, 0, 0);
  twoPieces.points.emplace_back(6, 0, 0);
  twoPieces.points.emplace_back(5, 1, 0);
  // Grid(1) ends at vertex 4, so the three added points are 5, 6 and 7. They share no vertex with
  // the grid and form a second piece.
  twoPieces.triangles.push_back({5, 6, 7});
  // A strip of 8 squares closed with a half turn.
  QVRTestMesh moebius{"moebius", {}, {}};
  const int n = 8;
  for (int i = 0; i < n; ++i) {
    // The cross-section turns by half the angle travelled. After a full round the point with s =
    // -0.3 would land at distance 2.3 from the axis, where the point with s = 0.3 began, so the
    // ends must be joined crosswise.
    const double a = 2.0 * 3.14159265358979 * i / n;
    for (double s : {-0.3, 0.3})
      moebius.points.emplace_back((2 + s * std::cos(a / 2)) * std::cos(a), (2 + s * std::cos(a / 2)) * std::sin(a),
                                  s * std::sin(a / 2));
  }
  for (int i = 0; i < n; ++i) {
    // Square i has its near corners at 2i + 1 and 2i + 2. For the last one, i = 7, a and b are 15
    // and 16 while c and d are 2 and 1. No choice of orientation then suits all the triangles, and
    // Run returns 2.
    const int a = 2 * i + 1, b = a + 1;
    const int c = i + 1 < n ? a + 2 : 2, d = i + 1 < n ? b + 2 : 1;  // the last square joins the first reversed
    moebius.triangles.push_back({a, c, d});
    moebius.triangles.push_back({a, d, b});
  }
  const struct {
    const char* name;
    QVRTestMesh mesh;
    int expected;
  } cases[] = {
      {"closed", QVRTestMeshes::Tetrahedron(), 3},
      {"edge of three triangles", QVRTestMeshes::ThreeTrianglesOnAnEdge(), 2},
      {"moebius strip", moebius, 2},
      {"two pieces", twoPieces, 4},
      {"NaN vertex", QVRTestMeshes::NaNVertex(), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QVRParamOperator op = Operator(ToArrays(c.mesh), 3);
    EXPECT_EQ(op.Run(), c.expected);
    double lo = 0, hi = 0, ratio = 0, u = 0, v = 0, w = 0, xyz[3];
    // After a refused Run there is no map, so the queries below must report failure instead of
    // giving figures.
    EXPECT_EQ(op.ComputeDistortion(2, lo, hi, ratio), 0);
    EXPECT_EQ(op.ApplyCorrectionRatio(2.0, lo, hi, ratio), 0);
    EXPECT_FALSE(op.GetUVLimits(u, v, w, w));
    EXPECT_FALSE(op.IsTwisted());
    EXPECT_EQ(op.GetXYZforUV(0.5, 0.5, xyz), 0);
  }
}

// Mode 2 squeezes the square into the circle: the distortion figures follow the UV areas.
TEST(QVRParamOperatorQueriesTest, DistortionAndCorrectionOfTheCircleMap) {
  const QVRTestMesh mesh = QVRTestSurfaces::Rectangle(4, 2, 4.0, 2.0);
  const Arrays a = ToArrays(mesh);
  QVRParamOperator op = Operator(a, 2);
  ASSERT_EQ(op.Run(), 0);
  double uvTotal = 0;
  for (int t = 0; t < a.TriangleCount(); ++t) uvTotal += SignedArea(op, &a.triangles[3 * t]);
  double lo = 0, hi = 0, ratio = 0;
  ASSERT_TRUE(op.ComputeDistortion(2, lo, hi, ratio));
  // The ratio is a length scale, the root of UV area over 3D area; the 4 by 2 rectangle has area
  // 8. A UV area of 0.5 would give 0.25.
  EXPECT_NEAR(ratio, std::sqrt(uvTotal / 8.0), 1e-12);
  EXPECT_LT(lo, 1.0);
  EXPECT_GT(hi, 1.0);
  EXPECT_EQ(op.ComputeDistortion(1, lo, hi, ratio), 0);

  double before[4], after[4];
  ASSERT_TRUE(op.GetUVLimits(before[0], before[1], before[2], before[3]));
  // Zero, negative, NaN and infinite factors are refused. The limits in before were read ahead of
  // these calls, so the comparison at the end would also show a refused factor that had scaled the
  // map.
  for (double bad : {0.0, -1.0, std::nan(""), HUGE_VAL}) EXPECT_EQ(op.ApplyCorrectionRatio(bad, lo, hi, ratio), 0);
  double lo2 = 0, hi2 = 0;
  // Scaling lengths by 1 / ratio multiplies the UV area by 8 / uvTotal and brings it to 8. The
  // lowest and highest distortion stay the same because they are relative to the overall scale.
  ASSERT_TRUE(op.ApplyCorrectionRatio(1.0 / ratio, lo2, hi2, ratio));
  EXPECT_NEAR(ratio, 1.0, 1e-12) << "the map now has the patch's size";
  EXPECT_NEAR(lo2, lo, 1e-12);
  EXPECT_NEAR(hi2, hi, 1e-12);
  ASSERT_TRUE(op.GetUVLimits(after[0], after[1], after[2], after[3]));
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(after[k], before[k] * std::sqrt(8.0 / uvTotal), 1e-12);
}

// The inverse map: points of the UV triangles go back into their 3D triangles, points outside to
// the nearest border point, and where the map lies over itself the deepest triangle answers.
TEST(QVRParamOperatorQueriesTest, MapsUVPointsBackOntoThePatch) {
  QVRTestMesh bent = QVRTestSurfaces::Rectangle(4, 4, 2.0, 2.0);
  for (QVRMathPoint& p : bent.points) p[2] = 0.3 * p.x() * p.x();
  const Arrays a = ToArrays(bent);
  QVRParamOperator op = Operator(a, 2);
  ASSERT_EQ(op.Run(), 0);
  // The map is linear on each triangle, so the mean of the three UV corners must go back to the
  // mean of the three 3D corners.
  for (int t = 0; t < a.TriangleCount(); ++t) {
    double u = 0, v = 0, xyz[3];
    QVRMathPoint centre3D;
    for (int k = 0; k < 3; ++k) {
      double uk = 0, vk = 0;
      op.GetUVforVertex(a.triangles[3 * t + k], uk, vk);
      u += uk / 3;
      v += vk / 3;
      centre3D += bent.points[a.triangles[3 * t + k]] / 3.0;
    }
    ASSERT_TRUE(op.GetXYZforUV(u, v, xyz));
    EXPECT_NEAR(QVRMathPoint(xyz).DistanceTo(centre3D), 0.0, 1e-12) << t;
  }
  // Far to the right of the circle: the border vertex of largest u.
  int right = 0;
  double best = -1;
  for (int v = 0; v < a.VertexCount(); ++v) {
    double u = 0, w = 0;
    op.GetUVforVertex(v, u, w);
    if (u > best) best = u, right = v;
  }
  double u = 0, w = 0, xyz[3];
  op.GetUVforVertex(right, u, w);
  // No vertex has a larger u, so the whole map lies to the left of this one. From a point straight
  // to its right, nothing on the map can be nearer.
  ASSERT_TRUE(op.GetXYZforUV(u + 10.0, w, xyz));
  EXPECT_NEAR(QVRMathPoint(xyz).DistanceTo(bent.points[right]), 0.0, 1e-9);
  EXPECT_EQ(op.GetXYZforUV(std::nan(""), 0.0, xyz), 0);

  // One and a half turns of a ramp lie over themselves: some vertex's (u, v) falls deeper inside a
  // triangle of the other layer.
  const QVRTestMesh ramp = QVRTestSurfaces::HelicalRamp(72, 2, 1.0, 2.0, 1.5, 0.05);
  const Arrays r = ToArrays(ramp);
  QVRParamOperator flat = Operator(r, 3);
  ASSERT_EQ(flat.Run(), 0);
  EXPECT_FALSE(flat.IsTwisted()) << "no triangle turns over";
  int strays = 0;
  for (int v = 0; v < r.VertexCount(); ++v) {
    flat.GetUVforVertex(v, u, w);
    ASSERT_TRUE(flat.GetXYZforUV(u, w, xyz));
    // A vertex that comes back more than 0.1 from its own place was answered by a triangle of the
    // other layer. At least one must do so, or the ramp would not have tested the overlap.
    if (QVRMathPoint(xyz).DistanceTo(ramp.points[v]) > 0.1) ++strays;
  }
  EXPECT_GT(strays, 0);
}

}  // namespace
