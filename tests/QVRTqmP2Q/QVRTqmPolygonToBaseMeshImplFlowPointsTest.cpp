#include "QVRTqmPolygonToBaseMesh.h"

#include "QVRTqmConversionTestCase.h"

#include "QVRDylMesh.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestFlowField.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kResolution = 1.0e-3;
constexpr double kPi = 3.14159265358979323846;

// Records made by a test, each with the test's own reference, released at the end.
template <class T>
class Records {
public:
  ~Records() {
    for (T* r : m_list.Vector())
      if (r) r->Release();
  }
  T* Add(T* record) {
    m_list.Append(record);
    return record;
  }
  QVRListPtr<T>& List() { return m_list; }

private:
  QVRListPtr<T> m_list;
};

QVRTqmP2QFlowImposedPoint* ImposedPoint(const QVRMathPoint& p, QVRTqmTypeOfFlow type) {
  double xyz[3] = {p[0], p[1], p[2]};
  return QVRTqmCreateP2QFlowImposedPoint(xyz, type);
}

QVRTqmP2QFlowInsertionPoint* InsertionPoint(const QVRMathPoint& p, QVRTqmTypeOfFlow type) {
  double xyz[3] = {p[0], p[1], p[2]};
  return QVRTqmCreateP2QFlowInsertionPoint(xyz, type);
}

QVRTqmP2QFlowRemovingPoint* RemovingPoint(const QVRMathPoint& p, QVRTqmTypeOfFlow type) {
  double xyz[3] = {p[0], p[1], p[2]};
  return QVRTqmCreateP2QFlowRemovingPoint(xyz, type);
}

// A kept flow as the operator hands it out: its points, the null separators left out.
using Polyline = std::vector<QVRMathPoint>;

// The operator on a mesh whose two sides carry the values 0 and 1.
class Conversion : public QVRTqmConversionCase {
public:
  using QVRTqmConversionCase::QVRTqmConversionCase;
  /// The rectangle [0, 8] x [0, 5], left side 0 and right side 1: gradient flows along x.
  static Conversion* Rectangle() { return new Conversion(QVRTestMeshes::Rectangle(8, 5, 1.0, 1.0), 0, 8.0); }
  /// The tube of radius 2 and height 6, bottom 0 and top 1: iso flows around the axis.
  static Conversion* Tube() { return new Conversion(QVRTestMeshes::Tube(16, 6, 2.0, 1.0), 2, 6.0); }

  /// Flows and counts at the spacing.
  void RunCounts(double spacing = 2.0) {
    ASSERT_EQ(Op().Run_ComputeFlowLines(), 0);
    Op().SetDistance(1, spacing);
    Op().SetDistance(2, spacing);
    ASSERT_EQ(Op().RunIso(), 0);
    ASSERT_EQ(Op().RunGrd(), 0);
  }
  /// Intersection and base mesh again; the base mesh's face count.
  int Faces() {
    EXPECT_EQ(Op().Run_Intersection(), 0);
    EXPECT_EQ(Op().Run_CreateBaseMesh(false), 0);
    QVRDylMesh* mesh = Op().GetBaseMesh();
    if (!mesh) return -1;
    int n = mesh->GetNbFaces();
    mesh->Release();
    return n;
  }
  /// The kept flows of the type (1 gradient, other iso).
  std::vector<Polyline> Kept(int type) {
    int* counts = nullptr;
    QVRMathPoint*** points = nullptr;
    const int count = KeptEntries(type, counts, points);
    std::vector<Polyline> flows;
    for (int e = 0; e < count; ++e) {
      Polyline line;
      for (int k = 0; k < counts[e]; ++k)
        if (points[e][k]) line.push_back(*points[e][k]);
      if (!line.empty()) flows.push_back(line);
    }
    return flows;
  }
};

// Whether a kept flow passes within the resolution of p.
bool SomeFlowPassesThrough(const std::vector<Polyline>& flows, const QVRMathPoint& p) {
  for (const Polyline& line : flows)
    for (std::size_t k = 0; k + 1 < line.size(); ++k) {
      QVRMathVector d = line[k + 1] - line[k];
      double l2 = d.SquareNorm();
      double u = l2 > 0.0 ? std::clamp((p - line[k]).Dot(d) / l2, 0.0, 1.0) : 0.0;
      if (p.DistanceTo(line[k] + d * u) < kResolution) return true;
    }
  return false;
}

// Inserting a gradient flow adds one kept flow through the point and one row of quads to the
// base mesh, with the older tracer (fitting mode off) and the newer one; removing it takes both
// away again. At the spacing 0.95 the height 5 takes five gaps, so the kept flows stand at whole
// heights, and the older tracer's keep-away distance (0.24) lets the flow y = 2.75 run between
// the traced flows, half a unit apart. The point lies in an upper triangle, where the removal
// meets the new flow before the kept flow y = 3.
TEST(QVRTqmPolygonToBaseMeshImplFlowPointsTest, InsertedFlowAddsOneRowOfQuadsAndRemovalTakesItAway) {
  for (bool fitting : {false, true}) {
    SCOPED_TRACE(fitting ? "fitting mode" : "older tracer");
    std::unique_ptr<Conversion> rectangle(Conversion::Rectangle());
    rectangle->Op().SetFittingMode(fitting);
    rectangle->RunCounts(0.95);
    const size_t keptBefore = rectangle->Kept(1).size();
    const size_t isoKept = rectangle->Kept(2).size();
    const int facesBefore = rectangle->Faces();
    ASSERT_GE(isoKept, 2u);
    ASSERT_GT(facesBefore, 0);

    const QVRMathPoint at(3.3, 2.75, 0.0);
    Records<QVRTqmP2QFlowInsertionPoint> insertion;
    rectangle->Op().AddInsertionPoint(insertion.Add(InsertionPoint(at, QVRTqmGradientFlow)));
    std::vector<Polyline> kept = rectangle->Kept(1);
    EXPECT_EQ(kept.size(), keptBefore + 1);
    EXPECT_TRUE(SomeFlowPassesThrough(kept, at));
    EXPECT_EQ(rectangle->Faces(), facesBefore + static_cast<int>(isoKept) - 1);

    Records<QVRTqmP2QFlowRemovingPoint> removing;
    rectangle->Op().AddRemovingPoint(removing.Add(RemovingPoint(at, QVRTqmGradientFlow)));
    EXPECT_EQ(rectangle->Kept(1).size(), keptBefore);
    EXPECT_FALSE(SomeFlowPassesThrough(rectangle->Kept(1), at));
    EXPECT_EQ(rectangle->Faces(), facesBefore);

    QVRListPtrQVRTqmP2QFlowInsertionPoint insertions;
    EXPECT_EQ(rectangle->Op().GetInsertionPoints(insertions), 1);
    insertions[1]->Release();
  }
}

// A gradient point that lies on a kept gradient flow already, inside the rectangle (y = 3) or on
// its lower side, where the border runs along the gradient, has its flow: inserting it adds none.
// A flow traced from the side would run beside the border and fold the base mesh next to it.
TEST(QVRTqmPolygonToBaseMeshImplFlowPointsTest, PointOnAFlowOfItsTypeAddsNoFlow) {
  for (bool fitting : {false, true}) {
    for (const QVRMathPoint& at : {QVRMathPoint(3.3, 3.0, 0.0), QVRMathPoint(3.3, 0.0, 0.0)}) {
      SCOPED_TRACE(std::string(fitting ? "fitting mode" : "older tracer") + ", y = " + std::to_string(at[1]));
      std::unique_ptr<Conversion> rectangle(Conversion::Rectangle());
      rectangle->Op().SetFittingMode(fitting);
      rectangle->RunCounts(0.95);
      const size_t keptBefore = rectangle->Kept(1).size();
      const int facesBefore = rectangle->Faces();
      ASSERT_GT(facesBefore, 0);
      ASSERT_TRUE(SomeFlowPassesThrough(rectangle->Kept(1), at));

      Records<QVRTqmP2QFlowInsertionPoint> insertion;
      rectangle->Op().AddInsertionPoint(insertion.Add(InsertionPoint(at, QVRTqmGradientFlow)));
      EXPECT_EQ(rectangle->Kept(1).size(), keptBefore);
      EXPECT_EQ(rectangle->Faces(), facesBefore);
      QVRListPtrQVRTqmP2QFlowInsertionPoint insertions;
      EXPECT_EQ(rectangle->Op().GetInsertionPoints(insertions), 1);
      insertions[1]->Release();
    }
  }
}

// Records the operations ignore: null, type 2, and removing points before the flow run. An
// insertion point before the flow run is kept but adds no flow.
TEST(QVRTqmPolygonToBaseMeshImplFlowPointsTest, RecordsThatAddNoFlow) {
  std::unique_ptr<Conversion> rectangle(Conversion::Rectangle());
  QVRTqmPolygonToBaseMesh& op = rectangle->Op();
  Records<QVRTqmP2QFlowInsertionPoint> insertion;
  Records<QVRTqmP2QFlowRemovingPoint> removing;
  op.AddInsertionPoint(nullptr);
  op.AddInsertionPoint(insertion.Add(InsertionPoint({2.5, 2.5, 0.0}, static_cast<QVRTqmTypeOfFlow>(2))));
  op.AddRemovingPoint(nullptr);
  op.AddRemovingPoint(removing.Add(RemovingPoint({2.5, 2.5, 0.0}, QVRTqmGradientFlow)));
  QVRListPtrQVRTqmP2QFlowInsertionPoint insertions;
  QVRListPtrQVRTqmP2QFlowRemovingPoint removings;
  EXPECT_EQ(op.GetInsertionPoints(insertions), 0);
  EXPECT_EQ(op.GetRemovingPoints(removings), 0);

  op.AddInsertionPoint(insertion.Add(InsertionPoint({2.5, 2.5, 0.0}, QVRTqmGradientFlow)));
  EXPECT_EQ(op.GetInsertionPoints(insertions), 1);
  insertions[1]->Release();
  EXPECT_TRUE(rectangle->Kept(1).empty());
}

// A flow through a point comes back as a polyline from border to border: the start point, the
// end point of every segment and the last point once more. Bad input gives 1 and no array.
TEST(QVRTqmPolygonToBaseMeshImplFlowPointsTest, FlowThroughPoint) {
  std::unique_ptr<Conversion> rectangle(Conversion::Rectangle());
  QVRTqmPolygonToBaseMesh& op = rectangle->Op();
  ASSERT_EQ(op.Run_ComputeFlowLines(), 0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    double point[3];
    int type;
    int result;
  };
  const Case cases[] = {
      {"gradient", {3.3, 2.6, 0.0}, 1, 0},
      {"iso", {3.3, 2.6, 0.0}, 0, 0},
      {"type 2", {3.3, 2.6, 0.0}, 2, 1},
      {"NaN point", {nan, 2.6, 0.0}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTestDebugCapture debug;
    QVRMathPoint unset;
    int count = -1;
    QVRMathPoint* points = &unset;
    EXPECT_EQ(op.ComputeFlowThroughPoint(c.point, c.type, count, points), c.result);
    if (c.result != 0) {
      EXPECT_EQ(count, 0);
      EXPECT_EQ(points, nullptr);
      continue;
    }
    ASSERT_GE(count, 4);
    const int along = c.type == 1 ? 0 : 1;
    for (int k = 0; k < count; ++k) EXPECT_NEAR(points[k][1 - along], c.point[1 - along], 1.0e-6);
    EXPECT_NEAR(std::min(points[0][along], points[count - 1][along]), 0.0, 1.0e-6);
    EXPECT_NEAR(std::max(points[0][along], points[count - 1][along]), c.type == 1 ? 8.0 : 5.0, 1.0e-6);
    EXPECT_EQ(points[count - 1], points[count - 2]);
    delete[] points;
  }
}

// Without insertion, each imposed gradient point on the constrained left side gives two flow-end
// points, iso then gradient, where its flow reaches the right side; an iso point there is passed
// over.
TEST(QVRTqmPolygonToBaseMeshImplFlowPointsTest, ImposedFlowEndsWithoutInsertion) {
  std::unique_ptr<Conversion> rectangle(Conversion::Rectangle());
  QVRTqmPolygonToBaseMesh& op = rectangle->Op();
  rectangle->RunCounts();
  struct Case {
    const char* name;
    QVRTqmTypeOfFlow type;
    int ends;
  };
  const Case cases[] = {{"gradient", QVRTqmGradientFlow, 6}, {"iso", QVRTqmIsoFlow, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Records<QVRTqmP2QFlowImposedPoint> imposed;
    for (double y : {1.5, 2.5, 3.5}) imposed.Add(ImposedPoint({0.0, y, 0.0}, c.type));
    EXPECT_EQ(op.RunImposedFlows(&imposed.List(), false), 0);
    QVRListPtrQVRTqmP2QFlowImposedPoint ends;
    ASSERT_EQ(op.GetImposedFlowEndPoints(ends), c.ends);
    for (int i = 1; i <= ends.Size(); ++i) {
      EXPECT_EQ(ends[i]->GetType(), i % 2 == 1 ? QVRTqmIsoFlow : QVRTqmGradientFlow);
      EXPECT_NEAR(ends[i]->GetCoordinates()[0], 8.0, 1.0e-6);
      EXPECT_NEAR(ends[i]->GetCoordinates()[1], 1.5 + (i - 1) / 2, 1.0e-6);
      int kind = -1, first = -1, second = -1;
      ends[i]->GetPositionOnPolygon(kind, first, second);
      EXPECT_GE(kind, 0);
      ends[i]->Release();
    }
  }
}

// With insertion, each imposed flow joins the kept flows; a point closer than the resolution to
// an earlier one of its type is traced once.
TEST(QVRTqmPolygonToBaseMeshImplFlowPointsTest, ImposedFlowsWithInsertion) {
  std::unique_ptr<Conversion> rectangle(Conversion::Rectangle());
  QVRTqmPolygonToBaseMesh& op = rectangle->Op();
  rectangle->RunCounts();
  const size_t keptBefore = rectangle->Kept(1).size();
  Records<QVRTqmP2QFlowImposedPoint> imposed;
  imposed.Add(ImposedPoint({2.5, 1.3, 0.0}, QVRTqmGradientFlow));
  imposed.Add(ImposedPoint({2.5, 1.3004, 0.0}, QVRTqmGradientFlow));
  imposed.Add(ImposedPoint({5.5, 3.3, 0.0}, QVRTqmGradientFlow));
  EXPECT_EQ(op.RunImposedFlows(&imposed.List(), true), 0);
  std::vector<Polyline> kept = rectangle->Kept(1);
  EXPECT_TRUE(SomeFlowPassesThrough(kept, {2.5, 1.3, 0.0}));
  EXPECT_TRUE(SomeFlowPassesThrough(kept, {5.5, 3.3, 0.0}));
  EXPECT_GE(kept.size(), 2u);
  EXPECT_LE(kept.size(), keptBefore + 2);
  EXPECT_GT(rectangle->Faces(), 0);
}

// The operator holds one reference on each record it keeps, whatever the call leaves undone,
// and none after it goes: the callers' counts are as they were.
TEST(QVRTqmPolygonToBaseMeshImplFlowPointsTest, ReferencesOfTheCallersRecords) {
  Records<QVRTqmP2QFlowImposedPoint> first, second, mode;
  Records<QVRTqmP2QFlowInsertionPoint> insertion;
  for (double y : {1.5, 2.5}) first.Add(ImposedPoint({0.0, y, 0.0}, QVRTqmGradientFlow));
  for (double y : {3.5, 4.5}) second.Add(ImposedPoint({0.0, y, 0.0}, QVRTqmGradientFlow));
  for (int k = 0; k < 4; ++k) mode.Add(ImposedPoint({1.5 + k, 2.5, 0.0}, k % 2 ? QVRTqmIsoFlow : QVRTqmGradientFlow));
  first.List().Append(nullptr);
  {
    std::unique_ptr<Conversion> rectangle(Conversion::Rectangle());
    QVRTqmPolygonToBaseMesh& op = rectangle->Op();
    // Before the flow run there is no flow-count engine: the run stops early, the copy is kept.
    EXPECT_EQ(op.RunImposedFlows(&first.List(), true), 1);
    EXPECT_EQ(QVRTqmReferences(first.List()[1]), 2);
    EXPECT_EQ(op.RunImposedFlows(&second.List(), true), 1);
    EXPECT_EQ(QVRTqmReferences(first.List()[1]), 1);
    EXPECT_EQ(QVRTqmReferences(second.List()[1]), 2);

    // The imposed-point mode keeps a copy of the list with its own references.
    EXPECT_EQ(op.Run_ComputeFlowLinesWithImposedPoints(&mode.List(), false), 0);
    for (QVRTqmP2QFlowImposedPoint* p : mode.List().Vector()) EXPECT_EQ(QVRTqmReferences(p), 2);
    EXPECT_EQ(op.Run_ComputeFlowLines(), 0);

    op.AddInsertionPoint(insertion.Add(InsertionPoint({3.5, 2.2, 0.0}, QVRTqmGradientFlow)));
    EXPECT_EQ(QVRTqmReferences(insertion.List()[1]), 2);
    rectangle->Delete();
  }
  for (auto* list : {&first.List(), &second.List(), &mode.List()})
    for (QVRTqmP2QFlowImposedPoint* p : list->Vector()) {
      if (p) {
        EXPECT_EQ(QVRTqmReferences(p), 1);
      }
    }
  EXPECT_EQ(QVRTqmReferences(insertion.List()[1]), 1);
}

// On the tube, imposed iso points give closed iso flows through them.
TEST(QVRTqmPolygonToBaseMeshImplFlowPointsTest, ImposedIsoPointsOnATube) {
  std::unique_ptr<Conversion> tube(Conversion::Tube());
  QVRTqmPolygonToBaseMesh& op = tube->Op();
  auto onTube = [](int i, int j) {
    auto corner = [](int k, int r) {
      double a = 2.0 * kPi * k / 16.0;
      return QVRMathPoint(2.0 * std::cos(a), 2.0 * std::sin(a), r);
    };
    QVRMathPoint a = corner(i, j), b = corner(i + 1, j), c = corner(i + 1, j + 1);
    return a + (b - a) * 0.7 + (c - b) * 0.3;
  };
  const QVRMathPoint iso[3] = {onTube(0, 2), onTube(7, 4), onTube(11, 1)};
  Records<QVRTqmP2QFlowImposedPoint> imposed;
  for (const QVRMathPoint& p : iso) imposed.Add(ImposedPoint(p, QVRTqmIsoFlow));
  imposed.Add(ImposedPoint(onTube(3, 3), QVRTqmGradientFlow));
  ASSERT_EQ(op.Run_ComputeFlowLinesWithImposedPoints(&imposed.List(), false), 0);
  ASSERT_EQ(op.RunIso(), 0);
  std::vector<Polyline> kept = tube->Kept(2);
  for (const QVRMathPoint& p : iso) {
    bool closedThrough = false;
    for (const Polyline& line : kept)
      if (SomeFlowPassesThrough({line}, p) && line.front().DistanceTo(line.back()) < kResolution) closedThrough = true;
    EXPECT_TRUE(closedThrough);
  }
}

}  // namespace
