// Sampling of flow lines, the rebalancing of the numbers of flows, and the one-border vertex pass
// of the drive of the polygon-to-base-mesh operator.

#include "QVRTqmBaseMeshDriver.h"

#include "QVRDylMesh.h"
#include "QVRDylVertex.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRTestBaseMeshes.h"
#include "QVRTestMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<QVRMathPoint> Sampled(bool closed, const std::vector<QVRMathPoint>& line, int n) {
  QVRRawColldouble out;
  double step = 0.0;
  QVRTqmBaseMeshDriver::ComputeFixedPoints(closed, static_cast<int>(line.size()), line.data(), n, out, step);
  std::vector<QVRMathPoint> points;
  for (int k = 1; k + 2 <= out.Size(); k += 3) points.emplace_back(out[k], out[k + 1], out[k + 2]);
  return points;
}

std::vector<QVRMathPoint> Moved(std::vector<QVRMathPoint> points, const QVRMathVector& by) {
  for (QVRMathPoint& p : points) p += by;
  return points;
}

const std::vector<QVRMathPoint> kLine{{0, 0, 0}, {1, 0, 0}, {4, 0, 0}};
// Four unit segments along x, each cut into sub-points that fall on the wanted points.
const std::vector<QVRMathPoint> kRuler{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
// The square loop of side 1, its first corner repeated last.
const std::vector<QVRMathPoint> kSquare{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};

struct SamplingCase {
  const char* name;
  bool closed;
  std::vector<QVRMathPoint> line;
  int n;
  std::vector<QVRMathPoint> expected;
};

TEST(QVRTqmBaseMeshDriverTest, SamplesLinesAtEqualArcLengths) {
  const SamplingCase cases[] = {
      {"two points of an open line are its ends", false, kLine, 2, {{0, 0, 0}, {4, 0, 0}}},
      {"five points of an open line of length 4", false, kRuler, 5, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}},
      {"points fall on the first sub-point past each arc length", false, kLine, 5,
       {{0, 0, 0}, {1, 0, 0}, {2.5, 0, 0}, {4, 0, 0}}},
      {"fewer than two points give nothing", false, kLine, 1, {}},
      {"a closed loop does not repeat its start", true, kSquare, 5, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
      {"an open loop not closed by its points closes itself",
       true, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 5, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
  };
  for (const SamplingCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<QVRMathPoint> points = Sampled(c.closed, c.line, c.n);
    ASSERT_EQ(points.size(), c.expected.size());
    for (size_t k = 0; k < points.size(); ++k) EXPECT_LT(points[k].DistanceTo(c.expected[k]), 1e-9) << k;
  }
}

TEST(QVRTqmBaseMeshDriverTest, SamplingDoesNotDependOnWhereTheLoopLies) {
  const QVRMathVector far(250.0, -75.0, 1000.0);
  for (int n : {5, 9, 50}) {
    SCOPED_TRACE(n);
    const std::vector<QVRMathPoint> here = Sampled(true, kSquare, n);
    const std::vector<QVRMathPoint> there = Sampled(true, Moved(kSquare, far), n);
    ASSERT_EQ(here.size(), there.size());
    ASSERT_GE(here.size(), static_cast<size_t>(n - 1));
    for (size_t k = 0; k < here.size(); ++k) EXPECT_LT((here[k] + far).DistanceTo(there[k]), 1e-6) << k;
  }
}

struct RebalanceCase {
  const char* name;
  double lenG, lenI;
  int grd, iso;
  bool done;
  int expectedGrd, expectedIso;
};

TEST(QVRTqmBaseMeshDriverTest, RebalancesTheNumbersOfFlowsByTheFlowLengths) {
  const RebalanceCase cases[] = {
      {"gradient twice the iso", 2.0, 1.0, 30, 30, true, 21, 42},
      {"iso twice the gradient", 1.0, 2.0, 30, 30, true, 42, 21},
      {"a flow without length", 0.0, 1.0, 30, 30, false, 30, 30},
      {"a flow of no number", 1.0, std::nan(""), 30, 30, false, 30, 30},
      {"one wanted flow of each kind keeps two", 1.0, 100.0, 1, 1, true, 2, 2},
  };
  for (const RebalanceCase& c : cases) {
    SCOPED_TRACE(c.name);
    int grd = c.grd, iso = c.iso;
    EXPECT_EQ(QVRTqmBaseMeshDriver::RebalanceFlows(c.lenG, c.lenI, grd, iso), c.done);
    EXPECT_EQ(grd, c.expectedGrd);
    EXPECT_EQ(iso, c.expectedIso);
  }
}

// A polygon grid with a base mesh of 2 x 2 quads lifted 1 above it.
class VertexPassTest : public ::testing::Test {
protected:
  void SetUp() override {
    m_polygon = QVRTestMeshes::ToPolygon(m_factory, QVRTestMeshes::Grid(4));
    QVRTestFaceMesh quads = QVRTestBaseMeshes::QuadGrid(2, 2);
    for (QVRMathPoint& p : quads.points) p = QVRMathPoint(p[0] * 2.0, p[1] * 2.0, 1.0);
    m_state.conversionPolygon = m_polygon;
    m_state.resolution = 1e-3;
    m_state.baseMesh = QVRTqmRefHolder<QVRDylMesh>::Adopt(QVRTestBaseMeshes::ToBaseMesh(quads));
  }
  void TearDown() override {
    m_state.baseMesh.Reset();
    m_factory.Remove(m_polygon);
  }

  QVRGeoFactory m_factory;
  QVRFyrPolygon* m_polygon = nullptr;
  QVRTqmDriveState m_state;
};

TEST_F(VertexPassTest, MovesTheVerticesOffThePolygonBackOntoIt) {
  QVRRawCollint maxima, minima;
  minima.Append(13);  // the grid's centre (2, 2, 0), taken as there are no more minima than maxima
  maxima.Append(1);
  maxima.Append(25);
  QVRTqmBaseMeshDriver driver(m_state, QVRTqmDriveRules());
  ASSERT_EQ(driver.OneBorderVertexPass(maxima, minima), 0);
  QVRListPtrQVRDylVertex* vertices = nullptr;
  m_state.baseMesh->GetVertices(vertices);
  int lifted = 0;
  for (QVRDylVertex* v : vertices->Vector())
    if (v && std::fabs(v->GetPoint()[2]) > 1e-9) ++lifted;
  // Only the matched vertex moves along its normal; every other one lies on the grid now.
  EXPECT_EQ(lifted, 1);
}

TEST_F(VertexPassTest, SkipsCriticalVerticesLeftWithoutABaseMeshVertex) {
  QVRRawCollint maxima, minima, none;
  for (int v = 1; v <= 25; ++v) minima.Append(v);  // more critical vertices than the 9 of the mesh
  for (int v = 1; v <= 30; ++v) maxima.Append(v);
  QVRTqmBaseMeshDriver driver(m_state, QVRTqmDriveRules());
  EXPECT_EQ(driver.OneBorderVertexPass(maxima, minima), 0);
  EXPECT_EQ(m_state.baseMesh->CheckValidity(), 0);
  EXPECT_EQ(driver.OneBorderVertexPass(none, none), 1);
}

// A flow is a line of some length that closes at most once: a loop traced round three times, a
// stub and a line running far beyond the patch are no flows.
TEST(QVRTqmBaseMeshDriverTest, SoundFlowsAreNeitherStubsNorWoundLoops) {
  auto circle = [](double turns, int points) {
    std::vector<QVRMathPoint> flow;
    for (int k = 0; k <= points; ++k) {
      const double a = 2.0 * 3.14159265358979323846 * turns * k / points;
      flow.push_back(QVRMathPoint(std::cos(a), std::sin(a), 0.0));
    }
    return flow;
  };
  std::vector<QVRMathPoint> line;
  for (int k = 0; k <= 40; ++k) line.push_back(QVRMathPoint(0.05 * k, 0.0, 0.0));
  const std::vector<QVRMathPoint> stub = {QVRMathPoint(0.0, 0.0, 0.0), QVRMathPoint(0.004, 0.0, 0.0),
                                          QVRMathPoint(0.008, 0.0, 0.0), QVRMathPoint(0.012, 0.0, 0.0)};
  const struct {
    const char* name;
    std::vector<QVRMathPoint> flow;
    bool sound;
  } cases[] = {{"open line", line, true},        {"loop closed once", circle(1.0, 60), true},
               {"half a loop", circle(0.5, 30), true}, {"loop wound three times", circle(3.0, 180), false},
               {"stub", stub, false},            {"loop wound twice", circle(2.0, 120), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Lengths over a patch of diagonal 2: from 0.04 to 40.
    EXPECT_EQ(QVRTqmBaseMeshDriver::IsSoundFlow(c.flow, 0.04, 40.0), c.sound);
  }
  EXPECT_FALSE(QVRTqmBaseMeshDriver::IsSoundFlow(line, 0.04, 1.0));
}

TEST(QVRTqmBaseMeshDriverTest, RefusesADriveWithoutPolygon) {
  QVRTqmDriveState state;
  QVRTqmBaseMeshDriver driver(state, QVRTqmDriveRules());
  EXPECT_EQ(driver.GenerateBaseMesh(), 1);
  QVRListPtrQVRTqmP2QFlowImposedPoint list;
  EXPECT_EQ(driver.ImposedFlowsFunction(nullptr, list), 1);
  EXPECT_FALSE(state.baseMesh);
}

}  // namespace
