#include "QVRTqmComputeIsoOnMesh.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMathConstants.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>
#include <type_traits>
#include <vector>

namespace {

static_assert(!std::is_copy_constructible_v<QVRTqmComputeIsoOnMesh>, "owned working objects: no copies");
static_assert(!std::is_copy_assignable_v<QVRTqmComputeIsoOnMesh>, "owned working objects: no copies");

class QVRTqmComputeIsoOnMeshTest : public ::testing::Test {
protected:
  // A polygon of the mesh and one value per vertex from its position.
  void Make(const QVRTestMesh& mesh, const std::function<double(const QVRMathPoint&)>& value) {
    m_polygon = QVRTestMeshes::ToPolygon(m_factory, mesh);
    m_polygons.push_back(m_polygon);
    m_values.clear();
    for (const QVRMathPoint& p : mesh.points) m_values.push_back(value(p));
  }
  // The polygons outlive the operators made on them (locals of the test body).
  void TearDown() override {
    for (QVRFyrPolygon* polygon : m_polygons) m_factory.Remove(polygon);
  }
  QVRGeoFactory m_factory{1e-6};
  QVRFyrPolygon* m_polygon = nullptr;
  std::vector<QVRFyrPolygon*> m_polygons;
  std::vector<double> m_values;
};

TEST_F(QVRTqmComputeIsoOnMeshTest, NumberOfIsoValuesIsTheRangeOverTheStepRoundedUp) {
  struct Case {
    const char* name;
    double scale;  // values = scale x
    double step;
    int run;
    int nbIso;
  };
  const Case cases[] = {{"quarter steps", 1.0, 0.25, 0, 4}, {"rounded up", 1.0, 0.3, 0, 4},
                        {"negative step", 1.0, -0.25, 0, 0}, {"constant field", 0.0, 0.25, 0, 0},
                        {"zero step", 1.0, 0.0, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(QVRTestSurfaces::Rectangle(4, 4, 1.0, 1.0), [&](const QVRMathPoint& p) { return c.scale * p.x(); });
    QVRTqmComputeIsoOnMesh iso(&m_factory, m_polygon, m_values.data(), c.step);
    EXPECT_EQ(iso.Run(), c.run);
    EXPECT_EQ(iso.GetNbIso(), c.nbIso);
    if (c.scale == 0.0) {
      EXPECT_EQ(iso.GetInternalNbEdges(), 0);
    }
  }
  QVRTqmComputeIsoOnMesh none(&m_factory, nullptr, nullptr, 0.25);
  EXPECT_EQ(none.Run(), 1);
}

TEST_F(QVRTqmComputeIsoOnMeshTest, LinearParameterOnASquareGivesStraightEvenlySpacedLinesEndingOnTheBorder) {
  const double offset = 0.0123, step = 0.13;
  Make(QVRTestSurfaces::Rectangle(10, 10, 1.0, 1.0), [&](const QVRMathPoint& p) { return p.x() + offset; });
  QVRTqmComputeIsoOnMesh iso(&m_factory, m_polygon, m_values.data(), step);
  ASSERT_EQ(iso.Run(), 0);
  ASSERT_EQ(iso.GetNbIso(), 8);
  ASSERT_EQ(iso.GetInternalNbEdges(), 8);
  for (int e = 1; e <= 8; ++e) {
    SCOPED_TRACE(e);
    QVRRawCollint triangles;
    QVRRawColldouble points;
    iso.GetInternalEdge(e, triangles, points);
    const std::vector<double>& p = points.Vector();
    ASSERT_GE(p.size(), 6u);
    EXPECT_EQ(static_cast<int>(p.size()) / 6, triangles.Size());
    // Centred values: x = (1 - 7 step) / 2 + (e - 1) step along the whole line.
    const double x = (1.0 - 7 * step) / 2.0 + (e - 1) * step;
    for (std::size_t i = 0; i < p.size(); i += 3) EXPECT_NEAR(p[i], x, 1e-12);
    const double yFirst = p[1], yLast = p[p.size() - 2];
    EXPECT_NEAR(std::fmin(yFirst, yLast), 0.0, 1e-12);
    EXPECT_NEAR(std::fmax(yFirst, yLast), 1.0, 1e-12);
  }
  int pieces = 0;
  iso.GetIso(1, pieces);
  EXPECT_EQ(pieces, 1);
}

TEST_F(QVRTqmComputeIsoOnMeshTest, AngleParameterOnAnAnnulusGivesRadialLines) {
  const QVRTestMesh ring = QVRTestSurfaces::Annulus(48, 4, 1.0, 2.0);
  Make(ring, [](const QVRMathPoint& p) { return std::atan2(p.y(), p.x()); });
  // The triangles across the jump of the angle from pi to -pi, disabled in two calls.
  QVRRawCollint seam[2];
  for (int t = 0; t < static_cast<int>(ring.triangles.size()); ++t) {
    double lo = 10.0, hi = -10.0;
    for (int c : ring.triangles[t]) {
      lo = std::fmin(lo, m_values[c - 1]);
      hi = std::fmax(hi, m_values[c - 1]);
    }
    if (hi - lo > QVRPI) seam[t % 2].Append(t + 1);
  }
  ASSERT_GT(seam[0].Size() + seam[1].Size(), 0);
  QVRTqmComputeIsoOnMesh iso(&m_factory, m_polygon, m_values.data(), 0.5);
  iso.SetDisabledTriangles(seam[0]);
  iso.SetDisabledTriangles(seam[1]);
  ASSERT_EQ(iso.Run(), 0);
  ASSERT_GT(iso.GetInternalNbEdges(), 0);
  for (int e = 1; e <= iso.GetInternalNbEdges(); ++e) {
    SCOPED_TRACE(e);
    QVRRawCollint triangles;
    QVRRawColldouble points;
    iso.GetInternalEdge(e, triangles, points);
    const std::vector<double>& p = points.Vector();
    const double angle = std::atan2(p[1], p[0]);
    double rmin = 10.0, rmax = 0.0;
    for (std::size_t i = 0; i < p.size(); i += 3) {
      EXPECT_NEAR(std::atan2(p[i + 1], p[i]), angle, 0.05);
      const double r = std::hypot(p[i], p[i + 1]);
      rmin = std::fmin(rmin, r);
      rmax = std::fmax(rmax, r);
    }
    // From border to border: the ends lie on the chords of the two circles.
    EXPECT_NEAR(rmin, 1.0, 0.005);
    EXPECT_NEAR(rmax, 2.0, 0.005);
  }
}

TEST_F(QVRTqmComputeIsoOnMeshTest, TriangleIsCutOnlyByValuesStrictlyBetweenItsCorners) {
  const QVRTestMesh one = QVRTestMeshes::Triangle();
  struct Case {
    const char* name;
    double step;
    int edges;
  };
  // Values 0, 1, 2 at the corners: step 1 cuts at 0.5 and 1.5, step 2 only at 1.0, a corner value.
  const Case cases[] = {{"two cuts", 1.0, 2}, {"value of a corner", 2.0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(one, [](const QVRMathPoint&) { return 0.0; });
    m_values = {0.0, 1.0, 2.0};
    QVRTqmComputeIsoOnMesh iso(&m_factory, m_polygon, m_values.data(), c.step);
    ASSERT_EQ(iso.Run(), 0);
    EXPECT_EQ(iso.GetInternalNbEdges(), c.edges);
    if (c.edges == 2) {
      QVRRawCollint triangles;
      QVRRawColldouble points;
      iso.GetInternalEdge(1, triangles, points);
      ASSERT_EQ(points.Size(), 6);
      // Middle of edge 1-2, then a quarter of the way along edge 1-3.
      QVRMathPoint a(&points.Vector()[0]), b(&points.Vector()[3]), p1 = one.points[0], p2 = one.points[1],
          p3 = one.points[2];
      EXPECT_NEAR(a.DistanceTo((p1 + p2) / 2.0), 0.0, 1e-12);
      EXPECT_NEAR(b.DistanceTo(p1 * 0.75 + p3 * 0.25), 0.0, 1e-12);
      EXPECT_EQ(triangles.Size(), 1);
      EXPECT_EQ(triangles[1], 0);
    }
    QVRRawCollint t;
    QVRRawColldouble pts;
    QVRRawCollint ranges;
    iso.GetIso(0, t, pts, ranges);
    iso.GetIso(iso.GetNbIso() + 1, t, pts, ranges);
    EXPECT_EQ(pts.Size(), 0);
  }
}

TEST(QVRTqmComputeIsoOnMeshServicesTest, MeanPointsAndSegmentCrossings) {
  QVRRawColldouble one;
  for (double d : {0.0, 0.0, 0.0, 2.0, 4.0, 6.0}) one.Append(d);
  QVRMathPoint mean(9, 9, 9);
  QVRTqmComputeIsoOnMesh::GetMeanPoints(one, mean);
  EXPECT_EQ(mean.DistanceTo(QVRMathPoint(1, 2, 3)), 0.0);
  QVRTqmComputeIsoOnMesh::GetMeanPoints(QVRRawColldouble(), mean);
  EXPECT_EQ(mean.DistanceTo(QVRMathPoint()), 0.0);

  QVRTqmComputeIsoOnMesh iso(nullptr, nullptr, nullptr, 1.0);
  const QVRMathPoint horizontal[2] = {{-1, 0, 0}, {1, 0, 0}}, vertical[2] = {{0, -1, 0}, {0, 1, 0}},
                     parallel[2] = {{-1, 1, 0}, {1, 1, 0}};
  QVRMathPoint crossing(5, 5, 5);
  EXPECT_EQ(iso.Intersect_Segments(1.0, horizontal, vertical, 1e-6, crossing), 1);
  EXPECT_NEAR(crossing.DistanceTo(QVRMathPoint()), 0.0, 1e-12);
  EXPECT_EQ(iso.Intersect_Segments(1.0, horizontal, parallel, 1e-6, crossing), 0);
}

}  // namespace

namespace {
// The tube of radius 1 and height 1 cut open along the line at angle 0: `sectors` + 1 columns of
// `rings` + 1 points, point (i, k) number k (sectors + 1) + i + 1; columns 0 and `sectors` coincide.
QVRTestMesh CutOpenCylinder(int sectors, int rings) {
  QVRTestMesh m{"cut-open cylinder", {}, {}};
  for (int k = 0; k <= rings; ++k)
    for (int i = 0; i <= sectors; ++i) {
      const double a = i == sectors ? 0.0 : 2.0 * QVRPI * i / sectors;
      m.points.emplace_back(std::cos(a), std::sin(a), static_cast<double>(k) / rings);
    }
  const int row = sectors + 1;
  for (int k = 0; k < rings; ++k)
    for (int i = 0; i < sectors; ++i) {
      const int a = k * row + i + 1, b = a + 1, c = b + row, d = a + row;
      m.triangles.push_back({a, b, c});
      m.triangles.push_back({a, c, d});
    }
  return m;
}

TEST_F(QVRTqmComputeIsoOnMeshTest, BorderSegmentsOfClosedAndUncutMeshesAreEmpty) {
  const QVRTestMesh cases[] = {QVRTestSurfaces::Sphere(12, 6, 1.0), QVRTestSurfaces::Rectangle(4, 4, 1.0, 1.0)};
  for (const QVRTestMesh& m : cases) {
    SCOPED_TRACE(m.name);
    Make(m, [](const QVRMathPoint& p) { return p.x(); });
    QVRTqmComputeIsoOnMesh iso(&m_factory, m_polygon, m_values.data(), 0.25);
    EXPECT_EQ(iso.RunBorderSegments(), 0);
    EXPECT_EQ(iso.GetBorderNbEdges(), 0);
    int w = -1, x = -1;
    iso.GetMappingEdgesOnCutGrah(1, 2, w, x);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(x, 0);
  }
  QVRTqmComputeIsoOnMesh none(nullptr, nullptr, nullptr, 0.25);
  EXPECT_EQ(none.RunBorderSegments(), 1);
}

TEST_F(QVRTqmComputeIsoOnMeshTest, IsoLinesOnACutOpenCylinderCrossTheSeamContinuously) {
  const int sectors = 16, rings = 5, row = sectors + 1;
  Make(CutOpenCylinder(sectors, rings), [](const QVRMathPoint& p) { return p.z(); });
  QVRTqmComputeIsoOnMesh iso(&m_factory, m_polygon, m_values.data(), 0.3);
  // Branch points at both ends of the seam: the loop splits into bottom, seam, top and seam.
  QVRMathPoint ends[2] = {{1, 0, 0}, {1, 0, 1}};
  iso.SetBranchPoints(2, ends);
  ASSERT_EQ(iso.Run(), 0);
  ASSERT_EQ(iso.RunBorderSegments(), 0);
  EXPECT_EQ(iso.GetBorderNbEdges(), 8);
  for (int b = 1; b <= iso.GetBorderNbEdges(); b += 2) {
    QVRRawCollint own, twin;
    double ownLength = 0.0, twinLength = -1.0;
    iso.GetBorderEdges(b, own, ownLength);
    iso.GetBorderEdges(b + 1, twin, twinLength);
    EXPECT_EQ(ownLength, twinLength);
    EXPECT_EQ(own.Size(), twin.Size());
  }
  // Seam edges of column 0 map onto column `sectors`, first vertex onto its copy.
  for (int k = 0; k < rings; ++k) {
    int w = 0, x = 0;
    iso.GetMappingEdgesOnCutGrah(k * row + 1, (k + 1) * row + 1, w, x);
    EXPECT_EQ(w, k * row + row);
    EXPECT_EQ(x, (k + 1) * row + row);
  }
  int w = -1, x = -1;
  iso.GetMappingEdgesOnCutGrah(1, 2, w, x);  // a real border edge
  EXPECT_EQ(w, 0);
  ASSERT_EQ(iso.GetInternalNbEdges(), 4);
  for (int e = 1; e <= 4; ++e) {
    SCOPED_TRACE(e);
    QVRRawCollint triangles;
    QVRRawColldouble points;
    iso.GetInternalEdge(e, triangles, points);
    const std::vector<double>& p = points.Vector();
    const QVRMathPoint first(&p[0]), last(&p[p.size() - 3]);
    // Both ends on the seam, at one place: the circle is continuous across it.
    EXPECT_NEAR(first.DistanceTo(last), 0.0, 1e-9);
    EXPECT_NEAR(first.DistanceTo(QVRMathPoint(1, 0, first.z())), 0.0, 1e-9);
    EXPECT_EQ(triangles.Size(), 2 * sectors);
  }
}
}  // namespace

namespace {
TEST_F(QVRTqmComputeIsoOnMeshTest, ClosedLoopsAreLeftOutAndDisabledTrianglesSplitLines) {
  // The radius on an annulus: every iso-line is a closed circle.
  Make(QVRTestSurfaces::Annulus(32, 4, 1.0, 2.0), [](const QVRMathPoint& p) { return std::hypot(p.x(), p.y()); });
  QVRTqmComputeIsoOnMesh circles(&m_factory, m_polygon, m_values.data(), 0.3);
  ASSERT_EQ(circles.Run(), 0);
  EXPECT_GT(circles.GetNbIso(), 0);
  EXPECT_EQ(circles.GetInternalNbEdges(), 0);

  // x on a square with the first cell of the middle row disabled: the first line breaks there.
  const int n = 10;
  Make(QVRTestSurfaces::Rectangle(n, n, 1.0, 1.0), [](const QVRMathPoint& p) { return p.x() + 0.0123; });
  QVRTqmComputeIsoOnMesh lines(&m_factory, m_polygon, m_values.data(), 0.13);
  QVRRawCollint disabled;
  disabled.Append(2 * (n * (n / 2)) + 1);
  disabled.Append(2 * (n * (n / 2)) + 2);
  lines.SetDisabledTriangles(disabled);
  ASSERT_EQ(lines.Run(), 0);
  EXPECT_EQ(lines.GetInternalNbEdges(), 9);
  int pieces = 0;
  lines.GetIso(1, pieces);
  EXPECT_EQ(pieces, 2);
}
}  // namespace

namespace {
QVRRawColldouble Points(std::initializer_list<QVRMathPoint> points) {
  QVRRawColldouble out;
  for (const QVRMathPoint& p : points)
    for (int k = 0; k < 3; ++k) out.Append(p[k]);
  return out;
}

TEST_F(QVRTqmComputeIsoOnMeshTest, FlowsAreLaidOnMeshEdgesOneTriangleAtATime) {
  // Unit squares split along their diagonal (i, j)-(i+1, j+1).
  Make(QVRTestMeshes::Grid(4), [](const QVRMathPoint& p) { return p.x(); });
  QVRTqmComputeIsoOnMesh iso(&m_factory, m_polygon, m_values.data(), 1.0);
  struct Case {
    const char* name;
    QVRRawColldouble flow;
    int points;     // points stored (pairs)
    int triangles;  // triangles handed out
  };
  const Case cases[] = {
      {"one point", Points({{0.5, 0.2, 0}}), 0, 0},
      {"inside one triangle", Points({{0.6, 0.2, 0}, {0.8, 0.3, 0}}), 0, 0},
      {"into the next triangle", Points({{0.6, 0.2, 0}, {0.2, 0.6, 0}}), 1, 0},
      // Crosses the diagonal of cell (1, 0), the side x = 2 and the diagonal of cell (2, 0).
      {"across three triangles", Points({{1.1, 0.2, 0}, {2.6, 0.2, 0}}), 4, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRRawColldouble flow = c.flow, points;
    QVRRawCollint triangles;
    iso.ProjectFlow(flow, triangles, points);
    EXPECT_EQ(points.Size() / 3, c.points);
    EXPECT_EQ(triangles.Size(), c.triangles);
  }
  // The crossing points of the straight flow stay on its line.
  QVRRawColldouble flow = Points({{1.1, 0.2, 0}, {2.6, 0.2, 0}}), points;
  QVRRawCollint triangles;
  iso.ProjectFlow(flow, triangles, points);
  for (int i = 2; i <= points.Size(); i += 3) EXPECT_NEAR(points[i], 0.2, 1e-9);

  // Along the mesh edge y = 1: every segment lies on it and carries the two triangles of the edge.
  flow = Points({{0.0, 1.0, 0}, {3.0, 1.0, 0}});
  iso.ProjectFlow(flow, triangles, points);
  ASSERT_GE(points.Size(), 6);
  EXPECT_EQ(triangles.Size(), 2 * (points.Size() / 6));
  for (int i = 2; i <= points.Size(); i += 3) EXPECT_NEAR(points[i], 1.0, 1e-9);
}

TEST_F(QVRTqmComputeIsoOnMeshTest, UpdatesKeepEverySegmentInExactlyOneTriangle) {
  Make(QVRTestSurfaces::Rectangle(10, 10, 1.0, 1.0), [](const QVRMathPoint& p) { return p.x() + 0.0123; });
  QVRTqmComputeIsoOnMesh iso(&m_factory, m_polygon, m_values.data(), 0.13);
  ASSERT_EQ(iso.Run(), 0);
  ASSERT_EQ(iso.RunBorderSegments(), 0);
  const int nt = m_polygon->GetNbTriangles(true);
  auto results = [&]() {
    std::vector<QVRRawColldouble> segments(nt);
    std::vector<QVRRawCollint> numbers(nt);
    iso.GetResults(segments.data(), numbers.data());
    return std::make_pair(segments, numbers);
  };
  const auto before = results();
  QVRRawCollint none;
  iso.UpdateResult(none);
  const auto same = results();
  for (int t = 0; t < nt; ++t) {
    EXPECT_EQ(same.first[t].Vector(), before.first[t].Vector());
    EXPECT_EQ(same.second[t].Vector(), before.second[t].Vector());
  }
  // Lines from border to border touch it only at their ends: listed, they are not cut.
  QVRRawCollint all;
  for (int e = 1; e <= iso.GetInternalNbEdges(); ++e) all.Append(e);
  iso.UpdateResult(all);
  EXPECT_EQ(iso.GetInternalNbEdges(), 8);
  int placed = 0, segments = 0;
  for (const QVRRawCollint& n : results().second) placed += n.Size();
  for (int e = 1; e <= iso.GetInternalNbEdges(); ++e) {
    QVRRawCollint t;
    QVRRawColldouble p;
    iso.GetInternalEdge(e, t, p);
    segments += p.Size() / 6;
  }
  EXPECT_EQ(placed, segments);

  // Without walking, three points are stored as four (the middle one twice), one triangle each.
  QVRRawColldouble line = Points({{0.05, 0.5, 0}, {0.5, 0.52, 0}, {0.95, 0.5, 0}});
  iso.UpdateInternalEdge(1, line, 0);
  QVRRawCollint t;
  QVRRawColldouble p;
  iso.GetInternalEdge(1, t, p);
  EXPECT_EQ(p.Size() / 3, 4);
  EXPECT_EQ(t.Size(), 3);
}

TEST_F(QVRTqmComputeIsoOnMeshTest, DebugCurvesReportWhatGivesNoCurveAndReturn) {
  Make(QVRTestMeshes::Grid(2), [](const QVRMathPoint& p) { return p.x(); });
  QVRTqmComputeIsoOnMesh iso(&m_factory, m_polygon, m_values.data(), 1.0);
  QVRTestDebugCapture capture;
  QVRRawColldouble shortList = Points({{0, 0, 0}});
  iso.DebugInternalEdge(shortList, 1);
  EXPECT_FALSE(capture.Contains("QVRKnotVector"));
  QVRRawCollint repeated;
  for (int v : {1, 1, 2}) repeated.Append(v);
  iso.DebugBorderEdge(repeated);
  EXPECT_TRUE(capture.Contains(" Error In QVRKnotVector "));
  QVRRawColldouble line = Points({{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  iso.DebugInternalEdge(line, 2);
}
}  // namespace

namespace {
TEST_F(QVRTqmComputeIsoOnMeshTest, InternalEdgePassingThroughTwoBorderVerticesIsCutInThree) {
  const int sectors = 16, rings = 5;
  const QVRTestMesh tube = CutOpenCylinder(sectors, rings);
  Make(tube, [](const QVRMathPoint& p) { return p.z(); });
  QVRTqmComputeIsoOnMesh iso(&m_factory, m_polygon, m_values.data(), 0.3);
  QVRMathPoint ends[2] = {{1, 0, 0}, {1, 0, 1}};
  iso.SetBranchPoints(2, ends);
  ASSERT_EQ(iso.Run(), 0);
  ASSERT_EQ(iso.RunBorderSegments(), 0);
  const int before = iso.GetInternalNbEdges();
  // Down to the bottom circle at its vertices 3 and 5, up in between.
  auto at = [&](double column, double z) {
    const double a = 2.0 * QVRPI * column / sectors;
    return QVRMathPoint(std::cos(a), std::sin(a), z);
  };
  QVRRawColldouble line = Points({at(1.5, 0.1), tube.points[2], at(3.0, 0.1), tube.points[4], at(4.5, 0.1)});
  iso.UpdateInternalEdge(1, line, 0);
  QVRIPolyMesh* mesh = nullptr;
  QVRIPolySurfaceIterator* triangles = reinterpret_cast<QVRIPolySurfaceIterator*>(1);
  QVRPolyPointMeshDistanceAccelerator* accelerator = nullptr;
  QVRPolyPointMeshDistance* distance = nullptr;
  iso.GetPolyMeshAndAccel(mesh, triangles, accelerator, distance);
  EXPECT_TRUE(mesh && accelerator && distance);
  EXPECT_EQ(triangles, nullptr);
  QVRRawCollint listed;
  listed.Append(1);
  iso.UpdateResult(listed);
  EXPECT_EQ(iso.GetInternalNbEdges(), before + 2);
}
}  // namespace
