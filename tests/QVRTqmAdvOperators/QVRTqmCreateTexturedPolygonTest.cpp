#include "QVRTqmCreateTexturedPolygon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMathTransformation.h"
#include "QVRParamOperator.h"
#include "QVRSoftwareConfiguration.h"

namespace {

// An nx x ny rectangle of w x h turned about the x axis so that it rises at 53 degrees.
QVRTestMesh TiltedRectangle(int nx, int ny, double w, double h) {
  QVRTestMesh mesh = QVRTestSurfaces::Rectangle(nx, ny, w, h);
  for (QVRMathPoint& p : mesh.points) p = QVRMathPoint(p.x() + 2.0, 0.6 * p.y() - 1.0, 0.8 * p.y() + 5.0);
  return mesh;
}

QVRMathPoint Position(QVRFyrPolygon* p, int v) {
  QVRMathPoint q;
  p->GetVertexCoordinates(v, q);
  return q;
}

struct Frame {
  double u[2], v[2];
  QVRMathPoint corners[4];
  QVRMathPlane plane;
  double Width() const { return u[1] - u[0]; }
  double Height() const { return v[1] - v[0]; }
  double Shorter() const { return std::min(Width(), Height()); }
  double Longer() const { return std::max(Width(), Height()); }
};

Frame FrameOf(const QVRTqmCreateTexturedPolygon& flat) {
  Frame f;
  flat.GetDomainFrame(f.u, f.v, f.corners, f.plane);
  return f;
}

class QVRTqmCreateTexturedPolygonTest : public testing::Test {
protected:
  QVRFyrPolygon* Make(const QVRTestMesh& mesh) {
    if (m_polygon) m_factory.Remove(m_polygon);
    return m_polygon = QVRTestMeshes::ToPolygon(m_factory, mesh);
  }
  void TearDown() override {
    if (m_polygon) m_factory.Remove(m_polygon);
    EXPECT_EQ(m_factory.GetLiveCount(), 0) << "every polygon made by the flattening is removed with it";
  }
  QVRGeoFactory m_factory{1e-3};
  QVRFyrPolygon* m_polygon = nullptr;
  QVRTestDebugCapture m_debug;  // the domain build prints its edge lengths
};

// The free border lays a planar patch out as it is: same triangles, same edge lengths, in the
// domain plane; the domain is the box with a margin of a quarter of its shorter side.
TEST_F(QVRTqmCreateTexturedPolygonTest, FlattensATiltedPatchIntoAnIsometricCopy) {
  const QVRTestMesh mesh = TiltedRectangle(8, 4, 8.0, 4.0);
  Make(mesh);
  QVRTqmCreateTexturedPolygon flat(&m_factory, nullptr, m_polygon);
  ASSERT_EQ(flat.Run(), 0);
  QVRFyrPolygon* flattened = flat.GetTexturedPolygon();
  ASSERT_NE(flattened, nullptr);
  ASSERT_NE(flattened, m_polygon);
  ASSERT_NE(flat.GetParamOperator(), nullptr);
  const Frame f = FrameOf(flat);
  ASSERT_EQ(flattened->GetNbTriangles(false), 64);
  for (int t = 1; t <= 64; ++t) {
    int c[3], d[3];
    flattened->GetTriangle(t, c);
    m_polygon->GetTriangle(t, d);
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(c[k], d[k]);
      EXPECT_NEAR(Position(flattened, c[k]).DistanceTo(Position(flattened, c[(k + 1) % 3])),
                  Position(m_polygon, d[k]).DistanceTo(Position(m_polygon, d[(k + 1) % 3])), 1e-5);
    }
  }
  // The frame's origin is the corner of the flattened polygon's box; the margin is a quarter of
  // the box's shorter side.
  double box[4] = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (int v = 1; v <= 45; ++v) {
    EXPECT_NEAR(f.plane.Distance(Position(flattened, v)), 0.0, 1e-5);
    double uv[2];
    f.plane.Project(Position(flattened, v), uv[0], uv[1]);
    for (int k = 0; k < 2; ++k) {
      box[k] = std::min(box[k], uv[k]);
      box[2 + k] = std::max(box[2 + k], uv[k]);
    }
  }
  EXPECT_NEAR(box[0], 0.0, 1e-9);
  EXPECT_NEAR(box[1], 0.0, 1e-9);
  EXPECT_NEAR(std::max(box[2], box[3]), 8.0, 1e-4);
  EXPECT_NEAR(std::min(box[2], box[3]), 4.0, 1e-4);
  for (int k = 0; k < 2; ++k) {
    EXPECT_NEAR((k == 0 ? f.u : f.v)[0], -1.0, 1e-4);
    EXPECT_NEAR((k == 0 ? f.u : f.v)[1], box[2 + k] + 1.0, 1e-4);
  }
  EXPECT_NEAR(f.corners[0].DistanceTo(f.plane.EvalPoint(f.u[0], f.v[0])), 0.0, 1e-9);
  EXPECT_NEAR(f.corners[3].DistanceTo(f.plane.EvalPoint(f.u[1], f.v[1])), 0.0, 1e-9);
  EXPECT_FALSE(flat.GetDeviationFlag());
  bool anisotropic = true;
  double aspect = 0;
  flat.GetAnisotropy(anisotropic, aspect);
  EXPECT_FALSE(anisotropic);
  EXPECT_NEAR(aspect, 2.0, 1e-5);
  QVRFyrPolygon* domain = flat.GetDomainPolygon();
  ASSERT_NE(domain, nullptr);
  for (int v = 1; v <= domain->GetMaxVertexNumber(); ++v) EXPECT_NEAR(f.plane.Distance(Position(domain, v)), 0.0, 1e-9);
}

// The planar road keeps the input as flattened polygon and lays the margins of the 8 x 4 box by the
// mode; its grid has 40 points along the longer side, and from mode 1 on an outer ring one step
// further out.
TEST_F(QVRTqmCreateTexturedPolygonTest, MarginsFollowTheExtrapolationMode) {
  const struct {
    std::string name;
    int mode;
    double width, height;
    int points;
  } cases[] = {
      {"mode 0: a quarter of the shorter side", 0, 10.0, 6.0, 40 * 24},
      {"mode 1: a quarter of the longer side", 1, 12.0 + 2 * 12.0 / 39, 8.0 + 2 * 8.0 / 25, 42 * 28},
      {"mode 2: a quarter of each side", 2, 12.0 + 2 * 12.0 / 39, 6.0 + 2 * 6.0 / 19, 42 * 22},
      {"mode 3 is mode 0", 3, 10.0, 6.0, 40 * 24},
      {"mode -1 is mode 0", -1, 10.0, 6.0, 40 * 24},
  };
  Make(QVRTestSurfaces::Rectangle(8, 4, 8.0, 4.0));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmCreateTexturedPolygon flat(&m_factory, nullptr, m_polygon);
    flat.SetPlane(QVRMathPlane());
    flat.SetExtrapolationMode(c.mode);
    ASSERT_EQ(flat.Run(), 0);
    EXPECT_EQ(flat.GetTexturedPolygon(), m_polygon);
    const Frame f = FrameOf(flat);
    EXPECT_NEAR(f.Width(), c.width, 1e-9);
    EXPECT_NEAR(f.Height(), c.height, 1e-9);
    ASSERT_NE(flat.GetDomainPolygon(), nullptr);
    EXPECT_EQ(flat.GetDomainPolygon()->GetNbVertices(), c.points);
  }
}

TEST_F(QVRTqmCreateTexturedPolygonTest, WithoutBorderCheckOnlyTheFlattenedPolygonIsMade) {
  Make(TiltedRectangle(4, 2, 4.0, 2.0));
  for (bool planar : {false, true}) {
    SCOPED_TRACE(planar ? "planar road" : "flattening");
    QVRTqmCreateTexturedPolygon flat(&m_factory, nullptr, m_polygon);
    if (planar) flat.SetPlane(QVRMathPlane());
    flat.SetCheckBorders(false);
    ASSERT_EQ(flat.Run(), 0);
    ASSERT_NE(flat.GetTexturedPolygon(), nullptr);
    EXPECT_EQ(flat.GetTexturedPolygon() == m_polygon, planar);
    EXPECT_EQ(flat.GetDomainPolygon(), nullptr);
  }
}

TEST_F(QVRTqmCreateTexturedPolygonTest, RefusesWhatItCannotFlatten) {
  const struct {
    std::string name;
    QVRTestMesh mesh;
    bool factory;
  } cases[] = {
      {"no factory", QVRTestMeshes::Grid(2), false},
      {"no triangle", {"empty", {{0, 0, 0}}, {}}, true},
      {"closed", QVRTestMeshes::Tetrahedron(), true},
      {"edge of three triangles", QVRTestMeshes::ThreeTrianglesOnAnEdge(), true},
      {"NaN vertex", QVRTestMeshes::NaNVertex(), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Make(c.mesh);
    QVRTqmCreateTexturedPolygon flat(c.factory ? &m_factory : nullptr, nullptr, m_polygon);
    EXPECT_EQ(flat.Run(), 1);
    EXPECT_EQ(flat.GetTexturedPolygon(), nullptr);
    EXPECT_EQ(flat.GetDomainPolygon(), nullptr);
  }
  QVRTqmCreateTexturedPolygon none(&m_factory, nullptr, nullptr);
  EXPECT_EQ(none.Run(), 1);
}

// A 9 x 2 patch (aspect 4.5) widens the margin by 1.25 at each run, and to min(4.5 x ratio, 1) at
// an advanced level.
TEST_F(QVRTqmCreateTexturedPolygonTest, ElongatedPatchesRaiseTheMargin) {
  Make(QVRTestSurfaces::Rectangle(9, 2, 9.0, 2.0));
  QVRTqmCreateTexturedPolygon flat(&m_factory, nullptr, m_polygon);
  ASSERT_EQ(flat.Run(), 0);
  EXPECT_NEAR(FrameOf(flat).Shorter(), 2.0 + 2 * 0.3125 * 2.0, 1e-4);
  ASSERT_EQ(flat.Run(), 0);
  EXPECT_NEAR(FrameOf(flat).Shorter(), 2.0 + 2 * 0.390625 * 2.0, 1e-4);

  QVRTqmCreateTexturedPolygon advanced(&m_factory, nullptr, m_polygon);
  advanced.SetLevelOfExtrapolation(2);
  ASSERT_EQ(advanced.Run(), 0);
  EXPECT_NEAR(FrameOf(advanced).Shorter(), 2.0 + 2 * 1.0 * 2.0, 1e-4);
  EXPECT_NEAR(FrameOf(advanced).Longer(), 9.0 + 2 * 1.0 * 2.0, 1e-4);
  bool anisotropic = true;
  double aspect = 0;
  advanced.GetAnisotropy(anisotropic, aspect);
  EXPECT_FALSE(anisotropic);
  EXPECT_NEAR(aspect, 4.5, 1e-4);
}

// Above an aspect of 10 the margins come from the longer side.
TEST_F(QVRTqmCreateTexturedPolygonTest, VeryElongatedPatchesAreAnisotropic) {
  Make(QVRTestSurfaces::Rectangle(30, 2, 30.0, 2.0));
  QVRTqmCreateTexturedPolygon flat(&m_factory, nullptr, m_polygon);
  ASSERT_EQ(flat.Run(), 0);
  bool anisotropic = false;
  double aspect = 0;
  flat.GetAnisotropy(anisotropic, aspect);
  EXPECT_TRUE(anisotropic);
  EXPECT_NEAR(aspect, 15.0, 1e-3);
  EXPECT_NEAR(FrameOf(flat).Shorter(), 2.0 + 2 * 0.3125 * 30.0, 1e-3);
}

// Rule 1 derives the edge from the margin (then bounded below by half the area estimate); rule 0
// keeps the edge set before the run, as the hole filler does.
TEST_F(QVRTqmCreateTexturedPolygonTest, EdgeLengthFromTheMarginOrAsGiven) {
  Make(TiltedRectangle(8, 4, 8.0, 4.0));  // 64 triangles, domain 10 x 6
  const double estimate = std::sqrt(2.0 * 6.0 * 10.0 / (64 * 1.25));
  QVRTqmCreateTexturedPolygon derived(&m_factory, nullptr, m_polygon);
  ASSERT_EQ(derived.Run(), 0);
  EXPECT_NEAR(derived.GetEdgeTessel(), 0.5 * estimate, 1e-9) << "sqrt(2) / 10 is below a quarter of the estimate";

  QVRTqmCreateTexturedPolygon given(&m_factory, nullptr, m_polygon);
  given.SetExtrapolationRatio(0.25, 0);
  EXPECT_EQ(given.SetEdgeTesselAndRebuild(0.5), 1) << "nothing to build on before the run";
  ASSERT_EQ(given.Run(), 0);
  EXPECT_DOUBLE_EQ(given.GetEdgeTessel(), 0.5);
  EXPECT_EQ(given.GetDomainPolygon()->GetNbVertices(), 20 * 12);

  const int live = m_factory.GetLiveCount();
  ASSERT_EQ(given.SetEdgeTesselAndRebuild(1.0), 0);
  EXPECT_EQ(given.GetDomainPolygon()->GetNbVertices(), 10 * 6);
  EXPECT_EQ(m_factory.GetLiveCount(), live) << "the old domain is removed";
  ASSERT_EQ(given.Run(), 0);
  EXPECT_EQ(m_factory.GetLiveCount(), live) << "a new run replaces the flattened and domain polygons";
}

// One and a half turns of a ramp flatten into a sector that lies over itself: the map sends some
// vertices back far from themselves. Shrunk twenty times, the ramp's vertices come back within a
// distance above the resolution but below its square root: a deviation too.
TEST_F(QVRTqmCreateTexturedPolygonTest, DeviationTellsAFlatteningThatLiesOverItself) {
  ASSERT_DOUBLE_EQ(m_factory.GetResolution(0), 1e-3);
  for (double turns : {1.5, 0.6})
    for (double scale : {1.0, 0.05}) {
      SCOPED_TRACE(std::to_string(turns) + " turns, scale " + std::to_string(scale));
      Make(QVRTestSurfaces::HelicalRamp(72, 2, 1.0 * scale, 2.0 * scale, turns, 0.05 * scale));
      QVRTqmCreateTexturedPolygon flat(&m_factory, nullptr, m_polygon);
      flat.SetCheckBorders(false);
      ASSERT_EQ(flat.Run(), 0);
      EXPECT_EQ(flat.GetDeviationFlag(), turns > 1.0);
    }
}

// The disc: a fan of N = 2 pi R / h triangles, then R / h - 2 rings of N quads, covering the patch.
TEST_F(QVRTqmCreateTexturedPolygonTest, CircularDomainIsADiscOverThePatch) {
  Make(TiltedRectangle(8, 4, 8.0, 4.0));
  QVRTqmCreateTexturedPolygon flat(&m_factory, nullptr, m_polygon);
  flat.SetCircularMode(true);
  ASSERT_EQ(flat.Run(), 0);
  QVRFyrPolygon* disc = flat.GetDomainPolygon();
  ASSERT_NE(disc, nullptr);
  // R = 5 (half the 10 x 6 domain's longer side), h = 2 pi R / 180, so N = 180 and 28 rings.
  EXPECT_EQ(disc->GetNbVertices(), 1 + 180 * 27);
  EXPECT_EQ(disc->GetNbTriangles(false), 180 + 26 * 360);
  EXPECT_TRUE(disc->IsManifold());
  const Frame f = FrameOf(flat);
  const QVRMathPoint centre = (f.corners[0] + f.corners[3]) * 0.5;
  QVRFyrPolygon* flattened = flat.GetTexturedPolygon();
  double reach = 0;
  for (int v = 1; v <= disc->GetMaxVertexNumber(); ++v) reach = std::max(reach, Position(disc, v).DistanceTo(centre));
  for (int v = 1; v <= 45; ++v) EXPECT_LT(Position(flattened, v).DistanceTo(centre), reach);
}

// A known affine map of points in general position comes back, in model units.
TEST_F(QVRTqmCreateTexturedPolygonTest, BestTransformationIsTheLeastSquaresAffineMap) {
  std::mt19937 random(20240611);
  SCOPED_TRACE("seed 20240611");
  std::uniform_real_distribution<double> coordinate(-50.0, 50.0);
  const double linear[9] = {0.9, -0.4, 0.1, 0.3, 1.1, -0.2, 0.05, 0.2, 0.8};
  const double translation[3] = {12.0, -3.5, 40.0};
  const QVRMathTransformation map(linear, translation);
  std::vector<double> source, target;
  for (int i = 0; i < 20; ++i) {
    const QVRMathPoint p(coordinate(random), coordinate(random), coordinate(random));
    const QVRMathPoint q = map * p;
    source.insert(source.end(), {p.x(), p.y(), p.z()});
    target.insert(target.end(), {q.x(), q.y(), q.z()});
  }
  QVRTqmCreateTexturedPolygon flat(&m_factory, nullptr, nullptr);
  QVRMathTransformation t;
  ASSERT_EQ(flat.ComputeBestTransformation(20, source.data(), target.data(), t), 0);
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(t.Linear(r, c), map.Linear(r, c), 1e-9);
    EXPECT_NEAR(t.Translation(r), map.Translation(r), 1e-7);
  }
  // Points of one plane leave the map undetermined across it.
  for (int i = 0; i < 20; ++i) source[3 * i + 2] = 7.0;
  QVRMathTransformation untouched;
  untouched.Translation(0) = 99.0;
  EXPECT_EQ(flat.ComputeBestTransformation(20, source.data(), target.data(), untouched), 1);
  EXPECT_EQ(untouched.Translation(0), 99.0);
  EXPECT_EQ(flat.ComputeBestTransformation(0, source.data(), target.data(), untouched), 1);
  EXPECT_EQ(flat.ComputeBestTransformation(20, nullptr, target.data(), untouched), 1);
}

TEST_F(QVRTqmCreateTexturedPolygonTest, AnOldConfigurationIsReplacedByAnOwnedOne) {
  const int before = QVRSoftwareConfiguration::GetLiveCount();
  auto* old = new QVRSoftwareConfiguration(QVRPWXVersionLevel_Initial);
  {
    QVRTqmCreateTexturedPolygon flat(&m_factory, old, nullptr);
    EXPECT_EQ(QVRSoftwareConfiguration::GetLiveCount(), before + 2);
  }
  EXPECT_EQ(QVRSoftwareConfiguration::GetLiveCount(), before + 1);
  old->Release();
}

}  // namespace
