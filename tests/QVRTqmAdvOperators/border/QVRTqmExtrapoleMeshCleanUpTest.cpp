#include "QVRTqmExtrapoleMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <vector>

#include "QVRTestMeshes.h"
#include "QVRTqmExtrapoleMeshFixture.h"

#include "QVRFyrBody.h"
#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRIPolyMesh.h"
#include "QVRTqmDirProjectOper.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRMathPlane.h"

namespace {

using Access = QVRTqmExtrapoleMeshTestAccess;

QVRMathPoint (*const Position)(QVRFyrPolygon*, int) = &Access::Position;

// A planar mesh whose one border loop runs counter-clockwise seen from +z, in a frame rotated by
// `angle` about z: an L-shaped region (non-convex) fanned from its inner corner.
QVRTestMesh RotatedL(double angle) {
  const double xy[6][2] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  QVRTestMesh mesh{"L", {}, {}};
  for (const auto& p : xy)
    mesh.points.push_back(QVRMathPoint(std::cos(angle) * p[0] - std::sin(angle) * p[1],
                                       std::sin(angle) * p[0] + std::cos(angle) * p[1], 0.0));
  mesh.triangles = {{4, 1, 2}, {4, 2, 3}, {4, 5, 6}, {4, 6, 1}};
  return mesh;
}

// Mean of the vertices one side away from v.
QVRMathVector MeanOfRing(QVRFyrPolygon* p, int v) {
  QVRRawCollint ring;
  int* starts = nullptr;
  p->GetNeighbourVertices(v, 1, ring, starts);
  delete[] starts;
  QVRMathVector sum(0.0, 0.0, 0.0);
  for (int k = 2; k <= ring.Size(); ++k) sum = sum + (Position(p, ring[k]) - QVRMathPoint(0.0, 0.0, 0.0));
  return sum * (1.0 / (ring.Size() - 1));
}

using QVRTqmExtrapoleMeshCleanUpTest = QVRTqmExtrapoleMeshFixture;

TEST_F(QVRTqmExtrapoleMeshCleanUpTest, TolRelativeIsAMillionthOfThePolyline) {
  QVRFyrPolygon* square = Make(QVRTestMeshes::TwoTrianglesSharingAnEdge());
  QVRRawCollint loop;
  for (int v : {1, 2, 3, 4, 1}) loop.Append(v);
  EXPECT_NEAR(Access::TolRelative(*m_operator, square, loop), 4e-6, 1e-18);
  EXPECT_EQ(Access::TolRelative(*m_operator, nullptr, loop), 0.001);
  QVRRawCollint one;
  one.Append(1);
  EXPECT_EQ(Access::TolRelative(*m_operator, square, one), 0.0);
}

// The orientation of a border comes from its area in the domain plane: a non-convex border at any
// rotation is judged right, and the two senses scan it in opposite orders with n - 1 points.
TEST_F(QVRTqmExtrapoleMeshCleanUpTest, ScansRunBySenseAndOrientation) {
  for (double angle : {0.0, 0.5, 2.0, 3.5}) {
    for (bool clockwise : {false, true}) {
      SCOPED_TRACE(testing::Message() << "angle " << angle << (clockwise ? " clockwise" : " counter-clockwise"));
      QVRFyrPolygon* l = Make(RotatedL(angle));
      QVRRawCollint loop;
      for (int v : {1, 2, 3, 4, 5, 6, 1}) loop.Append(v);
      if (clockwise) loop.Reverse();
      QVRFyrScan* scan0 = nullptr;
      QVRFyrScan* scan1 = nullptr;
      ASSERT_EQ(Access::Scan(*m_operator, l, loop, 0, scan0), 0);
      ASSERT_EQ(Access::Scan(*m_operator, l, loop, 1, scan1), 0);
      ASSERT_EQ(scan0->GetNbPoints(), 6);
      ASSERT_EQ(scan1->GetNbPoints(), 6);
      // Sense 0 runs clockwise: its second point follows vertex 1 clockwise (vertex 6).
      QVRMathPoint first, second;
      scan0->GetPointCoordinates(1, first);
      scan0->GetPointCoordinates(2, second);
      EXPECT_NEAR((first - Position(l, 1)).Norm(), 0.0, 1e-12);
      EXPECT_NEAR((second - Position(l, 6)).Norm(), 0.0, 1e-12);
      scan1->GetPointCoordinates(2, second);
      EXPECT_NEAR((second - Position(l, 2)).Norm(), 0.0, 1e-12);

      QVRRawCollint out;
      Access::Reorient(*m_operator, l, loop, out);
      ASSERT_EQ(out.Size(), 7);
      EXPECT_EQ(out[2], 2) << "the reoriented list runs counter-clockwise";
      m_factory.Remove(scan0);
      m_factory.Remove(scan1);
    }
  }
}

TEST_F(QVRTqmExtrapoleMeshCleanUpTest, ScanReplacesTheScanItHolds) {
  QVRFyrPolygon* l = Make(RotatedL(0.0));
  QVRRawCollint loop;
  for (int v : {1, 2, 3, 4, 5, 6, 1}) loop.Append(v);
  QVRFyrScan* scan = nullptr;
  ASSERT_EQ(Access::Scan(*m_operator, l, loop, 0, scan), 0);
  const int live = m_factory.GetLiveCount();
  ASSERT_EQ(Access::Scan(*m_operator, l, loop, 1, scan), 0);
  EXPECT_EQ(m_factory.GetLiveCount(), live);
  EXPECT_EQ(Access::Scan(*m_operator, nullptr, loop, 1, scan), 1);
  m_factory.Remove(scan);
}

// A tiny triangle moves exactly one vertex of its patch, the first whose whole fan lies in the
// patch; a mesh without tiny triangle is left as it is.
TEST_F(QVRTqmExtrapoleMeshCleanUpTest, TinyTrianglesMoveOneVertexOfTheirPatch) {
  for (bool flatten : {false, true}) {
    SCOPED_TRACE(flatten ? "one flat triangle" : "no tiny triangle");
    QVRTestMesh grid = QVRTestMeshes::Grid(3);
    // Triangle (6, 7, 11) of square (1, 1): point 11 = (2, 2) moved onto the segment 6-7.
    if (flatten) grid.points[10] = QVRMathPoint(1.5, 1.0, 0.0);
    QVRFyrPolygon* p = Make(grid);
    std::vector<QVRMathPoint> before;
    for (int v = 1; v <= 16; ++v) before.push_back(Position(p, v));
    Access::RemoveNullTriangles(*m_operator, p);
    std::vector<int> moved;
    for (int v = 1; v <= 16; ++v)
      if ((Position(p, v) - before[v - 1]).Norm() > 1e-12) moved.push_back(v);
    if (!flatten) {
      EXPECT_TRUE(moved.empty());
      continue;
    }
    // Vertex 2 is the first patch vertex (6, 7, 11, then 2 of the neighbour across 6-7) whose
    // triangles (1, 2, 6), (2, 3, 7), (2, 7, 6) all lie in the patch.
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0], 2);
    const QVRMathPoint mean((0.0 + 2.0 + 1.0 + 2.0) / 4.0, (0.0 + 0.0 + 1.0 + 1.0) / 4.0, 0.0);
    EXPECT_NEAR((Position(p, 2) - mean).Norm(), 0.0, 1e-12);
    EXPECT_FALSE(p->IsInSession());
  }
}

TEST_F(QVRTqmExtrapoleMeshCleanUpTest, SmoothingKeepsAPlanarGridPlanarAndCentred) {
  for (int passes : {0, 1, 5}) {
    SCOPED_TRACE(passes);
    QVRFyrPolygon* p = Make(QVRTestMeshes::Grid(2));
    Access::Smooth(*m_operator, p, passes);
    // The centre's neighbours are all border vertices, moved before it: it ends at their mean.
    if (passes > 0) {
      EXPECT_NEAR((Position(p, 5) - (QVRMathPoint(0.0, 0.0, 0.0) + MeanOfRing(p, 5))).Norm(), 0.0, 1e-12);
    }
    for (int v = 1; v <= 9; ++v) EXPECT_EQ(Position(p, v).z(), 0.0);
    const double corner = (Position(p, 1) - QVRMathPoint(0.0, 0.0, 0.0)).Norm();
    if (passes == 0) {
      EXPECT_EQ(corner, 0.0);
    } else {
      EXPECT_GT(corner, 0.0) << "the corners move inward";
    }
    EXPECT_FALSE(p->IsInSession());
  }
}

// Grid(3) lifted onto z = x y / 3, with `lead` unused points numbered first.
QVRTestMesh LiftedGrid(int lead) {
  QVRTestMesh grid = QVRTestMeshes::Grid(3);
  QVRTestMesh out{"lifted grid", std::vector<QVRMathPoint>(lead, QVRMathPoint(-5.0, -5.0, -5.0)), {}};
  for (const QVRMathPoint& p : grid.points) out.points.push_back(QVRMathPoint(p[0], p[1], p[0] * p[1] / 3.0));
  for (auto t : grid.triangles) out.triangles.push_back({t[0] + lead, t[1] + lead, t[2] + lead});
  return out;
}

// The smoothing through a vertex map moves the final polygon's vertices with the patch's
// topology: with every vertex listed and none fixed it is the smoothing of the final polygon
// itself; a fixed vertex and the vertices past the first n stay, the border moves all the same.
TEST_F(QVRTqmExtrapoleMeshCleanUpTest, SmoothingThroughAMapUsesThePatchTopology) {
  constexpr int kLead = 3;
  QVRMapOfIntToInt map;
  for (int v = 1; v <= 16; ++v) map.Insert(v, v + kLead);
  QVRRawCollint all, interior;
  for (int v = 1; v <= 16; ++v) all.Append(v);
  for (int v : {6, 7, 10, 11}) interior.Append(v);
  QVRFyrPolygon* reference = Make(LiftedGrid(0));
  Access::Smooth(*m_operator, reference, 2);
  R().polygon1 = Make(QVRTestMeshes::Grid(3));
  struct Case {
    const char* name;
    const QVRRawCollint* vertices;
    int n;
    int fixedVertex;  // patch vertex whose image is fixed, 0 for none
  } const cases[] = {{"all free", &all, 16, 0}, {"one fixed", &interior, 4, 6}, {"two listed", &interior, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRFyrPolygon* final = Make(LiftedGrid(kLead));
    R().finalPolygon = final;
    QVRRawCollint fixed;
    fixed.SetSize(16 + kLead + 1);
    if (c.fixedVertex) fixed[c.fixedVertex + kLead] = 1;
    Access::SmoothThroughMap(*m_operator, 2, c.n, *c.vertices, map, fixed);
    QVRFyrPolygon* untouched = Make(LiftedGrid(kLead));
    for (int v = 1; v <= 16; ++v) {
      SCOPED_TRACE(v);
      const QVRMathPoint moved = Position(final, v + kLead);
      const bool listed = c.vertices->Locate(v) > 0 && c.vertices->Locate(v) <= c.n;
      const bool border = interior.Locate(v) == 0;
      if (c.n == 16) {
        EXPECT_NEAR((moved - Position(reference, v)).Norm(), 0.0, 1e-12);
      } else if (border) {
        EXPECT_GT((moved - Position(untouched, v + kLead)).Norm(), 1e-6);
      } else if (!listed || v == c.fixedVertex) {
        EXPECT_EQ((moved - Position(untouched, v + kLead)).Norm(), 0.0);
      } else {
        EXPECT_GT((moved - Position(untouched, v + kLead)).Norm(), 1e-6);
      }
    }
    EXPECT_EQ((Position(final, 1) - Position(untouched, 1)).Norm(), 0.0) << "points outside the map stay";
    EXPECT_FALSE(final->IsInSession());
    EXPECT_FALSE(R().polygon1->IsInSession());
  }
  // Without the final polygon nothing moves.
  QVRFyrPolygon* final = R().finalPolygon;
  R().finalPolygon = nullptr;
  const QVRMathPoint corner = Position(R().polygon1, 1);
  Access::SmoothThroughMap(*m_operator, 2, 16, all, map, QVRRawCollint());
  EXPECT_EQ((Position(R().polygon1, 1) - corner).Norm(), 0.0);
  EXPECT_NE(final, nullptr);
  R().polygon1 = nullptr;
}

// The isolated region is flooded from its start list up to the stop vertex and removed whole, a
// fan hanging on a vertex of a later front included; what the stop vertex joins it to stays.
TEST_F(QVRTqmExtrapoleMeshCleanUpTest, IsolatedRegionGoesUpToTheStopVertex) {
  // Grid(2) is the region; the stop vertex 9 joins it to triangle (9, 10, 11), and the fan
  // (7, 12, 13) hangs on its corner 7.
  QVRTestMesh mesh = QVRTestMeshes::Grid(2);
  for (const QVRMathPoint& q : {QVRMathPoint(3.0, 2.0, 0.0), QVRMathPoint(3.0, 3.0, 0.0), QVRMathPoint(-1.0, 2.0, 0.0),
                                QVRMathPoint(-1.0, 3.0, 0.0)})
    mesh.points.push_back(q);
  mesh.triangles.push_back({9, 10, 11});
  mesh.triangles.push_back({7, 13, 12});
  auto list = [](std::initializer_list<int> vs) {
    QVRRawCollint out;
    for (int v : vs) out.Append(v);
    return out;
  };
  struct Case {
    const char* name;
    QVRRawCollint start;
    int stop;
    int left;  // triangles left
  } const cases[] = {{"closed start list", list({1, 2, 1}), 9, 1},
                     {"border of the region", list({1, 2, 3, 6, 4, 1}), 9, 1},
                     {"open start list", list({1}), 9, 1},
                     {"empty start list", list({}), 9, 10},
                     {"no stop vertex", list({1, 2, 1}), 0, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    R().polygon2 = Make(mesh);
    Access::RemoveIsolateRegion(*m_operator, c.start, c.stop);
    EXPECT_EQ(R().polygon2->GetNbTriangles(false), c.left);
    if (c.left == 1) {
      int corners[3] = {0, 0, 0};
      for (int t = 1; t <= R().polygon2->GetNbTriangles(true); ++t)
        if (R().polygon2->IsATriangle(t)) R().polygon2->GetTriangle(t, corners);
      EXPECT_EQ(corners[0], 9);
    }
    EXPECT_FALSE(R().polygon2->IsInSession());
  }
  R().polygon2 = nullptr;
  Access::RemoveIsolateRegion(*m_operator, list({1, 2, 1}), 9);  // no ring polygon: nothing
}

// Point counts of the polygon's border scans.
std::vector<int> BorderSizes(QVRFyrPolygon* p) {
  std::vector<int> sizes;
  QVRFyrSetOfScans* set = p->GetBorders();
  if (!set) return sizes;
  for (int b = 1; b <= set->GetNbScans(); ++b) sizes.push_back(set->GetScan(b)->GetNbPoints());
  p->GetFactory()->Remove(set);
  return sizes;
}

// Grid(6) without the squares (1, 1) and (4, 4): two holes of four vertices besides the border.
QVRTestMesh GridWithTwoHoles() {
  QVRTestMesh grid = QVRTestMeshes::Grid(6);
  QVRTestMesh holed{"two holes", grid.points, {}};
  for (int s = 0; s < 36; ++s)
    if (s != 1 * 6 + 1 && s != 4 * 6 + 4) {
      holed.triangles.push_back(grid.triangles[2 * s]);
      holed.triangles.push_back(grid.triangles[2 * s + 1]);
    }
  return holed;
}

// Holes touching a new vertex (numbers above the working copy's count, 36 here) or the initial
// border are filled; the others and the longest one stay open.
TEST_F(QVRTqmExtrapoleMeshCleanUpTest, TemporaryHolesAreFilled) {
  struct Case {
    const char* name;
    int initialVertex;  // a vertex of the initial border, 0 for none
    int loopsLeft;
  } const cases[] = {{"new vertices only", 0, 2}, {"initial border too", 9, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    R().polygon = QVRTestMeshes::ToPolygon(m_factory, QVRTestMeshes::Grid(5));  // 36 vertices
    R().polygon1 = Make(GridWithTwoHoles());
    R().initialBoundary.RemoveAll();
    if (c.initialVertex) R().initialBoundary.Append(c.initialVertex);
    ASSERT_EQ(Access::FillTempHoles(*m_operator), 0);
    const std::vector<int> sizes = BorderSizes(R().polygon1);
    ASSERT_EQ(static_cast<int>(sizes.size()), c.loopsLeft);
    int total = 0;
    for (int n : sizes) total += n;
    EXPECT_EQ(total, c.loopsLeft == 2 ? 25 + 5 : 25) << "the outer border stays";
    m_factory.Remove(R().polygon);
    R().polygon = nullptr;
  }
  R().polygon1 = nullptr;
  EXPECT_EQ(Access::FillTempHoles(*m_operator), 1);
}

// A needle among the new triangles is removed; a well-shaped new triangle stays. At a level other
// than 1, more candidates than a quarter of the band's triangles remove nothing.
TEST_F(QVRTqmExtrapoleMeshCleanUpTest, NeedlesAmongNewTrianglesAreRemoved) {
  for (int level : {1, 2}) {
    SCOPED_TRACE(level);
    QVRTestMesh mesh = QVRTestMeshes::Grid(3);  // 16 vertices, 18 triangles
    for (const QVRMathPoint& q : {QVRMathPoint(4.0, 0.5, 0.0), QVRMathPoint(6.0, 0.0, 0.0), QVRMathPoint(10.0, 0.0, 0.0),
                                  QVRMathPoint(10.0, 0.05, 0.0)})
      mesh.points.push_back(q);
    mesh.triangles.push_back({4, 17, 8});    // well shaped
    mesh.triangles.push_back({18, 19, 20});  // a corner of 0.7 degree at 18
    R().polygon = QVRTestMeshes::ToPolygon(m_factory, QVRTestMeshes::Grid(3));
    QVRFyrPolygon* p = Make(mesh);
    R().polygon1 = p;
    R().initNbTr3 = 0;
    m_operator->SetLevelOfExtrapolation(level);
    ASSERT_EQ(Access::RemoveBigValence(*m_operator, 18, 16), 0);
    EXPECT_EQ(p->GetNbTriangles(false), level == 1 ? 19 : 20);
    bool wellShapedKept = false;
    for (int t = 1; t <= p->GetNbTriangles(true); ++t) {
      int c[3];
      if (p->GetTriangle(t, c) && c[1] == 17) wellShapedKept = true;
    }
    EXPECT_TRUE(wellShapedKept);
    m_factory.Remove(R().polygon);
    R().polygon = nullptr;
  }
  R().polygon1 = nullptr;
}

// The projected point gives the vertex hit, the nearer end of the edge hit or the nearest corner
// of the triangle hit.
TEST_F(QVRTqmExtrapoleMeshCleanUpTest, ProjectionGivesTheNearestVertex) {
  QVRFyrPolygon* target = Make(QVRTestMeshes::Grid(2));
  QVRIPolyMesh* view = nullptr;
  ASSERT_TRUE(target->GetPolyMesh(view));
  std::unique_ptr<QVRTqmDirProjectOper> projector(QVRTqmDirProjectOper::NewOperator());
  QVRListPtrQVRIPolySurface targets;
  targets.Append(view);
  ASSERT_TRUE(projector->LoadTargets(targets, false));
  projector->SetProjectionMode(0);
  struct Case {
    const char* name;
    QVRMathPoint point;
    QVRMathPoint expected;
  } const cases[] = {{"on a vertex", QVRMathPoint(1.0, 1.0, 0.3), QVRMathPoint(1.0, 1.0, 0.0)},
                     {"on an edge", QVRMathPoint(0.3, 0.0, -0.2), QVRMathPoint(0.0, 0.0, 0.0)},
                     {"inside a triangle", QVRMathPoint(1.8, 0.3, 0.5), QVRMathPoint(2.0, 0.0, 0.0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int vertex = -1;
    ASSERT_EQ(Access::NearestVertex(*m_operator, c.point, target, projector.get(), vertex), 0);
    EXPECT_NEAR((Position(target, vertex) - c.expected).Norm(), 0.0, 1e-12);
  }
  int vertex = -1;
  EXPECT_EQ(Access::NearestVertex(*m_operator, QVRMathPoint(0.0, 0.0, 0.0), target, nullptr, vertex), 1);
  EXPECT_EQ(vertex, 0);
  projector.reset();
  view->Release();
}

// The body of the border scans goes with its scans.
TEST_F(QVRTqmExtrapoleMeshCleanUpTest, BodyGoesWithItsScans) {
  const int live = m_factory.GetLiveCount();
  QVRFyrBody* body = m_factory.CreateFyrBody();
  for (int k = 0; k < 2; ++k) {
    QVRFyrScan* scan = m_factory.CreateFyrScan();
    scan->AddPoint(QVRMathPoint(k, 0.0, 0.0));
    body->AddCell(scan);
  }
  Access::ClearBody(*m_operator, body);
  EXPECT_EQ(body, nullptr);
  EXPECT_EQ(m_factory.GetLiveCount(), live);
  Access::ClearBody(*m_operator, body);  // nothing left to give back
}

}  // namespace
