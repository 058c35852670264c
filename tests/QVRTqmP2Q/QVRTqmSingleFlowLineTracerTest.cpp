#include "QVRTqmSingleFlowLineTracer.h"

#include "QVRFyrPolygon.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestFlowField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

void Feed(QVRTqmSingleFlowLineTracer& tracer, QVRTestFlowField& field, const QVRMathPoint& point, int type) {
  tracer.SetCriticalPoints(field.Maxima(), field.Minima(), field.Saddles());
  tracer.SetMeshData(field.MeshData());
  tracer.SetP2QConstraints(&field.Constraints());
  tracer.SetTriangleFieldVectors(field.TriangleCount(), field.Gradients(), field.IsoVectors(), field.Centroids());
  tracer.SetInsertionPoint(point.GetCoordinates(), type);
}

// The flows of the result that have points, as point lists.
std::vector<std::vector<QVRMathPoint>> ResultFlows(const QVRTqmSingleFlowLineTracer& tracer) {
  int count = 0;
  const QVRTqmFlowSet* flows = nullptr;
  tracer.GetResult(count, flows);
  std::vector<std::vector<QVRMathPoint>> result;
  for (int f : QVRTestLiveFlows(*flows, count)) result.push_back(QVRTestFlowPoints(*flows, f));
  return result;
}

class QVRTqmSingleFlowLineTracerTest : public ::testing::Test {
protected:
  void SetUp() override { m_field.reset(QVRTestFlowField::LinearRectangle()); }
  std::unique_ptr<QVRTestFlowField> m_field;
};

// The insertion point snaps onto a border vertex within a tenth of a border edge, or a thirtieth
// of the perimeter of a border triangle; elsewhere the flow passes through the point itself.
TEST_F(QVRTqmSingleFlowLineTracerTest, InsertionPointSnapsToCloseBorderVertices) {
  struct Case {
    const char* name;
    QVRMathPoint point;
    double y;  // height of the traced gradient flow
  };
  const Case cases[] = {
      {"border edge near its end", {0.0, 2.05, 0.0}, 2.0},
      {"border edge away from its ends", {0.0, 2.3, 0.0}, 2.3},
      {"border triangle near a corner", {0.05, 2.06, 0.0}, 2.0},
      {"inner triangle near a corner", {1.05, 2.06, 0.0}, 2.06},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmSingleFlowLineTracer tracer(&m_field->Factory(), m_field->Polygon());
    Feed(tracer, *m_field, c.point, 1);
    EXPECT_EQ(tracer.Run(), 0);
    std::vector<std::vector<QVRMathPoint>> flows = ResultFlows(tracer);
    ASSERT_EQ(flows.size(), 1u);
    for (const QVRMathPoint& p : flows[0]) EXPECT_NEAR(p.y(), c.y, 1.0e-6);
    EXPECT_NEAR(flows[0].front().x(), 0.0, 1.0e-6);
    EXPECT_NEAR(flows[0].back().x(), 8.0, 1.0e-6);
  }
}

// A point the polygon cannot project leaves nothing to trace on: 1, no flow.
TEST_F(QVRTqmSingleFlowLineTracerTest, BadInputIsRefused) {
  struct Case {
    const char* name;
    QVRMathPoint point;
    int type;
    bool polygon;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"NaN insertion point", {nan, 1.0, 0.0}, 1, true},
      {"type 2", {1.5, 1.2, 0.0}, 2, true},
      {"no polygon", {1.5, 1.2, 0.0}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTestDebugCapture debug;
    QVRTqmSingleFlowLineTracer tracer(&m_field->Factory(), c.polygon ? m_field->Polygon() : nullptr);
    Feed(tracer, *m_field, c.point, c.type);
    EXPECT_EQ(tracer.Run(), 1);
    EXPECT_TRUE(ResultFlows(tracer).empty());
    EXPECT_FALSE(m_field->Polygon()->IsInSession());
  }
}

// A flow that repeats a listed flow is dropped; the same flow not listed is kept.
TEST_F(QVRTqmSingleFlowLineTracerTest, FlowRepeatingAListedFlowIsDropped) {
  QVRTqmSingleFlowLineTracer first(&m_field->Factory(), m_field->Polygon());
  Feed(first, *m_field, {2.5, 2.3, 0.0}, 1);
  ASSERT_EQ(first.Run(), 0);
  int count = 0;
  const QVRTqmFlowSet* existing = nullptr;
  first.GetResult(count, existing);
  ASSERT_EQ(count, 1);

  for (bool listed : {true, false}) {
    SCOPED_TRACE(listed ? "listed" : "not listed");
    QVRTqmSingleFlowLineTracer tracer(&m_field->Factory(), m_field->Polygon());
    Feed(tracer, *m_field, {5.5, 2.3, 0.0}, 1);
    QVRRawCollint list;
    if (listed) list.Append(0);
    tracer.SetFlowSet(count, existing, list, 2.0, 0);
    EXPECT_EQ(tracer.Run(), 0);
    EXPECT_EQ(ResultFlows(tracer).size(), listed ? 0u : 1u);
  }
}

// A flow whose two halves hold fewer than 13 coordinates disappears: on a single triangle each
// half has one segment.
TEST(QVRTqmSingleFlowLineTracerShortTest, ShortFlowDisappears) {
  QVRTestFlowField field(QVRTestMeshes::Triangle(), [](const QVRMathPoint&) { return QVRMathVector(1, 0, 0); });
  QVRTqmSingleFlowLineTracer tracer(&field.Factory(), field.Polygon());
  Feed(tracer, field, {0.3, 0.3, 0.0}, 1);
  tracer.Run();
  EXPECT_TRUE(ResultFlows(tracer).empty());
}

}  // namespace
