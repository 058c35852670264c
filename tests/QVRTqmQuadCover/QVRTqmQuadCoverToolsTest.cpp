/*
 * Checks the steps that prepare a frame field for the quad cover. ComputeMatching compares the
 * frames of two neighbours by quarter turns. ComputeRotations stores neighbour data for a whole
 * mesh in blocks, which FindBranchPoints and SmoothAngles then read, so it has to run first and
 * again whenever the mesh or the frames change. The curvature tests stand apart: they estimate
 * principal curvatures and directions straight from the mesh and compare them with shapes of known
 * radius.
 */
#include "QVRTqmQuadCoverTools.h"

#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Declared ahead of the tools built on its mesh, it is destroyed after them, so the mesh outlives
// its users.
struct Holder {
  explicit Holder(QVRIPolyMesh* m) : mesh(m) {}
  ~Holder() { mesh->Release(); }
  QVRIPolyMesh* mesh;
};

// Unit vector in the xy plane. AtAngle(90) has an x of about 6e-17 rather than 0, so results built
// on it are compared with a tolerance.
QVRMathVector AtAngle(double degrees) {
  const double a = degrees * QVRPI / 180.0;
  return {std::cos(a), std::sin(a), 0.0};
}

TEST(QVRTqmQuadCoverToolsTest, MatchingIsTheQuarterTurnClosestToTheNeighboursFrame) {
  struct Case {
    const char* name;
    double degrees;  // turn of the neighbour's frame about +z
    int k;
  };
  // k is the number of quarter turns that brings the neighbour's frame back: 90 + 3 * 90 = 360 and
  // 270 + 1 * 90 = 360. At 45 degrees, k = 0 and k = 3 both leave 45 degrees, and the lower one
  // wins.
  const Case cases[] = {
      {"same frame", 0.0, 0}, {"small turn", 10.0, 0}, {"quarter turn", 90.0, 3}, {"half turn", 180.0, 2},
      {"three quarters", 270.0, 1}, {"tie keeps the lowest index", 45.0, 0},
  };
  const QVRMathVector n(0, 0, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int k = -1;
    double angle = 0.0;
    ComputeMatching(AtAngle(0), AtAngle(90), AtAngle(c.degrees), AtAngle(c.degrees + 90.0), n, n, k, angle);
    EXPECT_EQ(k, c.k);
    // The angle is the whole turn, not what remains after matching: 90 degrees gives -pi/2
    // although k is 3. From 180 degrees on one turn has two names, such as -pi and pi, so the
    // angle is not compared.
    if (c.degrees < 180.0) {
      EXPECT_NEAR(angle, -c.degrees * QVRPI / 180.0, 1e-12);
    }
  }
  // A neighbour folded by 60 degrees about the x axis is turned back into the plane first.
  const double a = QVRPI / 3.0;
  // This is +z turned by 60 degrees about x. Its cross product with x gives (0, 0.5, 0.866), the y
  // axis after the same fold, so unfolding must return exactly the first frame.
  const QVRMathVector ns(0, -std::sin(a), std::cos(a));
  // Both start away from the expected 0, so a call that leaves them unset fails.
  int k = -1;
  double angle = 1.0;
  ComputeMatching(AtAngle(0), AtAngle(90), QVRMathVector(1, 0, 0), ns.Cross(QVRMathVector(1, 0, 0)), n, ns, k, angle);
  EXPECT_EQ(k, 0);
  EXPECT_NEAR(angle, 0.0, 1e-12);
}

// A planar fan of `sectors` triangles around point 1 at the origin.
QVRTestMesh Fan(int sectors) {
  QVRTestMesh m{"fan", {{0, 0, 0}}, {}};
  for (int i = 0; i < sectors; ++i) m.points.push_back(QVRMathPoint(AtAngle(360.0 * i / sectors)[0], AtAngle(360.0 * i / sectors)[1], 0.0));
  // The modulo closes the fan: with 12 sectors the last triangle is (1, 13, 2).
  for (int i = 0; i < sectors; ++i) m.triangles.push_back({1, 2 + i, 2 + (i + 1) % sectors});
  return m;
}

TEST(QVRTqmQuadCoverToolsTest, InnerVerticesWhoseFanTurnsByAQuarterAreBranchPoints) {
  struct Case {
    const char* name;
    double turnsPerRound;  // quarter turns of the frame for one round about the centre
    bool branch;
  };
  // Only the total turn modulo four quarters counts, so a full turn closes up like a constant
  // field.
  const Case cases[] = {{"constant field", 0.0, false}, {"quarter singularity", 1.0, true},
                        {"half singularity", 2.0, true}, {"full turn", 4.0, false}};
  // Neighbouring frames must differ by less than 45 degrees, or the matching picks another quarter
  // turn. The full turn steps by 360 / 12 = 30 degrees; 8 sectors would already reach the tie.
  const int sectors = 12;
  Holder fan(QVRTestMeshes::ToPolyMesh(Fan(sectors)));
  QVRTqmQuadCoverMeshTools tools(fan.mesh);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<QVRMathVector> d1, d2, normals(sectors, QVRMathVector(0, 0, 1));
    for (int i = 0; i < sectors; ++i) {
      // Polar angle of the middle of sector i, 15 degrees for the first and 345 for the last. With
      // one quarter turn per round their frames stand at 3.75 and 86.25 degrees, so the jump that
      // marks the branch point falls between these two.
      const double polar = 360.0 * (i + 0.5) / sectors;
      d1.push_back(AtAngle(polar * c.turnsPerRound / 4.0));
      d2.push_back(AtAngle(polar * c.turnsPerRound / 4.0 + 90.0));
    }
    std::vector<QVRTqmRotationBlock> blocks;
    tools.ComputeRotations(d1, d2, normals, blocks);
    QVRRawCollint branch;
    tools.FindBranchPoints(blocks, branch);
    // The rim vertices lie on the border and are never branch points.
    EXPECT_EQ(branch.Size(), c.branch ? 1 : 0);
    if (c.branch && branch.Size() == 1) {
      EXPECT_EQ(branch[1], 1);
    }
  }
}

TEST(QVRTqmQuadCoverToolsTest, SmoothingAlignsFramesUpToQuarterTurnsAndLeavesTinyMeshesAlone) {
  Holder fan(QVRTestMeshes::ToPolyMesh(Fan(6)));
  QVRTqmQuadCoverMeshTools fanTools(fan.mesh);
  std::vector<QVRMathVector> d1(6, AtAngle(0)), d2(6, AtAngle(90)), n(6, QVRMathVector(0, 0, 1));
  std::vector<QVRTqmRotationBlock> blocks;
  fanTools.ComputeRotations(d1, d2, n, blocks);
  std::vector<double> angles{0.1, 0.2, 0.3, 0.4, 0.5, 0.6};
  const std::vector<double> start = angles;
  fanTools.SmoothAngles(std::vector<double>(6, 0.0), std::vector<double>(6, 0.0), blocks, 1.0, angles);
  // Exact equality is meant: the starting angles differ from sector to sector, so any smoothing
  // would change them.
  EXPECT_EQ(angles, start);

  Holder grid(QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(6)));
  const int nt = grid.mesh->GetNbTriangles();
  QVRTqmQuadCoverMeshTools tools(grid.mesh);
  std::vector<QVRMathVector> g1(nt, AtAngle(0)), g2(nt, AtAngle(90)), gn(nt, QVRMathVector(0, 0, 1));
  // Replaces the fan's blocks, which the lambda below would otherwise read through its reference.
  tools.ComputeRotations(g1, g2, gn, blocks);
  // A fixed pattern of starting angles within a quarter turn.
  std::vector<double> x(nt);
  for (int i = 0; i < nt; ++i) x[i] = 0.3 * std::sin(1.7 * i);
  // Largest disagreement of two neighbours, up to quarter turns.
  auto disagreement = [&](const std::vector<double>& a) {
    double worst = 0.0;
    for (int t = 1; t <= nt; ++t)
      for (int j = 0; j < 3; ++j) {
        // Neighbours are numbered from 1, and 0 stands for a border edge with nothing to compare.
        const int s = static_cast<int>(blocks[t - 1][j]);
        // The factor 4 makes a quarter turn count as agreement, since sin(4 * pi/2) = 0; a
        // difference of 0.1 gives sin(0.4), about 0.39.
        if (s) worst = std::max(worst, std::fabs(std::sin(4.0 * (a[t - 1] - a[s - 1]))));
      }
    return worst;
  };
  // Measured before the call because SmoothAngles overwrites x.
  const double before = disagreement(x);
  tools.SmoothAngles(std::vector<double>(nt, 0.0), std::vector<double>(nt, 0.0), blocks, 1.0, x);
  EXPECT_LT(disagreement(x), 0.25 * before);
}

TEST(QVRTqmQuadCoverCurvatureTest, FlatVerticesGetTheAxisFrameAndNonManifoldOnesFail) {
  Holder grid(QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(3)));
  QVRTqmQuadCoverCurvature curvature(nullptr, grid.mesh);
  double k1 = 1.0, k2 = 1.0;
  QVRMathVector d1, d2;
  // Vertex 6 lies inside the 4 x 4 grid of points. It can be evaluated without a call to
  // EvalAllCurvatureDirections first.
  ASSERT_EQ(curvature.EvalVertexCurvatureDirection(6, k1, k2, d1, d2), 0);
  EXPECT_EQ(k1, 0.0);
  EXPECT_EQ(k2, 0.0);
  EXPECT_NEAR(d1.x(), 1.0, 1e-12);
  EXPECT_NEAR(d2.y(), 1.0, 1e-12);

  Holder fin(QVRTestMeshes::ToPolyMesh(QVRTestMeshes::ThreeTrianglesOnAnEdge()));
  QVRTqmQuadCoverCurvature finCurvature(nullptr, fin.mesh);
  // A marker value: a failed evaluation returns 1 and must leave k1 as it was.
  k1 = 7.0;
  EXPECT_EQ(finCurvature.EvalVertexCurvatureDirection(1, k1, k2, d1, d2), 1);
  EXPECT_EQ(k1, 7.0);
  QVRTqmQuadCoverCurvature none(nullptr, nullptr);
  EXPECT_EQ(none.EvalAllCurvatureDirections(), 1);
}

// The estimate is a curvature: 1/r on spheres and across a cylinder, 0 along it, whatever the
// density, the size or the place of the mesh; no curved vertex is taken for a flat one.
TEST(QVRTqmQuadCoverCurvatureTest, CurvaturesFollowTheShapeNotTheDensityOrThePlace) {
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    double r;
    bool cylinder;
  };
  // Takes the mesh by value, so the shift touches only the copy.
  const auto moved = [](QVRTestMesh mesh, double dx) {
    for (QVRMathPoint& p : mesh.points) p = QVRMathPoint(p.x() + dx, p.y(), p.z());
    return mesh;
  };
  const Case cases[] = {
      {"coarse sphere", QVRTestSurfaces::Sphere(24, 12, 1.0), 1.0, false},
      {"fine sphere", QVRTestSurfaces::Sphere(96, 48, 1.0), 1.0, false},
      {"large sphere far along x", moved(QVRTestSurfaces::Sphere(32, 16, 50.0), 1000.0), 50.0, false},
      {"small fine sphere", QVRTestSurfaces::Sphere(96, 48, 0.01), 0.01, false},
      {"cylinder", QVRTestSurfaces::Cylinder(64, 20, 2.0, 4.0), 2.0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Holder mesh(QVRTestMeshes::ToPolyMesh(c.mesh));
    QVRTqmQuadCoverCurvature curvature(nullptr, mesh.mesh);
    ASSERT_EQ(curvature.EvalAllCurvatureDirections(), 0);
    std::vector<double> small, large;
    for (int v = 1; v <= static_cast<int>(c.mesh.points.size()); ++v) {
      const QVRMathPoint& p = c.mesh.points[v - 1];
      // The cylinder is open at z = 0 and z = 4, so vertices there have no full ring of triangles
      // round them.
      if (c.cylinder && (p.z() < 1e-9 || p.z() > 4.0 - 1e-9)) continue;  // border
      double k1 = 0.0, k2 = 0.0;
      QVRMathVector d1, d2;
      ASSERT_EQ(curvature.EvalVertexCurvatureDirection(v, k1, k2, d1, d2), 0);
      ASSERT_GT(std::fabs(k2), 0.0) << "vertex " << v << " taken for flat";
      // Multiplying by the radius brings all sizes to one target: curvature 100 at r = 0.01 and
      // 0.02 at r = 50 both become 1. Absolute values keep the sign, which depends on orientation,
      // out of it.
      small.push_back(std::fabs(k1) * c.r);
      large.push_back(std::fabs(k2) * c.r);
      if (c.cylinder) {
        d1.Normalize();
        // The direction of least curvature must follow the axis either way, within about 18
        // degrees.
        EXPECT_GT(std::fabs(d1.z()), 0.95) << "vertex " << v;
      }
    }
    const auto median = [](std::vector<double> x) {
      // The median keeps a few outlying vertices from deciding the result. The list must not be
      // empty; for an even count this takes the upper of the two middle values.
      std::nth_element(x.begin(), x.begin() + x.size() / 2, x.end());
      return x[x.size() / 2];
    };
    EXPECT_NEAR(median(large), 1.0, 0.15);
    EXPECT_NEAR(median(small), c.cylinder ? 0.0 : 1.0, 0.15);
  }
}

}  // namespace
