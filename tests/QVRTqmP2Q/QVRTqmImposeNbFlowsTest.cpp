#include "QVRTqmImposeNbFlows.h"

#include "QVRTqmFlowGeometry.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestFlowField.h"
#include "QVRTestGridFlows.h"

#include "QVRFyrPolygon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

namespace {

// The rectangle [0, nx] x [0, ny] of unit cells with the field x: gradient flows run along +x at
// the given heights, iso flows along +y at the given abscissae. Each family starts with its two
// seed flows, the ones along the border (flows 0 and 1: bottom and top, left and right), then
// the given flows in order (flow k + 2 for the k-th).
class RectangleFlows {
public:
  RectangleFlows(int nx, int ny, const std::vector<double>& heights, const std::vector<double>& abscissae)
      : m_nx(nx), m_ny(ny), m_grid(nx, ny, 1.0, 1.0),
        m_field(QVRTestMeshes::Rectangle(nx, ny, 1.0, 1.0), [](const QVRMathPoint&) { return QVRMathVector(1, 0, 0); }) {
    m_gradient = m_grid.NewSet();
    m_iso = m_grid.NewSet();
    for (double y : {0.0, static_cast<double>(ny)}) AddGradient(y);
    for (double x : {0.0, static_cast<double>(nx)}) AddIso(x);
    for (double y : heights) AddGradient(y);
    for (double x : abscissae) AddIso(x);
    for (int seed : {0, 1}) {
      m_gradient->firstList.Append(seed);
      m_iso->firstList.Append(seed);
    }
    m_engine = MakeEngine();
  }

  std::unique_ptr<QVRTqmImposeNbFlows> MakeEngine() {
    auto engine = std::make_unique<QVRTqmImposeNbFlows>(&m_field.Factory(), m_field.Polygon());
    Feed(*engine);
    return engine;
  }

  void Feed(QVRTqmImposeNbFlows& engine) {
    engine.SetTriangleFieldVectors(m_field.TriangleCount(), m_field.Gradients(), m_field.IsoVectors(),
                                   m_field.Centroids());
    engine.SetBoundaryData(QVRRawCollint(), 1, m_field.MeshData().m_initialLoops, 0, nullptr);
    engine.SetHoleFillElements(QVRRawCollint(), QVRRawCollint());
    engine.ExchangeGrdFlows(1, m_gradient);
    engine.ExchangeIsoFlows(1, m_iso);
    engine.SetInitialFlows(m_grid.NewSet());
  }

  int AddGradient(double y) {
    return m_grid.AddFlow(*m_gradient, {QVRMathPoint(0, y, 0), QVRMathPoint(m_nx, y, 0)});
  }
  int AddIso(double x) { return m_grid.AddFlow(*m_iso, {QVRMathPoint(x, 0, 0), QVRMathPoint(x, m_ny, 0)}); }

  QVRTqmImposeNbFlows& Engine() { return *m_engine; }
  void DropEngine() { m_engine.reset(); }
  QVRTqmFlowSet& Gradient() { return *m_gradient; }
  QVRTqmFlowSet& Iso() { return *m_iso; }
  const QVRTqmFlowSetPtr& GradientPtr() { return m_gradient; }
  QVRTestGridFlows& Grid() { return m_grid; }
  QVRTestFlowField& Field() { return m_field; }

  // Height of gradient flow f (its first point's y).
  double Height(int f) const { return m_gradient->points[f][2]; }
  double Abscissa(int f) const { return m_iso->points[f][1]; }

  std::vector<double> KeptHeights() {
    QVRRawCollint kept;
    m_engine->GetGrdFlowList(kept);
    std::vector<double> heights;
    for (int f : kept.Vector()) heights.push_back(Height(f));
    std::sort(heights.begin(), heights.end());
    return heights;
  }

private:
  int m_nx, m_ny;
  QVRTestGridFlows m_grid;
  QVRTestFlowField m_field;
  QVRTqmFlowSetPtr m_gradient;
  QVRTqmFlowSetPtr m_iso;
  std::unique_ptr<QVRTqmImposeNbFlows> m_engine;
};

// Interior flows half-way between the rows of cells, one per row: 0.5, 1.5, ..., n - 0.5.
std::vector<double> HalfRows(int n) {
  std::vector<double> values;
  for (int k = 0; k < n; ++k) values.push_back(k + 0.5);
  return values;
}

// Both count runs, iso first as the operator does.
void RunBoth(QVRTqmImposeNbFlows& engine) {
  ASSERT_EQ(engine.RunIso(), 0);
  ASSERT_EQ(engine.RunGrd(), 0);
}

bool Contains(const QVRRawCollint& list, int value) { return list.Locate(value) != 0; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Count modes on the rectangle: 12 gradient flows at 0, 0.5, 1.5, ..., 9.5, 10.

TEST(QVRTqmImposeNbFlowsTest, FreshEngineDistancesAreTwiceTheTolerance) {
  QVRGeoFactory factory(QVRTolerance(1.0e-3, 1.0e-3));
  QVRTqmImposeNbFlows engine(&factory, nullptr);
  EXPECT_DOUBLE_EQ(engine.GetDistance(1), 0.002);
  EXPECT_DOUBLE_EQ(engine.GetDistance(2), 0.002);
  QVRTqmImposeNbFlows bare(nullptr, nullptr);
  EXPECT_DOUBLE_EQ(bare.GetDistance(1), 2.0);
}

struct SpacingCase {
  const char* name;
  double distance;
};

class QVRTqmImposeNbFlowsDistanceTest : public ::testing::TestWithParam<SpacingCase> {};

// Spacings that the height 10 and the traced spacing 1 allow: every gap between consecutive
// kept flows lies within one traced spacing of the asked one, and both border flows are kept.
TEST_P(QVRTqmImposeNbFlowsDistanceTest, KeepsFlowsAtTheAskedSpacing) {
  const SpacingCase& c = GetParam();
  RectangleFlows rectangle(12, 10, HalfRows(10), {0.25, 3.25, 6.25, 9.25});
  rectangle.Engine().SetDistance(1, c.distance);
  rectangle.Engine().SetDistance(2, 3.0);
  RunBoth(rectangle.Engine());
  std::vector<double> heights = rectangle.KeptHeights();
  ASSERT_GE(heights.size(), 2u);
  EXPECT_DOUBLE_EQ(heights.front(), 0.0);
  EXPECT_DOUBLE_EQ(heights.back(), 10.0);
  for (size_t k = 1; k < heights.size(); ++k)
    EXPECT_NEAR(heights[k] - heights[k - 1], c.distance, 1.0) << "gap " << k;
  EXPECT_DOUBLE_EQ(rectangle.Engine().GetDistance(1), c.distance);
}

INSTANTIATE_TEST_SUITE_P(Spacings, QVRTqmImposeNbFlowsDistanceTest,
                         ::testing::Values(SpacingCase{"two", 2.0}, SpacingCase{"twoAndAHalf", 2.5},
                                           SpacingCase{"three", 3.0}, SpacingCase{"five", 5.0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct NumberCase {
  const char* name;
  int number;
  std::vector<double> heights;
};

class QVRTqmImposeNbFlowsNumberTest : public ::testing::TestWithParam<NumberCase> {};

// The number mode keeps exactly the asked number, evenly along the family.
TEST_P(QVRTqmImposeNbFlowsNumberTest, KeepsTheAskedNumber) {
  const NumberCase& c = GetParam();
  RectangleFlows rectangle(12, 10, HalfRows(10), {0.25, 3.25, 6.25, 9.25});
  rectangle.Engine().SetNbFlows(1, c.number);
  RunBoth(rectangle.Engine());
  EXPECT_EQ(rectangle.KeptHeights(), c.heights);
  EXPECT_GT(rectangle.Engine().GetDistance(1), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, QVRTqmImposeNbFlowsNumberTest,
    ::testing::Values(NumberCase{"two", 2, {0.0, 10.0}}, NumberCase{"three", 3, {0.0, 5.5, 10.0}},
                      NumberCase{"four", 4, {0.0, 3.5, 6.5, 10.0}}, NumberCase{"five", 5, {0.0, 2.5, 5.5, 7.5, 10.0}},
                      NumberCase{"six", 6, {0.0, 2.5, 4.5, 6.5, 8.5, 10.0}},
                      NumberCase{"eleven", 11, {0.0, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 10.0}},
                      NumberCase{"one", 1, {0.0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct FanCase {
  const char* name;
  int number;
  std::vector<double> feet;
};

class QVRTqmImposeNbFlowsFanTest : public ::testing::TestWithParam<FanCase> {};

// Gradient flows that start one unit apart on the left side of the rectangle and end bunched
// towards the bottom of its right side (height 10 (y / 10)^2): between two flows the gap grows
// or shrinks along the way, so their mean gap differs from their distance at the border. The
// number mode keeps flows whose feet on the left side are evenly spaced.
TEST_P(QVRTqmImposeNbFlowsFanTest, NumberModeSpacesTheFeetEvenlyAlongTheBorder) {
  const FanCase& c = GetParam();
  RectangleFlows rectangle(12, 10, {}, {0.25, 3.25, 6.25, 9.25});
  for (int y = 1; y <= 9; ++y)
    rectangle.Grid().AddFlow(rectangle.Gradient(), {QVRMathPoint(0, y, 0), QVRMathPoint(12, 0.1 * y * y, 0)});
  std::unique_ptr<QVRTqmImposeNbFlows> engine = rectangle.MakeEngine();
  engine->SetNbFlows(1, c.number);
  RunBoth(*engine);
  QVRRawCollint kept;
  engine->GetGrdFlowList(kept);
  std::vector<double> feet;
  for (int f : kept.Vector()) feet.push_back(rectangle.Height(f));
  std::sort(feet.begin(), feet.end());
  EXPECT_EQ(feet, c.feet);
}

INSTANTIATE_TEST_SUITE_P(Numbers, QVRTqmImposeNbFlowsFanTest,
                         ::testing::Values(FanCase{"three", 3, {0.0, 5.0, 10.0}},
                                           FanCase{"six", 6, {0.0, 2.0, 4.0, 6.0, 8.0, 10.0}},
                                           FanCase{"eleven", 11, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QVRTqmImposeNbFlowsTest, NumberZeroKeepsEveryFlowItsSpacingAllows) {
  RectangleFlows rectangle(12, 10, HalfRows(10), {0.25, 3.25, 6.25, 9.25});
  rectangle.Engine().SetNbFlows(1, 0);
  RunBoth(rectangle.Engine());
  // Twelve flows over a total gap length of 10: spacing 10 / 11, so every interior flow but the
  // first (0.5 from the border) is kept.
  EXPECT_EQ(rectangle.KeptHeights().size(), 11u);
  EXPECT_NEAR(rectangle.Engine().GetDistance(1), 10.0 / 11.0, 1e-9);
}

// The values mode picks every round(size / number)-th flow of the ordered list, the first and
// the last (the values themselves are not read).
TEST(QVRTqmImposeNbFlowsTest, ValuesModePicksEvenlyAlongTheOrderedFlows) {
  RectangleFlows rectangle(12, 10, HalfRows(10), {0.25, 3.25, 6.25, 9.25});
  double values[4] = {0.1, 0.2, 0.3, 0.4};
  rectangle.Engine().SetNbFlowsAndValues(1, 4, values);
  RunBoth(rectangle.Engine());
  EXPECT_EQ(rectangle.KeptHeights(), (std::vector<double>{0.0, 2.5, 5.5, 8.5, 10.0}));
}

TEST(QVRTqmImposeNbFlowsTest, OrderedListFollowsTheFlowsAcrossTheFamily) {
  RectangleFlows rectangle(12, 10, {7.5, 2.5, 5.5}, {0.25, 3.25, 6.25, 9.25});
  rectangle.Engine().SetDistance(1, 0.1);
  RunBoth(rectangle.Engine());
  QVRRawCollint kept;
  rectangle.Engine().GetGrdFlowList(kept);
  std::vector<double> heights;
  for (int f : kept.Vector()) heights.push_back(rectangle.Height(f));
  // One pack, in the order of the crossings along an iso flow, bottom to top.
  EXPECT_EQ(heights, (std::vector<double>{0.0, 2.5, 5.5, 7.5, 10.0}));
}

// ---------------------------------------------------------------------------------------------
// Failures and bad input.

struct FailureCase {
  const char* name;
  void (*prepare)(RectangleFlows& rectangle);
  int code;
};

class QVRTqmImposeNbFlowsFailureTest : public ::testing::TestWithParam<FailureCase> {};

// A failed run hands out nothing: no kept flow, no snapshot, no result points.
TEST_P(QVRTqmImposeNbFlowsFailureTest, FailedRunLeavesNothingBehind) {
  const FailureCase& c = GetParam();
  RectangleFlows rectangle(12, 10, HalfRows(10), {0.25, 3.25, 6.25, 9.25});
  ASSERT_EQ(rectangle.Engine().RunIso(), 0);
  c.prepare(rectangle);
  QVRTestDebugCapture capture;
  EXPECT_EQ(rectangle.Engine().RunGrd(), c.code);
  QVRRawCollint kept, snapshot;
  rectangle.Engine().GetGrdFlowList(kept);
  rectangle.Engine().GetGrdResult(snapshot);
  EXPECT_TRUE(kept.IsEmpty());
  EXPECT_TRUE(snapshot.IsEmpty());
  int count = -1;
  int* counts = nullptr;
  QVRMathPoint*** points = nullptr;
  rectangle.Engine().GetGrdFlows(count, counts, points);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(points, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, QVRTqmImposeNbFlowsFailureTest,
    ::testing::Values(
        FailureCase{"valuesModeWithoutNumber",
                    [](RectangleFlows& r) { r.Engine().SetNbFlowsAndValues(1, 0, nullptr); }, 1},
        FailureCase{"valuesModeWithNegativeNumber",
                    [](RectangleFlows& r) { r.Engine().SetNbFlowsAndValues(1, -3, nullptr); }, 1},
        FailureCase{"emptyFlowSet",
                    [](RectangleFlows& r) {
                      QVRTqmFlowSetPtr empty = r.Grid().NewSet();
                      r.Engine().ExchangeGrdFlows(1, empty);
                    },
                    1},
        FailureCase{"flowsWithoutPoints",
                    [](RectangleFlows& r) {
                      for (int f = 0; f < r.Gradient().count; ++f) RemoveFlowFromTriangles(f, r.Gradient());
                      r.Engine().ExchangeGrdFlows(1, const_cast<QVRTqmFlowSetPtr&>(r.GradientPtr()));
                    },
                    1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QVRTqmImposeNbFlowsTest, RunWithoutPolygonOrFlowSetFails) {
  QVRTqmImposeNbFlows noPolygon(nullptr, nullptr);
  EXPECT_EQ(noPolygon.RunGrd(), 1);
  EXPECT_EQ(noPolygon.RunIso(), 1);
  RectangleFlows rectangle(4, 4, {1.5}, {1.25});
  QVRTqmImposeNbFlows noFlows(&rectangle.Field().Factory(), rectangle.Field().Polygon());
  EXPECT_EQ(noFlows.RunGrd(), 1);
}

// After a failed run a new run starts clean and gives what a fresh engine gives.
TEST(QVRTqmImposeNbFlowsTest, RunAfterAFailedRunStartsClean) {
  RectangleFlows rectangle(12, 10, HalfRows(10), {0.25, 3.25, 6.25, 9.25});
  ASSERT_EQ(rectangle.Engine().RunIso(), 0);
  rectangle.Engine().SetNbFlowsAndValues(1, 0, nullptr);
  {
    QVRTestDebugCapture capture;
    ASSERT_EQ(rectangle.Engine().RunGrd(), 1);
  }
  rectangle.Engine().SetDistance(1, 3.0);
  ASSERT_EQ(rectangle.Engine().RunGrd(), 0);
  std::vector<double> second = rectangle.KeptHeights();
  RectangleFlows fresh(12, 10, HalfRows(10), {0.25, 3.25, 6.25, 9.25});
  fresh.Engine().SetDistance(1, 3.0);
  RunBoth(fresh.Engine());
  EXPECT_EQ(second, fresh.KeptHeights());
  QVRRawCollint snapshot;
  rectangle.Engine().GetGrdResult(snapshot);
  EXPECT_EQ(snapshot.Size(), static_cast<int>(second.size()));
}

TEST(QVRTqmImposeNbFlowsTest, TriangleMarksOfTheWrongSizeAreIgnored) {
  RectangleFlows rectangle(12, 10, HalfRows(10), {0.25, 3.25, 6.25, 9.25});
  rectangle.Engine().SetDistance(1, 3.0);
  // Marks everywhere would hide every neighbour; one entry short they are not taken.
  std::vector<int> marks(rectangle.Field().TriangleCount(), 1);
  rectangle.Engine().SetTriangleMarks(1, static_cast<int>(marks.size()) - 1, marks.data());
  rectangle.Engine().SetTriangleMarks(2, static_cast<int>(marks.size()), nullptr);
  RunBoth(rectangle.Engine());
  EXPECT_EQ(rectangle.KeptHeights(), (std::vector<double>{0.0, 3.5, 6.5, 10.0}));
}

// Imposed-point mode: every flow is kept, the seed flows first and last, without ordering.
TEST(QVRTqmImposeNbFlowsTest, ExternalDataKeepsEveryFlowBetweenTheSeeds) {
  RectangleFlows rectangle(12, 10, HalfRows(8), {0.25, 3.25});
  rectangle.Gradient().firstList.RemoveAll();
  rectangle.Gradient().firstList.Append(3);
  rectangle.Gradient().firstList.Append(7);
  rectangle.Engine().ExchangeGrdFlows(1, const_cast<QVRTqmFlowSetPtr&>(rectangle.GradientPtr()));
  rectangle.Engine().SetExternalData(nullptr);
  ASSERT_EQ(rectangle.Engine().RunGrd(), 0);
  QVRRawCollint kept;
  QVRTqmSegmentMasks masks;
  rectangle.Engine().GetGrdFlowList(kept, &masks);
  EXPECT_EQ(kept.Vector(), (std::vector<int>{3, 2, 3, 4, 5, 6, 7, 8, 9, 7}));
  for (int f : kept.Vector()) EXPECT_TRUE(QVRTqmIsSegmentKept(masks, f, 1));
  EXPECT_FALSE(QVRTqmIsSegmentKept(masks, 0, 1));
  // A number beyond the set keeps the flows that exist.
  rectangle.Engine().SetNbFlowsAndValues(1, 50, nullptr);
  ASSERT_EQ(rectangle.Engine().RunGrd(), 0);
  rectangle.Engine().GetGrdFlowList(kept);
  EXPECT_EQ(kept.Size(), 10);
}

// ---------------------------------------------------------------------------------------------
// Results.

// Two null slots separate the disjoint pieces of a kept flow.
TEST(QVRTqmImposeNbFlowsTest, ResultPointsBreakBetweenDisjointPieces) {
  RectangleFlows rectangle(4, 4, {}, {0.25});
  int broken = rectangle.Gradient().count++;
  rectangle.Gradient().EnsureFlowSlot(broken);
  rectangle.Grid().ExtendFlow(rectangle.Gradient(), broken, {QVRMathPoint(0.5, 0.5, 0), QVRMathPoint(1.5, 0.5, 0)});
  rectangle.Grid().ExtendFlow(rectangle.Gradient(), broken, {QVRMathPoint(2.5, 0.5, 0), QVRMathPoint(3.5, 0.5, 0)});
  rectangle.Engine().ExchangeGrdFlows(1, const_cast<QVRTqmFlowSetPtr&>(rectangle.GradientPtr()));
  rectangle.Engine().SetExternalData(nullptr);
  ASSERT_EQ(rectangle.Engine().RunGrd(), 0);
  QVRRawCollint kept;
  rectangle.Engine().GetGrdFlowList(kept);
  ASSERT_EQ(kept.Vector(), (std::vector<int>{0, broken, 1}));
  int count = 0;
  int* counts = nullptr;
  QVRMathPoint*** points = nullptr;
  rectangle.Engine().GetGrdFlows(count, counts, points);
  ASSERT_EQ(count, 3);
  // Four segments (eight points) and one jump: ten slots.
  ASSERT_EQ(counts[1], 10);
  const double xs[10] = {0.5, 1.0, 1.0, 1.5, -1, -1, 2.5, 3.0, 3.0, 3.5};
  for (int k = 0; k < 10; ++k) {
    SCOPED_TRACE(k);
    if (xs[k] < 0) {
      EXPECT_EQ(points[1][k], nullptr);
    } else {
      ASSERT_NE(points[1][k], nullptr);
      EXPECT_DOUBLE_EQ(points[1][k]->x(), xs[k]);
    }
  }
  // A border flow of four segments without jump: eight points, no null slot.
  ASSERT_EQ(counts[0], 8);
  for (int k = 0; k < 8; ++k) EXPECT_NE(points[0][k], nullptr);
}

TEST(QVRTqmImposeNbFlowsTest, InitialFlowsAreNewArraysForTheCaller) {
  RectangleFlows rectangle(4, 4, {}, {});
  int count = -1;
  int* counts = nullptr;
  QVRMathPoint*** points = nullptr;
  rectangle.Engine().GetInitialFlows(count, counts, points);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(counts, nullptr);
  EXPECT_EQ(points, nullptr);

  QVRTqmFlowSetPtr border = rectangle.Grid().NewSet();
  rectangle.Grid().AddFlow(*border, {QVRMathPoint(1.25, 1.25, 0), QVRMathPoint(2.75, 1.25, 0)});
  rectangle.Engine().SetInitialFlows(border);
  rectangle.Engine().GetInitialFlows(count, counts, points);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(counts[0], border->points[0].Size() / 3);
  EXPECT_DOUBLE_EQ(points[0][0]->x(), 1.25);
  EXPECT_DOUBLE_EQ(points[0][counts[0] - 1]->x(), 2.75);
  for (int k = 0; k < counts[0]; ++k) delete points[0][k];
  delete[] points[0];
  delete[] points;
  delete[] counts;
  QVRRawCollint indices;
  rectangle.Engine().GetFlowIndices(indices);
  EXPECT_EQ(indices.Vector(), (std::vector<int>{0}));
}

// The flow sets are shared: the engine's set is the caller's, it outlives the engine, and
// flows added by the engine are seen by every holder.
TEST(QVRTqmImposeNbFlowsTest, FlowSetsAreSharedWithTheirOtherHolders) {
  RectangleFlows rectangle(12, 10, HalfRows(10), {0.25, 3.25, 6.25, 9.25});
  QVRTqmFlowSetPtr held;
  rectangle.Engine().ExchangeGrdFlows(0, held);
  EXPECT_EQ(held.get(), rectangle.GradientPtr().get());
  rectangle.Engine().SetDistance(1, 3.0);
  RunBoth(rectangle.Engine());
  int before = held->count;

  QVRTqmFlowSet added;
  added.Reset(0, rectangle.Grid().TriangleCount());
  rectangle.Grid().AddFlow(added, {QVRMathPoint(0, 5.2, 0), QVRMathPoint(12, 5.2, 0)});
  rectangle.Engine().AddFlow(1, added, -1);
  EXPECT_EQ(held->count, before + 1);
  EXPECT_DOUBLE_EQ(held->points[before][2], 5.2);

  rectangle.DropEngine();
  EXPECT_EQ(held->count, before + 1);
  EXPECT_EQ(held->triangles[before].Size(), added.triangles[0].Size());
}

// ---------------------------------------------------------------------------------------------
// Adding and removing flows.

TEST(QVRTqmImposeNbFlowsTest, AddedFlowTakesItsPlaceBetweenItsNeighbours) {
  RectangleFlows rectangle(12, 10, HalfRows(10), {0.25, 3.25, 6.25, 9.25});
  rectangle.Engine().SetDistance(1, 3.0);
  RunBoth(rectangle.Engine());
  ASSERT_EQ(rectangle.KeptHeights(), (std::vector<double>{0.0, 3.5, 6.5, 10.0}));

  // A new flow at 5.2, traced right to left: it runs beside 5.5 and goes before 6.5.
  QVRTqmFlowSet added;
  added.Reset(0, rectangle.Grid().TriangleCount());
  rectangle.Grid().AddFlow(added, {QVRMathPoint(12, 5.2, 0), QVRMathPoint(0, 5.2, 0)});
  int n = rectangle.Gradient().count;
  rectangle.Engine().AddFlow(1, added, -1);
  QVRRawCollint kept;
  QVRTqmSegmentMasks masks;
  rectangle.Engine().GetGrdFlowList(kept, &masks);
  std::vector<double> heights;
  for (int f : kept.Vector()) heights.push_back(rectangle.Height(f));
  EXPECT_EQ(heights, (std::vector<double>{0.0, 3.5, 5.2, 6.5, 10.0}));
  // Oriented like its neighbour, all its segments kept, registered in its triangles.
  EXPECT_LT(rectangle.Gradient().points[n][1], rectangle.Gradient().points[n][4]);
  for (int k = 1; k <= rectangle.Gradient().triangles[n].Size(); ++k) EXPECT_TRUE(QVRTqmIsSegmentKept(masks, n, k));
  int t = rectangle.Gradient().triangles[n][1];
  EXPECT_TRUE(Contains(rectangle.Gradient().segmentFlows[t - 1], n));

  // Back to the count runs' result: the flow stays in the set, unlisted.
  rectangle.Engine().ResetFlows();
  EXPECT_EQ(rectangle.KeptHeights(), (std::vector<double>{0.0, 3.5, 6.5, 10.0}));
  EXPECT_EQ(rectangle.Gradient().count, n + 1);
  // A second addition gets a number of its own.
  rectangle.Engine().AddFlow(1, added, -1);
  EXPECT_EQ(rectangle.Gradient().count, n + 2);
  rectangle.Engine().GetGrdFlowList(kept);
  EXPECT_TRUE(Contains(kept, n + 1));
  EXPECT_FALSE(Contains(kept, n));
}

TEST(QVRTqmImposeNbFlowsTest, AddedFlowNextToAMissingHintGoesFirstInTheOrderedList) {
  RectangleFlows rectangle(12, 10, HalfRows(10), {0.25, 3.25, 6.25, 9.25});
  rectangle.Engine().SetDistance(1, 3.0);
  RunBoth(rectangle.Engine());
  QVRTqmFlowSet added;
  added.Reset(0, rectangle.Grid().TriangleCount());
  rectangle.Grid().AddFlow(added, {QVRMathPoint(0, 1.2, 0), QVRMathPoint(12, 1.2, 0)});
  int n = rectangle.Gradient().count;
  rectangle.Engine().AddFlow(1, added, 999);
  QVRRawCollint kept;
  rectangle.Engine().GetGrdFlowList(kept);
  // Just before the first kept flow, which is a seed flow: so just after it.
  EXPECT_EQ(kept[2], n);
}

struct RemoveCase {
  const char* name;
  QVRMathPoint point;
  double removedHeight;
};

class QVRTqmImposeNbFlowsRemoveTest : public ::testing::TestWithParam<RemoveCase> {};

// The kept flow passing nearest the point leaves the kept list, wherever the point lies on
// the polygon (inside a triangle, on an edge, on a vertex).
TEST_P(QVRTqmImposeNbFlowsRemoveTest, RemovesTheNearestKeptFlow) {
  const RemoveCase& c = GetParam();
  RectangleFlows rectangle(12, 10, HalfRows(10), {0.25, 3.25, 6.25, 9.25});
  rectangle.Engine().SetDistance(1, 3.0);
  RunBoth(rectangle.Engine());
  double point[3] = {c.point.x(), c.point.y(), c.point.z()};
  rectangle.Engine().RemoveFlow(1, point);
  std::vector<double> heights = rectangle.KeptHeights();
  EXPECT_EQ(std::count(heights.begin(), heights.end(), c.removedHeight), 0);
  EXPECT_EQ(heights.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Points, QVRTqmImposeNbFlowsRemoveTest,
                         ::testing::Values(RemoveCase{"insideATriangle", QVRMathPoint(4.3, 3.6, 0), 3.5},
                                           RemoveCase{"onAnEdge", QVRMathPoint(5.0, 6.4, 0), 6.5},
                                           RemoveCase{"onAVertex", QVRMathPoint(7.0, 7.0, 0), 6.5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QVRTqmImposeNbFlowsTest, RemoveFlowsSparesTheSeedFlows) {
  RectangleFlows rectangle(12, 10, HalfRows(10), {0.25, 3.25, 6.25, 9.25});
  rectangle.Engine().SetDistance(1, 3.0);
  RunBoth(rectangle.Engine());
  QVRRawCollint kept;
  rectangle.Engine().GetGrdFlowList(kept);
  rectangle.Engine().RemoveFlows(1, kept);
  rectangle.Engine().GetGrdFlowList(kept);
  EXPECT_EQ(kept.Vector(), (std::vector<int>{0, 1}));
}

// An iso family left with a single kept flow gets back the middle flow of the given list; a
// list of one entry has no middle to give.
TEST(QVRTqmImposeNbFlowsTest, RemoveFlowsKeepsTwoIsoFlowsWhenItCan) {
  RectangleFlows rectangle(12, 10, HalfRows(10), {0.25, 3.25, 6.25, 9.25});
  rectangle.Iso().firstList.RemoveAll();
  QVRTqmFlowSetPtr iso;
  rectangle.Engine().ExchangeIsoFlows(0, iso);
  rectangle.Engine().ExchangeIsoFlows(1, iso);
  rectangle.Engine().SetDistance(2, 0.1);
  RunBoth(rectangle.Engine());
  QVRRawCollint kept;
  rectangle.Engine().GetIsoFlowList(kept);
  ASSERT_GE(kept.Size(), 4);
  QVRRawCollint allButFirst = kept;
  allButFirst.RemovePosition(1);
  rectangle.Engine().RemoveFlows(2, allButFirst);
  rectangle.Engine().GetIsoFlowList(kept);
  ASSERT_EQ(kept.Size(), 2);
  EXPECT_EQ(kept[2], allButFirst[allButFirst.Size() / 2]);
  QVRRawCollint one;
  one.Append(kept[2]);
  rectangle.Engine().RemoveFlows(2, one);
  rectangle.Engine().GetIsoFlowList(kept);
  EXPECT_EQ(kept.Size(), 1);
}

// ---------------------------------------------------------------------------------------------
// Passes.

// The fitting pass cuts the end of a kept flow where its neighbour runs into it.
TEST(QVRTqmImposeNbFlowsTest, FittingPassTrimsTheEndThatRunsIntoANeighbour) {
  for (bool fitting : {false, true}) {
    SCOPED_TRACE(fitting ? "fitting" : "no fitting");
    RectangleFlows rectangle(12, 10, {5.5}, {0.25, 3.25, 6.25, 9.25});
    // It rises from 4 and runs at 0.04 below the flow at 5.5 from x = 10 on.
    int slanted = rectangle.Grid().AddFlow(
        rectangle.Gradient(), {QVRMathPoint(0, 4.0, 0), QVRMathPoint(10, 5.46, 0), QVRMathPoint(12, 5.46, 0)});
    std::unique_ptr<QVRTqmImposeNbFlows> engine = rectangle.MakeEngine();
    if (fitting) engine->SetFittingMode(1);
    engine->SetDistance(1, 0.1);
    ASSERT_EQ(engine->RunIso(), 0);
    ASSERT_EQ(engine->RunGrd(), 0);
    QVRRawCollint kept;
    QVRTqmSegmentMasks masks;
    engine->GetGrdFlowList(kept, &masks);
    ASSERT_EQ(kept.Vector(), (std::vector<int>{0, slanted, 2, 1}));
    const QVRRawCollint& mask = masks[2];
    EXPECT_EQ(mask[1], 1);
    for (int k = mask.Size() - 3; k <= mask.Size(); ++k) EXPECT_EQ(mask[k], fitting ? 0 : 1) << "segment " << k;
    EXPECT_EQ(mask[mask.Size() - 6], 1);
    for (int k = 1; k <= masks[slanted].Size(); ++k) EXPECT_EQ(masks[slanted][k], 1) << "segment " << k;
  }
}

// A closed hole border that at most two kept flows reach gets, in their place, the flows
// nearest to four vertices spread along it.
TEST(QVRTqmImposeNbFlowsTest, LocalisationPassMovesFlowsOntoAPoorlyReachedBorder) {
  RectangleFlows rectangle(12, 10, HalfRows(10), {0.25, 3.25, 6.25, 9.25});
  // The border of the cells [4, 8] x [3, 7], as a vertex loop and as a border flow along it.
  auto vertex = [](int i, int j) { return j * 13 + i + 1; };
  QVRRawCollint loop;
  for (int i = 4; i < 8; ++i) loop.Append(vertex(i, 3));
  for (int j = 3; j < 7; ++j) loop.Append(vertex(8, j));
  for (int i = 8; i > 4; --i) loop.Append(vertex(i, 7));
  for (int j = 7; j > 3; --j) loop.Append(vertex(4, j));
  QVRTqmFlowSetPtr border = rectangle.Grid().NewSet();
  rectangle.Grid().AddFlow(*border, {QVRMathPoint(4, 3, 0), QVRMathPoint(8, 3, 0), QVRMathPoint(8, 7, 0),
                                     QVRMathPoint(4, 7, 0), QVRMathPoint(4, 3, 0)});
  QVRTqmImposeNbFlows& engine = rectangle.Engine();
  engine.SetBoundaryData(QVRRawCollint(), 1, rectangle.Field().MeshData().m_initialLoops, 1, &loop);
  engine.SetInitialFlows(border);
  engine.SetLocalisationPass(1);
  engine.SetDistance(1, 3.0);
  RunBoth(engine);
  // Distance 3 keeps 3.5 and 6.5, the only two reaching the border: they make way for 2.5 and
  // 6.5, nearest to the corners (4, 3) and (8, 3), and (8, 7) and (4, 7).
  EXPECT_EQ(rectangle.KeptHeights(), (std::vector<double>{0.0, 2.5, 6.5, 10.0}));

  RectangleFlows dense(12, 10, HalfRows(10), {0.25, 3.25, 6.25, 9.25});
  dense.Engine().SetBoundaryData(QVRRawCollint(), 1, dense.Field().MeshData().m_initialLoops, 1, &loop);
  dense.Engine().SetInitialFlows(border);
  dense.Engine().SetLocalisationPass(1);
  dense.Engine().SetDistance(1, 1.0);
  RunBoth(dense.Engine());
  EXPECT_EQ(dense.KeptHeights(), (std::vector<double>{0.0, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5, 8.5, 9.5, 10.0}))
      << "a border reached by more than two kept flows is left alone";
}

// A point constraint that kept gradient flows reach but no kept iso flow surrounds gets an iso
// flow of the ordered list inserted next to it.
TEST(QVRTqmImposeNbFlowsTest, BigValenceInsertsAnIsoFlowNearAPointConstraint) {
  RectangleFlows rectangle(12, 10, HalfRows(10), HalfRows(12));
  QVRTqmP2QConstraint* point = rectangle.Field().AddConstraint({5 * 13 + 6 + 1}, 0.5, false);
  ASSERT_NE(point, nullptr);
  QVRTqmImposeNbFlows& engine = rectangle.Engine();
  engine.SetP2QConstraints(&rectangle.Field().Constraints());
  engine.SetFittingMode(1);
  engine.SetDistance(1, 3.0);
  engine.SetDistance(2, 8.0);
  ASSERT_EQ(engine.RunIso(), 0);
  QVRRawCollint iso;
  engine.GetIsoFlowList(iso);
  ASSERT_EQ(iso.Vector(), (std::vector<int>{0, 1})) << "only the border iso flows are kept";
  ASSERT_EQ(engine.RunGrd(), 0);
  engine.GetIsoFlowList(iso);
  ASSERT_GE(iso.Size(), 3);
  ASSERT_LE(iso.Size(), 2 + 5);
  std::set<int> distinct(iso.Vector().begin(), iso.Vector().end());
  EXPECT_EQ(static_cast<int>(distinct.size()), iso.Size());
  EXPECT_TRUE(distinct.count(0) && distinct.count(1)) << "the border iso flows stay";
}
