/*
 * Exercises QVRTqmFlowLinesComputation on meshes whose fields are simple enough for the right flow
 * lines to be known in advance. A typical test builds a QVRTestFlowField, constructs the
 * computation on its factory and polygon, feeds it, changes an input if the case needs it, and
 * runs ComputeAllFlowLines, which returns 0 on success and 1 on failure. The resulting sets are
 * read back through shared pointers and handed to the Expect helpers, which check bookkeeping,
 * continuity and geometry. Flow indices start at 0, while triangle and vertex numbers start at 1.
 */
#include "QVRTqmFlowLinesComputation.h"

#include "QVRTqmFlowGeometry.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMathConstants.h"
#include "QVRSoftwareConfiguration.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestFlowField.h"
#include "QVRTestMeshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr double kResolution = 1.0e-3;

// A first argument of 1 reads the stored set into the pointer; StoredSetsHaveOneOwner passes 0 to
// store one instead. The caller gets a shared reference, so a set held here survives later stores
// and the end of the computation.
QVRTqmFlowSetPtr Gradients(QVRTqmFlowLinesComputation& flows) {
  QVRTqmFlowSetPtr set;
  flows.AccessGradientFlows(1, set);
  return set;
}

QVRTqmFlowSetPtr Isos(QVRTqmFlowLinesComputation& flows) {
  QVRTqmFlowSetPtr set;
  flows.AccessIsoFlows(1, set);
  return set;
}

std::vector<int> LiveFlows(const QVRTqmFlowSet& set) { return QVRTestLiveFlows(set, set.count); }

// A segment as an unordered pair of points, for comparing per-flow and per-triangle records.
std::array<double, 6> Unordered(const double* s) {
  // std::min compares the arrays lexicographically, so both directions give one form:
  // (1,0,0)-(0,0,0) and (0,0,0)-(1,0,0) both become {0,0,0,1,0,0}. Nothing is rounded, hence two
  // records match only when their coordinates are exactly equal.
  std::array<double, 6> a{s[0], s[1], s[2], s[3], s[4], s[5]};
  std::array<double, 6> b{s[3], s[4], s[5], s[0], s[1], s[2]};
  return std::min(a, b);
}

// The invariants of a flow set: six doubles per triangle of a flow; per (flow, triangle) the
// flow's own segments and its per-triangle entries are the same segments; both per-triangle lists
// hold the same flows; every per-triangle entry names a counted slot; the index lists name
// counted slots only; the count fits the table.
void ExpectConsistent(const QVRTqmFlowSet& set, int triangleCount) {
  // The loops below index the per-flow tables up to count, so a larger count has to stop the
  // helper here. A failed ASSERT leaves only this helper; the calling test goes on.
  ASSERT_LE(set.count, set.GetNbFlowSlots());
  EXPECT_LE(set.count, triangleCount);
  for (const QVRRawCollint* list : {&set.firstList, &set.secondList, &set.closedFlows})
    for (int f : list->Vector()) EXPECT_TRUE(f >= 0 && f < set.count) << "listed flow " << f;
  // The key is (flow, triangle) and the value a list, because a flow can have several segments in
  // one triangle.
  std::map<std::pair<int, int>, std::vector<std::array<double, 6>>> fromFlows, fromTriangles;
  for (int f = 0; f < set.count; ++f) {
    const QVRRawCollint& triangles = set.triangles[f];
    ASSERT_EQ(set.points[f].Size(), 6 * triangles.Size()) << "flow " << f;
    for (int j = 1; j <= triangles.Size(); ++j) {
      ASSERT_TRUE(set.HasTriangle(triangles[j])) << "flow " << f;
      // The lists count from 1 while Data() is a plain pointer, so entry j owns the doubles from
      // 6(j-1) to 6(j-1)+5: entry 2 reads 6 to 11.
      fromFlows[{f, triangles[j]}].push_back(Unordered(set.points[f].Data() + 6 * (j - 1)));
    }
  }
  for (int t = 1; t <= set.GetNbTriangles(); ++t) {
    const QVRRawCollint& flows = set.segmentFlows[t - 1];
    ASSERT_EQ(set.segments[t - 1].Size(), 6 * flows.Size()) << "triangle " << t;
    std::vector<int> a = flows.Vector(), b = set.flowsPerTriangle[t - 1].Vector();
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << "triangle " << t;
    for (int i = 1; i <= flows.Size(); ++i) {
      ASSERT_TRUE(flows[i] >= 0 && flows[i] < set.count) << "triangle " << t;
      fromTriangles[{flows[i], t}].push_back(Unordered(set.segments[t - 1].Data() + 6 * (i - 1)));
    }
  }
  // The order of segments under one key depends on whether flows or triangles were walked, so it
  // is removed before the maps are compared. A key found on one side only also makes them differ.
  for (auto* side : {&fromFlows, &fromTriangles})
    for (auto& entry : *side) std::sort(entry.second.begin(), entry.second.end());
  EXPECT_EQ(fromFlows, fromTriangles);
}

// Every segment of every flow lies in the triangle it is recorded in: the flow never leaves the
// mesh.
void ExpectInsideTriangles(QVRFyrPolygon* polygon, const QVRTqmFlowSet& set) {
  const double eps = 1e-9;
  for (int f = 0; f < set.count; ++f) {
    const QVRRawCollint& triangles = set.triangles[f];
    for (int j = 1; j <= triangles.Size(); ++j) {
      int v[3];
      ASSERT_TRUE(polygon->GetTriangle(triangles[j], v));
      QVRMathPoint a, b, c;
      polygon->GetVertexCoordinates(v[0], a);
      polygon->GetVertexCoordinates(v[1], b);
      polygon->GetVertexCoordinates(v[2], c);
      // The length of n is twice the triangle's area, and area2 is that length squared. This makes
      // u and w the barycentric weights of a and b, and 1 - u - w that of c: at x = a they are 1,
      // 0 and 0. A point inside or on an edge has no negative weight beyond rounding.
      const QVRMathVector n = (b - a).Cross(c - a);
      const double area2 = n.SquareNorm();
      for (int end = 0; end < 2; ++end) {
        QVRMathPoint x(set.points[f].Data() + 6 * (j - 1) + 3 * end);
        double u = (c - b).Cross(x - b).Dot(n) / area2;
        double w = (a - c).Cross(x - c).Dot(n) / area2;
        EXPECT_GE(std::min({u, w, 1.0 - u - w}), -eps) << "flow " << f << " triangle " << triangles[j];
        // Distance from the triangle's plane: the dot product carries one factor of the length of
        // n, which the square root divides out. The weights alone would miss a point floating
        // above the triangle.
        EXPECT_LT(std::fabs((x - a).Dot(n)) / std::sqrt(area2), eps) << "flow " << f;
      }
    }
  }
}

// Every segment of a flow outside the fill triangles runs along the field of its triangle.
void ExpectAlongField(const QVRTqmFlowSet& set, const QVRMathVector* field, const QVRRawCollint& fill) {
  for (int f = 0; f < set.count; ++f) {
    const QVRRawCollint& triangles = set.triangles[f];
    for (int j = 1; j <= triangles.Size(); ++j) {
      if (fill.Locate(triangles[j])) continue;
      const double* s = set.points[f].Data() + 6 * (j - 1);
      QVRMathVector d(s[3] - s[0], s[4] - s[1], s[5] - s[2]);
      // Tests the sense of the segment, not exact parallelism: against a vector (1, 0, 0) a
      // direction (1, 5, 0) passes. A segment of zero length gives 0 and fails, as does one
      // running backwards.
      EXPECT_GT(d.Dot(field[triangles[j] - 1]), 0.0) << "flow " << f << " segment " << j;
    }
  }
}

// A flow is one polyline: each segment starts where the one before ends, or repeats it (a step
// along a mesh edge records its segment in both triangles of the edge).
void ExpectContinuous(const QVRTqmFlowSet& set) {
  for (int f = 0; f < set.count; ++f) {
    const QVRRawColldouble& p = set.points[f];
    for (int k = 6; k + 6 <= p.Size(); k += 6) {
      const double* before = p.Data() + k - 6;
      const double* s = p.Data() + k;
      // Coordinates are compared exactly, so a step must reuse the previous end point, not
      // recompute it. A repeat is recognised by its start point: an edge step from A to B is
      // stored as AB, AB, and a following BC then starts where the second AB ends.
      bool follows = std::equal(s, s + 3, before + 3);
      bool repeats = std::equal(s, s + 3, before);
      EXPECT_TRUE(follows || repeats) << "flow " << f << " breaks at segment " << k / 6 + 1 << " (" << s[0]
                                      << ", " << s[1] << ", " << s[2] << ")";
    }
  }
}

// All the checks that hold for any flow set of a run.
void ExpectSound(QVRTestFlowField& field, const QVRTqmFlowSet& set, const QVRMathVector* vectors) {
  ExpectConsistent(set, field.TriangleCount());
  ExpectContinuous(set);
  ExpectInsideTriangles(field.Polygon(), set);
  if (vectors) ExpectAlongField(set, vectors, field.MeshData().m_fillTriangles);
}

TEST(QVRTqmFlowLinesComputationTest, LinearFieldOnRectangleGivesStraightFlowsFromBorderToBorder) {
  std::unique_ptr<QVRTestFlowField> field(QVRTestFlowField::LinearRectangle());
  QVRTqmFlowLinesComputation flows(&field->Factory(), field->Polygon());
  QVRTestFeedFlowLines(*field, flows);
  ASSERT_EQ(flows.ComputeAllFlowLines(), 0);
  struct Family {
    const char* name;
    QVRTqmFlowSetPtr set;
    const QVRMathVector* vectors;
    int along;                     // the coordinate that grows along the flows
    double length;
    std::vector<double> boundary;  // where the two boundary flows of the first list lie across
  };
  // Gradient flows run along x over the width 8 at constant y, iso flows along y over the height 5
  // at constant x. The boundary flows therefore lie at y = 0 and 5 in the first family and at x =
  // 0 and 8 in the second.
  const Family families[] = {{"gradient", Gradients(flows), field->Gradients(), 0, 8.0, {0.0, 5.0}},
                             {"iso", Isos(flows), field->IsoVectors(), 1, 5.0, {0.0, 8.0}}};
  for (const Family& family : families) {
    SCOPED_TRACE(family.name);
    const int across = 1 - family.along;
    ExpectSound(*field, *family.set, family.vectors);
    std::vector<int> live = LiveFlows(*family.set);
    ASSERT_GE(live.size(), 2u);
    std::vector<double> offsets;
    for (int f : live) {
      std::vector<QVRMathPoint> points = QVRTestFlowPoints(*family.set, f);
      for (const QVRMathPoint& p : points) EXPECT_NEAR(p[across], points.front()[across], 1e-9) << "flow " << f;
      EXPECT_NEAR(points.front()[family.along], 0.0, 1e-9) << "flow " << f;
      EXPECT_NEAR(points.back()[family.along], family.length, 1e-9) << "flow " << f;
      offsets.push_back(points.front()[across]);
    }
    // Free of duplicates: no two flows run along each other.
    std::sort(offsets.begin(), offsets.end());
    for (std::size_t k = 1; k < offsets.size(); ++k) EXPECT_GT(offsets[k] - offsets[k - 1], kResolution);
    std::vector<double> boundary;
    for (int f : family.set->firstList.Vector()) boundary.push_back(QVRTestFlowPoints(*family.set, f).front()[across]);
    std::sort(boundary.begin(), boundary.end());
    // Compared without tolerance: boundary flows have to start at exactly these coordinates,
    // unlike the points above, which are allowed 1e-9.
    EXPECT_EQ(boundary, family.boundary);
    EXPECT_TRUE(family.set->secondList.IsEmpty());
  }
  EXPECT_EQ(flows.GetConfusionFlag(1), 0);
  EXPECT_EQ(flows.GetConfusionFlag(2), 0);
  QVRTqmFlowSetPtr border;
  flows.GetBorderFlows(border);
  EXPECT_EQ(border->count, 0) << "no hole was closed";
  EXPECT_EQ(border->GetNbTriangles(), 0);
}

TEST(QVRTqmFlowLinesComputationTest, TubeIsoFlowsAreClosedCircles) {
  std::unique_ptr<QVRTestFlowField> field(QVRTestFlowField::LinearTube());
  QVRTqmFlowLinesComputation flows(&field->Factory(), field->Polygon());
  QVRTestFeedFlowLines(*field, flows);
  ASSERT_EQ(flows.ComputeAllFlowLines(), 0);
  QVRTqmFlowSetPtr iso = Isos(flows), grd = Gradients(flows);
  ExpectSound(*field, *iso, field->IsoVectors());
  ExpectSound(*field, *grd, field->Gradients());
  std::vector<int> live = LiveFlows(*iso);
  ASSERT_GE(live.size(), 3u);
  // Points lie on the sides of the 16-gon: between its inner radius and its corners.
  const double inner = 2.0 * std::cos(QVRPI / 16);
  std::vector<double> heights;
  for (int f : live) {
    EXPECT_TRUE(IsFlowClosed(kResolution, f, *iso)) << "flow " << f;
    std::vector<QVRMathPoint> points = QVRTestFlowPoints(*iso, f);
    for (const QVRMathPoint& p : points) {
      EXPECT_NEAR(p.z(), points.front().z(), 1e-9) << "flow " << f;
      double r = std::hypot(p.x(), p.y());
      // With corners at radius 2 the sides come as near to the axis as 2 cos(pi/16), about 1.96. A
      // flow that cut through the tube instead of following its wall would fall below that.
      EXPECT_TRUE(r > inner - 1e-9 && r < 2.0 + 1e-9) << "flow " << f << " radius " << r;
    }
    heights.push_back(points.front().z());
  }
  std::sort(heights.begin(), heights.end());
  EXPECT_NEAR(heights.front(), 0.0, 1e-12);
  EXPECT_NEAR(heights.back(), 6.0, 1e-12);
  for (std::size_t k = 1; k < heights.size(); ++k) EXPECT_GT(heights[k] - heights[k - 1], kResolution);
  EXPECT_EQ(iso->firstList.Size(), 2) << "both border circles";
  EXPECT_EQ(flows.GetConfusionFlag(2), 1) << "most iso flows are closed loops";
  EXPECT_EQ(flows.GetConfusionFlag(1), 0);
  ASSERT_FALSE(LiveFlows(*grd).empty());
  for (int f : LiveFlows(*grd)) {
    std::vector<QVRMathPoint> points = QVRTestFlowPoints(*grd, f);
    EXPECT_NEAR(points.front().z(), 0.0, 1e-9) << "flow " << f;
    EXPECT_NEAR(points.back().z(), 6.0, 1e-9) << "flow " << f;
    for (const QVRMathPoint& p : points) EXPECT_NEAR(p.SquareDistanceTo({points.front().x(), points.front().y(), p.z()}), 0.0, 1e-18);
  }
}

TEST(QVRTqmFlowLinesComputationTest, BadInputFailsWithOneAndAMessage) {
  using Spoil = std::function<void(QVRTestFlowField&, QVRTqmFlowLinesComputation&)>;
  struct Case {
    const char* name;
    Spoil spoil;
    const char* message;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Declared outside the table because the last case captures it by reference. Nothing is appended
  // to it: handing over its address is already expected to make the run fail.
  QVRListPtrQVRTqmP2QFlowImposedPoint imposed;
  const Case cases[] = {
      {"no field vectors",
       [](QVRTestFlowField&, QVRTqmFlowLinesComputation& c) { c.SetTriangleFieldVectors(0, nullptr, nullptr, nullptr); },
       "no field vectors"},
      {"fewer vectors than triangles",
       [](QVRTestFlowField& f, QVRTqmFlowLinesComputation& c) {
         c.SetTriangleFieldVectors(f.TriangleCount() - 1, f.Gradients(), f.IsoVectors(), f.Centroids());
       },
       "fewer field vectors"},
      {"NaN field vector", [nan](QVRTestFlowField& f, QVRTqmFlowLinesComputation&) { f.Gradients()[7][0] = nan; },
       "not a finite number"},
      {"NaN vertex",
       [nan](QVRTestFlowField& f, QVRTqmFlowLinesComputation&) {
         f.Polygon()->SetVertexCoordinates(12, QVRMathPoint(nan, 1, 0));
       },
       "vertex position"},
      {"border loops announced but missing",
       [](QVRTestFlowField& f, QVRTqmFlowLinesComputation& c) {
         const QVRTqmFieldMeshData& m = f.MeshData();
         c.SetMeshData(m.m_vertexCount, m.m_vertexNumbers, m.m_numberBound, m.m_inverseMap, m.m_triangleCount,
                       m.m_openLoopCount, m.m_borderCount, m.m_openLoops, m.m_initialLoops, m.m_fillTriangles,
                       m.m_fillVertices, 2, nullptr);
       },
       "border loops"},
      {"imposed points",
       [&imposed](QVRTestFlowField&, QVRTqmFlowLinesComputation& c) { c.SetImposedFlowPoints(&imposed, 0); },
       "imposed points"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::unique_ptr<QVRTestFlowField> field(QVRTestFlowField::LinearRectangle());
    QVRTqmFlowLinesComputation flows(&field->Factory(), field->Polygon());
    QVRTestFeedFlowLines(*field, flows);
    // The spoil comes after the feed, so a setter called in it replaces what was fed, and before
    // the run, which has to notice the bad value. A new field and computation for each case keep
    // the damage of one out of the next.
    k.spoil(*field, flows);
    QVRTestDebugCapture capture;
    EXPECT_EQ(flows.ComputeAllFlowLines(), 1);
    EXPECT_TRUE(capture.Contains(k.message)) << capture.Text();
    EXPECT_EQ(Gradients(flows)->count, 0);
    EXPECT_EQ(Isos(flows)->count, 0);
  }
  QVRGeoFactory factory(kResolution);
  QVRTqmFlowLinesComputation withoutPolygon(&factory, nullptr);
  QVRTestDebugCapture capture;
  EXPECT_EQ(withoutPolygon.ComputeAllFlowLines(), 1);
  EXPECT_TRUE(capture.Contains("no polygon"));
}

TEST(QVRTqmFlowLinesComputationTest, ConstraintsThatCannotCloseAreOpened) {
  std::unique_ptr<QVRTestFlowField> field(QVRTestFlowField::LinearRectangle());
  // Point (i, j) is number 9 j + i + 1.
  QVRTqmP2QConstraint* two = field->AddConstraint({1, 2}, 0.0, true);
  // These are the points (1,1), (2,1) and (2,2); 11 and 21 are joined by the diagonal of their
  // cell.
  QVRTqmP2QConstraint* loop = field->AddConstraint({11, 12, 21}, 0.0, true);
  // These are the points (1,1), (2,1), (3,1) and (4,2): consecutive ones are neighbours, but 23
  // lies three columns away from 11.
  QVRTqmP2QConstraint* gap = field->AddConstraint({11, 12, 13, 23}, 0.0, true);
  QVRListPtrQVRTqmP2QConstraint list = field->Constraints();
  list.Append(nullptr);
  QVRTqmFlowLinesComputation withoutPolygon(&field->Factory(), nullptr);
  // Opening a constraint changes the object itself, through the pointer in the list. The call
  // without a polygon must therefore come first, while the constraints are still as they were
  // added.
  withoutPolygon.SetP2QConstraints(&list);
  EXPECT_EQ(two->IsClosed(), 1) << "nothing is checked without a polygon";
  QVRTqmFlowLinesComputation flows(&field->Factory(), field->Polygon());
  flows.SetP2QConstraints(&list);
  EXPECT_EQ(two->IsClosed(), 0) << "two vertices";
  EXPECT_EQ(loop->IsClosed(), 1) << "first and last share an edge";
  EXPECT_EQ(gap->IsClosed(), 0) << "first and last share no edge";
}

TEST(QVRTqmFlowLinesComputationTest, StoredSetsHaveOneOwner) {
  std::unique_ptr<QVRTestFlowField> field(QVRTestFlowField::LinearRectangle());
  std::weak_ptr<QVRTqmFlowSet> computed, stored;
  QVRTqmFlowSetPtr handedOut;
  {
    QVRTqmFlowLinesComputation flows(&field->Factory(), field->Polygon());
    QVRTestFeedFlowLines(*field, flows);
    ASSERT_EQ(flows.ComputeAllFlowLines(), 0);
    // The temporary returned by Gradients dies with this statement, so a set that has not expired
    // afterwards is being held by the computation.
    computed = Gradients(flows);
    handedOut = Isos(flows);
    EXPECT_FALSE(computed.expired()) << "the computation keeps its own reference";
    auto replacement = std::make_shared<QVRTqmFlowSet>();
    replacement->count = 3;
    stored = replacement;
    flows.AccessGradientFlows(0, replacement);
    replacement.reset();
    EXPECT_TRUE(computed.expired()) << "the replaced set is freed, not leaked";
    EXPECT_EQ(Gradients(flows)->count, 3);
    QVRTqmFlowSetPtr none;
    // handedOut still refers to the computed iso set, so this store takes the set out of the
    // computation without destroying it.
    flows.AccessIsoFlows(0, none);
    EXPECT_EQ(Isos(flows)->count, 0) << "a null store leaves an empty set";
  }
  EXPECT_TRUE(stored.expired()) << "the stored set goes with the computation";
  ASSERT_TRUE(handedOut);
  EXPECT_GT(handedOut->count, 0) << "a set handed out stays valid after the computation";
  ExpectConsistent(*handedOut, field->TriangleCount());
}

TEST(QVRTqmFlowLinesComputationTest, ConfigurationIsKeptOrOwnedAndReleased) {
  std::unique_ptr<QVRTestFlowField> field(QVRTestFlowField::LinearRectangle());
  const int before = QVRSoftwareConfiguration::GetLiveCount();
  struct Case {
    const char* name;
    int level;  // level of the given configuration; -1: none given, -2: the first constructor
    int extra;  // configurations alive while the computation lives, beyond the given one
  };
  // With no configuration, or one below QVRPWXVersionLevel_SubdivOper, the computation creates its
  // own, hence one more alive. One given at that level is used as it is.
  const Case cases[] = {{"first constructor", -2, 1},
                        {"none given", -1, 1},
                        {"given below the level", QVRPWXVersionLevel_SubdivOper - 1, 1},
                        {"given at the level", QVRPWXVersionLevel_SubdivOper, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Levels -1 and -2 leave this null. The given object is created before start is taken, so
    // extra counts only what the computation creates.
    QVRSoftwareConfiguration* given = k.level >= 0 ? new QVRSoftwareConfiguration(k.level) : nullptr;
    const int start = QVRSoftwareConfiguration::GetLiveCount();
    {
      std::unique_ptr<QVRTqmFlowLinesComputation> flows(
          k.level == -2 ? new QVRTqmFlowLinesComputation(&field->Factory(), field->Polygon())
                        : new QVRTqmFlowLinesComputation(&field->Factory(), field->Polygon(), given));
      EXPECT_EQ(QVRSoftwareConfiguration::GetLiveCount(), start + k.extra);
    }
    // Back at start with the given object still counted: the computation has released what it
    // created and left the caller's object alive, which the Release below then gives up.
    EXPECT_EQ(QVRSoftwareConfiguration::GetLiveCount(), start);
    if (given) given->Release();
  }
  EXPECT_EQ(QVRSoftwareConfiguration::GetLiveCount(), before);
}

TEST(QVRTqmFlowLinesComputationTest, BorderFlowsFollowTheClosedHoles) {
  // The annulus with its hole closed by a fan around a centre point (inner circle: points 1..16).
  const int sectors = 16;
  const QVRTestMesh annulus = QVRTestMeshes::Annulus(sectors);
  QVRTestMesh mesh = annulus;
  const int centre = static_cast<int>(mesh.points.size()) + 1;
  mesh.points.emplace_back(0.0, 0.0, 0.0);
  const int ringTriangles = static_cast<int>(mesh.triangles.size());
  for (int i = 1; i <= sectors; ++i) mesh.triangles.push_back({i % sectors + 1, i, centre});
  struct Case {
    const char* name;
    bool innerRingAsFill;
    int result;
  };
  // In the second case the triangles on both sides of the hole's edges count as fill. No triangle
  // is left in which the border flow could be recorded, so the run fails.
  for (const Case& k : {Case{"fan as fill", false, 0}, Case{"no triangle of the polygon's own", true, 1}}) {
    SCOPED_TRACE(k.name);
    QVRTestFlowField field(mesh, [](const QVRMathPoint&) { return QVRMathVector(1, 0, 0); });
    QVRTqmFieldMeshData& data = field.EditMeshData();
    for (int t = ringTriangles + 1; t <= ringTriangles + sectors; ++t) data.m_fillTriangles.Append(t);
    // The ring triangles on the inner circle are (i, outer i+1, i+1), the even ones.
    if (k.innerRingAsFill)
      for (int t = 2; t <= ringTriangles; t += 2) data.m_fillTriangles.Append(t);
    // The loop lists its vertices in order and ends with the first one again: 1, 2, up to 16, then
    // 1. The mesh data hold only a pointer to it, so it must stay alive until the run is over.
    QVRRawCollint inner;
    for (int i = 1; i <= sectors; ++i) inner.Append(i);
    inner.Append(1);
    data.m_closedBorderCount = 1;
    data.m_closedBorders = &inner;
    QVRTqmFlowLinesComputation flows(&field.Factory(), field.Polygon());
    QVRTestFeedFlowLines(field, flows);
    ASSERT_EQ(flows.ComputeAllFlowLines(), k.result);
    QVRTqmFlowSetPtr border;
    flows.GetBorderFlows(border);
    if (k.result != 0) {
      EXPECT_EQ(border->count, 0) << "nothing half-built is handed out";
      continue;
    }
    ExpectConsistent(*border, field.TriangleCount());
    ASSERT_EQ(border->count, 1);
    ASSERT_EQ(border->triangles[0].Size(), sectors);
    // A segment gives two points, so edge i owns points 2i and 2i + 1. The last edge, i = 15, must
    // end at annulus.points[0], which closes the loop.
    std::vector<QVRMathPoint> points = QVRTestFlowPoints(*border, 0);
    for (int i = 0; i < sectors; ++i) {
      EXPECT_FALSE(data.m_fillTriangles.Locate(border->triangles[0][i + 1]));
      EXPECT_EQ(points[2 * i], annulus.points[i]);
      EXPECT_EQ(points[2 * i + 1], annulus.points[(i + 1) % sectors]);
    }
  }
}

TEST(QVRTqmFlowLinesComputationTest, StopTrianglesMarkInteriorExtremaAndFieldReversals) {
  // The gradient points towards the line x = 4 from both sides: a ridge of maxima.
  QVRTestFlowField field(QVRTestMeshes::Rectangle(8, 5, 1.0, 1.0),
                         [](const QVRMathPoint& c) { return QVRMathVector(c.x() < 4.0 ? 1 : -1, 0, 0); });
  // Vertex 9j + 5 is the point (4, j). Rows 0 and 5 lie on the border; they are listed as maxima
  // too, yet must not cause stops by themselves.
  for (int j = 0; j <= 5; ++j) field.Maxima().Append(9 * j + 5);
  QVRTqmFlowLinesComputation flows(&field.Factory(), field.Polygon());
  QVRTestFeedFlowLines(field, flows);
  flows.ComputeAllFlowLines();
  // Every triangle at an interior maximum (not at the two on the border), and both triangles of
  // every edge across which the gradient turns back.
  std::vector<int> expected;
  QVRRawCollint around;
  for (int j = 1; j <= 4; ++j) {
    field.Polygon()->GetTrianglesAroundVertex(9 * j + 5, around);
    expected.insert(expected.end(), around.Vector().begin(), around.Vector().end());
  }
  const int n = field.TriangleCount();
  for (int t = 1; t <= n; ++t) {
    // A neighbour of 0 means a border edge. Both triangles of a reversing edge are added, because
    // the loop over t meets that edge once from either side.
    int v[3], nb[3];
    field.Polygon()->GetTriangleNeighbours(t, v, nb);
    for (int m : nb)
      if (m && field.Gradients()[t - 1].Dot(field.Gradients()[m - 1]) < 0.0) expected.push_back(t);
  }
  // A triangle can qualify through a vertex as well as an edge, so duplicates are removed, and
  // binary_search below relies on the order. The stops from the computation are sorted but not
  // made unique, so a triangle listed twice there fails the comparison.
  std::sort(expected.begin(), expected.end());
  expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
  QVRRawCollint stops;
  flows.GetStopTriangles(stops);
  std::vector<int> got = stops.Vector();
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, expected);
  // Both types must carry the same marks, in an array indexed by triangle number minus 1.
  for (int type : {1, 2}) {
    int count = 0;
    int* marks = nullptr;
    flows.GetTriangleMarks(type, count, marks);
    ASSERT_EQ(count, n);
    ASSERT_NE(marks, nullptr);
    for (int t = 1; t <= n; ++t)
      EXPECT_EQ(marks[t - 1], std::binary_search(expected.begin(), expected.end(), t) ? 1 : 0) << t;
  }
}

TEST(QVRTqmFlowLinesComputationTest, FlowEndsMoveOntoFixedBoundaryPoints) {
  struct Case {
    const char* name;
    std::function<QVRTestFlowField*()> make;
    bool closed;
  };
  const Case cases[] = {{"open flows of a rectangle", [] { return QVRTestFlowField::LinearRectangle(); }, false},
                        {"closed iso flows of a tube", [] { return QVRTestFlowField::LinearTube(); }, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::unique_ptr<QVRTestFlowField> field(k.make());
    // Fixed points a quarter and three quarters along every border edge of a triangle.
    const int n = field->TriangleCount();
    // Sized once and never grown, and a triangle's own list is complete before its address is
    // taken, so the pointers in arrays stay valid. The three containers are declared before the
    // computation and outlive it.
    std::vector<std::vector<QVRMathPoint>> store(n);
    std::vector<int> counts(n, 0);
    std::vector<const QVRMathPoint*> arrays(n, nullptr);
    for (int t = 1; t <= n; ++t) {
      int v[3], nb[3];
      field->Polygon()->GetTriangleNeighbours(t, v, nb);
      for (int e = 0; e < 3; ++e) {
        if (nb[e]) continue;
        QVRMathPoint a, b;
        field->Polygon()->GetVertexCoordinates(v[e], a);
        field->Polygon()->GetVertexCoordinates(v[(e + 1) % 3], b);
        // For a = (0,0,0) and b = (1,0,0) the two points lie at x = 0.25 and x = 0.75. A triangle
        // with two border edges gets four points.
        store[t - 1].push_back(a * 0.75 + b * 0.25);
        store[t - 1].push_back(a * 0.25 + b * 0.75);
      }
      counts[t - 1] = static_cast<int>(store[t - 1].size());
      if (counts[t - 1]) arrays[t - 1] = store[t - 1].data();
    }
    QVRTqmFlowLinesComputation flows(&field->Factory(), field->Polygon());
    QVRTestFeedFlowLines(*field, flows);
    flows.SetFixedBoundaryPoints(counts.data(), arrays.data());
    ASSERT_EQ(flows.ComputeAllFlowLines(), 0);
    for (const QVRTqmFlowSetPtr& set : {Gradients(flows), Isos(flows)}) {
      ExpectConsistent(*set, n);
      ExpectContinuous(*set);
      for (int f : LiveFlows(*set)) {
        std::vector<QVRMathPoint> points = QVRTestFlowPoints(*set, f);
        if (IsFlowClosed(kResolution, f, *set)) {
          EXPECT_TRUE(k.closed) << "flow " << f;
          EXPECT_EQ(points.front(), points.back()) << "a closed flow keeps its ends";
          continue;
        }
        for (const QVRMathPoint* end : {&points.front(), &points.back()}) {
          bool fixed = false;
          // The comparison is exact: an end has to take over the coordinates of a fixed point, not
          // merely come near. A point of any triangle is accepted.
          for (const auto& list : store)
            for (const QVRMathPoint& p : list) fixed = fixed || p == *end;
          EXPECT_TRUE(fixed) << "flow " << f << " end " << (*end)[0] << ", " << (*end)[1];
        }
      }
    }
  }
}

TEST(QVRTqmFlowLinesComputationTest, FlowsCrossAClosedConstraintAndIsoFlowsRunAlongIt) {
  // A valley of the field along the square of points (3..7, 3..7): the gradient points away from
  // the square on both sides (towards the centre inside), so the level lines are squares.
  auto valley = [](const QVRMathPoint& c) {
    double dx = c.x() - 5.0, dy = c.y() - 5.0;
    // The larger offset picks the axis, and equal offsets fall to y. At (8, 5) dx = 3 gives (1, 0,
    // 0), away from the centre; at (6, 5) the same vector is turned into (-1, 0, 0), because 1 is
    // less than 2.
    QVRMathVector g = std::fabs(dx) > std::fabs(dy) ? QVRMathVector(dx > 0 ? 1 : -1, 0, 0)
                                                    : QVRMathVector(0, dy > 0 ? 1 : -1, 0);
    return std::max(std::fabs(dx), std::fabs(dy)) < 2.0 ? g * -1.0 : g;
  };
  QVRTestFlowField field(QVRTestMeshes::Rectangle(10, 10, 1.0, 1.0), valley);
  auto num = [](int i, int j) { return 11 * j + i + 1; };
  std::vector<int> square;
  // Each side leaves out its end corner, with which the next side starts, so the 16 vertices are
  // distinct. The last one, (3, 4), is a neighbour of the first, (3, 3), as a constraint needs to
  // stay closed.
  for (int i = 3; i < 7; ++i) square.push_back(num(i, 3));
  for (int j = 3; j < 7; ++j) square.push_back(num(7, j));
  for (int i = 7; i > 3; --i) square.push_back(num(i, 7));
  for (int j = 7; j > 3; --j) square.push_back(num(3, j));
  field.AddConstraint(square, 0.0, true);
  for (int v : square) field.Minima().Append(v);
  field.Maxima().Append(num(5, 5));
  QVRTqmFlowLinesComputation flows(&field.Factory(), field.Polygon());
  QVRTestFeedFlowLines(field, flows);
  QVRTestDebugCapture capture;
  ASSERT_EQ(flows.ComputeAllFlowLines(), 0);
  EXPECT_TRUE(capture.Contains(" ClosedConstraint ")) << "written whatever the switches";
  QVRTqmFlowSetPtr grd = Gradients(flows), iso = Isos(flows);
  // The direction check is left out: a flow passing from the inside to the outside runs against
  // the vectors on one side of the square and with them on the other.
  ExpectSound(field, *grd, nullptr);
  ExpectSound(field, *iso, nullptr);
  EXPECT_FALSE(iso->closedFlows.IsEmpty()) << "an iso loop was laid along the constraint";
  // Some gradient flow runs from inside the square, through it, to the outside.
  auto chebyshev = [](const QVRMathPoint& p) { return std::max(std::fabs(p.x() - 5.0), std::fabs(p.y() - 5.0)); };
  bool crosses = false;
  for (int f : LiveFlows(*grd)) {
    double least = 10.0, most = 0.0;
    for (const QVRMathPoint& p : QVRTestFlowPoints(*grd, f)) {
      least = std::min(least, chebyshev(p));
      most = std::max(most, chebyshev(p));
    }
    // The margins keep a flow that merely starts or ends on the square, at distance 2, from
    // counting as a crossing.
    crosses = crosses || (least < 2.0 - 1e-9 && most > 2.0 + 1e-9);
  }
  EXPECT_TRUE(crosses);
}

TEST(QVRTqmFlowLinesComputationTest, RepeatedTrianglesAtASeedVertexAreStepsLikeAnyOther) {
  // Five copies of a triangle at the left border point (0, 2): more triangles around that
  // vertex than it has neighbours.
  QVRTestMesh mesh = QVRTestMeshes::Rectangle(8, 5, 1.0, 1.0);
  // Two triangles per cell and eight cells per row put cell (0, 2) at index 32; the + 1 takes its
  // second triangle, whose first vertex is 9 * 2 + 1 = 19.
  const std::array<int, 3> corner = mesh.triangles[2 * 8 * 2 + 1];  // (a, c, d) of cell (0, 2)
  ASSERT_EQ(corner[0], 19);
  // The vertex starts with three triangles and four neighbours; the copies raise the triangles to
  // eight and add no neighbour.
  for (int copy = 0; copy < 5; ++copy) mesh.triangles.push_back(corner);
  QVRTestFlowField field(mesh, [](const QVRMathPoint&) { return QVRMathVector(1, 0, 0); });
  QVRTqmFlowLinesComputation flows(&field.Factory(), field.Polygon());
  QVRTestFeedFlowLines(field, flows);
  EXPECT_EQ(flows.ComputeAllFlowLines(), 0);
  for (const QVRTqmFlowSetPtr& set : {Gradients(flows), Isos(flows)}) {
    ExpectConsistent(*set, field.TriangleCount());
    ExpectInsideTriangles(field.Polygon(), *set);
  }
}

TEST(QVRTqmFlowLinesComputationTest, AFullFlowTableStartsNoFlowInLaterLoops) {
  // A column of cells with a split bottom edge, whose left and right seeds fill the flow table,
  // then a separate triangle whose loop would start one more boundary flow.
  const int rows = 6;
  QVRTestMesh mesh{"column and triangle", {}, {}};
  for (int j = 0; j <= rows; ++j) {
    mesh.points.emplace_back(0.0, j, 0.0);
    mesh.points.emplace_back(1.0, j, 0.0);
  }
  auto left = [](int j) { return 2 * j + 1; };
  auto right = [](int j) { return 2 * j + 2; };
  mesh.points.emplace_back(0.5, 0.0, 0.0);
  const int middle = static_cast<int>(mesh.points.size());
  // Three triangles for the split bottom cell and two for each of the five cells above make 13.
  // The separate triangle brings the mesh to 14, the count the flow table has to reach.
  mesh.triangles.push_back({left(0), middle, left(1)});
  mesh.triangles.push_back({middle, right(1), left(1)});
  mesh.triangles.push_back({middle, right(0), right(1)});
  for (int j = 1; j < rows; ++j) {
    mesh.triangles.push_back({left(j), right(j), right(j + 1)});
    mesh.triangles.push_back({left(j), right(j + 1), left(j + 1)});
  }
  const int first = static_cast<int>(mesh.points.size()) + 1;
  mesh.points.emplace_back(5.0, 0.0, 0.0);
  mesh.points.emplace_back(6.0, 0.0, 0.0);
  mesh.points.emplace_back(5.0, 1.0, 0.0);
  mesh.triangles.push_back({first, first + 1, first + 2});
  QVRTestFlowField field(mesh, [](const QVRMathPoint&) { return QVRMathVector(1, 0, 0); });
  // The column and the triangle share no vertex, so the mesh has two border loops. The test needs
  // the second one, since it is there that a further flow would be started.
  ASSERT_EQ(field.MeshData().m_openLoopCount, 2);
  QVRTqmFlowLinesComputation flows(&field.Factory(), field.Polygon());
  QVRTestFeedFlowLines(field, flows);
  EXPECT_EQ(flows.ComputeAllFlowLines(), 0);
  QVRTqmFlowSetPtr grd = Gradients(flows);
  EXPECT_EQ(grd->count, field.TriangleCount()) << "the table is full";
  ExpectConsistent(*grd, field.TriangleCount());
}

TEST(QVRTqmFlowLinesComputationTest, NoWalkGoesBeyondTheStepBound) {
  // A strip of 12000 triangles in one row: a walk across triangles (one per step) cannot reach
  // its far end within 10000 steps.
  const int cells = 6000;
  // At two triangles per cell, a single walk of 10000 steps covers about 5000 of the 6000 cells.
  QVRTestFlowField field(QVRTestMeshes::Rectangle(cells, 1, 1.0, 1.0),
                         [](const QVRMathPoint&) { return QVRMathVector(1, 0, 0); });
  QVRTqmFlowLinesComputation flows(&field.Factory(), field.Polygon());
  QVRTestFeedFlowLines(field, flows);
  ASSERT_EQ(flows.ComputeAllFlowLines(), 0);
  QVRTqmFlowSetPtr grd = Gradients(flows);
  ExpectConsistent(*grd, field.TriangleCount());
  bool cut = false;
  for (int f : LiveFlows(*grd)) {
    // A flow is at most two walks of 10000 steps, each step crossing two triangles at most.
    EXPECT_LE(grd->triangles[f].Size(), 2 * 2 * 10000) << "flow " << f;
    // Boundary flows follow the 6000 cell edges of a side, which fit within the bound, so they say
    // nothing about a cut.
    if (grd->firstList.Locate(f)) continue;
    std::vector<QVRMathPoint> points = QVRTestFlowPoints(*grd, f);
    // A flow along the whole strip would span x from 0 to 6000; one that falls short by more than
    // a cell counts as cut.
    cut = cut || points.back().x() - points.front().x() < cells - 1.0;
  }
  EXPECT_TRUE(cut) << "a walk from the middle of a triangle stops at the bound";
}

}  // namespace
