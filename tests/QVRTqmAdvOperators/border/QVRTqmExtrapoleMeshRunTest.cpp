#include "QVRTqmExtrapoleMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"
#include "QVRTqmExtrapoleMeshTestAccess.h"
#include "QVRTqmPolygonGeometry.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"

namespace {

using Access = QVRTqmExtrapoleMeshTestAccess;

// An n x n grid of [0, 1]^2 carried through a map of the plane into space.
QVRTestMesh MappedGrid(int n, const std::function<QVRMathPoint(double, double)>& map) {
  QVRTestMesh mesh = QVRTestMeshes::Grid(n);
  for (QVRMathPoint& p : mesh.points) p = map(p[0] / n, p[1] / n);
  return mesh;
}

// A disc of radius 1 as a fan: the centre (vertex 1) and `sectors` vertices on the circle.
QVRTestMesh FanDisc(int sectors) {
  QVRTestMesh mesh{"fan disc", {QVRMathPoint(0.0, 0.0, 0.0)}, {}};
  for (int i = 0; i < sectors; ++i) {
    const double a = 2.0 * M_PI * i / sectors;
    mesh.points.emplace_back(std::cos(a), std::sin(a), 0.0);
  }
  for (int i = 0; i < sectors; ++i) mesh.triangles.push_back({1, 2 + i, 2 + (i + 1) % sectors});
  return mesh;
}

std::vector<QVRMathPoint> Positions(QVRFyrPolygon* p) {
  std::vector<QVRMathPoint> out;
  for (int v = 1; v <= p->GetMaxVertexNumber(); ++v)
    if (p->IsAVertex(v)) out.push_back(Access::Position(p, v));
  return out;
}

// Distance from each vertex of the new border to the original patch.
double NearestBorderGap(QVRGeoFactory& factory, QVRFyrPolygon* extended, QVRFyrPolygon* patch) {
  QVRRawCollint border;
  if (ComputeLargestBorder_(&factory, extended, border) != 0) return -1.0;
  double gap = std::numeric_limits<double>::max();
  for (int i = 1; i < border.Size(); ++i) {
    QVRMathPoint foot;
    int kind = -1, number = 0, second = 0;
    const QVRMathPoint p = Access::Position(extended, border[i]);
    if (patch->LocatePoint(foot, p, kind, number, second) < 0) return -1.0;
    gap = std::min(gap, foot.DistanceTo(p));
  }
  return gap;
}

// Number of pieces of the polygon whose triangles join through edges, and whether two live
// triangles have the same three vertices.
int EdgePieces(QVRFyrPolygon* p, bool& duplicate) {
  const int count = p->GetNbTriangles(true);
  std::vector<int> piece(count + 1, 0);
  std::set<std::array<int, 3>> seen;
  duplicate = false;
  int pieces = 0;
  for (int t = 1; t <= count; ++t) {
    int c[3];
    if (!p->IsATriangle(t) || !p->GetTriangle(t, c)) continue;
    std::array<int, 3> key{c[0], c[1], c[2]};
    std::sort(key.begin(), key.end());
    duplicate = !seen.insert(key).second || duplicate;
    if (piece[t]) continue;
    piece[t] = ++pieces;
    std::vector<int> front{t};
    while (!front.empty()) {
      int v[3], nb[3];
      const int u = front.back();
      front.pop_back();
      p->GetTriangleNeighbours(u, v, nb);
      for (int n : nb)
        if (n > 0 && !piece[n]) piece[n] = pieces, front.push_back(n);
    }
  }
  return pieces;
}

class QVRTqmExtrapoleMeshRunTest : public testing::Test {
protected:
  void Build(const QVRTestMesh& mesh) {
    m_input = QVRTestMeshes::ToPolygon(m_factory, mesh);
    m_operator = std::make_unique<QVRTqmExtrapoleMesh>(&m_factory, m_input);
  }
  void TearDown() override {
    QVRFyrPolygon* final = m_operator ? m_operator->GetExtrapolatePolygon() : nullptr;
    m_operator.reset();
    if (final && final != m_input) m_factory.Remove(final);
    if (m_input) m_factory.Remove(m_input);
    EXPECT_EQ(m_factory.GetLiveCount(), 0);
  }
  QVRGeoFactory m_factory;
  QVRFyrPolygon* m_input = nullptr;
  std::unique_ptr<QVRTqmExtrapoleMesh> m_operator;
};

// An affine image of a planar grid is extended within the same plane, around the whole patch.
TEST_F(QVRTqmExtrapoleMeshRunTest, AffinePatchExtendsInItsPlane) {
  const QVRMathPoint o(0.5, 1.0, -2.0);
  const QVRMathVector a(3.0, 0.5, 1.0), b(-0.5, 2.0, 0.8);
  Build(MappedGrid(8, [&](double u, double v) { return o + a * u + b * v; }));
  const std::vector<QVRMathPoint> before = Positions(m_input);
  ASSERT_EQ(m_operator->Run(), 0);
  QVRFyrPolygon* final = m_operator->GetExtrapolatePolygon();
  ASSERT_NE(final, nullptr);
  QVRMathVector n = a.Cross(b);
  n.Normalize();
  for (const QVRMathPoint& p : Positions(final)) EXPECT_NEAR((p - o).Dot(n), 0.0, 1e-8);
  EXPECT_GT(QVRTestMeshes::Area(final), 1.2 * QVRTestMeshes::Area(m_input));
  EXPECT_GT(NearestBorderGap(m_factory, final, m_input), 0.0);
  // The caller's polygon is as it was.
  const std::vector<QVRMathPoint> after = Positions(m_input);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].DistanceTo(before[i]), 0.0);
  EXPECT_EQ(m_operator->GetBaseMesh(), nullptr);
}

// A patch of a curved surface is extended along that surface, outside the patch everywhere. Its
// discretisation error is the largest gap between the surface and the midpoint of a patch edge
// (on the cylinder, the sagitta R (1 - cos(step / 2)) of its chords). The extension carries on the
// local quadric of the patch near its border, which parts from a cylinder or a sphere with the
// fourth power of the distance s travelled (s^4 / 8R^3): over the margin of these patches that
// stays within twice the discretisation error, where a tangent-plane extension parts by s^2 / 2R,
// over ten times as much.
TEST_F(QVRTqmExtrapoleMeshRunTest, CurvedPatchExtendsAlongItsSurface) {
  constexpr double kRadius = 2.0;
  const QVRTestSurfaces::MappedSurface cases[] = {
      {"cylinder",
       [](double u, double v) { return QVRMathPoint(kRadius * std::cos(1.2 * u), kRadius * std::sin(1.2 * u), 2.0 * v); },
       [](const QVRMathPoint& p) { return std::fabs(std::hypot(p[0], p[1]) - kRadius); }},
      {"sphere",
       [](double u, double v) {
         const double lon = 1.2 * (u - 0.5), lat = 1.0 * (v - 0.5);
         return QVRMathPoint(kRadius * std::cos(lat) * std::cos(lon), kRadius * std::cos(lat) * std::sin(lon),
                             kRadius * std::sin(lat));
       },
       [](const QVRMathPoint& p) { return std::fabs(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]) - kRadius); }},
  };
  const int n = 12;
  for (const QVRTestSurfaces::MappedSurface& c : cases) {
    SCOPED_TRACE(c.name);
    const QVRTestMesh mesh = MappedGrid(n, c.map);
    const double discretisation = QVRTestSurfaces::MidpointGap(mesh, c);
    Build(mesh);
    ASSERT_EQ(m_operator->Run(), 0);
    QVRFyrPolygon* final = m_operator->GetExtrapolatePolygon();
    ASSERT_NE(final, nullptr);
    EXPECT_GT(QVRTestMeshes::Area(final), 1.2 * QVRTestMeshes::Area(m_input));
    double worst = 0.0;
    for (const QVRMathPoint& p : Positions(final)) worst = std::max(worst, c.gap(p));
    EXPECT_LT(worst, 2.0 * discretisation);
    EXPECT_GT(NearestBorderGap(m_factory, final, m_input), 0.0);
    TearDown();  // a fresh operator for the next surface
    m_input = nullptr;
  }
}

// Patches so small against the tessellated domain that the ring and band left round them may not
// close: the run either extends the whole patch (its polygon larger, every patch vertex kept, the
// new border off the patch) or fails with 5 and no constraints. Before, the fan disc came back
// with 0 and a single triangle: the cut of the outer ring, which then ran along the patch, took
// the patch with it.
TEST_F(QVRTqmExtrapoleMeshRunTest, SmallPatchIsExtendedWholeOrFails) {
  const QVRMathPoint o(0.5, 1.0, -2.0);
  const QVRMathVector a(3.0, 0.5, 1.0), b(-0.5, 2.0, 0.8);
  const struct Case {
    const char* name;
    QVRTestMesh mesh;
  } cases[] = {
      {"fan disc of 12", FanDisc(12)},
      {"fan disc of 24", FanDisc(24)},
      {"unit grid 3x3", QVRTestMeshes::Grid(3)},
      {"tilted parallelogram 4x4", MappedGrid(4, [&](double u, double v) { return o + a * u + b * v; })},
      {"tilted parallelogram 6x6", MappedGrid(6, [&](double u, double v) { return o + a * u + b * v; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(c.mesh);
    const std::vector<QVRMathPoint> before = Positions(m_input);
    QVRTestDebugCapture capture;
    const int code = m_operator->Run();
    QVRFyrPolygon* final = m_operator->GetExtrapolatePolygon();
    if (code == 0) {
      ASSERT_NE(final, nullptr);
      EXPECT_GT(QVRTestMeshes::Area(final), QVRTestMeshes::Area(m_input));
      for (const QVRMathPoint& p : before) {
        double nearest = std::numeric_limits<double>::max();
        for (const QVRMathPoint& q : Positions(final)) nearest = std::min(nearest, p.DistanceTo(q));
        EXPECT_LT(nearest, 1e-12);
      }
      EXPECT_GT(NearestBorderGap(m_factory, final, m_input), 0.0);
    } else {
      EXPECT_EQ(code, 5);
      EXPECT_EQ(Access::Results(*m_operator).firstConstraint, nullptr);
      EXPECT_EQ(Access::Results(*m_operator).secondConstraint, nullptr);
    }
    EXPECT_EQ(Positions(m_input).size(), before.size());
    TearDown();
    m_input = nullptr;
  }
}

// The fan disc of 12: its ring comes out as a single corner piece, the outer border runs along the
// patch, and the lifting refuses it with its message.
TEST_F(QVRTqmExtrapoleMeshRunTest, OuterBorderAlongThePatchFailsTheLifting) {
  Build(FanDisc(12));
  QVRTestDebugCapture capture;
  EXPECT_EQ(m_operator->Run(), 5);
  EXPECT_TRUE(capture.Contains("@@@@ Erreur dans ExtrapoleByBaryCoords : le bord exterieur touche le patch"));
  EXPECT_EQ(m_input->GetNbTriangles(false), 12);
}

// On the elementary road the extrapolated polygon is the caller's own: a later run on another road
// replaces it without giving the caller's polygon back or changing it.
TEST_F(QVRTqmExtrapoleMeshRunTest, ElementaryRoadNeverGivesTheCallersPolygonBack) {
  const struct Case {
    const char* name;
    bool planar;
  } cases[] = {{"then the planar road", true}, {"then the main road", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build(QVRTestMeshes::Grid(8));
    const std::vector<QVRMathPoint> before = Positions(m_input);
    const int triangles = m_input->GetNbTriangles(false);
    m_operator->SetElementaryCase(nullptr);
    m_operator->SetNumberOfFlows(1, 5, false);
    m_operator->SetNumberOfFlows(0, 5, false);
    m_operator->Run();
    ASSERT_EQ(m_operator->GetExtrapolatePolygon(), m_input);
    if (c.planar) {
      QVRMathPlane plane(QVRMathPoint(0.0, 0.0, 0.0), QVRMathVector(1.0, 0.0, 0.0), QVRMathVector(0.0, 1.0, 0.0));
      m_operator->SetPlanarCase(plane);
    } else {
      Access::Options(*m_operator).elementary = false;
    }
    EXPECT_EQ(m_operator->Run(), 0);
    ASSERT_TRUE(m_factory.Owns(m_input));
    EXPECT_NE(m_operator->GetExtrapolatePolygon(), m_input);
    EXPECT_EQ(m_input->GetNbTriangles(false), triangles);
    const std::vector<QVRMathPoint> after = Positions(m_input);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].DistanceTo(before[i]), 0.0);
    TearDown();
    m_input = nullptr;
  }
}

// A plate whose edges are close to the factory's resolution: the band between patch and ring
// comes out in bits, and a triangle that touches the rest at a single vertex was closed by the hole
// filling into a pair of coincident triangles, left at its 2D place. The extended polygon is one
// piece through its edges, with no triangle twice.
TEST_F(QVRTqmExtrapoleMeshRunTest, ExtendedPolygonIsOnePiece) {
  Build(MappedGrid(8, [](double u, double v) { return QVRMathPoint(0.01 * u, 0.01 * v, 0.0); }));
  ASSERT_EQ(m_operator->Run(), 0);
  QVRFyrPolygon* final = m_operator->GetExtrapolatePolygon();
  ASSERT_NE(final, nullptr);
  bool duplicate = true;
  EXPECT_EQ(EdgePieces(final, duplicate), 1);
  EXPECT_FALSE(duplicate);
  EXPECT_GT(QVRTestMeshes::Area(final), QVRTestMeshes::Area(m_input));
}

// A patch so coarse that the lifting cannot reach the whole extended domain (the area ratio of the
// ring's triangles to the band's): the vertices it leaves at their 2D place are cut with the outer
// ring, and the smoothing before the cut averages only lifted vertices. Averaging them in pulled
// the extension up to 1.5 off this cylinder of radius 2; the extension error of so coarse a patch
// is about 0.1.
TEST_F(QVRTqmExtrapoleMeshRunTest, CoarsePatchExtensionStaysNearItsSurface) {
  constexpr double kRadius = 2.0;
  Build(MappedGrid(4, [](double u, double v) {
    return QVRMathPoint(kRadius * std::cos(1.2 * u), kRadius * std::sin(1.2 * u), 2.0 * v);
  }));
  ASSERT_EQ(m_operator->Run(), 0);
  QVRFyrPolygon* final = m_operator->GetExtrapolatePolygon();
  ASSERT_NE(final, nullptr);
  EXPECT_GT(QVRTestMeshes::Area(final), QVRTestMeshes::Area(m_input));
  for (const QVRMathPoint& p : Positions(final)) EXPECT_LT(std::fabs(std::hypot(p[0], p[1]) - kRadius), 0.1 * kRadius);
}

TEST_F(QVRTqmExtrapoleMeshRunTest, OnlyPolygon2DStopsWithTheDomain) {
  Build(QVRTestMeshes::Grid(6));
  m_operator->ComputeOnlyPolygon2D(true);
  ASSERT_EQ(m_operator->Run(), 0);
  EXPECT_NE(Access::Results(*m_operator).domainPolygon, nullptr);
  EXPECT_EQ(m_operator->GetExtrapolatePolygon(), nullptr);
}

// A second run gives back only the extrapolated area it still owns.
TEST_F(QVRTqmExtrapoleMeshRunTest, SecondRunKeepsTheAreaTheCallerTook) {
  Build(QVRTestMeshes::Grid(6));
  ASSERT_EQ(m_operator->Run(), 0);
  QVRFyrPolygon* area = m_operator->GetExtrapolateArea();
  ASSERT_NE(area, nullptr);
  const int live = m_factory.GetLiveCount();
  ASSERT_EQ(m_operator->Run(), 0);
  EXPECT_GE(m_factory.GetLiveCount(), live);
  EXPECT_GT(area->GetNbTriangles(false), 0);
  m_factory.Remove(area);
}

TEST(QVRTqmExtrapoleMeshRunBadInputTest, FailsWithItsCode) {
  QVRGeoFactory factory;
  QVRFyrPolygon* input = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Grid(3));
  QVRFyrPolygon* empty = factory.CreateFyrPolygon();
  struct Case {
    const char* name;
    QVRGeoFactory* factory;
    QVRFyrPolygon* polygon;
    int expected;
  } cases[] = {{"null factory", nullptr, input, 1}, {"null polygon", &factory, nullptr, 1},
               {"empty polygon", &factory, empty, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmExtrapoleMesh e(c.factory, c.polygon);
    EXPECT_EQ(e.Run(), c.expected);
    EXPECT_EQ(e.GetExtrapolatePolygon(), nullptr);
  }
  factory.Remove(empty);
  factory.Remove(input);
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

}  // namespace
