#include "QVRTqmFillAllHoles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

// Both hole fillers, the polygon's and the base mesh's, in one file.
#include "QVRTqmFillOneHole.h"
#include "../../QVRTqmAdvOperators/QVRTqmHoleFillSteps.h"

#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestPolygonHoles.h"
#include "QVRTestSurfaces.h"
#include "QVRTqmBorderAnalysis.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMathVector.h"
#include "QVRMeshValidity.h"

namespace {

using QVRTestPolygonHoles::Patch;
using QVRTestPolygonHoles::Without;

static_assert(sizeof(&QVRTqmFillOneBaseMeshHole) > 0 && sizeof(QVRTqmFillOneHole) > 0,
              "the base-mesh hole fill and the polygon hole filler have names of their own");

std::function<bool(const QVRMathPoint&)> Balls(std::vector<QVRMathPoint> centres, double radius) {
  return [=](const QVRMathPoint& c) {
    for (const QVRMathPoint& q : centres)
      if (c.DistanceTo(q) < radius) return true;
    return false;
  };
}

QVRMathPoint OnSphere(double u, double v) {
  QVRMathVector d(u, v, 1.5);
  d.Normalize();
  return QVRMathPoint(0, 0, 0) + d * 2.0;
}
double SphereDistance(const QVRMathPoint& p) { return std::fabs(p.AsVector().Norm() - 2.0); }
QVRMathVector SphereNormal(const QVRMathPoint& p) {
  QVRMathVector n = p.AsVector();
  n.Normalize();
  return n;
}

// A 70 x 70 grid laid on the sphere, with round holes of `radius` about `centres` cut in the grid's
// plane.
QVRTestMesh SphereGridWithHoles(const std::vector<QVRMathPoint>& centres, double radius) {
  QVRTestMesh mesh = Without(Patch(70, [](double u, double v) { return QVRMathPoint(u, v, 0.0); }), Balls(centres, radius));
  for (QVRMathPoint& p : mesh.points) p = OnSphere(p.x(), p.y());
  return mesh;
}

bool Near(const QVRMathPoint& c, double u, double v, double r) { return c.DistanceTo(OnSphere(u, v)) < r; }

class QVRTqmFillAllHolesTest : public testing::Test {
protected:
  QVRFyrPolygon* Make(const QVRTestMesh& mesh) { return m_polygon = QVRTestMeshes::ToPolygon(m_factory, mesh); }
  void TearDown() override {
    if (m_polygon) m_factory.Remove(m_polygon);
    EXPECT_EQ(m_factory.GetLiveCount(), 0) << "bands, filled bands and patches are given back";
  }
  QVRGeoFactory m_factory;
  QVRFyrPolygon* m_polygon = nullptr;
};

TEST_F(QVRTqmFillAllHolesTest, InnerHolesAreClosedAlongTheSurface) {
  struct Case {
    std::string name;
    std::function<bool(const QVRMathPoint&)> cut;
    int holes;
  };
  const std::vector<Case> cases = {
      {"one round hole", [](const QVRMathPoint& c) { return Near(c, 0.0, 0.0, 0.4); }, 1},
      {"a hole next to another",
       [](const QVRMathPoint& c) { return Near(c, -0.35, 0.0, 0.25) || Near(c, 0.35, 0.0, 0.25); }, 2},
      {"three holes apart",
       [](const QVRMathPoint& c) {
         return Near(c, -0.5, -0.5, 0.25) || Near(c, 0.5, -0.4, 0.2) || Near(c, 0.0, 0.5, 0.3);
       },
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(Without(Patch(24, OnSphere), c.cut));
    ASSERT_EQ(QVRTestPolygonHoles::BorderCount(m_polygon), c.holes + 1);
    const int triangles = m_polygon->GetNbTriangles(false);
    QVRTestDebugCapture capture;
    QVRTqmFillAllHoles fill(&m_factory, m_polygon, nullptr);
    ASSERT_EQ(fill.Run(), 0);
    QVRFyrPolygon* filled = fill.GetPolygon();
    ASSERT_NE(filled, nullptr);
    EXPECT_EQ(fill.GetNbHolesLeftOpen(), 0);
    EXPECT_EQ(QVRTestPolygonHoles::BorderCount(filled), 1);
    EXPECT_TRUE(filled->IsManifold());
    EXPECT_LE(QVRTestPolygonHoles::LargestDistance(filled, SphereDistance), 0.04);
    EXPECT_GT(QVRTestPolygonHoles::SmallestNormalCosine(filled, SphereNormal), 0.5) << "no fold";
    double area = 0.0;
    int borders = 0;
    fill.GetCharacteristic(area, borders);
    EXPECT_EQ(borders, 1);
    EXPECT_GT(area, 0.0);
    EXPECT_EQ(m_polygon->GetNbTriangles(false), triangles) << "the input is not changed";
    EXPECT_TRUE(capture.Contains(" Infos Filling Nb KO  = 0   sur un total de trous interne = " +
                                 std::to_string(c.holes)));
    m_factory.Remove(filled);
    m_factory.Remove(m_polygon);
    m_polygon = nullptr;
  }
}

// The new vertices lie on the removed surface within a hundredth of the hole's radius and the new
// triangles have no sliver: a patch that only interpolates the border would sag by the cap's
// height (about a tenth of the radius here), a lifted grid would keep its seams.
TEST_F(QVRTqmFillAllHolesTest, NewVerticesFollowTheRemovedSurface) {
  struct Case {
    std::string name;
    QVRTestMesh mesh;
    std::function<double(const QVRMathPoint&)> distance;
    double radius;
  };
  const auto torusDistance = [](const QVRMathPoint& p) {
    return std::fabs(std::hypot(std::hypot(p.x(), p.y()) - 2.0, p.z()) - 0.7);
  };
  const std::vector<Case> cases = {
      {"sphere", Without(QVRTestSurfaces::Sphere(64, 40, 2.0), Balls({{0, 0, 2}}, 0.6)),
       [](const QVRMathPoint& p) { return std::fabs(p.AsVector().Norm() - 2.0); }, 0.6},
      {"torus", Without(QVRTestSurfaces::Torus(96, 40, 2.0, 0.7), Balls({{0, 2.0, 0.7}}, 0.45)), torusDistance, 0.45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(c.mesh);
    const int before = m_polygon->GetNbTriangles(true);
    QVRTestDebugCapture capture;
    QVRTqmFillAllHoles fill(&m_factory, m_polygon, nullptr);
    ASSERT_EQ(fill.Run(), 0);
    ASSERT_EQ(fill.GetNbHolesLeftOpen(), 0);
    QVRFyrPolygon* filled = fill.GetPolygon();
    const QVRTestPolygonHoles::NewTriangles measured =
        QVRTestPolygonHoles::MeasureNewTriangles(filled, before, c.distance, false);
    EXPECT_LT(measured.farthest, 0.01 * c.radius);
    EXPECT_GT(measured.smallestAngle, 3.0);
    m_factory.Remove(filled);
    m_factory.Remove(m_polygon);
    m_polygon = nullptr;
  }
}

// Ten round holes cut out of a grid laid on a sphere, where the grid's diagonals slant against the
// surface differently at each hole: every fill follows the removed surface within a four-hundredth
// of the hole's radius (corners and centroids of the new triangles) and has no angle under 20
// degrees. A fill faired with the slant of the older triangles leaning it stands off by about
// twice that; a relaxation that may narrow angles leaves slivers by the border.
TEST_F(QVRTqmFillAllHolesTest, HolesAcrossASlantedGridFollowTheSurface) {
  const double radius = 0.15;
  std::vector<QVRMathPoint> centres;
  for (int k = 0; k < 10; ++k) centres.push_back(QVRMathPoint(-0.75 + 0.5 * (k % 4), -0.75 + 0.5 * (k / 4), 0.0));
  QVRTestMesh mesh = SphereGridWithHoles(centres, radius);
  Make(mesh);
  const int before = m_polygon->GetNbTriangles(true);
  QVRTestDebugCapture capture;
  QVRTqmFillAllHoles fill(&m_factory, m_polygon, nullptr);
  ASSERT_EQ(fill.Run(), 0);
  EXPECT_EQ(fill.GetNbHolesLeftOpen(), 0);
  QVRFyrPolygon* filled = fill.GetPolygon();
  const QVRTestPolygonHoles::NewTriangles measured =
      QVRTestPolygonHoles::MeasureNewTriangles(filled, before, SphereDistance, true);
  EXPECT_LT(measured.farthest, 0.0025 * radius);
  EXPECT_GT(measured.smallestAngle, 20.0);
  m_factory.Remove(filled);
}

// A hundred holes about four grid sides across cut out of a grid laid on a sphere: the lifted patch
// of such a hole leaves vertices a tenth of a side from the border, and fills that keep them there
// have angles of about 10 degrees. Each fill is sound, has no angle under 29 degrees and follows
// the removed surface within a two-hundredth of the hole's radius; the older triangles are kept.
TEST_F(QVRTqmFillAllHolesTest, ManySmallHolesCloseWithoutSlivers) {
  const double radius = 0.06;
  std::vector<QVRMathPoint> centres;
  for (int k = 0; k < 100; ++k) centres.push_back(QVRMathPoint(-0.9 + 0.2 * (k % 10), -0.9 + 0.2 * (k / 10), 0.0));
  QVRTestMesh mesh = SphereGridWithHoles(centres, radius);
  Make(mesh);
  const QVRMeshValidity input(m_polygon);
  ASSERT_EQ(input.GetNbBorderLoops(), 101);
  const int before = m_polygon->GetNbTriangles(true);
  std::vector<std::array<int, 3>> older;
  for (int t = 1; t <= before; ++t) {
    int c[3];
    m_polygon->GetTriangle(t, c);
    older.push_back({c[0], c[1], c[2]});
  }
  QVRTestDebugCapture capture;
  QVRTqmFillAllHoles fill(&m_factory, m_polygon, nullptr);
  ASSERT_EQ(fill.Run(), 0);
  EXPECT_EQ(fill.GetNbHolesLeftOpen(), 0);
  QVRFyrPolygon* filled = fill.GetPolygon();
  const QVRMeshValidity report(filled);
  EXPECT_TRUE(report.IsValid());
  EXPECT_EQ(report.GetNbBorderLoops(), 1) << "only the outline is left";
  EXPECT_EQ(report.GetNbUnusedVertices(), 0) << "no point is left of a merged vertex";
  EXPECT_EQ(report.GetNbComponents(), 1);
  for (int t = 1; t <= before; ++t) {
    int c[3];
    filled->GetTriangle(t, c);
    EXPECT_EQ((std::array<int, 3>{c[0], c[1], c[2]}), older[t - 1]) << "older triangle " << t;
  }
  const QVRTestPolygonHoles::NewTriangles measured =
      QVRTestPolygonHoles::MeasureNewTriangles(filled, before, SphereDistance, true);
  EXPECT_LT(measured.farthest, 0.005 * radius);
  EXPECT_GT(measured.smallestAngle, 29.0);
  m_factory.Remove(filled);
}

// A round hole cut out of a fine grid has a long staircase border: the lifted fill of its band
// can fold along the border where the flattening bent it, which the fairing mends. The hole
// closes soundly at every fineness.
TEST_F(QVRTqmFillAllHolesTest, ALongStaircaseBorderClosesSoundly) {
  for (int n : {300, 707}) {
    SCOPED_TRACE("grid " + std::to_string(n));
    const double radius = 0.6;
    // The hole is cut in the grid's plane, then the grid is laid on the sphere.
    QVRTestMesh mesh = Without(Patch(n, [](double u, double v) { return QVRMathPoint(u, v, 0.0); }),
                               [&](const QVRMathPoint& c) { return std::hypot(c.x(), c.y()) < radius; });
    for (QVRMathPoint& p : mesh.points) p = OnSphere(p.x(), p.y());
    Make(mesh);
    const int before = m_polygon->GetNbTriangles(true);
    QVRTestDebugCapture capture;
    QVRTqmFillAllHoles fill(&m_factory, m_polygon, nullptr);
    ASSERT_EQ(fill.Run(), 0);
    EXPECT_EQ(fill.GetNbHolesLeftOpen(), 0);
    QVRFyrPolygon* filled = fill.GetPolygon();
    const QVRMeshValidity report(filled);
    EXPECT_TRUE(report.IsValid()) << report.Summary();
    EXPECT_EQ(report.GetNbBorderLoops(), 1);
    EXPECT_EQ(report.GetNbComponents(), 1);
    EXPECT_GT(filled->GetNbTriangles(true), before);
    EXPECT_LT(QVRTestPolygonHoles::LargestDistance(filled, SphereDistance), 0.01 * radius);
    m_factory.Remove(filled);
    m_factory.Remove(m_polygon);
    m_polygon = nullptr;
  }
}

TEST_F(QVRTqmFillAllHolesTest, LargestBorderIsFilledOnRequest) {
  Make(Without(QVRTestSurfaces::Sphere(24, 16, 1.0), [](const QVRMathPoint& c) { return c.z() > 0.8; }));
  QVRTqmFillAllHoles fill(&m_factory, m_polygon, nullptr);
  fill.SetFillLargestHole(true);
  ASSERT_EQ(fill.Run(), 0);
  EXPECT_EQ(fill.GetNbHolesLeftOpen(), 0);
  EXPECT_EQ(QVRTestPolygonHoles::BorderCount(fill.GetPolygon()), 0) << "closed";
  EXPECT_TRUE(fill.GetPolygon()->IsManifold());
  m_factory.Remove(fill.GetPolygon());
}

TEST_F(QVRTqmFillAllHolesTest, TheHoleAskedForIsFilledOrTheRunFails) {
  // The outline of an open disc cannot be closed by a disc that follows the surface (it would lie
  // on the disc itself): the run fails instead of closing another loop or adding a sheet.
  struct Case {
    std::string name;
    QVRTestMesh mesh;
    bool extrude;
  };
  const std::vector<Case> cases = {
      {"open disc, largest border", Patch(8, [](double u, double v) { return QVRMathPoint(u, v, 0.0); }), false},
      {"extruded open disc, largest border", Patch(8, [](double u, double v) { return QVRMathPoint(u, v, 0.0); }),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(c.mesh);
    const int triangles = m_polygon->GetNbTriangles(false);
    QVRTestDebugCapture capture;
    QVRTqmFillAllHoles fill(&m_factory, m_polygon, nullptr);
    fill.SetFillLargestHole(true);
    fill.SetExtrudeBorders(c.extrude, false);
    const int code = fill.Run();
    if (code == 0) {
      const QVRMeshValidity report(fill.GetPolygon());
      EXPECT_TRUE(report.IsValid()) << report.Summary();
      EXPECT_EQ(report.GetNbBorderLoops(), 0) << "the outline asked for is closed";
      m_factory.Remove(fill.GetPolygon());
    } else {
      EXPECT_EQ(fill.GetPolygon(), nullptr);
    }
    EXPECT_EQ(m_polygon->GetNbTriangles(false), triangles);
    m_factory.Remove(m_polygon);
    m_polygon = nullptr;
  }
}

TEST_F(QVRTqmFillAllHolesTest, WithoutInnerHolesTheCopyIsLeftAsItIs) {
  Make(Patch(6, OnSphere));
  QVRTestDebugCapture capture;
  QVRTqmFillAllHoles fill(&m_factory, m_polygon);
  ASSERT_EQ(fill.Run(), 0);
  EXPECT_EQ(fill.GetPolygon()->GetNbTriangles(false), m_polygon->GetNbTriangles(false));
  EXPECT_EQ(fill.GetNbHolesLeftOpen(), 0);
  EXPECT_TRUE(capture.Contains(" Infos Filling Nb KO  = 0   sur un total de trous interne = 0"));
  m_factory.Remove(fill.GetPolygon());
}

TEST_F(QVRTqmFillAllHolesTest, ExtrusionAloneWidensEveryBorder) {
  Make(QVRTestSurfaces::SquareWithHole(6, 2, 2));
  QVRTqmFillAllHoles fill(&m_factory, m_polygon);
  fill.SetExtrudeBorders(true, true);
  ASSERT_EQ(fill.Run(), 0);
  // 24 outer and 8 inner border edges, two strip triangles each.
  EXPECT_EQ(fill.GetPolygon()->GetNbTriangles(false), m_polygon->GetNbTriangles(false) + 2 * 32);
  EXPECT_EQ(QVRTestPolygonHoles::BorderCount(fill.GetPolygon()), 2) << "widened, not filled";
  m_factory.Remove(fill.GetPolygon());
}

TEST_F(QVRTqmFillAllHolesTest, ImposedDisplacementsMustCoverEveryHoleVertex) {
  Make(QVRTestSurfaces::SquareWithHole(6, 2, 2));
  const int triangles = m_polygon->GetNbTriangles(false);
  QVRRawCollint vertices;
  QVRListValQVRMathVector moves;
  for (int v = 1; v <= m_polygon->GetMaxVertexNumber(); ++v) {
    vertices.Append(v);
    moves.Append(QVRMathVector(0.0, 0.0, 0.5));
  }
  struct Case {
    std::string name;
    int dropped;  // the vertex without displacement, 0 for none
    int result;
    int added;
  };
  QVRRawCollint largest, *holes = nullptr;
  int others = 0, *statuses = nullptr;
  ASSERT_EQ(ComputeBorders_(&m_factory, m_polygon, largest, others, holes, statuses, nullptr, false), 0);
  const int holeVertex = holes[0][3];
  delete[] holes;
  const std::vector<Case> cases = {{"a hole vertex without displacement", holeVertex, 1, 0},
                                   {"every vertex displaced", 0, 0, 2 * 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRRawCollint given;
    QVRListValQVRMathVector displacements;
    for (int k = 1; k <= vertices.Size(); ++k)
      if (vertices[k] != c.dropped) {
        given.Append(vertices[k]);
        displacements.Append(moves[k]);
      }
    QVRFyrPolygon* filled = nullptr;
    {
      QVRTqmFillAllHoles fill(&m_factory, m_polygon);
      fill.ImposedExtrudeDirections(given, displacements);
      EXPECT_EQ(fill.Run(), c.result);
      EXPECT_EQ(m_polygon->GetNbTriangles(false), triangles + c.added) << "all holes or none";
      filled = fill.GetPolygon();
    }
    if (filled) {
      EXPECT_FALSE(filled->IsInSession()) << "the session on the copy closes with the operator";
      m_factory.Remove(filled);
    }
  }
}

TEST_F(QVRTqmFillAllHolesTest, HolesLeftOpenAreCounted) {
  // A plate beside a small square with a hole: the small square's outline is no inner hole (its
  // band encloses nothing) and is refused; its own hole is filled.
  QVRTestMesh plate = QVRTestSurfaces::Rectangle(4, 4, 20.0, 20.0);
  QVRTestMesh small = QVRTestSurfaces::SquareWithHole(4, 1, 2);
  const int offset = static_cast<int>(plate.points.size());
  for (const QVRMathPoint& p : small.points) plate.points.push_back(QVRMathPoint(p.x() + 30.0, p.y(), 0.0));
  for (auto t : small.triangles) plate.triangles.push_back({t[0] + offset, t[1] + offset, t[2] + offset});
  Make(plate);
  QVRTestDebugCapture capture;
  QVRTqmFillAllHoles fill(&m_factory, m_polygon);
  ASSERT_EQ(fill.Run(), 0) << "holes left open are no failure of the run";
  EXPECT_EQ(fill.GetNbHolesLeftOpen(), 1);
  EXPECT_TRUE(capture.Contains(" Infos Filling Nb KO  = 1   sur un total de trous interne = 2"));
  EXPECT_EQ(QVRTestPolygonHoles::BorderCount(fill.GetPolygon()), 2) << "the two outlines";
  m_factory.Remove(fill.GetPolygon());
}

// Holes whose borders meet at one vertex (each other's, or the outline's): the walk along the
// borders gives each hole a loop of its own, each band sees the rest of the polygon around its
// hole, and once the holes are filled the vertex is no longer pinched.
TEST_F(QVRTqmFillAllHolesTest, HolesMeetingAtAVertexAreFilled) {
  auto square = [](double x0, double y0, double side) {
    return [=](const QVRMathPoint& c) {
      return c.x() > x0 && c.x() < x0 + side && c.y() > y0 && c.y() < y0 + side;
    };
  };
  // The lower-right half of the unit square at (x0, y0): corners (x0, y0), (x0 + 1, y0), (x0 + 1, y0 + 1).
  auto lowerHalf = [](double x0, double y0) {
    const QVRMathPoint centroid(x0 + 2.0 / 3.0, y0 + 1.0 / 3.0, 0.0);
    return [=](const QVRMathPoint& c) { return c.DistanceTo(centroid) < 1e-6; };
  };
  struct Case {
    std::string name;
    std::vector<std::function<bool(const QVRMathPoint&)>> cuts;
    int holes;  // inner holes
  };
  const std::vector<Case> cases = {
      {"two holes sharing a corner", {square(3, 3, 3), square(6, 6, 3)}, 2},
      {"a hole touching the outline at a corner", {square(0, 0, 1), square(1, 1, 3)}, 1},
      {"both at once", {square(0, 0, 1), square(1, 1, 3), square(4, 4, 3)}, 2},
      // Every other triangle around (6, 6) goes, each with a block of squares beside it.
      {"three holes at one vertex",
       {square(3, 2, 3), lowerHalf(5, 5), square(7, 4, 3), lowerHalf(6, 6), square(3, 6, 3)},
       3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(Without(QVRTestSurfaces::Rectangle(12, 12, 12.0, 12.0), [&](const QVRMathPoint& p) {
      return std::any_of(c.cuts.begin(), c.cuts.end(), [&](const auto& cut) { return cut(p); });
    }));
    const QVRMeshValidity before(m_polygon);
    ASSERT_GT(before.GetNbPinchedVertices(), 0) << "the fixture has a pinched vertex";
    ASSERT_EQ(QVRTestPolygonHoles::BorderCount(m_polygon), c.holes + 1) << "a loop for each border";
    QVRFyrPolygon* filled = nullptr;
    {
      QVRTestDebugCapture capture;
      QVRTqmFillAllHoles fill(&m_factory, m_polygon, nullptr);
      ASSERT_EQ(fill.Run(), 0);
      filled = fill.GetPolygon();
      ASSERT_NE(filled, nullptr);
      EXPECT_EQ(fill.GetNbHolesLeftOpen(), 0);
    }
    const QVRMeshValidity after(filled);
    EXPECT_TRUE(after.IsValid()) << after.Summary();
    EXPECT_EQ(after.GetNbPinchedVertices(), 0);
    EXPECT_EQ(after.GetNbBorderLoops(), 1) << "only the outline is left";
    EXPECT_EQ(after.GetNbComponents(), 1);
    m_factory.Remove(filled);
    m_factory.Remove(m_polygon);
    m_polygon = nullptr;
  }
}

// A lone triangle left inside a hole, hanging at one vertex of its side: its outline is no hole
// (closing it would lay a second triangle over it) and no fill of the hole around it may cover it.
// Both are left open, the polygon as it was; a hole elsewhere is filled.
TEST_F(QVRTqmFillAllHolesTest, ATriangleHangingInAHoleIsNeitherDoubledNorCovered) {
  const QVRMathPoint hanging(13.0 / 3.0, 11.0 / 3.0, 0.0);  // centroid of (4,3) (5,4) (4,4)
  Make(Without(QVRTestSurfaces::Rectangle(12, 12, 12.0, 12.0), [&](const QVRMathPoint& c) {
    const bool first = c.x() > 3 && c.x() < 6 && c.y() > 3 && c.y() < 6 && c.DistanceTo(hanging) > 1e-6;
    const bool second = c.x() > 7 && c.x() < 10 && c.y() > 7 && c.y() < 10;
    return first || second;
  }));
  const QVRMeshValidity before(m_polygon);
  ASSERT_EQ(before.GetNbPinchedVertices(), 1);
  ASSERT_EQ(QVRTestPolygonHoles::BorderCount(m_polygon), 4) << "outline, two holes, the triangle's outline";
  QVRTestDebugCapture capture;
  QVRTqmFillAllHoles fill(&m_factory, m_polygon, nullptr);
  ASSERT_EQ(fill.Run(), 0);
  QVRFyrPolygon* filled = fill.GetPolygon();
  ASSERT_NE(filled, nullptr);
  EXPECT_EQ(fill.GetNbHolesLeftOpen(), 2);
  const QVRMeshValidity after(filled);
  EXPECT_EQ(after.GetNbPinchedVertices(), 1) << after.Summary();
  EXPECT_EQ(after.GetNbFoldedEdges(), 0) << "the triangle is not doubled";
  EXPECT_EQ(after.GetNbNonManifoldEdges(), 0);
  EXPECT_EQ(QVRTestPolygonHoles::BorderCount(filled), 3) << "the second hole is filled";
  m_factory.Remove(filled);
}

TEST_F(QVRTqmFillAllHolesTest, RefusedInputs) {
  QVRTqmFillAllHoles noPolygon(&m_factory, nullptr);
  EXPECT_EQ(noPolygon.Run(), 1);
  EXPECT_EQ(noPolygon.GetPolygon(), nullptr);
  Make(QVRTestSurfaces::SquareWithHole(6, 2, 2));
  QVRTqmFillAllHoles noFactory(nullptr, m_polygon);
  EXPECT_EQ(noFactory.Run(), 1);
  QVRTqmFillAllHoles noDirections(&m_factory, m_polygon);
  QVRRawCollint none;
  QVRListValQVRMathVector noMoves;
  noDirections.ImposedExtrudeDirections(none, noMoves);
  EXPECT_EQ(noDirections.Run(), 1);
}

TEST_F(QVRTqmFillAllHolesTest, NearestFreePointWithinResolution) {
  QVRTqmFillAllHoles fill(&m_factory, nullptr);
  QVRMathPoint points[3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}};
  int used[3] = {0, 0, 0};
  int index = -2;
  QVRMathPoint p(1.0, 0.0, 0.0);
  EXPECT_TRUE(fill.DistancePtToBoundary(p, nullptr, 3, points, used, index));
  EXPECT_EQ(index, 2) << "the later one on ties";
  used[1] = used[2] = 1;
  EXPECT_FALSE(fill.DistancePtToBoundary(p, nullptr, 3, points, used, index));
  EXPECT_EQ(index, 0);
  used[0] = 1;
  EXPECT_FALSE(fill.DistancePtToBoundary(p, nullptr, 3, points, used, index));
  EXPECT_EQ(index, -1);
}

// Holes cut out of closed and open surfaces, side by side, near the outline and in noisy patches,
// filled at three model scales: every run that succeeds hands back a valid polygon in which each
// hole counted as filled is closed by a disc (one border less, the Euler characteristic one more)
// and no component is lost; the counts do not depend on the scale.
struct SweepCase {
  std::string name;
  QVRTestMesh mesh;
};

QVRTestMesh Scaled(QVRTestMesh mesh, double factor) {
  for (QVRMathPoint& p : mesh.points) p = p * factor;
  return mesh;
}

std::vector<SweepCase> SweepCases() {
  using QVRTestPolygonHoles::Without;
  namespace S = QVRTestSurfaces;
  std::vector<SweepCase> cases = {
      {"sphere, three holes", Without(S::Sphere(32, 20, 1.0), Balls({{0, 0, 1}, {1, 0, 0}, {0, -1, 0}}, 0.3))},
      {"sphere, two holes side by side", Without(S::Sphere(32, 20, 1.0), Balls({{0, 0, 1}, {0.6, 0, 0.8}, {0.6, 0.35, 0.72}}, 0.22))},
      {"torus, holes outside and on top", Without(S::Torus(48, 20, 2.0, 0.7), Balls({{2.7, 0, 0}, {0, 2, 0.7}, {-2, 0, 0.7}}, 0.4))},
      {"tube, holes in the wall", Without(S::Cylinder(40, 24, 1.0, 3.0), Balls({{1, 0, 1.5}, {-1, 0, 1.0}}, 0.4))},
      {"tube, a hole near a rim", Without(S::Cylinder(40, 24, 1.0, 3.0), Balls({{1, 0, 0.35}, {-1, 0, 1.5}}, 0.4))},
      {"cup, holes in the bottom and the wall",
       Without(S::CappedCylinder(30, 12, 4, 1.0, 2.0), Balls({{0, 0, 2}, {0.3, 0.2, 0}, {1, 0, 1.0}}, 0.35))},
  };
  for (unsigned seed = 1; seed <= 4; ++seed) {
    const auto shape = seed % 2 ? QVRTestSurfaces::NoisyShape::Hemisphere : QVRTestSurfaces::NoisyShape::Bump;
    cases.push_back({"noisy patch, seed " + std::to_string(seed), S::NoisyPatch(shape, 16, 2, seed)});
  }
  return cases;
}

int EulerSum(const QVRMeshValidity& report) {
  const std::vector<int>& euler = report.GetEulerCharacteristics();
  return std::accumulate(euler.begin(), euler.end(), 0);
}

TEST_F(QVRTqmFillAllHolesTest, SweepOfCutMeshesAtThreeScales) {
  int holes = 0, filled = 0;
  for (const SweepCase& c : SweepCases()) {
    int filledAtUnitScale = -1;
    for (double scale : {1.0, 1000.0, 0.001}) {
      SCOPED_TRACE(c.name + " at scale " + std::to_string(scale));
      Make(Scaled(c.mesh, scale));
      const QVRMeshValidity before(m_polygon);
      ASSERT_TRUE(before.IsValid()) << before.Failure();
      const int triangles = m_polygon->GetNbTriangles(false);
      QVRFyrPolygon* result = nullptr;
      int inner = 0, open = 0;
      {
        QVRTestDebugCapture capture;
        QVRTqmFillAllHoles fill(&m_factory, m_polygon, nullptr);
        ASSERT_EQ(fill.Run(), 0);
        result = fill.GetPolygon();
        open = fill.GetNbHolesLeftOpen();
        inner = before.GetNbBorderLoops() - 1;
      }
      ASSERT_NE(result, nullptr);
      const QVRMeshValidity after(result);
      const int closed = inner - open;
      EXPECT_TRUE(after.IsValid()) << after.Summary();
      EXPECT_EQ(after.GetNbComponents(), before.GetNbComponents());
      EXPECT_EQ(after.GetNbBorderLoops(), before.GetNbBorderLoops() - closed) << "each hole filled is closed";
      EXPECT_EQ(EulerSum(after), EulerSum(before) + closed) << "by one disc";
      EXPECT_EQ(m_polygon->GetNbTriangles(false), triangles) << "the input is not changed";
      if (filledAtUnitScale < 0) {
        filledAtUnitScale = closed;
        holes += inner;
        filled += closed;
      } else {
        EXPECT_EQ(closed, filledAtUnitScale) << "the tolerances follow the model's scale";
      }
      m_factory.Remove(result);
      m_factory.Remove(m_polygon);
      m_polygon = nullptr;
    }
  }
  EXPECT_GE(4 * filled, 3 * holes) << filled << " of " << holes << " holes filled";
}

}  // namespace

namespace {

// The filled polygon to the bit, and the debug text without its CPU times.
struct FillOutcome {
  int code = -1;
  int leftOpen = -1;
  std::vector<double> xyz;
  std::vector<int> triangles;
  std::string text;
};

}  // namespace

// Reaches the filler's switch between the two walks, so both can be compared.
struct QVRTqmFillAllHolesTestAccess {
  static void SetFillBandsAtOnce(QVRTqmFillAllHoles& fill, bool atOnce) { fill.SetFillBandsAtOnce(atOnce); }
};

namespace {

FillOutcome FillOf(QVRGeoFactory& factory, QVRFyrPolygon* polygon, bool atOnce) {
  FillOutcome o;
  QVRTestDebugCapture capture;
  {
    QVRTqmFillAllHoles fill(&factory, polygon, nullptr);
    QVRTqmFillAllHolesTestAccess::SetFillBandsAtOnce(fill, atOnce);
    o.code = fill.Run();
    o.leftOpen = fill.GetNbHolesLeftOpen();
    if (QVRFyrPolygon* filled = fill.GetPolygon()) {
      for (int v = 1; v <= filled->GetMaxVertexNumber(); ++v) {
        double p[3] = {0.0, 0.0, 0.0};
        if (filled->IsAVertex(v) && filled->GetVertexCoordinates(v, p)) o.xyz.insert(o.xyz.end(), p, p + 3);
      }
      for (int t = 1; t <= filled->GetNbTriangles(true); ++t) {
        int c[3];
        if (filled->GetTriangle(t, c)) o.triangles.insert(o.triangles.end(), {t, c[0], c[1], c[2]});
      }
      factory.Remove(filled);
    }
  }
  std::istringstream lines(capture.Text());
  for (std::string line; std::getline(lines, line);)
    if (line.find("Temps") == std::string::npos) o.text += line + "\n";
  return o;
}

// Bands filled at once and bands filled one by one give the same polygon to the bit and the same
// text, and every hole is filled.
void ExpectTheOneByOneResult(QVRGeoFactory& factory, QVRFyrPolygon* polygon) {
  const FillOutcome oneByOne = FillOf(factory, polygon, false);
  const FillOutcome atOnce = FillOf(factory, polygon, true);
  ASSERT_EQ(oneByOne.code, 0);
  EXPECT_EQ(oneByOne.leftOpen, 0);
  EXPECT_EQ(atOnce.code, oneByOne.code);
  EXPECT_EQ(atOnce.leftOpen, oneByOne.leftOpen);
  EXPECT_EQ(atOnce.triangles, oneByOne.triangles);
  ASSERT_EQ(atOnce.xyz.size(), oneByOne.xyz.size());
  EXPECT_TRUE(std::equal(atOnce.xyz.begin(), atOnce.xyz.end(), oneByOne.xyz.begin(),
                         [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }))
      << "vertex positions to the bit";
  EXPECT_EQ(atOnce.text, oneByOne.text);
}

}  // namespace

// Eighty holes in pairs a side or two apart, the pairs further apart: the band of the second hole
// of a pair reaches the first one's border, so once the first is filled it is no longer the band
// filled ahead, while the bands of the first holes are. Bands filled at once and bands filled one
// by one give the same polygon to the bit and the same text.
TEST_F(QVRTqmFillAllHolesTest, BandsFilledAtOnceGiveTheOneByOneResult) {
  const double radius = 0.06;
  std::vector<QVRMathPoint> centres;
  for (int row = 0; row < 8; ++row)
    for (int pair = 0; pair < 5; ++pair)
      for (double shift : {0.0, 0.15})
        centres.push_back(QVRMathPoint(-0.88 + 0.4 * pair + shift, -0.875 + 0.25 * row, 0.0));
  QVRTestMesh mesh = SphereGridWithHoles(centres, radius);
  Make(mesh);
  ASSERT_EQ(QVRTestPolygonHoles::BorderCount(m_polygon), 81);
  ExpectTheOneByOneResult(m_factory, m_polygon);
}

// Rows of close pairs of holes, each row ended by a hole alone, so that a pair straddles the
// first hole of a batch of bands; two or three batches. A band built ahead of its batch, while
// the batch before is filled, is kept when its batch comes only if the holes filled before left
// what it is built from as it was, and it is then taken only if its hole's turn finds it so.
TEST_F(QVRTqmFillAllHolesTest, BandsBuiltAheadOfTheirBatchGiveTheOneByOneResult) {
  struct Layout {
    const char* name;
    int rows, pairs;
    double radius, pairStep, shift, rowStep, loneU;
  };
  const Layout layouts[] = {
      {"72 holes, two batches", 8, 4, 0.06, 0.4, 0.15, 0.25, 0.72},
      {"132 holes, three batches", 12, 5, 0.04, 0.3, 0.12, 0.16, 0.75},
  };
  for (const Layout& l : layouts) {
    SCOPED_TRACE(l.name);
    std::vector<QVRMathPoint> centres;
    for (int row = 0; row < l.rows; ++row) {
      const double v = -0.875 + l.rowStep * row;
      for (int pair = 0; pair < l.pairs; ++pair)
        for (double shift : {0.0, l.shift}) centres.push_back(QVRMathPoint(-0.88 + l.pairStep * pair + shift, v, 0.0));
      centres.push_back(QVRMathPoint(l.loneU, v, 0.0));
    }
    if (m_polygon) m_factory.Remove(m_polygon);
    Make(SphereGridWithHoles(centres, l.radius));
    ASSERT_EQ(QVRTestPolygonHoles::BorderCount(m_polygon), static_cast<int>(centres.size()) + 1);
    ExpectTheOneByOneResult(m_factory, m_polygon);
  }
}
