/*
 * Exercises the free functions that edit, measure and intersect flows held in a flow set. MakeSet
 * builds most sets by writing every segment twice, into the flow's own lists and into the lists of
 * the triangle it crosses, and the editing tests check what happens to both copies. Flow indices
 * start at 0 while triangle numbers start at 1, so triangle t sits in slot t - 1. The numeric
 * tests walk tables of cases, with a trace naming the row that fails.
 */
#include "QVRTqmFlowGeometry.h"

#include "QVRTestDebugCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A set over `triangles` triangles holding flows given as point lists, one triangle per segment.
struct FlowSpec {
  // Triangle numbers start at 1, and a number may come back when the flow crosses the same
  // triangle again.
  std::vector<int> triangles;
  std::vector<QVRMathPoint> points;  // one more than triangles
};

// Segment k runs from points[k] to points[k + 1], so inner points are stored twice and a flow over
// n triangles holds 6n doubles. Triangles {1, 2, 1} with four points give 18 doubles and two
// entries in triangle 1. Each triangle number must lie between 1 and triangleCount, since it
// indexes the per-triangle lists directly.
QVRTqmFlowSet MakeSet(int triangleCount, const std::vector<FlowSpec>& flows) {
  QVRTqmFlowSet set;
  set.Reset(static_cast<int>(flows.size()), triangleCount);
  // The loop below runs up to this count, so it has to be set before any flow is written.
  set.count = static_cast<int>(flows.size());
  for (int f = 0; f < set.count; ++f) {
    const FlowSpec& spec = flows[f];
    for (std::size_t k = 0; k < spec.triangles.size(); ++k) {
      int t = spec.triangles[k];
      const QVRMathPoint& a = spec.points[k];
      const QVRMathPoint& b = spec.points[k + 1];
      const double s[6] = {a[0], a[1], a[2], b[0], b[1], b[2]};
      set.triangles[f].Append(t);
      set.points[f].Vector().insert(set.points[f].Vector().end(), s, s + 6);
      // Entry i of segmentFlows owns the doubles 6i to 6i + 5 of segments, counted from 0. The two
      // lists must grow together or later lookups would take another flow's segment.
      set.segmentFlows[t - 1].Append(f);
      set.flowsPerTriangle[t - 1].Append(f);
      set.segments[t - 1].Vector().insert(set.segments[t - 1].Vector().end(), s, s + 6);
    }
  }
  return set;
}

// Returns a copy, so a snapshot taken before an edit keeps the old values.
std::vector<double> Doubles(const QVRRawColldouble& list) { return list.Vector(); }

// The gap between the first and last point must be strictly smaller than the tolerance. The ends
// (0,0,0) and (0.5,0,0) close at 0.6 but not at 0.5. The row at 0.4 also fixes that plain
// distances are compared: the squared gap 0.25 would fall below 0.4. A single point has a gap of 0
// and counts as closed, while a flow without points does not.
TEST(QVRTqmFlowGeometryTest, IsFlowClosedComparesTheEndsStrictly) {
  struct Case {
    const char* name;
    std::vector<double> points;
    double tolerance;
    bool closed;
  };
  const Case cases[] = {
      {"no point", {}, 1.0, false},
      {"one point", {1, 2, 3}, 1e-9, true},
      {"gap below", {0, 0, 0, 1, 0, 0, 1, 0, 0, 0.5, 0, 0}, 0.6, true},
      {"gap equal", {0, 0, 0, 1, 0, 0, 1, 0, 0, 0.5, 0, 0}, 0.5, false},
      {"gap above", {0, 0, 0, 1, 0, 0, 1, 0, 0, 0.5, 0, 0}, 0.4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmFlowSet set;
    set.Reset(1, 0);
    // Only the points are filled; the flow has no triangles, so the answer has to come from the
    // coordinates alone.
    set.points[0].Vector() = c.points;
    EXPECT_EQ(IsFlowClosed(c.tolerance, 0, set), c.closed);
  }
  QVRTqmFlowSet empty;
  // Index 3 names no flow of a default set, and the expected answer is false.
  EXPECT_FALSE(IsFlowClosed(1.0, 3, empty));
}

TEST(QVRTqmFlowGeometryTest, RemoveFlowTakesItOutOfItsTrianglesOnly) {
  // Flows 0 and 1 share triangle 2; flow 0 crosses triangle 1 twice.
  QVRTqmFlowSet set = MakeSet(3, {{{1, 2, 1}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}},
                                  {{2, 3}, {{0, 1, 0}, {1, 1, 0}, {2, 1, 0}}}});
  // Flow 1 crosses triangle 2 from (0,1,0) to (1,1,0). These six doubles must be what is left
  // there once the segment of flow 0 in front of them is gone.
  const std::vector<double> flow1Segment = {0, 1, 0, 1, 1, 0};
  RemoveFlowFromTriangles(0, set);
  EXPECT_TRUE(set.points[0].IsEmpty());
  EXPECT_TRUE(set.triangles[0].IsEmpty());
  // The emptied slot stays in place and the count is not lowered, so flow 1 keeps its index.
  EXPECT_EQ(set.count, 2);
  EXPECT_TRUE(set.segmentFlows[0].IsEmpty());
  EXPECT_TRUE(set.segments[0].IsEmpty());
  EXPECT_EQ(set.segmentFlows[1].Vector(), std::vector<int>{1});
  EXPECT_EQ(set.flowsPerTriangle[1].Vector(), std::vector<int>{1});
  EXPECT_EQ(Doubles(set.segments[1]), flow1Segment);
  // A flow that a triangle's list does not hold leaves that triangle untouched.
  set.triangles[1].Append(1);
  // The flow now names triangle 1, but that triangle's only entry belongs to flow 5. Its six
  // doubles have to survive the removal of flow 1.
  set.segments[0].Vector() = {9, 9, 9, 8, 8, 8};
  set.segmentFlows[0].Append(5);
  RemoveFlowFromTriangles(1, set);
  EXPECT_EQ(Doubles(set.segments[0]), (std::vector<double>{9, 9, 9, 8, 8, 8}));
  // Index 7 names no flow here; the call only has to return.
  RemoveFlowFromTriangles(7, set);
}

TEST(QVRTqmFlowGeometryTest, ReverseFlowTwiceRestoresIt) {
  QVRTqmFlowSet set = MakeSet(2, {{{1, 2}, {{0, 0, 0}, {1, 0, 0}, {2, 5, 0}}}});
  const std::vector<double> before = Doubles(set.points[0]);
  const std::vector<double> segmentsBefore = Doubles(set.segments[0]);
  ReverseFlow(0, set);
  // The points change order but each keeps its x, y, z order: (2,5,0) comes first as 2, 5, 0.
  // Reversing the raw doubles would give 0, 5, 2.
  EXPECT_EQ(Doubles(set.points[0]), (std::vector<double>{2, 5, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(set.triangles[0].Vector(), (std::vector<int>{2, 1}));
  // The copy held by triangle 1 keeps its first direction, so after one reversal it runs against
  // the flow's own points.
  EXPECT_EQ(Doubles(set.segments[0]), segmentsBefore);
  ReverseFlow(0, set);
  EXPECT_EQ(Doubles(set.points[0]), before);
}

TEST(QVRTqmFlowGeometryTest, AppendFlowPointsCopiesSegmentsByOccurrence) {
  // Source flow 0 crosses triangle 1 twice: each occurrence takes its own segment.
  QVRTqmFlowSet source = MakeSet(2, {{{1, 2, 1}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}}});
  QVRTqmFlowSet target = MakeSet(2, {{{2}, {{5, 5, 0}, {6, 5, 0}}}});
  // The target flow comes first in the arguments, then the source flow.
  AppendFlowPoints(0, target, 0, source);
  EXPECT_EQ(target.triangles[0].Vector(), (std::vector<int>{2, 1, 2, 1}));
  EXPECT_EQ(target.points[0].Size(), 24);
  EXPECT_EQ(target.segmentFlows[0].Vector(), (std::vector<int>{0, 0}));
  // The second visit to triangle 1 must bring the segment from (2,0,0) to (3,0,0). Taking the
  // first match each time would store (0,0,0) to (1,0,0) twice.
  EXPECT_EQ(Doubles(target.segments[0]), (std::vector<double>{0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0}));
  EXPECT_EQ(Doubles(target.segments[1]), (std::vector<double>{5, 5, 0, 6, 5, 0, 1, 0, 0, 2, 0, 0}));
  EXPECT_EQ(source.points[0].Size(), 18);
  // Within one set, into a new slot.
  AppendFlowPoints(3, source, 0, source);
  // Source and target are the same set here, so the lists being read are also the ones that grow.
  // Slot 3 lies past the single flow the set was reset for.
  EXPECT_EQ(source.points[3].Vector(), source.points[0].Vector());
  EXPECT_EQ(source.segmentFlows[0].Vector(), (std::vector<int>{0, 0, 3, 3}));
}

// The result is the smaller squared distance from the two ends of p to the segment s; the ends of
// s are not measured against p. In the crossing row the segments meet, yet both ends of p are 1
// away and the result is 1. The end (0,0,0) of s is 0.5 from p and would have given 0.25. A
// zero-length s yields 1e20 even though p starts on it.
TEST(QVRTqmFlowGeometryTest, SegmentDistancesMeasureTheEndsOnly) {
  struct Case {
    const char* name;
    std::vector<double> p, s;
    double expected;
  };
  const Case cases[] = {
      {"ends above the middle", {0.5, 1, 0, 0.5, 2, 0}, {0, 0, 0, 1, 0, 0}, 1.0},
      {"end beyond the segment", {2, 0, 0, 3, 0, 0}, {0, 0, 0, 1, 0, 0}, 1.0},
      {"crossing in the middle", {0.5, -1, 0, 0.5, 1, 0}, {0, 0, 0, 1, 0, 0}, 1.0},
      {"zero-length segment", {0, 0, 0, 1, 0, 0}, {0, 0, 0, 0, 0, 0}, 1e20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(SegmentEndsSquareDistance(c.p.data(), c.s.data()), c.expected);
  }
  EXPECT_DOUBLE_EQ(PointSegmentSquareDistance(1.0, {0.5, 2, 0}, {0, 0, 0}, {1, 0, 0}), 4.0);
  // The first argument does not change the result beyond rounding: it is 4 for 1.0 and for 1e-3.
  EXPECT_NEAR(PointSegmentSquareDistance(1e-3, {0.5, 2, 0}, {0, 0, 0}, {1, 0, 0}), 4.0, 1e-12);
  // Unlike in the table above, a zero-length segment is treated as a point here: 3 * 3 + 4 * 4 =
  // 25.
  EXPECT_DOUBLE_EQ(PointSegmentSquareDistance(1.0, {3, 4, 0}, {0, 0, 0}, {0, 0, 0}), 25.0);
}

TEST(QVRTqmFlowGeometryTest, TestPointAgainstFlowMatchesWithinTheTolerance) {
  QVRRawColldouble first, second;
  second.Vector() = {0, 0, 0, 0, 0, 0, 0, 1, 0, 4, 1, 0};  // a zero-length segment, then y = 1
  // With both lists empty there is nothing to match.
  EXPECT_FALSE(TestPointAgainstFlow({0, 0, 0}, {1, 0, 0}, first, QVRRawColldouble(), 1.0));
  EXPECT_TRUE(TestPointAgainstFlow({0, 0, 0}, {1, 0, 0}, first, second, 1.0));
  // The line y = 1 is at distance 1, which matches at 1.0 but not at 0.999. The zero-length
  // segment lies on the tested point itself, so this would be true if such segments were not
  // passed over.
  EXPECT_FALSE(TestPointAgainstFlow({0, 0, 0}, {1, 0, 0}, first, second, 0.999));
}

TEST(QVRTqmFlowGeometryTest, TestFlowProximityLooksAtSharedTrianglesOnly) {
  QVRTqmFlowSet set = MakeSet(4, {{{1, 2}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}},
                                  {{2, 3}, {{1, 0.0005, 0}, {2, 0.0005, 0}, {3, 0.0005, 0}}},
                                  {{4}, {{7, 7, 0}, {8, 7, 0}}},
                                  {{1}, {{0, 1, 0}, {1, 1, 0}}}});
  // In the shared triangle 2 the flows run 0.0005 apart, which is within 1e-3 but not within 1e-4.
  EXPECT_TRUE(TestFlowProximity(1e-3, 0, 1, set));
  EXPECT_FALSE(TestFlowProximity(1e-4, 0, 1, set));
  // True does not prove closeness: these flows are more than 8 apart, but no triangle holds both.
  // Flow 3 does share triangle 1 with flow 0, lies 1 away and gives false.
  EXPECT_TRUE(TestFlowProximity(1e-3, 0, 2, set)) << "no shared triangle";
  EXPECT_FALSE(TestFlowProximity(1e-3, 0, 3, set));
}

// The line through r along d is cut with the edge from p to q, and t is the position on that edge.
// The line extends both ways, so a hit behind r counts. A hit slightly past an end is pulled back:
// r.x = 2.001 on an edge of length 2 gives 1.0005, returned as 1. The exclude flag refuses a hit
// at r itself.
TEST(QVRTqmFlowGeometryTest, IntersectLineWithTriangleClampsAndRefusesTheOrigin) {
  struct Case {
    const char* name;
    double scale;
    QVRMathPoint p, q, r;
    QVRMathVector d;
    bool exclude;
    bool hit;
    double t;
  };
  const double tol = 1e-3;
  const Case cases[] = {
      {"crossing", 1.0, {0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {0, -1, 0}, true, true, 0.5},
      {"crossing behind the origin", 1.0, {0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {0, 1, 0}, true, true, 0.5},
      {"just past the end", 1.0, {0, 0, 0}, {2, 0, 0}, {2.001, 1, 0}, {0, -1, 0}, true, true, 1.0},
      {"past the tolerance", 1.0, {0, 0, 0}, {2, 0, 0}, {2.01, 1, 0}, {0, -1, 0}, true, false, 0.0},
      {"parallel", 1.0, {0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 0, 0}, true, false, 0.0},
      {"skew", 1.0, {0, 0, 0}, {2, 0, 0}, {1, 1, 1}, {0, -1, 0}, true, false, 0.0},
      {"origin on the edge refused", 1.0, {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {0, 1, 0}, true, false, 0.0},
      {"origin on the edge kept", 1.0, {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {0, 1, 0}, false, true, 0.5},
      {"x-z plane", 1.0, {0, 0, 0}, {0, 0, 2}, {1, 0, 1}, {-1, 0, 0}, true, true, 0.5},
      {"y-z plane", 1.0, {0, 0, 0}, {0, 0, 2}, {0, 1, 1}, {0, -1, 0}, true, true, 0.5},
      {"scaled", 1e-3, {0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {0, -1, 0}, true, true, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // No row expects -7, so a hit that leaves t unwritten fails.
    double t = -7.0;
    QVRMathPoint x;
    bool hit = IntersectLineWithTriangle(c.scale, tol, c.p, c.q, c.r, c.d, t, x, c.exclude);
    ASSERT_EQ(hit, c.hit);
    if (!hit) continue;
    EXPECT_NEAR(t, c.t, 1e-12);
    // Built from the clamped t, so the row just past the end expects the point (2,0,0) and not
    // (2.001,0,0).
    QVRMathPoint expected = c.p * (1.0 - c.t) + c.q * c.t;
    EXPECT_NEAR(x.DistanceTo(expected), 0.0, 1e-12);
  }
}

// The segments are a + s * da and b + t * db. Slightly outside values are accepted but not clamped
// at the upper end: 1.0000005 comes back as it is. Values near 0 become exactly 0 from either
// side, as with -5e-7 and 5e-7.
TEST(QVRTqmFlowGeometryTest, IntersectSegmentsAcceptsTheMarginAndRoundsToZero) {
  struct Case {
    const char* name;
    double scale;
    QVRMathPoint a;
    QVRMathVector da;
    QVRMathPoint b;
    QVRMathVector db;
    int meet;
    double s, t;
  };
  const Case cases[] = {
      {"cross", 1.0, {0, 0, 0}, {2, 0, 0}, {1, -1, 0}, {0, 2, 0}, 1, 0.5, 0.5},
      {"s just past 1", 1.0, {0, 0, 0}, {1, 0, 0}, {1.0000005, -1, 0}, {0, 2, 0}, 1, 1.0000005, 0.5},
      {"s just before 0 rounds to 0", 1.0, {0, 0, 0}, {1, 0, 0}, {-5e-7, -1, 0}, {0, 2, 0}, 1, 0.0, 0.5},
      {"s tiny rounds to 0", 1.0, {0, 0, 0}, {1, 0, 0}, {5e-7, -1, 0}, {0, 2, 0}, 1, 0.0, 0.5},
      {"beyond the margin", 1.0, {0, 0, 0}, {1, 0, 0}, {1.00001, -1, 0}, {0, 2, 0}, 0, 0.0, 0.0},
      {"parallel", 1.0, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, 0, 0.0, 0.0},
      {"skew", 1.0, {0, 0, 0}, {2, 0, 0}, {1, -1, 1}, {0, 2, 0}, 0, 0.0, 0.0},
      {"scaled", 1e-3, {0, 0, 0}, {2, 0, 0}, {1, -1, 0}, {0, 2, 0}, 1, 0.5, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Rows without a meeting expect 0 for both values, so the function has to write them on
    // refusal too.
    double s = -3.0, t = -3.0;
    EXPECT_EQ(IntersectSegments(c.scale, c.a, c.da, c.b, c.db, s, t), c.meet);
    EXPECT_NEAR(s, c.s, 1e-12);
    EXPECT_NEAR(t, c.t, 1e-12);
  }
}

TEST(QVRTqmFlowGeometryTest, IntersectFlowSegmentsFindsTheClosestPointOnTheFirst) {
  const double a[6] = {0, 0, 0, 2, 0, 0};
  const double crossing[6] = {1, -1, 0.0001, 1, 1, 0.0001};
  const double far[6] = {1, -1, 1, 1, 1, 1};
  const double parallel[6] = {0, 1, 0, 2, 1, 0};
  QVRMathPoint x;
  EXPECT_EQ(IntersectFlowSegments(1.0, a, crossing, 1e-3, x), 1);
  // The other segment passes 0.0001 above, within the tolerance. The point returned must lie on
  // the first segment, at z = 0.
  EXPECT_NEAR(x.DistanceTo({1, 0, 0}), 0.0, 1e-12);
  EXPECT_EQ(IntersectFlowSegments(1e-3, a, crossing, 1e-3, x), 1);
  EXPECT_NEAR(x.DistanceTo({1, 0, 0}), 0.0, 1e-9);
  EXPECT_EQ(IntersectFlowSegments(1.0, a, far, 1e-3, x), 0);
  QVRTestDebugCapture capture;
  EXPECT_EQ(IntersectFlowSegments(1.0, a, parallel, 1e-3, x), 0);
  // The text is matched literally, so a change to its wording or spacing in the function breaks
  // this test.
  EXPECT_TRUE(capture.Contains(" determinant Interserction : "));
}

// Each output is 1 only when both numbers are found, and a number below 1 counts as found. The
// record holds 4 and 5 and the list holds 5. The pair (4,5) is therefore on the constraint but not
// in the list, while (0,5) passes both.
TEST(QVRTqmFlowGeometryTest, LocateVerticesOnConstraintsCountsNumbersBelowOneEverywhere) {
  QVRListPtrQVRTqmP2QConstraint constraints;
  auto* c = new QVRTqmP2QConstraint();
  c->AddVertex(4);
  c->AddVertex(5);
  // A null record in front of the real one must be passed over without ending the search.
  constraints.Append(nullptr);
  constraints.Append(c);
  QVRRawCollint vertices;
  vertices.Append(5);
  struct Case {
    int a, b;
    unsigned char onConstraint, inList;
  };
  const Case cases[] = {{4, 5, 1, 0}, {0, 5, 1, 1}, {4, 6, 0, 0}, {0, -1, 1, 1}, {5, 5, 1, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.a << "," << k.b);
    // Starting from 7, which no row expects, shows an output that was not written.
    unsigned char on = 7, in = 7;
    LocateVerticesOnConstraints(&constraints, vertices, k.a, k.b, on, in);
    EXPECT_EQ(on, k.onConstraint);
    EXPECT_EQ(in, k.inList);
  }
  c->Release();
}

TEST(QVRTqmFlowGeometryTest, SortItemsByKeyKeepsEqualKeysInInputOrder) {
  QVRRawCollint items, out;
  QVRRawColldouble keys;
  for (int v : {7, 8, 9}) items.Append(v);
  const double values[] = {0.5, 0.2, 0.2};
  SortItemsByKey(1, items, 3, values, out, keys);
  EXPECT_EQ(out.Vector(), (std::vector<int>{8, 9, 7}));
  EXPECT_EQ(keys.Vector(), (std::vector<double>{0.2, 0.2, 0.5}));
  SortItemsByKey(0, items, 3, values, out, keys);
  // With 0 as first argument the items keep their input order while the keys are in rising order,
  // so equal positions in the two lists no longer belong together.
  EXPECT_EQ(out.Vector(), (std::vector<int>{7, 8, 9}));
  EXPECT_EQ(keys.Vector(), (std::vector<double>{0.2, 0.2, 0.5}));
  // Four items are asked for but only three exist. The output must end up empty, not partly filled
  // or left from the call before.
  SortItemsByKey(1, items, 4, values, out, keys);
  EXPECT_TRUE(out.IsEmpty());
  SortItemsByKey(1, items, 3, nullptr, out, keys);
  EXPECT_TRUE(keys.IsEmpty());
}

}  // namespace
