/*
 * Checks the function that names what is wrong with a filled hole, together with the helpers that
 * undo, orient and fair a fill. The fixture closes a plate's hole with a fan and notes the highest
 * triangle and vertex numbers from before the fan, so that whatever lies above them counts as the
 * fill. Tests damage the fan or the plate around it and compare the name returned, where an empty
 * string means that nothing is wrong. The helpers are given the same two numbers to tell the fill
 * from the plate.
 */
#include "QVRTqmFilledHoleFailure.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../../QVRTqmAdvOperators/QVRTqmFairFill.h"
#include "QVRTestMeshes.h"
#include "QVRTestPolygonHoles.h"
#include "QVRTestSurfaces.h"

#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRMathVector.h"
#include "QVRMeshValidity.h"

namespace {

// A square plate of 4 x 4 unit cells without its 2 x 2 middle cells, whose hole is closed by a fan
// round a new centre vertex: the hole loop, the bounds before the fill and the centre.
class QVRTqmFilledHoleFailureTest : public testing::Test {
public:
  void SetUp() override {
    m_polygon = QVRTestMeshes::ToPolygon(m_factory, QVRTestSurfaces::SquareWithHole(4, 1, 2));
    // The hole's loop has 8 sides against the plate's 16, so the shortest loop is the hole.
    m_hole = QVRTestPolygonHoles::ShortestBorderLoop(m_polygon);
    // Both numbers must be read before the centre is added, or the fan would count as part of the
    // plate.
    m_triangleBound = m_polygon->GetNbTriangles(true);
    m_vertexBound = m_polygon->GetMaxVertexNumber();
    m_centre = m_polygon->AddPoint(QVRMathPoint(2.0, 2.0, 0.0));
    // The plate's triangles run the hole's loop one way; the fan runs each side the other way.
    for (int k = 1; k < m_hole.Size(); ++k) AddFanTriangle(m_hole[k], m_hole[k + 1]);
  }
  void TearDown() override { m_factory.Remove(m_polygon); }
  // Adds the triangle on side a-b against the direction of the one already there. If that one is
  // (5, 6, 9) with a = 5 and b = 6, it runs a to b, so (6, 5, centre) is added. The modulo also
  // finds the side where it wraps, as in (6, 9, 5).
  void AddFanTriangle(int a, int b) {
    int t1 = 0, t2 = 0;
    m_polygon->GetTrianglesAroundEdge(a, b, t1, t2);
    int c[3];
    m_polygon->GetTriangle(t1, c);
    bool forward = false;
    for (int k = 0; k < 3; ++k) forward = forward || (c[k] == a && c[(k + 1) % 3] == b);
    if (forward)
      m_polygon->AddTriangle(b, a, m_centre);
    else
      m_polygon->AddTriangle(a, b, m_centre);
  }
  // A closed tetrahedron, consistently oriented, whose only tie to the polygon is vertex v: v gets
  // a fan of its own.
  void AddTetrahedronAt(int v) {
    // Three new points stand 0.5 above v and about 0.3 from its axis. The four faces run every
    // edge once in each direction, so the pinch at v is the only fault added.
    QVRMathPoint p;
    m_polygon->GetVertexCoordinates(v, p);
    const int q1 = m_polygon->AddPoint(p + QVRMathVector(0.3, 0.0, 0.5));
    const int q2 = m_polygon->AddPoint(p + QVRMathVector(-0.15, 0.26, 0.5));
    const int q3 = m_polygon->AddPoint(p + QVRMathVector(-0.15, -0.26, 0.5));
    m_polygon->AddTriangle(v, q2, q1);
    m_polygon->AddTriangle(v, q3, q2);
    m_polygon->AddTriangle(v, q1, q3);
    m_polygon->AddTriangle(q1, q2, q3);
  }
  // Collects what lies above the two bounds at the time of the call, so triangles planted after
  // SetUp are examined too.
  std::string Failure() {
    std::vector<int> triangles, vertices;
    QVRTqmAddedSince(m_polygon, m_triangleBound, m_vertexBound, triangles, vertices);
    return QVRTqmFilledHoleFailure(m_polygon, m_hole, triangles, vertices);
  }
  QVRGeoFactory m_factory;
  QVRFyrPolygon* m_polygon = nullptr;
  // Entries count from 1 and the last repeats the first, so sides are the pairs k, k + 1 for k
  // below Size().
  QVRRawCollint m_hole;
  int m_triangleBound = 0, m_vertexBound = 0, m_centre = 0;
};

TEST_F(QVRTqmFilledHoleFailureTest, PlantedFaultsAroundTheHoleAreNamed) {
  struct Case {
    std::string name;
    std::function<void(QVRTqmFilledHoleFailureTest&)> plant;
    std::string failure;
  };
  // The hole spans 1 to 3 in x and y. A centre at x = 9 lies past the side x = 3, so the fan
  // triangles there turn over; a centre at (2, 1) lies on the side y = 1, whose fan triangles lose
  // their area.
  const std::vector<Case> cases = {
      {"the fan as it is", [](QVRTqmFilledHoleFailureTest&) {}, ""},
      {"a fan triangle missing", [](QVRTqmFilledHoleFailureTest& f) { f.m_polygon->RemoveTriangle(f.m_triangleBound + 1); },
       "the hole's border is still open"},
      {"a fan triangle twice",
       [](QVRTqmFilledHoleFailureTest& f) { f.AddFanTriangle(f.m_hole[1], f.m_hole[2]); }, "a non-manifold edge"},
      {"a triangle with a repeated corner",
       [](QVRTqmFilledHoleFailureTest& f) {
         f.m_polygon->AddTriangle(f.m_centre, f.m_centre, f.m_polygon->AddPoint(QVRMathPoint(2.0, 2.0, 1.0)));
       },
       "a triangle with a repeated corner"},
      {"the fan turned round",
       [](QVRTqmFilledHoleFailureTest& f) {
         // Swapping two corners reverses a triangle. With the whole fan reversed its inner sides
         // still agree with each other, and only the sides along the hole clash with the plate.
         for (int t = f.m_triangleBound + 1; t <= f.m_polygon->GetNbTriangles(true); ++t) {
           int c[3];
           f.m_polygon->GetTriangle(t, c);
           std::swap(c[1], c[2]);
           f.m_polygon->SetTriangle(t, c);
         }
       },
       "an inconsistently oriented side"},
      {"the centre moved out over the plate",
       [](QVRTqmFilledHoleFailureTest& f) { f.m_polygon->SetVertexCoordinates(f.m_centre, QVRMathPoint(9.0, 2.0, 0.0)); },
       "a folded side"},
      {"the centre on the hole's border line",
       [](QVRTqmFilledHoleFailureTest& f) { f.m_polygon->SetVertexCoordinates(f.m_centre, QVRMathPoint(2.0, 1.0, 0.0)); },
       "a triangle without area"},
      {"a closed tetrahedron hung on the centre",
       [](QVRTqmFilledHoleFailureTest& f) { f.AddTetrahedronAt(f.m_centre); }, "a pinched vertex"},
      {"a closed tetrahedron hung on a hole vertex",
       [](QVRTqmFilledHoleFailureTest& f) { f.AddTetrahedronAt(f.m_hole[1]); }, "a pinched vertex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already run SetUp once, so that plate is removed before a fresh one is
    // built. The last plate is left to the framework's own TearDown.
    TearDown();
    SetUp();
    c.plant(*this);
    EXPECT_EQ(Failure(), c.failure);
  }
}

TEST_F(QVRTqmFilledHoleFailureTest, WhatTheFillAddedIsTakenBackWholly) {
  // Built while the hole is still closed, when the plate's outer border is the only loop; the
  // removal brings the count to two.
  const QVRMeshValidity before(m_polygon);
  QVRTqmRemoveAddedSince(m_polygon, m_triangleBound, m_vertexBound);
  EXPECT_EQ(m_polygon->GetNbTriangles(true), m_triangleBound);
  EXPECT_EQ(m_polygon->GetMaxVertexNumber(), m_vertexBound);
  EXPECT_EQ(QVRMeshValidity(m_polygon).GetNbBorderLoops(), before.GetNbBorderLoops() + 1) << "the hole is open again";
}

TEST_F(QVRTqmFilledHoleFailureTest, AFillFacingAgainstThePolygonIsTurnedRound) {
  for (int t = m_triangleBound + 1; t <= m_polygon->GetNbTriangles(true); ++t) {
    int c[3];
    m_polygon->GetTriangle(t, c);
    std::swap(c[1], c[2]);
    m_polygon->SetTriangle(t, c);
  }
  // Takes its direction from the plate along the hole and turns only triangles above the bound.
  // The same reversal is reported as an inconsistent side when this call is left out.
  QVRTqmOrientAlongHole(m_polygon, m_hole, m_triangleBound);
  EXPECT_EQ(Failure(), "");
}

TEST_F(QVRTqmFilledHoleFailureTest, FairingPutsTheCentreBackOnThePlane) {
  // A centre lifted off the plane goes back to it: the plane is the fair surface through a flat
  // plate.
  m_polygon->SetVertexCoordinates(m_centre, QVRMathPoint(2.1, 1.9, 0.7));
  // Only vertices above the bound are new, here the centre alone, so the plate's own vertices stay
  // where they are.
  ASSERT_TRUE(QVRTqmFairFill(m_polygon, m_vertexBound));
  QVRMathPoint p;
  m_polygon->GetVertexCoordinates(m_centre, p);
  // Height is held tightly because the flat plate settles it; the position within the plane gets a
  // looser tolerance.
  EXPECT_NEAR(p.z(), 0.0, 1e-9);
  EXPECT_NEAR(p.x(), 2.0, 0.05);
  EXPECT_NEAR(p.y(), 2.0, 0.05);
  // With the bound at the highest vertex number there is nothing to move, and the call says so by
  // returning false.
  EXPECT_FALSE(QVRTqmFairFill(m_polygon, m_polygon->GetMaxVertexNumber())) << "no new vertex";
}

}  // namespace
