#include "QVRTqmExtrapoleMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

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
