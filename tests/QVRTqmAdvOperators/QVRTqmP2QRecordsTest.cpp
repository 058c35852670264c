/*
 * Checks the small records that carry constraints, flow points and parameters: their default
 * values, their reference counting and the inputs they refuse. The constraints and points are
 * created with one reference and destroy themselves when Release() drops the last, so the tests
 * never delete them. Constraints are also checked against a real grid polygon, where each step
 * between successive vertices must be an edge. The parameters object is a plain value holding one
 * of two exclusive pairs.
 */
#include <gtest/gtest.h>

#include "QVRTqmP2QConstraint.h"
#include "QVRTqmP2QFlowImposedPoint.h"
#include "QVRTqmP2QFlowInsertionPoint.h"
#include "QVRTqmP2QFlowRemovingPoint.h"
#include "QVRTqmP2QParameters.h"

#include "QVRTestMeshes.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"

#include <vector>

namespace {

// Counts destructions of a record type through a derived probe.
struct CountedConstraint : QVRTqmP2QConstraint {
  explicit CountedConstraint(int* deaths) : m_deaths(deaths) {}
  // The base copy constructor must be named here; otherwise the base part would be
  // default-constructed and the copy would lose its vertices and value. Both objects share one
  // death counter.
  CountedConstraint(const CountedConstraint& o) : QVRTqmP2QConstraint(o), m_deaths(o.m_deaths) {}
  // Overrides the base destructor, so a destruction started by Release() in the base class is
  // counted too.
  ~CountedConstraint() override { ++*m_deaths; }
  int* m_deaths;
};

}  // namespace

TEST(QVRTqmP2QConstraintTest, NewConstraintIsEmptyOpenAndValueZero) {
  QVRTqmP2QConstraint* c = new QVRTqmP2QConstraint;
  // A non-null start value, never dereferenced, shows that the call really writes null for an
  // empty list.
  const QVRRawCollint* list = reinterpret_cast<const QVRRawCollint*>(1);
  EXPECT_EQ(c->GetVerticesNum(list), 0);
  EXPECT_EQ(list, nullptr);
  EXPECT_EQ(c->GetValue(), 0.0);
  EXPECT_EQ(c->IsClosed(), 0);
  EXPECT_EQ(c->IsAutoCompute(), 0);
  c->Release();
}

// Positions count from 1 and 0 means not found. In 5, 6, 9, 6 the value 6 is located at its first
// place, 2, while replacing by position 4 changes the second 6 into 11.
TEST(QVRTqmP2QConstraintTest, VerticesLocateAndReplace) {
  QVRTqmP2QConstraint* c = new QVRTqmP2QConstraint;
  for (int v : {5, 6, 9, 6}) c->AddVertex(v);
  EXPECT_EQ(c->GetNbVertices(), 4);
  EXPECT_EQ(c->Locate(6), 2);
  EXPECT_EQ(c->Locate(42), 0);
  c->ReplaceVertexNum(4, 11);
  const QVRRawCollint* list = nullptr;
  ASSERT_EQ(c->GetVerticesNum(list), 4);
  EXPECT_EQ((*list)[4], 11);
  c->Release();
}

TEST(QVRTqmP2QConstraintTest, ReferenceCountDestroysAtZero) {
  int deaths = 0;
  CountedConstraint* c = new CountedConstraint(&deaths);
  EXPECT_EQ(c->AddRef(), 2);
  c->Release();
  EXPECT_EQ(deaths, 0);
  c->Release();
  EXPECT_EQ(deaths, 1);
}

// If the copy took over the source's count of 3, its single Release() below would not destroy it
// and the counter would stay at 0.
TEST(QVRTqmP2QConstraintTest, CopyStartsWithItsOwnReference) {
  int deaths = 0;
  CountedConstraint* a = new CountedConstraint(&deaths);
  a->AddVertex(3);
  a->SetValue(2.5);
  a->SetClosed(1);
  a->AddRef();
  a->AddRef();  // count 3
  CountedConstraint* b = new CountedConstraint(*a);
  EXPECT_EQ(b->GetNbVertices(), 1);
  EXPECT_EQ(b->GetValue(), 2.5);
  EXPECT_EQ(b->IsClosed(), 1);
  b->Release();  // one release suffices for the copy
  EXPECT_EQ(deaths, 1);
  for (int i = 0; i < 3; ++i) a->Release();
  EXPECT_EQ(deaths, 2);
}

TEST(QVRTqmP2QFlowImposedPointTest, CoordinatesTypeAndUnsetPosition) {
  double xyz[3] = {1.0, -2.0, 3.5};
  QVRTqmP2QFlowImposedPoint* p = QVRTqmCreateP2QFlowImposedPoint(xyz, QVRTqmGradientFlow);
  ASSERT_NE(p, nullptr);
  xyz[0] = 99.0;  // the record keeps its own copy
  EXPECT_EQ(p->GetCoordinates()[0], 1.0);
  EXPECT_EQ(p->GetCoordinates()[2], 3.5);
  EXPECT_EQ(p->GetType(), QVRTqmGradientFlow);
  int k = 0, a = 0, b = 0;
  p->GetPositionOnPolygon(k, a, b);
  EXPECT_EQ(k, -1);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, -1);
  p->SetPositionOnPolygon(2, 17, 0);
  p->GetPositionOnPolygon(k, a, b);
  EXPECT_EQ(k, 2);
  EXPECT_EQ(a, 17);
  EXPECT_EQ(p->AddRef(), 2);
  // Two releases are needed, one for the AddRef above and one for the reference held since
  // creation.
  p->Release();
  p->Release();
  EXPECT_EQ(QVRTqmCreateP2QFlowImposedPoint(nullptr, QVRTqmIsoFlow), nullptr);
}

TEST(QVRTqmP2QFlowModificationPointTest, KindsAndTypes) {
  double xyz[3] = {0.5, 0.25, 0.0};
  struct Case {
    QVRTqmP2QFlowModificationPoint* point;
    QVRTqmFlowModificationType kind;
    QVRTqmTypeOfFlow type;
  } cases[] = {
      {QVRTqmCreateP2QFlowInsertionPoint(xyz, QVRTqmIsoFlow), QVRTqmFlowInsertion, QVRTqmIsoFlow},
      {QVRTqmCreateP2QFlowRemovingPoint(xyz, QVRTqmGradientFlow), QVRTqmFlowRemoving, QVRTqmGradientFlow},
      {new QVRTqmP2QFlowInsertionPoint(xyz, static_cast<QVRTqmTypeOfFlow>(7)), QVRTqmFlowInsertion,
       static_cast<QVRTqmTypeOfFlow>(7)},  // stored unchanged
  };
  // The points are used through their common base, so the kind must come from the object itself.
  // The table owns them, and the two releases balance the creation and the AddRef.
  for (const Case& c : cases) {
    ASSERT_NE(c.point, nullptr);
    EXPECT_EQ(c.point->GetModificationType(), c.kind);
    EXPECT_EQ(c.point->GetType(), c.type);
    EXPECT_EQ(c.point->GetCoordinates()[1], 0.25);
    EXPECT_EQ(c.point->AddRef(), 2);
    c.point->Release();
    c.point->Release();
  }
}

// The pair set first shuts out the other until Reset(): the second setter returns 0 and stores
// nothing. A getter whose pair is not set returns 0 and writes zeros, which the start values of -1
// make visible.
TEST(QVRTqmP2QParametersTest, PairsAreExclusive) {
  QVRTqmP2QParameters p;
  double d1 = -1, d2 = -1;
  int i1 = -1, i2 = -1;
  EXPECT_EQ(p.GetDistanceParam(d1, d2), 0);
  EXPECT_EQ(d1, 0.0);
  EXPECT_EQ(p.GetDensificationParam(i1, i2), 0);
  EXPECT_EQ(i2, 0);

  EXPECT_EQ(p.SetDensificationParam(4, 6), 1);
  EXPECT_EQ(p.SetDistanceParam(0.5, 0.7), 0);
  EXPECT_EQ(p.IsDistanceParamSet(), 0);
  EXPECT_EQ(p.GetDistanceParam(d1, d2), 0);
  EXPECT_EQ(p.GetDensificationParam(i1, i2), 1);
  EXPECT_EQ(i1, 4);
  EXPECT_EQ(p.SetDensificationParam(8, 9), 1);  // overwrite is allowed
  EXPECT_EQ(p.GetDensificationParam(i1, i2), 1);
  EXPECT_EQ(i2, 9);

  p.Reset();
  EXPECT_EQ(p.IsDensificationParamSet(), 0);
  // After the reset the roles are swapped, showing that the exclusion works both ways.
  EXPECT_EQ(p.SetDistanceParam(0.5, 0.7), 1);
  EXPECT_EQ(p.SetDensificationParam(1, 1), 0);
  EXPECT_EQ(p.GetDistanceParam(d1, d2), 1);
  EXPECT_EQ(d2, 0.7);
}

namespace {

// A vertex chain on the grid, whether it is closed, and the result expected from Check(): 1 if it
// is accepted, 0 if not.
struct CheckCase {
  const char* name;
  std::vector<int> vertices;
  bool closed;
  unsigned char expected;
};

}  // namespace

class QVRTqmP2QConstraintCheckTest : public ::testing::TestWithParam<CheckCase> {};

// On the 2 x 2 grid (points 1 2 3 / 4 5 6 / 7 8 9 from the bottom, diagonals 1-5, 2-6, 4-8, 5-9).
TEST_P(QVRTqmP2QConstraintCheckTest, StepsMustFollowPolygonEdges) {
  const CheckCase& c = GetParam();
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Grid(2));
  QVRTqmP2QConstraint* constraint = new QVRTqmP2QConstraint;
  for (int v : c.vertices) constraint->AddVertex(v);
  constraint->SetClosed(c.closed ? 1 : 0);
  EXPECT_EQ(constraint->Check(polygon), c.expected);
  // The session on the polygon must be closed on each way out, the refusals included.
  EXPECT_FALSE(polygon->IsInSession());
  constraint->Release();
  factory.Remove(polygon);
}

// Closing adds a step from the last vertex to the first. For 5, 6, 9 that step is 9-5, a diagonal,
// so the chain passes; for 4, 5, 6 it is 6-4, which spans two cells. A single closed vertex would
// step from 5 to itself, which is no edge. An empty chain is refused even when open.
INSTANTIATE_TEST_SUITE_P(
    Cases, QVRTqmP2QConstraintCheckTest,
    ::testing::Values(CheckCase{"open_chain", {5, 6, 9}, false, 1}, CheckCase{"closed_by_an_edge", {5, 6, 9}, true, 1},
                      CheckCase{"closing_step_not_an_edge", {4, 5, 6}, true, 0},
                      CheckCase{"open_step_not_an_edge", {1, 3}, false, 0},
                      CheckCase{"anti_diagonal_is_no_edge", {2, 4}, false, 0},
                      CheckCase{"single_open_vertex", {5}, false, 1},
                      CheckCase{"single_closed_vertex", {5}, true, 0}, CheckCase{"empty", {}, false, 0},
                      CheckCase{"unknown_vertex", {5, 42}, false, 0}, CheckCase{"negative_vertex", {-3, 5}, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QVRTqmP2QConstraintTest, CheckWithoutPolygonFails) {
  QVRTqmP2QConstraint* c = new QVRTqmP2QConstraint;
  // One open vertex is accepted when there is a polygon, so the 0 can only come from the missing
  // one.
  c->AddVertex(1);
  EXPECT_EQ(c->Check(nullptr), 0);
  c->Release();
}
