#include "QVRTqm2DContourMeshOper.h"

#include "QVRFyrBody.h"
#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRResult.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using Contour = std::vector<QVRMathPoint>;

// A body holding one scan per contour, made through the factory.
QVRFyrBody* Body(QVRGeoFactory& factory, const std::vector<Contour>& contours) {
  QVRFyrBody* body = factory.CreateFyrBody();
  for (const Contour& c : contours) {
    QVRFyrScan* scan = factory.CreateFyrScan();
    for (const QVRMathPoint& p : c) scan->AddPoint(p);
    body->AddCell(scan);
  }
  return body;
}

// The closed square [x0, x1] x [y0, y1] at height z, its first point repeated last.
Contour Square(double x0, double y0, double x1, double y1, double z) {
  return {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}, {x0, y0, z}};
}

double ProjectedArea(QVRFyrPolygon* p) {
  double area = 0.0;
  for (int t = 1; t <= p->GetNbTriangles(true); ++t) {
    int v[3];
    if (!p->GetTriangle(t, v)) continue;
    QVRMathPoint a, b, c;
    p->GetVertexCoordinates(v[0], a), p->GetVertexCoordinates(v[1], b), p->GetVertexCoordinates(v[2], c);
    area += ((b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x())) / 2.0;
  }
  return area;
}

bool HasEdge(QVRFyrPolygon* p, const QVRMathPoint& a, const QVRMathPoint& b) {
  int va = 0, vb = 0;
  for (int v = 1; v <= p->GetMaxVertexNumber(); ++v) {
    QVRMathPoint q;
    if (!p->GetVertexCoordinates(v, q)) continue;
    if (q.DistanceTo(a) < 1e-12) va = v;
    if (q.DistanceTo(b) < 1e-12) vb = v;
  }
  int t1 = 0, t2 = 0;
  return va && vb && p->GetTrianglesAroundEdge(va, vb, t1, t2) > 0;
}

struct MeshCase {
  const char* name;
  std::vector<Contour> contours;
  int vertices;
  int triangles;
  double area;
  int borders;
};

Contour Circle(int n, double r, double z) {
  Contour c;
  for (int k = 0; k <= n; ++k) c.push_back({r * std::cos(2 * M_PI * (k % n) / n), r * std::sin(2 * M_PI * (k % n) / n), z});
  return c;
}

double CircleArea(int n, double r) { return n * r * r * std::sin(2 * M_PI / n) / 2.0; }

// The result spans the contours: the counter-clockwise triangles among contour points cover the
// region inside the outer contour (the frame and its triangles are gone), heights are kept.
TEST(QVRTqm2DContourMeshOperTest, MeshesTheRegionOfTheContours) {
  const MeshCase cases[] = {
      {"square", {Square(0, 0, 1, 1, 0)}, 4, 2, 1.0, 1},
      {"ring between two squares at two heights", {Square(-2, -2, 2, 2, 0), Square(-1, -1, 1, 1, 1)}, 8, 10, 16.0, 1},
      {"concave contour above the frame's height",
       {{{0, 0, 5}, {2, 0, 5}, {2, 1, 5}, {1, 1, 5}, {1, 2, 5}, {0, 2, 5}, {0, 0, 5}}}, 6, 4, 3.0, 1},
      {"squares sharing a corner", {Square(0, 0, 1, 1, 1), Square(1, 1, 2, 2, 1)}, 7, 4, 2.0, 2},
      {"circle of 200 points", {Circle(200, 3.0, 0.5)}, 200, 198, CircleArea(200, 3.0), 1},
  };
  for (const MeshCase& c : cases) {
    SCOPED_TRACE(c.name);
    QVRGeoFactory factory;
    QVRFyrBody* body = Body(factory, c.contours);
    const int live = factory.GetLiveCount();
    QVRTqm2DContourMeshOper mesher(&factory);
    mesher.SetScan(body);
    QVRFyrPolygon* mesh = nullptr;
    ASSERT_EQ(mesher.Run(mesh), QVR_S_OK);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(factory.GetLiveCount(), live + 1) << "only the result is left";
    EXPECT_EQ(mesh->GetNbVertices(), c.vertices);
    EXPECT_EQ(mesh->GetNbTriangles(false), c.triangles);
    EXPECT_NEAR(ProjectedArea(mesh), c.area, 1e-9);
    QVRFyrSetOfScans* borders = mesh->GetBorders();
    ASSERT_NE(borders, nullptr);
    EXPECT_EQ(borders->GetNbScans(), c.borders);
    factory.Remove(borders);
    // Every contour point is a vertex at its height, every contour segment an edge.
    std::set<std::pair<double, double>> seen;
    for (const Contour& contour : c.contours)
      for (size_t k = 0; k < contour.size(); ++k) {
        if (k + 1 < contour.size()) {
          EXPECT_TRUE(HasEdge(mesh, contour[k], contour[k + 1])) << "segment " << k;
        }
        seen.insert({contour[k].x(), contour[k].y()});
      }
    EXPECT_EQ(static_cast<int>(seen.size()), c.vertices);
    factory.Remove(mesh);
  }
}

// A contour that comes back to its start closes there, and contours that share a point meet at
// it: the segments to a point met again are kept.
TEST(QVRTqm2DContourMeshOperTest, PointsMetAgainKeepTheirSegments) {
  QVRGeoFactory factory;
  // Without the closing segment F-L the point Q above it would be joined to both ends instead.
  const QVRMathPoint f(0, 0, 0), low(5, -3, 0), l(10, 0, 0), q(5, 0.05, 1), r(5, 0.08, 1);
  QVRFyrBody* body = Body(factory, {{f, low, l, f}, {q, r}, {l, {12, 0, 0}, {11, -2, 0}, l}});
  QVRTqm2DContourMeshOper mesher(&factory);
  mesher.SetScan(body);
  QVRFyrPolygon* mesh = nullptr;
  ASSERT_EQ(mesher.Run(mesh), QVR_S_OK);
  EXPECT_TRUE(HasEdge(mesh, l, f));
  EXPECT_TRUE(HasEdge(mesh, QVRMathPoint(11, -2, 0), l));
  EXPECT_TRUE(HasEdge(mesh, l, QVRMathPoint(12, 0, 0)));
  EXPECT_EQ(mesh->GetNbVertices(), 7);
  factory.Remove(mesh);
}

// Repeated points within a contour count once; a contour of one distinct point adds nothing.
TEST(QVRTqm2DContourMeshOperTest, RepeatedPointsAndSinglePointContoursAddNothing) {
  QVRGeoFactory factory;
  Contour square = Square(0, 0, 1, 1, 0);
  square.insert(square.begin() + 2, square[1]);
  QVRFyrBody* body = Body(factory, {square, {{0.5, 0.5, 3}, {0.5, 0.5, 3}}, {{0.25, 0.5, 0}}});
  QVRTqm2DContourMeshOper mesher(&factory);
  mesher.SetScan(body);
  QVRFyrPolygon* mesh = nullptr;
  ASSERT_EQ(mesher.Run(mesh), QVR_S_OK);
  EXPECT_EQ(mesh->GetNbVertices(), 4);
  EXPECT_EQ(mesh->GetNbPoints(false), 4);
  EXPECT_EQ(mesh->GetNbTriangles(false), 2);
  factory.Remove(mesh);
}

// Crossing contours: the crossings are triangulated away, so only contour points are vertices.
TEST(QVRTqm2DContourMeshOperTest, CrossingContoursAddNoVertex) {
  QVRGeoFactory factory;
  QVRFyrBody* body = Body(factory, {Square(0, 0, 2, 2, 0), Square(1, 1, 3, 3, 1)});
  QVRTqm2DContourMeshOper mesher(&factory);
  mesher.SetScan(body);
  QVRFyrPolygon* mesh = nullptr;
  ASSERT_EQ(mesher.Run(mesh), QVR_S_OK);
  EXPECT_EQ(mesh->GetNbVertices(), 8);
  for (int v = 1; v <= mesh->GetMaxVertexNumber(); ++v) {
    QVRMathPoint p;
    ASSERT_TRUE(mesh->GetVertexCoordinates(v, p));
    EXPECT_EQ(p.z(), p.x() >= 1 && p.y() >= 1 && !(p.x() == 2 && p.y() == 2) ? 1.0 : 0.0);
  }
  EXPECT_GT(ProjectedArea(mesh), 0.0);
  EXPECT_TRUE(mesh->IsManifold());
  factory.Remove(mesh);
}

struct BadCase {
  const char* name;
  bool withFactory;
  bool withBody;
  std::vector<Contour> contours;
  bool polygonCell;
};

TEST(QVRTqm2DContourMeshOperTest, BadInputFailsWithoutPolygon) {
  const BadCase cases[] = {
      {"no factory", false, true, {Square(0, 0, 1, 1, 0)}, false},
      {"no body", true, false, {}, false},
      {"body without cells", true, true, {}, false},
      {"body with a polygon cell only", true, true, {}, true},
      {"contour with a NaN point", true, true, {{{0, 0, 0}, {1, 0, 0}, {NAN, 1, 0}, {0, 1, 0}}}, false},
      {"contour with an infinite height", true, true, {{{0, 0, 0}, {1, 0, 0}, {1, 1, INFINITY}}}, false},
      {"contours on one vertical line", true, true, {{{0, 0, 0}, {0, 1, 0}, {0, 3, 0}}}, false},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    QVRGeoFactory factory;
    QVRFyrBody* body = c.withBody ? Body(factory, c.contours) : nullptr;
    if (c.polygonCell) body->AddCell(QVRTestMeshes::ToPolygon(factory, QVRTestMeshes::Triangle()));
    QVRFyrPolygon* mesh = factory.CreateFyrPolygon();
    const int live = factory.GetLiveCount();
    QVRTqm2DContourMeshOper mesher(c.withFactory ? &factory : nullptr);
    mesher.SetScan(body);
    QVRTestDebugCapture capture;
    EXPECT_EQ(mesher.Run(mesh), QVR_E_FAIL);
    EXPECT_EQ(mesh, nullptr);
    EXPECT_EQ(factory.GetLiveCount(), live) << "nothing is left behind";
  }
}

// A second run on another body starts afresh; a copy meshes the same body the same way.
TEST(QVRTqm2DContourMeshOperTest, RunsAgainAndCopies) {
  QVRGeoFactory factory;
  QVRTqm2DContourMeshOper mesher(&factory);
  mesher.SetScan(Body(factory, {Square(-2, -2, 2, 2, 0), Square(-1, -1, 1, 1, 1)}));
  QVRFyrPolygon* first = nullptr;
  ASSERT_EQ(mesher.Run(first), QVR_S_OK);
  QVRTqm2DContourMeshOper copy(mesher);
  QVRFyrPolygon* again = nullptr;
  ASSERT_EQ(copy.Run(again), QVR_S_OK);
  EXPECT_EQ(again->GetNbTriangles(false), first->GetNbTriangles(false));
  mesher.SetScan(Body(factory, {Square(0, 0, 1, 1, 0)}));
  QVRFyrPolygon* second = nullptr;
  ASSERT_EQ(mesher.Run(second), QVR_S_OK);
  EXPECT_EQ(second->GetNbVertices(), 4);
  EXPECT_EQ(second->GetNbTriangles(false), 2);
  for (QVRFyrPolygon* p : {first, again, second}) factory.Remove(p);
}

}  // namespace
