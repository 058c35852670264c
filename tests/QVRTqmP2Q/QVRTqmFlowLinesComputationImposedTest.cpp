#include "QVRTqmFlowLinesComputation.h"

#include "QVRTqmFlowGeometry.h"

#include "QVRTestDebugCapture.h"
#include "QVRTestFlowField.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Imposed-point records, released with the list.
class ImposedPoints {
public:
  ~ImposedPoints() {
    for (QVRTqmP2QFlowImposedPoint* p : m_list.Vector())
      if (p) p->Release();
  }
  void Add(const QVRMathPoint& p, int type) {
    double xyz[3] = {p[0], p[1], p[2]};
    m_list.Append(QVRTqmCreateP2QFlowImposedPoint(xyz, static_cast<QVRTqmTypeOfFlow>(type)));
  }
  void AddNull() { m_list.Append(nullptr); }
  QVRListPtrQVRTqmP2QFlowImposedPoint* List() { return &m_list; }

private:
  QVRListPtrQVRTqmP2QFlowImposedPoint m_list;
};

// Runs the computation on the field, in the imposed-point mode when `imposed`.
struct Outcome {
  int result = -1;
  QVRTqmFlowSetPtr gradient, iso;
};

Outcome Compute(QVRTestFlowField& field, bool imposed, QVRListPtrQVRTqmP2QFlowImposedPoint* points = nullptr,
            unsigned char flag = 0) {
  QVRTqmFlowLinesComputation c(&field.Factory(), field.Polygon());
  QVRTestFeedFlowLines(field, c);
  if (imposed) c.SetImposedFlowPoints(points, flag);
  Outcome run;
  run.result = c.ComputeAllFlowLines();
  c.AccessGradientFlows(1, run.gradient);
  c.AccessIsoFlows(1, run.iso);
  return run;
}

// No slot below the count is empty, and every per-triangle entry names such a flow and one of its
// triangles, with six doubles.
void ExpectCompactAndConsistent(const QVRTqmFlowSet& set) {
  for (int f = 0; f < set.count; ++f) {
    EXPECT_FALSE(set.points[f].IsEmpty()) << "flow " << f;
    EXPECT_EQ(set.points[f].Size(), 6 * set.triangles[f].Size()) << "flow " << f;
  }
  for (int t = 1; t <= set.GetNbTriangles(); ++t) {
    const QVRRawCollint& entries = set.segmentFlows[t - 1];
    EXPECT_EQ(set.segments[t - 1].Size(), 6 * entries.Size()) << "triangle " << t;
    for (int f : entries.Vector()) {
      ASSERT_TRUE(f >= 0 && f < set.count) << "triangle " << t;
      EXPECT_NE(set.triangles[f].Locate(t), 0) << "triangle " << t << " flow " << f;
    }
  }
}

// A point inside the lower triangle of cell (i, j) of the tube (16 sectors, radius 2, rings of 1).
QVRMathPoint OnTube(int i, int j) {
  auto corner = [](int k, int r) {
    double a = 2.0 * kPi * k / 16.0;
    return QVRMathPoint(2.0 * std::cos(a), 2.0 * std::sin(a), r);
  };
  QVRMathPoint a = corner(i, j), b = corner(i + 1, j), c = corner(i + 1, j + 1);
  return a + (b - a) * 0.7 + (c - b) * 0.3;
}

// Each imposed point adds one flow of its type through it, after the flows of the first seeding
// compacted into the slots below; the first list holds the two seeded flows nearest to the first
// imposed point of the type, the nearer first.
TEST(QVRTqmFlowLinesComputationImposedTest, ImposedFlowsPassThroughTheirPoints) {
  std::unique_ptr<QVRTestFlowField> field(QVRTestFlowField::LinearRectangle());
  Outcome seeded = Compute(*field, false);
  ASSERT_EQ(seeded.result, 0);

  ImposedPoints points;
  const QVRMathPoint grd[2] = {{3.3, 2.6, 0.0}, {5.4, 1.3, 0.0}};
  const QVRMathPoint iso[2] = {{2.2, 3.3, 0.0}, {6.6, 4.4, 0.0}};
  points.Add(grd[0], 1);
  points.Add(iso[0], 0);
  points.Add(grd[1], 1);
  points.Add(iso[1], 0);
  Outcome run = Compute(*field, true, points.List());
  ASSERT_EQ(run.result, 0);

  struct Family {
    const char* name;
    const QVRTqmFlowSet& set;
    const QVRMathPoint* points;
    int along;
  };
  const Family families[] = {{"gradient", *run.gradient, grd, 0}, {"iso", *run.iso, iso, 1}};
  for (const Family& family : families) {
    SCOPED_TRACE(family.name);
    const QVRTqmFlowSet& set = family.set;
    ExpectCompactAndConsistent(set);
    ASSERT_GE(set.count, 4);
    for (int k = 0; k < 2; ++k) {
      int f = set.count - 2 + k;
      EXPECT_LT(QVRTestDistanceToFlow(set, f, family.points[k]), field->Factory().GetResolution());
      const QVRRawColldouble& p = set.points[f];
      double first = p[1 + family.along], last = p[p.Size() - 2 + family.along];
      EXPECT_NEAR(std::min(first, last), 0.0, 1.0e-6);
      EXPECT_NEAR(std::max(first, last), family.along == 0 ? 8.0 : 5.0, 1.0e-6);
    }
    ASSERT_EQ(set.firstList.Size(), 2);
    EXPECT_LE(QVRTestDistanceToFlow(set, set.firstList[1], family.points[0]),
              QVRTestDistanceToFlow(set, set.firstList[2], family.points[0]));
    EXPECT_LT(set.firstList[2], set.count - 2);
  }
}

// On the tube with the field z, imposed iso points give iso flows around the axis at their
// heights, closed exactly.
TEST(QVRTqmFlowLinesComputationImposedTest, ImposedIsoPointsOnATubeGiveClosedFlows) {
  std::unique_ptr<QVRTestFlowField> field(QVRTestFlowField::LinearTube());
  ImposedPoints points;
  const QVRMathPoint iso[3] = {OnTube(0, 2), OnTube(7, 4), OnTube(11, 1)};
  for (const QVRMathPoint& p : iso) points.Add(p, 0);
  points.Add(OnTube(3, 3), 1);
  Outcome run = Compute(*field, true, points.List());
  ASSERT_EQ(run.result, 0);
  const QVRTqmFlowSet& set = *run.iso;
  ExpectCompactAndConsistent(set);
  ASSERT_GE(set.count, 3);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    int f = set.count - 3 + k;
    EXPECT_LT(QVRTestDistanceToFlow(set, f, iso[k]), field->Factory().GetResolution());
    const QVRRawColldouble& p = set.points[f];
    for (int c = 0; c < 3; ++c) EXPECT_EQ(p[c + 1], p[p.Size() - 2 + c]);
    for (int i = 3; i <= p.Size(); i += 3) EXPECT_NEAR(p[i], iso[k].z(), 1.0e-6);
  }
}

// A point on a vertex of an open boundary loop is passed over unless the imposed-points flag is
// set; null entries and types other than 0 and 1 are passed over.
TEST(QVRTqmFlowLinesComputationImposedTest, PointsPassedOver) {
  std::unique_ptr<QVRTestFlowField> field(QVRTestFlowField::LinearRectangle());
  struct Case {
    const char* name;
    QVRMathPoint point;
    int type;
    unsigned char flag;
    int added;
  };
  const Case cases[] = {
      {"boundary vertex", {0.0, 2.0, 0.0}, 1, 0, 0},
      {"boundary vertex with the flag", {0.0, 2.0, 0.0}, 1, 1, 1},
      {"type 2", {3.3, 2.6, 0.0}, 2, 0, 0},
      {"inner point", {3.3, 2.6, 0.0}, 1, 0, 1},
  };
  ImposedPoints none;
  none.AddNull();
  Outcome reference = Compute(*field, true, none.List());
  ASSERT_EQ(reference.result, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImposedPoints points;
    points.AddNull();
    points.Add(c.point, c.type);
    Outcome run = Compute(*field, true, points.List(), c.flag);
    ASSERT_EQ(run.result, 0);
    EXPECT_EQ(run.gradient->count, reference.gradient->count + c.added);
    EXPECT_EQ(run.iso->count, reference.iso->count);
  }
}

// Without a list, or with a point that cannot be projected, the run fails with 1.
TEST(QVRTqmFlowLinesComputationImposedTest, BadInputIsRefused) {
  std::unique_ptr<QVRTestFlowField> field(QVRTestFlowField::LinearRectangle());
  ImposedPoints nan;
  nan.Add({std::numeric_limits<double>::quiet_NaN(), 1.0, 0.0}, 1);
  for (QVRListPtrQVRTqmP2QFlowImposedPoint* list : {static_cast<QVRListPtrQVRTqmP2QFlowImposedPoint*>(nullptr), nan.List()}) {
    SCOPED_TRACE(list ? "NaN point" : "no list");
    QVRTestDebugCapture debug;
    EXPECT_EQ(Compute(*field, true, list).result, 1);
    EXPECT_FALSE(debug.Text().empty());
  }
}

}  // namespace
