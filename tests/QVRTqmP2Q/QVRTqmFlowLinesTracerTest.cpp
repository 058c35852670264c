#include "QVRTqmFlowLinesTracer.h"

#include "QVRTqmFlowGeometry.h"

#include "QVRFyrPolygon.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestFlowField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr double kEps = 1.0e-9;

// Feeds a tracer in the order of its users.
void Feed(QVRTqmFlowLinesTracer& tracer, QVRTestFlowField& field, const QVRMathPoint& start, int mode) {
  tracer.SetCriticalPoints(field.Maxima(), field.Minima(), field.Saddles());
  tracer.SetInputs(field.MeshData());
  tracer.SetConstraints(&field.Constraints());
  tracer.SetTriangleFieldVectors(field.TriangleCount(), field.Gradients(), field.IsoVectors(), field.Centroids());
  tracer.SetStartPoint(start.GetCoordinates(), mode);
  tracer.SetStopTriangles(QVRRawCollint());
}

// One traced flow of the tracer, checked to be the only one with points.
std::vector<QVRMathPoint> SingleFlow(const QVRTqmFlowLinesTracer& tracer) {
  int count = 0;
  const QVRTqmFlowSet* flows = nullptr;
  tracer.GetFlows(count, flows);
  std::vector<int> live = QVRTestLiveFlows(*flows, count);
  EXPECT_EQ(live.size(), 1u);
  return live.empty() ? std::vector<QVRMathPoint>() : QVRTestFlowPoints(*flows, live.front());
}

class QVRTqmFlowLinesTracerTest : public ::testing::Test {
protected:
  void SetUp() override { m_field.reset(QVRTestFlowField::LinearRectangle()); }
  std::unique_ptr<QVRTestFlowField> m_field;
};

// On the rectangle [0, 8] x [0, 5] with the field x, a gradient flow is the horizontal line
// through the start point and an iso flow the vertical one, border to border, oriented along the
// field; from inside a triangle, from an edge and from a vertex.
TEST_F(QVRTqmFlowLinesTracerTest, FlowThroughPointRunsBorderToBorderAlongTheField) {
  struct Case {
    const char* name;
    QVRMathPoint start;
    int mode;
  };
  const Case cases[] = {
      {"gradient inside a triangle", {3.3, 2.6, 0.0}, 1},
      {"gradient on a diagonal", {3.5, 2.5, 0.0}, 1},
      {"gradient on a vertex", {4.0, 2.0, 0.0}, 1},
      {"iso inside a triangle", {3.3, 2.6, 0.0}, 0},
      {"iso on a horizontal edge", {5.4, 3.0, 0.0}, 0},
      {"iso on a vertex", {6.0, 1.0, 0.0}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmFlowLinesTracer tracer(&m_field->Factory(), m_field->Polygon());
    Feed(tracer, *m_field, c.start, c.mode);
    ASSERT_EQ(tracer.Run(), 0);
    std::vector<QVRMathPoint> points = SingleFlow(tracer);
    ASSERT_GE(points.size(), 4u);
    const int along = c.mode == 1 ? 0 : 1;  // the coordinate that varies along the flow
    const int across = 1 - along;
    const double length = c.mode == 1 ? 8.0 : 5.0;
    for (const QVRMathPoint& p : points) EXPECT_NEAR(p[across], c.start[across], 1.0e-6);
    EXPECT_NEAR(points.front()[along], 0.0, 1.0e-6);
    EXPECT_NEAR(points.back()[along], length, 1.0e-6);
    int count = 0;
    const QVRTqmFlowSet* flows = nullptr;
    tracer.GetFlows(count, flows);
    EXPECT_LT(QVRTestDistanceToFlow(*flows, QVRTestLiveFlows(*flows, count).front(), c.start), m_field->Factory().GetResolution());
  }
}

// Every segment of the result stands in its triangle's lists, entry for entry.
TEST_F(QVRTqmFlowLinesTracerTest, ResultSetKeepsFlowAndTriangleRecordsTogether) {
  QVRTqmFlowLinesTracer tracer(&m_field->Factory(), m_field->Polygon());
  Feed(tracer, *m_field, {2.2, 1.7, 0.0}, 1);
  ASSERT_EQ(tracer.Run(), 0);
  int count = 0;
  const QVRTqmFlowSet* flows = nullptr;
  tracer.GetFlows(count, flows);
  ASSERT_EQ(count, 1);
  const QVRRawCollint& triangles = flows->triangles[0];
  ASSERT_EQ(flows->points[0].Size(), 6 * triangles.Size());
  int entries = 0;
  for (int t = 1; t <= flows->GetNbTriangles(); ++t) {
    const QVRRawCollint& list = flows->segmentFlows[t - 1];
    ASSERT_EQ(flows->segments[t - 1].Size(), 6 * list.Size());
    EXPECT_EQ(flows->flowsPerTriangle[t - 1].Size(), list.Size());
    entries += list.Size();
    for (int e = 1; e <= list.Size(); ++e) EXPECT_NE(triangles.Locate(t), 0) << "triangle " << t;
  }
  EXPECT_EQ(entries, triangles.Size());
}

// Bad input gives 1 (the mode after the preparation) with a line on the debug stream, and
// nothing traced.
TEST_F(QVRTqmFlowLinesTracerTest, BadInputIsRefused) {
  struct Case {
    const char* name;
    bool polygon;
    bool vectors;
    QVRMathPoint start;
    int mode;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"no polygon", false, true, {1.5, 1.2, 0.0}, 1},
      {"no field vectors", true, false, {1.5, 1.2, 0.0}, 1},
      {"NaN start point", true, true, {nan, 1.2, 0.0}, 1},
      {"mode 2", true, true, {1.5, 1.2, 0.0}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTestDebugCapture debug;
    QVRTqmFlowLinesTracer tracer(&m_field->Factory(), c.polygon ? m_field->Polygon() : nullptr);
    Feed(tracer, *m_field, c.start, c.mode);
    if (!c.vectors) tracer.SetTriangleFieldVectors(0, nullptr, nullptr, nullptr);
    EXPECT_EQ(tracer.Run(), 1);
    int count = -1;
    const QVRTqmFlowSet* flows = nullptr;
    tracer.GetFlows(count, flows);
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(m_field->Polygon()->IsInSession());
  }
}

// Without a geometry factory the flow is traced but the run reports 1.
TEST_F(QVRTqmFlowLinesTracerTest, TracerWithoutFactoryTracesAndReportsFailure) {
  QVRTqmFlowLinesTracer tracer(nullptr, m_field->Polygon());
  Feed(tracer, *m_field, {2.3, 3.6, 0.0}, 1);
  EXPECT_EQ(tracer.Run(), 1);
  EXPECT_GE(SingleFlow(tracer).size(), 4u);
}

// A start on a segment end of an excluded flow is refused with -1; on another existing flow it
// traces and reports that flow.
TEST_F(QVRTqmFlowLinesTracerTest, StartOnExistingFlows) {
  QVRTqmFlowLinesTracer first(&m_field->Factory(), m_field->Polygon());
  Feed(first, *m_field, {0.5, 2.5, 0.0}, 1);
  ASSERT_EQ(first.Run(), 0);
  int count = 0;
  const QVRTqmFlowSet* existing = nullptr;
  first.GetFlows(count, existing);
  ASSERT_EQ(count, 1);
  // The flow's fourth point is a segment end inside the rectangle.
  QVRMathPoint onFlow = QVRTestFlowPoints(*existing, 0)[3];

  struct Case {
    const char* name;
    bool excluded;
    int result;
    bool onExisting;
  };
  const Case cases[] = {{"excluded flow", true, -1, false}, {"other flow", false, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmFlowLinesTracer tracer(&m_field->Factory(), m_field->Polygon());
    Feed(tracer, *m_field, onFlow, 0);
    QVRRawCollint listed, excluded;
    if (c.excluded) excluded.Append(0);
    tracer.InitTracing(count, count, existing, listed, excluded, 2.0, 0);
    EXPECT_EQ(tracer.Run(), c.result);
    int flow = 7;
    EXPECT_EQ(tracer.GetStartOnExistingFlow(flow), c.onExisting);
    EXPECT_EQ(flow, c.onExisting ? 0 : -1);
  }
}

// Near a listed flow the new flow keeps away from the flows numbered from the first kept-away
// index on, unless the confusion flag is set.
TEST_F(QVRTqmFlowLinesTracerTest, KeepsAwayFromListedFlowsFromTheFirstKeptAwayIndex) {
  QVRTqmFlowLinesTracer first(&m_field->Factory(), m_field->Polygon());
  Feed(first, *m_field, {0.5, 2.2, 0.0}, 1);
  ASSERT_EQ(first.Run(), 0);
  int count = 0;
  const QVRTqmFlowSet* existing = nullptr;
  first.GetFlows(count, existing);

  struct Case {
    const char* name;
    int firstKeptAway;
    unsigned char confusion;
    bool full;
  };
  const Case cases[] = {
      {"kept away", 0, 0, false},
      {"index below the first kept-away one", 1, 0, true},
      {"confusion", 0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmFlowLinesTracer tracer(&m_field->Factory(), m_field->Polygon());
    Feed(tracer, *m_field, {4.3, 2.5, 0.0}, 1);
    QVRRawCollint listed, excluded;
    listed.Append(0);
    tracer.InitTracing(c.firstKeptAway, count, existing, listed, excluded, 2.0, c.confusion);
    EXPECT_EQ(tracer.Run(), 0);
    int n = 0;
    const QVRTqmFlowSet* flows = nullptr;
    tracer.GetFlows(n, flows);
    std::vector<QVRMathPoint> points = n == 1 ? QVRTestFlowPoints(*flows, 0) : std::vector<QVRMathPoint>();
    bool full = !points.empty() && std::fabs(points.front().x()) < 1.0e-6 && std::fabs(points.back().x() - 8.0) < 1.0e-6;
    EXPECT_EQ(full, c.full);
  }
}

// A flow that starts on the border records its start and far ends; the far end is located on
// the polygon. A flow through an inner point records none.
TEST_F(QVRTqmFlowLinesTracerTest, EndPointsOfAFlowFromTheBorder) {
  struct Case {
    const char* name;
    QVRMathPoint start;
    bool ends;
  };
  const Case cases[] = {{"from the border", {0.0, 2.5, 0.0}, true}, {"from inside", {3.3, 2.5, 0.0}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmFlowLinesTracer tracer(&m_field->Factory(), m_field->Polygon());
    Feed(tracer, *m_field, c.start, 1);
    ASSERT_EQ(tracer.Run(), 0);
    const double* startEnd = nullptr;
    const double* farEnd = nullptr;
    int kind = 0, first = 0, second = 0;
    tracer.GetLastPointPosition(startEnd, farEnd, kind, first, second);
    if (!c.ends) {
      EXPECT_EQ(farEnd, nullptr);
      EXPECT_EQ(kind, -1);
      EXPECT_EQ(first, -1);
      EXPECT_EQ(second, -1);
      continue;
    }
    ASSERT_NE(startEnd, nullptr);
    ASSERT_NE(farEnd, nullptr);
    EXPECT_NEAR(startEnd[0], 0.0, 1.0e-6);
    EXPECT_NEAR(farEnd[0], 8.0, 1.0e-6);
    EXPECT_NEAR(farEnd[1], 2.5, 1.0e-6);
    // (8, 2.5) lies on the border edge between points 27 = (8, 2) and 36 = (8, 3).
    ASSERT_TRUE(kind == 0 || kind == 1);
    EXPECT_TRUE(first == 27 || first == 36);
    if (kind == 1) {
      EXPECT_EQ(first + second, 27 + 36);
    }
  }
}

// With boundary point tables, an open end near the border moves onto the closest table point.
TEST_F(QVRTqmFlowLinesTracerTest, OpenEndsSnapToBoundaryPoints) {
  const int n = m_field->TriangleCount();
  std::vector<int> counts(n, 0);
  std::vector<QVRMathPoint*> tables(n, nullptr);
  QVRMathPoint right[1] = {{8.0, 2.45, 0.0}};
  // The lower triangle of cell (7, 2) has the side x = 8 where the flow y = 2.3 ends.
  int t = 2 * (2 * 8 + 7) + 1;
  counts[t - 1] = 1;
  tables[t - 1] = right;
  QVRTqmFlowLinesTracer tracer(&m_field->Factory(), m_field->Polygon());
  Feed(tracer, *m_field, {3.3, 2.3, 0.0}, 1);
  tracer.SetPointTables(counts.data(), tables.data());
  ASSERT_EQ(tracer.Run(), 0);
  std::vector<QVRMathPoint> points = SingleFlow(tracer);
  ASSERT_FALSE(points.empty());
  EXPECT_NEAR(points.back().x(), 8.0, kEps);
  EXPECT_NEAR(points.back().y(), 2.45, kEps);
  EXPECT_NEAR(points.front().y(), 2.3, 1.0e-6);
}

// A segment of a flow the working set has no slot for stops the walk and records nothing; the
// limit is the set's flow capacity, not the triangle count.
TEST_F(QVRTqmFlowLinesTracerTest, SegmentOfAFlowOutsideTheSetStopsTheWalk) {
  QVRTqmFlowLinesTracer tracer(&m_field->Factory(), m_field->Polygon());
  Feed(tracer, *m_field, {1.0, 1.0, 0.0}, 1);
  ASSERT_TRUE(tracer.BuildLookups());
  QVRTqmFlowSet set;
  set.Reset(2, m_field->TriangleCount());
  QVRRawCollint triangles;
  triangles.Append(12);  // the upper triangle of cell (5, 0)
  struct Case {
    int flow;
    bool stop;
  };
  for (const Case& c : {Case{2, true}, Case{-1, true}, Case{1, false}}) {
    SCOPED_TRACE(c.flow);
    bool stop = false;
    tracer.AppendSegment({5.1, 0.5, 0.0}, {5.3, 0.6, 0.0}, c.flow, triangles, set, stop);
    EXPECT_EQ(stop, c.stop);
    stop = false;
    tracer.RecordSegment({5.3, 0.6, 0.0}, {5.35, 0.65, 0.0}, c.flow, triangles, set, stop);
    EXPECT_EQ(stop, c.stop);
  }
  EXPECT_EQ(set.GetNbFlowSlots(), 2);
  EXPECT_EQ(set.segmentFlows[11].Vector(), std::vector<int>{1});
  EXPECT_EQ(set.points[1].Size(), 6);
  EXPECT_DOUBLE_EQ(set.points[1][4], 5.35);
  EXPECT_DOUBLE_EQ(set.segments[11][5], 0.65);
}

// On the tube with the field z an iso flow goes once around the axis at the height of its start
// point and comes back to where it left the start triangle.
TEST(QVRTqmFlowLinesTracerTubeTest, IsoFlowGoesAroundTheTube) {
  std::unique_ptr<QVRTestFlowField> field(QVRTestFlowField::LinearTube());
  QVRMathPoint start(1.9 * std::cos(0.1), 1.9 * std::sin(0.1), 2.4);
  QVRTqmFlowLinesTracer tracer(&field->Factory(), field->Polygon());
  Feed(tracer, *field, start, 0);
  ASSERT_EQ(tracer.Run(), 0);
  std::vector<QVRMathPoint> points = SingleFlow(tracer);
  ASSERT_GE(points.size(), 32u);
  std::vector<bool> sectors(16, false);
  for (const QVRMathPoint& p : points) {
    EXPECT_NEAR(p.z(), 2.4, 1.0e-6);
    double angle = std::atan2(p.y(), p.x());
    if (angle < 0.0) angle += 2.0 * 3.14159265358979323846;
    sectors[static_cast<int>(angle / (2.0 * 3.14159265358979323846 / 16.0)) % 16] = true;
  }
  for (int s = 0; s < 16; ++s) EXPECT_TRUE(sectors[s]) << "sector " << s;
}

// The steps: an iso field pointing back into the entry edge gives 66; a gradient field turning
// back across a regular edge gives 77 (a sink edge); a corner exit ends on the corner.
TEST_F(QVRTqmFlowLinesTracerTest, StepsAtReversedFieldAndCorners) {
  auto num = [](int i, int j) { return j * 9 + i + 1; };
  auto lower = [](int i, int j) { return 2 * (j * 8 + i) + 1; };
  auto upper = [](int i, int j) { return 2 * (j * 8 + i) + 2; };
  QVRTqmFlowLinesTracer tracer(&m_field->Factory(), m_field->Polygon());
  Feed(tracer, *m_field, {1.0, 1.0, 0.0}, 1);
  ASSERT_TRUE(tracer.BuildLookups());

  // Iso (+y) into the lower triangle of cell (2, 2) across y = 2.
  QVRRawCollint last;
  QVRTqmFlowPosition out;
  EXPECT_EQ(tracer.StepFromEdge(1, 2, lower(2, 2), num(2, 2), num(3, 2), {2.5, 2.0, 0.0}, last, 1.0e-6, out), 0);
  EXPECT_EQ(out.kind, 2);
  EXPECT_NEAR(out.point.y(), 2.5, kEps);
  m_field->IsoVectors()[lower(2, 2) - 1] *= -1.0;
  last.RemoveAll();
  EXPECT_EQ(tracer.StepFromEdge(1, 2, lower(2, 2), num(2, 2), num(3, 2), {2.5, 2.0, 0.0}, last, 1.0e-6, out), 66);
  EXPECT_EQ(out.found, 0);

  // Gradient (+x) into the upper triangle of cell (2, 2) across x = 2, its vector reversed.
  m_field->Gradients()[upper(2, 2) - 1] *= -1.0;
  last.RemoveAll();
  EXPECT_EQ(tracer.StepFromEdge(1, 1, upper(2, 2), num(2, 2), num(2, 3), {2.0, 2.5, 0.0}, last, 1.0e-6, out), 77);
  EXPECT_EQ(out.found, 0);
  EXPECT_EQ(out.nextTriangle, upper(2, 2));

  // Gradient (+x) from the point (3, 2.5) of the upper triangle of cell (3, 2): that triangle is
  // (3,2)-(4,3)-(3,3); the line y = 2.5 leaves it through its diagonal inside the side.
  last.RemoveAll();
  EXPECT_EQ(tracer.StepFromEdge(1, 1, upper(3, 2), num(3, 2), num(3, 3), {3.0, 2.5, 0.0}, last, 1.0e-6, out), 0);
  EXPECT_EQ(out.kind, 2);
  EXPECT_NEAR(out.point.x(), 3.5, kEps);
  // From (3.5, 2) on the bottom side of the lower triangle of cell (3, 2) the line y = 2 meets
  // the other sides only at their corners; the corner (3, 2) lies behind, so the step ends on the
  // end (4, 2) of the entry edge.
  last.RemoveAll();
  EXPECT_EQ(tracer.StepFromEdge(1, 1, lower(3, 2), num(3, 2), num(4, 2), {3.5, 2.0, 0.0}, last, 1.0e-6, out), 0);
  EXPECT_EQ(out.kind, 1);
  EXPECT_EQ(out.vertex, num(4, 2));
}

}  // namespace
