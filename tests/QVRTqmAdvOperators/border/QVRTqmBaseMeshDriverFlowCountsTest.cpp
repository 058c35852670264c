// The extrapolation's choice of the imposed flows and of their numbers, on an operator stand-in
// whose flows are straight lines across a rectangle: the gradient flow through (x, y) runs along
// y from x = 0 to x = width, the iso flow along x from y = 0 to y = height.

#include "QVRTqmBaseMeshDriver.h"

#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using Line = std::vector<QVRMathPoint>;
/// The flow of the type (1 gradient, 0 iso) through the point; false when it cannot be traced.
using FlowModel = std::function<bool(const QVRMathPoint&, int, Line&)>;

Line Segment(const QVRMathPoint& a, const QVRMathPoint& b, int points) {
  Line line;
  for (int k = 0; k < points; ++k) line.push_back(a + (b - a) * (static_cast<double>(k) / (points - 1)));
  return line;
}

/// Straight flows across [0, width] x [0, height].
FlowModel CrossFlows(double width, double height) {
  return [=](const QVRMathPoint& p, int type, Line& line) {
    line = type == 1 ? Segment({0.0, p[1], 0.0}, {width, p[1], 0.0}, 11)
                     : Segment({p[0], 0.0, 0.0}, {p[0], height, 0.0}, 11);
    return true;
  };
}

/// The polygon-to-base-mesh operator reduced to its flow tracing.
class FlowStandIn : public QVRTqmPolygonToBaseMesh {
public:
  explicit FlowStandIn(FlowModel model) : m_model(std::move(model)) {}
  int ComputeFlowThroughPoint(const double point[3], int type, int& count, QVRMathPoint*& points) override {
    count = 0;
    points = nullptr;
    ++traces;
    Line line;
    if (!m_model(QVRMathPoint(point), type, line) || line.empty()) return 1;
    points = new QVRMathPoint[line.size()];
    std::copy(line.begin(), line.end(), points);
    count = static_cast<int>(line.size());
    return 0;
  }
  int traces = 0;

  void SetAutoConstraintMode(bool) override {}
  void SetNbFlows(int, int) override {}
  void SetDistance(int, double) override {}
  void SetNbFlowsAndValues(int, int, double*) override {}
  void SetHoleFillingMode(int) override {}
  void SetFillOneHoleMode(bool) override {}
  void SetDiscretizationBoundary(bool) override {}
  int AddConstraint(QVRTqmP2QConstraint*) override { return 0; }
  void AddInsertionPoint(QVRTqmP2QFlowInsertionPoint*) override {}
  void AddRemovingPoint(QVRTqmP2QFlowRemovingPoint*) override {}
  int RunImposedFlows(QVRListPtrQVRTqmP2QFlowImposedPoint*, bool) override { return 1; }
  void SetScanSet(QVRFyrSetOfScans*) override {}
  void SetLocalisationPass(bool) override {}
  void SetDiscardHoleFill(bool) override {}
  void SetSplitOptions(bool, double) override {}
  void SetFittingMode(bool) override {}
  void SetComputeP2QMapping() override {}
  void SetFittingThreshold(int, double) override {}
  void SetFlowTypeFlag(int, bool) override {}
  void SetRepairOption() override {}
  int Run_ComputeField() override { return 1; }
  int Run_ComputeFlowLines() override { return 1; }
  int Run_ComputeFlowLinesWithImposedPoints(QVRListPtrQVRTqmP2QFlowImposedPoint*, bool) override { return 1; }
  int RunGrd() override { return 1; }
  int RunIso() override { return 1; }
  int Run_Intersection() override { return 1; }
  int Run_CreateBaseMesh(bool) override { return 1; }
  int Run_ComputeMapping() override { return 1; }
  const double* GetFieldValues(int& n, QVRRawCollint&) override {
    n = 0;
    return nullptr;
  }
  void GetHoleFillTriangles(QVRRawCollint&) override {}
  void GetTriangleFieldVectors(int& n, QVRMathVector*&, QVRMathVector*&, QVRMathPoint*&) override { n = 0; }
  void GetCriticalPoints(QVRRawCollint&, QVRRawCollint&, QVRRawCollint&) override {}
  double GetDistance(int) override { return 0.0; }
  void GetGrdFlows(int& n, int*&, QVRMathPoint***&) override { n = 0; }
  void GetIsoFlows(int& n, int*&, QVRMathPoint***&) override { n = 0; }
  void GetInitialFlows(int& n, int*&, QVRMathPoint***&) override { n = 0; }
  void GetFlowVertexList(QVRRawCollint&) override {}
  void GetValueGroups(int& n, QVRRawColldouble*&) override { n = 0; }
  void GetNodeCoordinates(QVRRawCollfloat&) override {}
  QVRDylMesh* GetBaseMesh() override { return nullptr; }
  int GetNbHoles() override { return 0; }
  int GetNbConstraints() override { return 0; }
  void GetAutoConstraints(QVRListPtrQVRTqmP2QConstraint&) override {}
  int GetConstraints(QVRListPtrQVRTqmP2QConstraint&) override { return 0; }
  int GetInsertionPoints(QVRListPtrQVRTqmP2QFlowInsertionPoint&) override { return 0; }
  int GetRemovingPoints(QVRListPtrQVRTqmP2QFlowRemovingPoint&) override { return 0; }
  int GetImposedFlowEndPoints(QVRListPtrQVRTqmP2QFlowImposedPoint&) override { return 0; }
  QVRKyvSubdivisionMappingOperator* GetMappingOperator() override { return nullptr; }
  void Reserved() override {}

private:
  FlowModel m_model;
};

std::vector<QVRMathPoint> Triples(const QVRRawColldouble& xyz) {
  std::vector<QVRMathPoint> out;
  for (int k = 1; k + 2 <= xyz.Size(); k += 3) out.emplace_back(xyz[k], xyz[k + 1], xyz[k + 2]);
  return out;
}

void ReleaseAll(QVRListPtrQVRTqmP2QFlowImposedPoint& list) {
  for (int k = 1; k <= list.Size(); ++k) list[k]->Release();
  list.RemoveAll();
}

/// The extrapolation's rules on a 4 x 2 rectangle of unit cells, seed at (1.5, 1).
class ExtrapolationFlowsTest : public testing::Test {
protected:
  void SetUp() override { Use(QVRTestSurfaces::Rectangle(4, 2, 4.0, 2.0)); }
  void Use(const QVRTestMesh& mesh) {
    if (m_polygon) m_factory.Remove(m_polygon);
    m_polygon = QVRTestMeshes::ToPolygon(m_factory, mesh);
    m_state.factory = m_state.factoryProtected = &m_factory;
    m_state.conversionPolygon = m_state.inputPolygon = m_polygon;
    m_state.resolution = 1e-3;
    m_state.flowSeedPoint[0] = 1.5, m_state.flowSeedPoint[1] = 1.0, m_state.flowSeedPoint[2] = 0.0;
    m_state.flowSeedVertex = 7;
    m_rules.flows.enabled = true;
  }
  void TearDown() override {
    ReleaseAll(m_list);
    m_factory.Remove(m_polygon);
    EXPECT_EQ(m_factory.GetLiveCount(), 0);
  }
  int Impose(FlowStandIn& op) { return QVRTqmBaseMeshDriver(m_state, m_rules).ImposedFlowsFunction(&op, m_list); }

  QVRGeoFactory m_factory;
  QVRFyrPolygon* m_polygon = nullptr;
  QVRTqmDriveState m_state;
  QVRTqmDriveRules m_rules;
  QVRListPtrQVRTqmP2QFlowImposedPoint m_list;
};

// The gradient flow (4 long, 0.9 of it kept: 3.2) is longer than the iso flow (2); 30 and 30 wanted.
TEST_F(ExtrapolationFlowsTest, NumbersOfFlowsByRule) {
  struct Case {
    const char* name;
    int homogeneFaces;
    bool activeSupport;
    int minimum;  // 0: no lower bound
    bool band;    // a conversion polygon with two borders
    int grd, iso;
  } cases[] = {
      // m = 30; the gradient kind gets ceil(2 / 3.2 x 30 + 0.7) = 20.
      {"homogeneous faces", 1, false, 0, false, 20, 30},
      // p = 29 x 29, r = 0.625: iso = ceil(sqrt(841 / 0.625)) = 37, grd = ceil(37 x 0.625) = 24.
      {"product rule", 0, false, 0, false, 24, 37},
      // 32 and 32 first: ceil(0.625 x 32 + 0.7) = 21.
      {"two more of each on a band", 1, false, 0, true, 21, 32},
      // 20 and 30 times 2 x 0.25 + 1.
      {"extension support", 1, true, 0, false, 30, 45},
      {"lower bound", 1, false, 40, false, 40, 40},
      {"lower bound below the numbers", 1, false, 12, false, 20, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Use(c.band ? QVRTestSurfaces::SquareWithHole(4, 1, 2) : QVRTestSurfaces::Rectangle(4, 2, 4.0, 2.0));
    m_state._NumberOfFlows_Grd = m_state._NumberOfFlows_Iso = 30;
    m_rules.flows.homogeneFaces = c.homogeneFaces;
    m_rules.flows.activeSupport = c.activeSupport;
    m_rules.flows.minimumSet = c.minimum > 0;
    m_rules.flows.minimum = c.minimum;
    FlowStandIn op(CrossFlows(4.0, 2.0));
    ASSERT_EQ(Impose(op), 0);
    EXPECT_EQ(m_state._NumberOfFlows_Grd, c.grd);
    EXPECT_EQ(m_state._NumberOfFlows_Iso, c.iso);
    EXPECT_EQ(m_list.Size(), c.grd + c.iso);
    ReleaseAll(m_list);
  }
}

// The conversion keeps the longest gradient flow through points of the iso flow; the
// extrapolation keeps the one through the seed, so its iso seeds lie on y = 1.
TEST_F(ExtrapolationFlowsTest, GradientFlowIsTheSeedsOwn) {
  const FlowModel longerAway = [](const QVRMathPoint& p, int type, Line& line) {
    const double width = std::fabs(p[1] - 1.0) < 1e-9 ? 4.0 : 8.0;
    line = type == 1 ? Segment({0.0, p[1], 0.0}, {width, p[1], 0.0}, 11)
                     : Segment({p[0], 0.0, 0.0}, {p[0], 2.0, 0.0}, 11);
    return true;
  };
  for (const bool extrapolation : {true, false}) {
    SCOPED_TRACE(extrapolation ? "extrapolation" : "conversion");
    m_rules.flows.enabled = extrapolation;
    m_state.flowSeedPoint[1] = 1.0;
    FlowStandIn op(longerAway);
    ASSERT_EQ(Impose(op), 0);
    bool onSeedLine = true;
    for (const QVRMathPoint& p : Triples(m_state.isoSeedPoints))
      onSeedLine = onSeedLine && std::fabs(p[1] - 1.0) < 1e-9;
    EXPECT_EQ(onSeedLine, extrapolation);
    ReleaseAll(m_list);
  }
}

// In the civil-engineering context at behaviour level 2 the numbers grow with the square root of
// the conversion polygon's area over the input's (8 over 2 here); a strong anisotropy reports the
// faces limit reached.
TEST_F(ExtrapolationFlowsTest, CivilContextScalesByTheAreaRatio) {
  QVRFyrPolygon* input = QVRTestMeshes::ToPolygon(m_factory, QVRTestSurfaces::Rectangle(2, 1, 2.0, 1.0));
  m_state.inputPolygon = input;
  m_rules.flows.activeSupport = m_rules.flows.civilEngineering = true;
  m_rules.flows.behaviourLevel = 2;
  for (const double anisotropy : {1.0, 20.0}) {
    SCOPED_TRACE(anisotropy);
    m_rules.flows.anisotropy = anisotropy;
    m_state._NumberOfFlows_Grd = m_state._NumberOfFlows_Iso = 30;
    FlowStandIn op(CrossFlows(4.0, 2.0));
    ASSERT_EQ(Impose(op), 0);
    EXPECT_EQ(m_state._NumberOfFlows_Grd, 40);
    EXPECT_EQ(m_state._NumberOfFlows_Iso, 60);
    EXPECT_EQ(m_state.numberOfFacesReached, anisotropy > 15.0);
    ReleaseAll(m_list);
  }
  m_factory.Remove(input);
}

TEST_F(ExtrapolationFlowsTest, FacesReachedFlagIsClearedFirst) {
  m_state.numberOfFacesReached = true;
  FlowStandIn op(CrossFlows(4.0, 2.0));
  ASSERT_EQ(Impose(op), 0);
  EXPECT_FALSE(m_state.numberOfFacesReached);
}

// An iso flow through the seed that stops short of the border is traced again along the complete
// gradient flow: the gradient seeds then spread over the whole height.
TEST_F(ExtrapolationFlowsTest, IncompleteFlowIsSearchedAgainAlongTheOther) {
  struct Case {
    const char* name;
    bool check;
    bool retracesFail;
    int result;
    double lowest, highest;  // y range of the gradient seeds
  } cases[] = {{"complete iso found", true, false, 0, 0.0, 2.0},
               {"no check", false, false, 0, 1.0, 1.5},
               {"every new trace fails", true, true, 1, 1.0, 1.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_state.flowSeedPoint[0] = 1.5, m_state.flowSeedPoint[1] = 1.0;
    m_rules.flows.checkCompleteness = c.check;
    bool first = true;
    const FlowModel shortIso = [&](const QVRMathPoint& p, int type, Line& line) {
      if (type == 1) {
        line = Segment({0.0, p[1], 0.0}, {4.0, p[1], 0.0}, 11);
        return true;
      }
      if (first) {
        first = false;
        line = Segment({p[0], 1.0, 0.0}, {p[0], 1.5, 0.0}, 11);
        return true;
      }
      if (c.retracesFail) return false;
      line = Segment({p[0], 0.0, 0.0}, {p[0], 2.0, 0.0}, 11);
      return true;
    };
    FlowStandIn op(shortIso);
    EXPECT_EQ(Impose(op), c.result);
    double lo = std::numeric_limits<double>::max(), hi = -lo;
    for (const QVRMathPoint& p : Triples(m_state.gradientSeedPoints)) lo = std::min(lo, p[1]), hi = std::max(hi, p[1]);
    EXPECT_NEAR(lo, c.lowest, 1e-9);
    EXPECT_NEAR(hi, c.highest, 1e-9);
    ReleaseAll(m_list);
  }
}

// Where no flow passes through the seed, the seed vertex's two-ring neighbours are taken on the
// fallback polygon: here a copy moved to x >= 100, the only place the flows can be traced.
TEST_F(ExtrapolationFlowsTest, SeedNeighboursComeFromTheFallbackPolygon) {
  QVRTestMesh moved = QVRTestSurfaces::Rectangle(4, 2, 4.0, 2.0);
  for (QVRMathPoint& p : moved.points) p += QVRMathVector(100.0, 0.0, 0.0);
  QVRFyrPolygon* fallback = QVRTestMeshes::ToPolygon(m_factory, moved);
  const FlowModel farOnly = [](const QVRMathPoint& p, int type, Line& line) {
    if (p[0] < 50.0) return false;
    line = type == 1 ? Segment({100.0, p[1], 0.0}, {104.0, p[1], 0.0}, 11)
                     : Segment({p[0], 0.0, 0.0}, {p[0], 2.0, 0.0}, 11);
    return true;
  };
  {
    FlowStandIn op(farOnly);
    EXPECT_EQ(Impose(op), 1);
  }
  m_state.fallbackPolygon = fallback;
  FlowStandIn op(farOnly);
  ASSERT_EQ(Impose(op), 0);
  EXPECT_GE(m_state.flowSeedPoint[0], 100.0);
  QVRRawCollint ring;
  int* starts = nullptr;
  fallback->GetNeighbourVertices(m_state.flowSeedVertex, 2, ring, starts);
  delete[] starts;
  bool aNeighbour = false;
  for (int k = 2; k <= ring.Size(); ++k) {
    QVRMathPoint q;
    fallback->GetVertexCoordinates(ring[k], q);
    aNeighbour = aNeighbour || q.DistanceTo(QVRMathPoint(m_state.flowSeedPoint)) < 1e-12;
  }
  EXPECT_TRUE(aNeighbour);
  m_factory.Remove(fallback);
}

// On the planar and elementary roads the inner seeds of an open flow sit at triangle centroids;
// the end seeds stay.
TEST_F(ExtrapolationFlowsTest, InnerSeedsMoveToTriangleCentroids) {
  std::vector<QVRMathPoint> centroids;
  for (int t = 1; t <= m_polygon->GetNbTriangles(true); ++t) {
    int v[3];
    if (!m_polygon->GetTriangle(t, v)) continue;
    QVRMathPoint sum(0.0, 0.0, 0.0);
    for (int c : v) {
      QVRMathPoint p;
      m_polygon->GetVertexCoordinates(c, p);
      sum += p;
    }
    centroids.push_back(sum / 3.0);
  }
  const auto atCentroid = [&](const QVRMathPoint& p) {
    for (const QVRMathPoint& c : centroids)
      if (c.DistanceTo(p) < 1e-9) return true;
    return false;
  };
  for (const bool onTriangles : {true, false}) {
    SCOPED_TRACE(onTriangles ? "seeds on triangles" : "seeds on the flows");
    m_rules.flows.seedsOnTriangles = onTriangles;
    FlowStandIn op(CrossFlows(4.0, 2.0));
    ASSERT_EQ(Impose(op), 0);
    const std::vector<QVRMathPoint> seeds = Triples(m_state.gradientSeedPoints);
    ASSERT_GE(seeds.size(), 3u);
    EXPECT_NEAR(seeds.front()[1], 0.0, 1e-9);
    EXPECT_NEAR(seeds.back()[1], 2.0, 1e-9);
    for (std::size_t k = 1; k + 1 < seeds.size(); ++k) EXPECT_EQ(atCentroid(seeds[k]), onTriangles) << k;
    ReleaseAll(m_list);
  }
}

// The numbers of an extension: by 2 ratio + 1, or in the civil-engineering context at behaviour
// level 2 by the square root of the area ratio, capped near 40000 faces at the same proportion.
TEST(QVRTqmBaseMeshDriverTest, ActiveSupportScalesTheNumbersOfFlows) {
  struct Case {
    const char* name;
    bool civil;
    int level;
    double anisotropy, areaRatio;
    int grd, iso;
    int expectedGrd, expectedIso;
    bool reached;
  } cases[] = {
      {"extension ratio 0.25", false, 2, 1.0, 4.0, 30, 20, 45, 30, false},
      {"civil context at level 1", true, 1, 1.0, 4.0, 30, 20, 45, 30, false},
      {"area four times larger", true, 2, 1.0, 4.0, 30, 20, 60, 40, false},
      // q = 2 / 3: 200 / sqrt(q) + 0.5 = 245.45, 245 q + 0.5 = 163.8.
      {"above 40000 faces", true, 2, 1.0, 1.0, 300, 200, 245, 163, true},
      {"strong anisotropy", true, 2, 20.0, 1.0, 30, 20, 30, 20, true},
      {"no measurable area", true, 2, 1.0, 0.0, 30, 20, 30, 20, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmDriveFlowRules rules;
    rules.civilEngineering = c.civil;
    rules.behaviourLevel = c.level;
    rules.anisotropy = c.anisotropy;
    rules.ratio = 0.25;
    int grd = c.grd, iso = c.iso;
    EXPECT_EQ(QVRTqmBaseMeshDriver::ActiveSupportFlows(rules, c.areaRatio, grd, iso), c.reached);
    EXPECT_EQ(grd, c.expectedGrd);
    EXPECT_EQ(iso, c.expectedIso);
  }
}

TEST(QVRTqmBaseMeshDriverTest, HomogeneousFacesRefuseFlowsWithoutLength) {
  int grd = 30, iso = 30;
  EXPECT_FALSE(QVRTqmBaseMeshDriver::HomogeneousFlows(0.0, 1.0, grd, iso));
  EXPECT_FALSE(QVRTqmBaseMeshDriver::HomogeneousFlows(1.0, std::nan(""), grd, iso));
  EXPECT_EQ(grd, 30);
  EXPECT_EQ(iso, 30);
}

}  // namespace
