/*
 * Runs the flow intersection on a flat rectangle of unit cells and checks the nodes made where
 * kept flows of three families cross. GridIntersection owns the sets, kept lists, masks and flags
 * that the input points to. A test adds its flows first, then calls Run, or takes Input, alters it
 * and runs the intersection itself. Results are read from the shared node data, and the run may
 * also shorten the kept lists. Flows lie at known heights and abscissae, so node counts follow by
 * hand: 2 gradient and 3 iso flows give 6.
 */
#include "QVRTqmFlowIntersection.h"

#include "QVRTestDebugCapture.h"
#include "QVRTestFlowField.h"
#include "QVRTestGridFlows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr double kFloatTolerance = 1.0e-5;

// Kept flows on the rectangle [0, nx] x [0, ny] of unit cells: gradient flows along +x at the
// given heights, iso flows along +y at the given abscissae, constraint flows along closed
// polylines. Every flow is kept, every segment unmasked.
class GridIntersection {
public:
  // The grid that cuts flows into triangles and the field that supplies the polygon are built with
  // the same dimensions. They have to agree, since the triangle numbers stored in the flows are
  // used with that polygon.
  GridIntersection(int nx, int ny)
      : m_nx(nx), m_ny(ny), m_grid(nx, ny, 1.0, 1.0),
        m_field(QVRTestMeshes::Rectangle(nx, ny, 1.0, 1.0), [](const QVRMathPoint&) { return QVRMathVector(1, 0, 0); }) {
    for (QVRTqmFlowSetPtr& set : m_sets) set = m_grid.NewSet();
    // One flag per triangle, at index t - 1 for triangle t.
    m_holeFill.assign(m_grid.TriangleCount(), 0);
    m_nodeFlags.assign(m_grid.TriangleCount(), 0);
  }

  // A negative x1 stands for the right border, so AddGradient(2.5) spans the whole width. Explicit
  // ends make a shorter flow.
  int AddGradient(double y, double x0 = 0.0, double x1 = -1.0) {
    return Add(QVRTqmIntersectGradient, {QVRMathPoint(x0, y, 0), QVRMathPoint(x1 < 0 ? m_nx : x1, y, 0)});
  }
  // Runs from bottom to top, which is why the tests expect node lists of iso flows to rise in y.
  int AddIso(double x) { return Add(QVRTqmIntersectIso, {QVRMathPoint(x, 0, 0), QVRMathPoint(x, m_ny, 0)}); }
  // The polyline is not closed here; the caller repeats the first point at the end.
  int AddConstraint(const std::vector<QVRMathPoint>& loop) { return Add(QVRTqmIntersectConstraint, loop); }

  QVRTqmFlowSet& Set(int family) { return *m_sets[family]; }
  QVRRawCollint& Kept(int family) { return m_kept[family]; }
  QVRTqmIntersectionNodes& Nodes() { return m_nodes; }
  std::vector<int>& NodeFlags() { return m_nodeFlags; }

  // The input mostly holds pointers into this object. It must not outlive the object, and kept
  // lists edited after this call are still seen through it.
  QVRTqmIntersectionInput Input() {
    QVRTqmIntersectionInput input;
    input.factory = &m_field.Factory();
    input.polygon = m_field.Polygon();
    input.tolerance = m_field.Factory().GetToleranceObject()->GetLength();
    input.triangleCount = m_grid.TriangleCount();
    for (int family = 0; family < 3; ++family) {
      input.families[family].flows = m_sets[family];
      input.families[family].kept = &m_kept[family];
      // Constraint flows have no masks, so the third family gets null.
      input.families[family].masks = family < 2 ? &m_masks[family] : nullptr;
    }
    input.holeFillFlags = &m_holeFill;
    input.nodeFlags = &m_nodeFlags;
    return input;
  }

  int Run() {
    // Filled again on each run.
    m_input = Input();
    QVRTqmFlowIntersection intersection(m_input, m_nodes);
    return intersection.RunIntersection();
  }

  // Squared distance from p to the polyline of flow f of the family.
  double DistanceToFlow(int family, int f, const QVRMathPoint& p) const {
    const QVRRawColldouble& points = m_sets[family]->points[f];
    // A flow without points keeps this start value and so fails the tolerance check.
    double best = 1e300;
    for (int k = 1; 6 * k <= points.Size(); ++k) {
      // These lists are indexed from 1: segment k holds its start at 6k - 5 to 6k - 3 and its end
      // at 6k - 2 to 6k. For k = 1 that is entries 1 to 6.
      QVRMathPoint a(points[6 * k - 5], points[6 * k - 4], points[6 * k - 3]);
      QVRMathPoint b(points[6 * k - 2], points[6 * k - 1], points[6 * k]);
      QVRMathVector ab = b - a;
      // The projection is clamped to the segment, so a point beyond an end is measured to that
      // end. A zero-length segment uses 0, which avoids dividing by zero.
      double u = ab.SquareNorm() > 0 ? std::clamp((p - a).Dot(ab) / ab.SquareNorm(), 0.0, 1.0) : 0.0;
      best = std::min(best, p.SquareDistanceTo(a + ab * u));
    }
    return std::sqrt(best);
  }

private:
  int Add(int family, const std::vector<QVRMathPoint>& polyline) {
    int f = m_grid.AddFlow(*m_sets[family], polyline);
    m_kept[family].Append(f);
    if (family < 2) {
      // Masks are found by flow index, so there must be a slot for f. Each mask has one entry per
      // triangle the flow crosses, that is, one per segment.
      m_masks[family].resize(f + 1);
      m_masks[family][f].SetSize(m_sets[family]->triangles[f].Size());
      for (int& entry : m_masks[family][f].Vector()) entry = 1;
    }
    return f;
  }

  int m_nx, m_ny;
  QVRTestGridFlows m_grid;
  QVRTestFlowField m_field;
  QVRTqmFlowSetPtr m_sets[3];
  QVRRawCollint m_kept[3];
  QVRTqmSegmentMasks m_masks[2];
  std::vector<int> m_holeFill;
  std::vector<int> m_nodeFlags;
  QVRTqmIntersectionInput m_input;
  QVRTqmIntersectionNodes m_nodes;
};

// Records lie in one flat list indexed from 1, recordWidth entries per node. With width w, node 2
// has its type at w + 1 and its two flows at w + 2 and w + 3.
int Type(const QVRTqmIntersectionNodes& nodes, int n) { return nodes.records[nodes.recordWidth * (n - 1) + 1]; }
int FirstFlow(const QVRTqmIntersectionNodes& nodes, int n) { return nodes.records[nodes.recordWidth * (n - 1) + 2]; }
int SecondFlow(const QVRTqmIntersectionNodes& nodes, int n) { return nodes.records[nodes.recordWidth * (n - 1) + 3]; }

// The families a node type names.
std::pair<int, int> FamiliesOf(int type) {
  // The order matters, because the first flow of a record is looked up in the first family and the
  // second flow in the second. Types 1 and 3 name the same two families the other way round.
  switch (type) {
    case 1: return {QVRTqmIntersectGradient, QVRTqmIntersectIso};
    case 2: return {QVRTqmIntersectGradient, QVRTqmIntersectConstraint};
    case 3: return {QVRTqmIntersectIso, QVRTqmIntersectGradient};
    case 4: return {QVRTqmIntersectIso, QVRTqmIntersectConstraint};
    case 5: return {QVRTqmIntersectConstraint, QVRTqmIntersectGradient};
    default: return {QVRTqmIntersectConstraint, QVRTqmIntersectIso};
  }
}

void ExpectNodesOnTheirFlows(GridIntersection& grid) {
  const QVRTqmIntersectionNodes& nodes = grid.Nodes();
  for (int n = 1; n <= nodes.GetNbNodes(); ++n) {
    SCOPED_TRACE("node " + std::to_string(n));
    auto [first, second] = FamiliesOf(Type(nodes, n));
    EXPECT_LT(grid.DistanceToFlow(first, FirstFlow(nodes, n), nodes.GetNode(n)), kFloatTolerance);
    EXPECT_LT(grid.DistanceToFlow(second, SecondFlow(nodes, n), nodes.GetNode(n)), kFloatTolerance);
  }
}

}  // namespace

struct GridCase {
  // Used as the suffix of the generated test name, where GoogleTest accepts only letters, digits
  // and underscores.
  const char* name;
  std::vector<double> heights;
  std::vector<double> abscissae;
};

class QVRTqmFlowIntersectionGridTest : public ::testing::TestWithParam<GridCase> {};

// n gradient and m iso flows give n x m nodes, each on both of its flows, listed along each
// flow in its direction; the border flows meet at the corners on polygon vertices.
TEST_P(QVRTqmFlowIntersectionGridTest, CrossesEveryPairOnce) {
  const GridCase& c = GetParam();
  // The case with border flows uses the heights 0 and 10 and the abscissae 0 and 12, so this size
  // and that case must change together.
  GridIntersection grid(12, 10);
  for (double y : c.heights) grid.AddGradient(y);
  for (double x : c.abscissae) grid.AddIso(x);
  ASSERT_EQ(grid.Run(), 0);
  const QVRTqmIntersectionNodes& nodes = grid.Nodes();
  const size_t n = c.heights.size(), m = c.abscissae.size();
  EXPECT_EQ(nodes.GetNbNodes(), static_cast<int>(n * m));
  ExpectNodesOnTheirFlows(grid);
  // One crossing makes one node of type 1; it is not recorded again as type 3 from the iso side.
  for (int node = 1; node <= nodes.GetNbNodes(); ++node) EXPECT_EQ(Type(nodes, node), 1);
  for (size_t i = 0; i < n; ++i) {
    // Lists follow the position in the kept list. It equals the flow index here because flows were
    // kept in the order they were added.
    const QVRRawCollint& list = nodes.nodeLists[QVRTqmIntersectGradient][i];
    ASSERT_EQ(list.Size(), static_cast<int>(m));
    // The strict comparison checks the order and also rules out a node listed twice in a row.
    for (int k = 2; k <= list.Size(); ++k) EXPECT_LT(nodes.GetNode(list[k - 1]).x(), nodes.GetNode(list[k]).x());
  }
  for (size_t j = 0; j < m; ++j) {
    const QVRRawCollint& list = nodes.nodeLists[QVRTqmIntersectIso][j];
    ASSERT_EQ(list.Size(), static_cast<int>(n));
    for (int k = 2; k <= list.Size(); ++k) EXPECT_LT(nodes.GetNode(list[k - 1]).y(), nodes.GetNode(list[k]).y());
  }
  for (int family = 0; family < 3; ++family) EXPECT_TRUE(nodes.rejected[family].IsEmpty());
}

// The cases expect 6, 20, 16 and 4 nodes. In the last one the flows at 2.0 and 3.0 run along cell
// edges instead of through triangles.
INSTANTIATE_TEST_SUITE_P(
    Grids, QVRTqmFlowIntersectionGridTest,
    ::testing::Values(GridCase{"twoByThree", {2.5, 7.5}, {1.25, 5.25, 9.25}},
                      GridCase{"fiveByFour", {0.5, 2.5, 4.5, 6.5, 8.5}, {0.25, 3.25, 6.25, 11.75}},
                      GridCase{"withBorderFlows", {0.0, 3.5, 6.5, 10.0}, {0.0, 4.25, 8.25, 12.0}},
                      GridCase{"onGridLines", {2.0, 5.5}, {3.0, 7.25}}),
    [](const auto& info) { return std::string(info.param.name); });

// A closed constraint flow adds its crossings with both families: two per flow that passes
// through it. Those nodes carry constraint mark 1 and the loop lists its first node again.
TEST(QVRTqmFlowIntersectionTest, ConstraintFlowAddsItsBorderNodes) {
  GridIntersection grid(12, 10);
  std::vector<double> heights{1.5, 3.5, 5.5, 8.5}, abscissae{1.25, 4.25, 6.25, 10.25};
  for (double y : heights) grid.AddGradient(y);
  for (double x : abscissae) grid.AddIso(x);
  // The loop spans x from 3.3 to 7.6 and y from 2.6 to 6.7. Heights 1.5 and 8.5 and abscissae 1.25
  // and 10.25 pass outside it and add nothing.
  grid.AddConstraint({QVRMathPoint(3.3, 2.6, 0), QVRMathPoint(7.6, 2.6, 0), QVRMathPoint(7.6, 6.7, 0),
                      QVRMathPoint(3.3, 6.7, 0), QVRMathPoint(3.3, 2.6, 0)});
  ASSERT_EQ(grid.Run(), 0);
  const QVRTqmIntersectionNodes& nodes = grid.Nodes();
  // 4 x 4 grid nodes; heights 3.5 and 5.5 and abscissae 4.25 and 6.25 cross the loop twice.
  EXPECT_EQ(nodes.GetNbNodes(), 16 + 2 * 2 + 2 * 2);
  ExpectNodesOnTheirFlows(grid);
  const QVRRawCollint& loop = nodes.nodeLists[QVRTqmIntersectConstraint][0];
  ASSERT_EQ(loop.Size(), 8 + 1);
  EXPECT_EQ(loop[1], loop[loop.Size()]);
  int onConstraint = 0;
  for (int n = 1; n <= nodes.GetNbNodes(); ++n) {
    // Locate gives a position counted from 1, and 0 when the number is absent.
    bool listed = loop.Locate(n) != 0;
    EXPECT_EQ(nodes.constraintMarks[n - 1], listed ? 1 : 0) << "node " << n;
    onConstraint += listed;
    EXPECT_TRUE(Type(nodes, n) == 1 || Type(nodes, n) == 2 || Type(nodes, n) == 4) << "node " << n;
  }
  // The list has nine entries but the first node stands in it twice, which leaves eight different
  // nodes.
  EXPECT_EQ(onConstraint, 8);
}

// A flow that meets a single flow of the other family cannot bound a face: it is dropped from
// its kept list and the intersection runs again without it.
TEST(QVRTqmFlowIntersectionTest, FlowWithOneNodeIsDropped) {
  GridIntersection grid(12, 10);
  for (double y : {2.5, 7.5}) grid.AddGradient(y);
  // Reaching only from x = 0.5 to 3.0, this flow meets the iso flow at 1.25 and neither of the
  // others.
  int shortFlow = grid.AddGradient(5.5, 0.5, 3.0);
  for (double x : {1.25, 6.25, 9.25}) grid.AddIso(x);
  ASSERT_EQ(grid.Run(), 0);
  // Two full gradient flows times three iso flows; the single node of the short flow is gone after
  // the second pass.
  EXPECT_EQ(grid.Nodes().GetNbNodes(), 6);
  EXPECT_EQ(grid.Kept(QVRTqmIntersectGradient).Locate(shortFlow), 0);
  // A dropped flow leaves the kept list without being reported as rejected.
  EXPECT_TRUE(grid.Nodes().rejected[QVRTqmIntersectGradient].IsEmpty());
  // Its triangles hold no node any more.
  for (int t : grid.Set(QVRTqmIntersectGradient).triangles[shortFlow].Vector())
    EXPECT_EQ(grid.NodeFlags()[t - 1], 0) << "triangle " << t;
}

// Crossings closer than the resolution make one node; a later crossing within the resolution
// of two nodes takes the first made.
TEST(QVRTqmFlowIntersectionTest, CloseCrossingsShareTheFirstNode) {
  GridIntersection grid(12, 10);
  for (double y : {2.5, 7.5}) grid.AddGradient(y);
  int a = grid.AddIso(4.25);
  // This flow is 0.0006 from each neighbour, while the neighbours are 0.0012 apart. The expected
  // result needs a resolution between those two distances.
  int middle = grid.AddIso(4.2506);
  int b = grid.AddIso(4.2512);
  ASSERT_EQ(grid.Run(), 0);
  const QVRTqmIntersectionNodes& nodes = grid.Nodes();
  // Two gradient flows times two distinct iso positions, not three.
  EXPECT_EQ(nodes.GetNbNodes(), 4);
  const QVRRawCollint& listA = nodes.nodeLists[QVRTqmIntersectIso][a];
  const QVRRawCollint& listMiddle = nodes.nodeLists[QVRTqmIntersectIso][middle];
  const QVRRawCollint& listB = nodes.nodeLists[QVRTqmIntersectIso][b];
  EXPECT_EQ(listMiddle, listA);
  EXPECT_NE(listB, listA);
  // The shared node is listed once along the gradient flow, although two iso flows pass through
  // it.
  EXPECT_EQ(nodes.nodeLists[QVRTqmIntersectGradient][0].Size(), 2);
}

TEST(QVRTqmFlowIntersectionTest, SeparatorsGetEmptyListsAndAreNeverRejected) {
  GridIntersection grid(12, 10);
  grid.AddGradient(2.5);
  // The value -99 separates groups of flows and names none. The kept list becomes 0, -99, 1, so
  // the second flow is at position 2 although its index is 1.
  grid.Kept(QVRTqmIntersectGradient).Append(-99);
  grid.AddGradient(7.5);
  for (double x : {1.25, 6.25}) grid.AddIso(x);
  ASSERT_EQ(grid.Run(), 0);
  ASSERT_EQ(grid.Nodes().nodeLists[QVRTqmIntersectGradient].size(), 3u);
  EXPECT_TRUE(grid.Nodes().nodeLists[QVRTqmIntersectGradient][1].IsEmpty());
  EXPECT_EQ(grid.Nodes().GetNbNodes(), 4);
}

TEST(QVRTqmFlowIntersectionTest, MaskedSegmentsMakeNoNode) {
  GridIntersection grid(12, 10);
  for (double y : {2.5, 7.5}) grid.AddGradient(y);
  for (double x : {1.25, 6.25, 9.25}) grid.AddIso(x);
  // The iso flow at 9.25 keeps only its segments below y = 5.
  QVRTqmIntersectionInput input = grid.Input();
  // Works on a copy, leaving the fixture's masks at 1. The copy has to stay alive until the run is
  // over, as the input points to it.
  QVRTqmSegmentMasks masks = *input.families[QVRTqmIntersectIso].masks;
  const QVRRawColldouble& points = grid.Set(QVRTqmIntersectIso).points[2];
  // Entry 6k - 1 is the y of the end of segment k, so a segment that ends exactly at 5 is masked
  // as well. The flow still meets the gradient flow at 2.5 but no longer the one at 7.5.
  for (int k = 1; k <= masks[2].Size(); ++k) masks[2][k] = points[6 * k - 1] < 5.0 ? 1 : 0;
  input.families[QVRTqmIntersectIso].masks = &masks;
  QVRTqmFlowIntersection intersection(input, grid.Nodes());
  ASSERT_EQ(intersection.RunIntersection(), 0);
  // The masked iso flow gathers one node and is dropped: the two others make a 2 x 2 grid.
  EXPECT_EQ(grid.Nodes().GetNbNodes(), 4);
  // The input shares the fixture's kept list, so the removal shows here.
  EXPECT_EQ(grid.Kept(QVRTqmIntersectIso).Locate(2), 0);
}

struct IntersectionFailureCase {
  const char* name;
  // A plain function pointer, so the lambdas below cannot capture. They change either the input
  // itself or the kept lists it points to.
  void (*prepare)(GridIntersection& grid, QVRTqmIntersectionInput& input);
};

class QVRTqmFlowIntersectionFailureTest : public ::testing::TestWithParam<IntersectionFailureCase> {};

TEST_P(QVRTqmFlowIntersectionFailureTest, ReturnsOneWithEmptyNodeData) {
  GridIntersection grid(12, 10);
  // Two flows of each family form a valid 2 x 2 grid, so a failure comes from the one thing that
  // prepare changes.
  for (double y : {2.5, 7.5}) grid.AddGradient(y);
  for (double x : {1.25, 6.25}) grid.AddIso(x);
  QVRTqmIntersectionInput input = grid.Input();
  GetParam().prepare(grid, input);
  QVRTqmFlowIntersection intersection(input, grid.Nodes());
  EXPECT_EQ(intersection.RunIntersection(), 1);
  EXPECT_EQ(grid.Nodes().GetNbNodes(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, QVRTqmFlowIntersectionFailureTest,
    ::testing::Values(
        IntersectionFailureCase{"noPolygon", [](GridIntersection&, QVRTqmIntersectionInput& in) { in.polygon = nullptr; }},
        IntersectionFailureCase{"noGradientKept",
                                [](GridIntersection& g, QVRTqmIntersectionInput&) {
                                  // An empty list, as opposed to the null list of the next case.
                                  g.Kept(QVRTqmIntersectGradient).RemoveAll();
                                }},
        IntersectionFailureCase{"noIsoKept",
                                [](GridIntersection&, QVRTqmIntersectionInput& in) {
                                  in.families[QVRTqmIntersectIso].kept = nullptr;
                                }},
        IntersectionFailureCase{"onlySeparators",
                                [](GridIntersection& g, QVRTqmIntersectionInput&) {
                                  // The list keeps its length but no longer names any flow.
                                  for (int& f : g.Kept(QVRTqmIntersectGradient).Vector()) f = -99;
                                }},
        IntersectionFailureCase{"flowsOutOfTheSet",
                                [](GridIntersection& g, QVRTqmIntersectionInput&) {
                                  // Indices 0 and 1 become 100 and 101, past the two flows of the
                                  // set, and must be refused instead of read.
                                  for (int& f : g.Kept(QVRTqmIntersectGradient).Vector()) f += 100;
                                }},
        IntersectionFailureCase{"noFactory",
                                [](GridIntersection&, QVRTqmIntersectionInput& in) { in.factory = nullptr; }}),
    [](const auto& info) { return std::string(info.param.name); });
