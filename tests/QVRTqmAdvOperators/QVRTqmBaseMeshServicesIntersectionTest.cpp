/*
 * Crosses small triangle meshes whose intersection is known from their coordinates, and checks the
 * curve or the piece that the two service calls hand back. Helper meshes become polygons in a
 * factory, the call under test adds its result to the same factory, and the test reads the
 * result's points, area or triangles. The factory's count of live cells is taken or known
 * beforehand, so temporary copies left behind by success or failure show up as a difference. The
 * inputs are expected to keep their triangles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"
#include "QVRTqmBaseMeshServices.h"

#include "QVRFyrBody.h"
#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRResult.h"

namespace {

using QVRTestSurfaces::Placed;
using QVRTestSurfaces::Rectangle;

using Services = QVRTqmBaseMeshServices;

/// The floor [0, 4]^2 and a wall x = x0 reaching past it.
QVRTestMesh Floor() { return QVRTestSurfaces::Rectangle(4, 4, 4.0, 4.0); }
// The 6 x 2 rectangle is stood upright with y from -1 to 5 and z from -1 to 1. It passes the
// floor's edges at y = 0 and y = 4, so the cut runs right across the floor.
QVRTestMesh Wall(double x0) {
  return Placed(Rectangle(3, 3, 6.0, 2.0), [x0](double x, double y) { return QVRMathPoint(x0, x - 1.0, y - 1.0); });
}
// Covers [-1.5, 1.5] in x and y, which is wider than the unit sphere, so the sphere's section lies
// wholly inside it and forms a closed curve.
QVRTestMesh Plane(double h) {
  return Placed(Rectangle(3, 3, 3.0, 3.0), [h](double x, double y) { return QVRMathPoint(x - 1.5, y - 1.5, h); });
}

using QVRTestMeshes::Area;

/// The points of each scan of the body.
std::vector<std::vector<QVRMathPoint>> ScansOf(QVRFyrBody* body) {
  std::vector<std::vector<QVRMathPoint>> scans;
  const QVRListPtrQVRFyrCell cells = body->GetCells(QVRFyrScan::kTypeCode);
  for (QVRFyrCell* cell : cells.Vector()) {
    // The cast is valid because the cells were requested by the scan type code.
    auto* scan = static_cast<QVRFyrScan*>(cell);
    std::vector<QVRMathPoint> points(scan->GetNbPoints());
    // Scan points are numbered from 1 and the vector from 0. The vector gets its full size first,
    // since the coordinates are written into existing elements.
    for (int k = 1; k <= scan->GetNbPoints(); ++k) scan->GetPointCoordinates(k, points[k - 1]);
    scans.push_back(points);
  }
  return scans;
}

TEST(QVRTqmBaseMeshServicesIntersectionTest, CrossingCurvesBecomeScans) {
  struct Case {
    const char* name;
    QVRTestMesh first, second;
    bool closed;
  } cases[] = {{"two planes", Floor(), Wall(1.5), false},
               {"sphere through a plane", QVRTestSurfaces::Sphere(16, 8, 1.0), Plane(0.3), true},
               {"sphere through the vertices of its equator", QVRTestSurfaces::Sphere(16, 8, 1.0), Plane(0.0), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRGeoFactory factory;
    QVRFyrPolygon* a = QVRTestMeshes::ToPolygon(factory, c.first);
    QVRFyrPolygon* b = QVRTestMeshes::ToPolygon(factory, c.second);
    // Counted after both inputs exist and before the call, so after the body is removed the count
    // must be back at this value.
    const int live = factory.GetLiveCount();
    QVRFyrBody* body = nullptr;
    ASSERT_EQ(Services::Intersection2Meshes(&factory, a, b, body), QVR_S_OK);
    ASSERT_NE(body, nullptr);
    const auto scans = ScansOf(body);
    // The whole crossing must come out as one scan, also where the plane runs through mesh
    // vertices and the curve could break up at them.
    ASSERT_EQ(scans.size(), 1u);
    const std::vector<QVRMathPoint>& points = scans[0];
    ASSERT_GE(points.size(), 2u);
    EXPECT_EQ(points.front() == points.back(), c.closed) << "a closed curve repeats its first point";
    for (const QVRMathPoint& p : points) {
      if (c.closed) {
        // All points of the plane share one height, so the first one gives the z expected along
        // the curve.
        EXPECT_NEAR(p[2], c.second.points[0][2], 1e-14);
      } else {
        // The wall x = 1.5 meets the floor z = 0 in the line on which both coordinates are fixed
        // and y alone varies.
        EXPECT_NEAR(p[0], 1.5, 1e-14);
        EXPECT_NEAR(p[2], 0.0, 1e-14);
      }
    }
    factory.Remove(body);
    EXPECT_EQ(factory.GetLiveCount(), live) << "the copies are gone";
    EXPECT_EQ(a->GetNbTriangles(false), static_cast<int>(c.first.triangles.size()));
    EXPECT_EQ(b->GetNbTriangles(false), static_cast<int>(c.second.triangles.size()));
  }
}

TEST(QVRTqmBaseMeshServicesIntersectionTest, IntersectionOfMeshesThatDoNotCrossIsEmpty) {
  QVRTestMesh far = Wall(1.5);
  // Lifts the wall from z in [-1, 1] to [4, 6], clear of the floor at z = 0.
  for (QVRMathPoint& p : far.points) p[2] += 5.0;
  struct Case {
    const char* name;
    QVRTestMesh second;
    // No crossing and an empty mesh both count as success with a null body; a NaN coordinate is an
    // error with its own code.
    long expected;
  } cases[] = {{"apart", far, QVR_S_OK},
               {"no triangle", {"empty", {}, {}}, QVR_S_OK},
               {"NaN vertex", QVRTestMeshes::NaNVertex(), -2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRGeoFactory factory;
    QVRFyrPolygon* a = QVRTestMeshes::ToPolygon(factory, Floor());
    QVRFyrPolygon* b = QVRTestMeshes::ToPolygon(factory, c.second);
    QVRFyrBody* body = factory.CreateFyrBody();  // the output is overwritten
    // Includes the body created just above. The call sets the pointer to null but does not remove
    // that cell, so the count stays the same.
    const int live = factory.GetLiveCount();
    EXPECT_EQ(Services::Intersection2Meshes(&factory, a, b, body), c.expected);
    EXPECT_EQ(body, nullptr);
    EXPECT_EQ(factory.GetLiveCount(), live);
  }
  QVRGeoFactory factory;
  QVRFyrPolygon* a = QVRTestMeshes::ToPolygon(factory, Floor());
  QVRFyrBody* body = nullptr;
  EXPECT_EQ(Services::Intersection2Meshes(nullptr, a, a, body), QVR_E_FAIL);
  EXPECT_EQ(Services::Intersection2Meshes(&factory, a, nullptr, body), QVR_E_FAIL);
  EXPECT_EQ(Services::Intersection2Meshes(&factory, nullptr, a, body), QVR_E_FAIL);
  // Just the floor polygon is alive, so the three refused calls created nothing that stayed.
  EXPECT_EQ(factory.GetLiveCount(), 1);
}

TEST(QVRTqmBaseMeshServicesIntersectionTest, SplitKeepsThePieceOfMostTriangles) {
  struct Case {
    const char* name;
    QVRTestMesh first, second;
    // The wall at x = 1.5 cuts the 4 x 4 floor into 1.5 * 4 = 6 and 2.5 * 4 = 10, and the part of
    // 10 is expected. A wall at x = 9 misses the floor, so its full area of 16 comes back.
    double area;  // of the piece handed out
    bool option;
  } cases[] = {
      {"floor cut by a wall", Floor(), Wall(1.5), 10.0, false},
      {"the same with the option", Floor(), Wall(1.5), 10.0, true},
      {"wall apart: the whole floor", Floor(),
       Placed(Rectangle(1, 1, 1.0, 1.0), [](double x, double y) { return QVRMathPoint(9.0, x, y); }), 16.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRGeoFactory factory;
    QVRFyrPolygon* a = QVRTestMeshes::ToPolygon(factory, c.first);
    QVRFyrPolygon* b = QVRTestMeshes::ToPolygon(factory, c.second);
    QVRListPtrQVRFyrCell out;
    ASSERT_EQ(Services::CallPolySplitOperator(&factory, a, b, c.option, out), 0);
    ASSERT_EQ(out.Size(), 1);
    // The list is numbered from 1, so this is its single entry.
    auto* piece = static_cast<QVRFyrPolygon*>(out[1]);
    EXPECT_NEAR(Area(piece), c.area, 1e-12);
    EXPECT_TRUE(piece->IsManifold());
    EXPECT_EQ(piece->GetNbPoints(false), piece->GetNbVertices()) << "no point without triangle";
    // Three cells are the two inputs and the piece; the smaller part must not stay in the factory.
    EXPECT_EQ(factory.GetLiveCount(), 3) << "only the piece is new";
    // The input floor still has its 4 * 4 * 2 = 32 triangles, so the split did not cut it in
    // place.
    EXPECT_EQ(a->GetNbTriangles(false), 32);
  }
}

TEST(QVRTqmBaseMeshServicesIntersectionTest, SplitOfASphereKeepsTheLargerPart) {
  QVRGeoFactory factory;
  const QVRTestMesh sphere = QVRTestSurfaces::Sphere(16, 8, 1.0);
  QVRFyrPolygon* a = QVRTestMeshes::ToPolygon(factory, sphere);
  QVRFyrPolygon* b = QVRTestMeshes::ToPolygon(factory, Plane(0.3));
  QVRListPtrQVRFyrCell out;
  ASSERT_EQ(Services::CallPolySplitOperator(&factory, a, b, false, out), 0);
  ASSERT_EQ(out.Size(), 1);
  auto* piece = static_cast<QVRFyrPolygon*>(out[1]);
  // The part below the plane: every point at z <= 0.3, its border on the plane.
  for (int v = 1; v <= piece->GetMaxVertexNumber(); ++v) {
    QVRMathPoint p;
    // Vertex numbers may have gaps, and `p` is used just when the number stands for a vertex.
    if (piece->GetVertexCoordinates(v, p)) {
      EXPECT_LE(p[2], 0.3 + 1e-14);
    }
  }
  EXPECT_FALSE(piece->IsClosed213());
  // On a true unit sphere the part below z = 0.3 holds (1 + 0.3) / 2 = 65 percent of the area, so
  // one half is a bound with room for the coarse mesh.
  EXPECT_GT(Area(piece), 0.5 * Area(a));
}

TEST(QVRTqmBaseMeshServicesIntersectionTest, SplitRefusesMissingInput) {
  QVRGeoFactory factory;
  QVRFyrPolygon* a = QVRTestMeshes::ToPolygon(factory, Floor());
  QVRFyrPolygon* empty = QVRTestMeshes::ToPolygon(factory, {"empty", {}, {}});
  QVRListPtrQVRFyrCell out;
  EXPECT_EQ(Services::CallPolySplitOperator(nullptr, a, a, false, out), 1);
  EXPECT_EQ(Services::CallPolySplitOperator(&factory, nullptr, a, false, out), 1);
  EXPECT_EQ(Services::CallPolySplitOperator(&factory, a, nullptr, false, out), 1);
  // An empty first mesh is a success without a piece, unlike a null one. An empty second mesh is
  // treated differently and gives 1, as the next test shows.
  EXPECT_EQ(Services::CallPolySplitOperator(&factory, empty, a, false, out), 0) << "nothing to split";
  EXPECT_EQ(out.Size(), 0);
  EXPECT_EQ(factory.GetLiveCount(), 2);
}

TEST(QVRTqmBaseMeshServicesIntersectionTest, AFailedSplitGivesItsCode) {
  QVRGeoFactory factory;
  QVRFyrPolygon* a = QVRTestMeshes::ToPolygon(factory, Floor());
  QVRTestMesh nanWall = Floor();
  // One bad coordinate in an otherwise usable mesh is enough to make the split fail.
  nanWall.points[0] = QVRMathPoint(std::nan(""), 0.0, 0.0);
  struct Case {
    const char* name;
    QVRFyrPolygon* second;
  } cases[] = {{"tool without triangle", QVRTestMeshes::ToPolygon(factory, {"empty", {}, {}})},
               {"tool with a NaN vertex", QVRTestMeshes::ToPolygon(factory, nanWall)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRListPtrQVRFyrCell out;
    EXPECT_EQ(Services::CallPolySplitOperator(&factory, a, c.second, false, out), 1);
    EXPECT_EQ(out.Size(), 0);
    // The floor and both tools are created before the loop, so three cells are alive in each
    // round.
    EXPECT_EQ(factory.GetLiveCount(), 3) << "the copies are removed";
  }
}

}  // namespace
