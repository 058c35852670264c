/*
 * Lets BorderTreatment_ fill the gap between a one-quad base mesh and a polygon whose bottom
 * border bulges away from the quad's edge. The bulge, the number of passes and the allowed
 * deviation decide how many triangles are added, and the tests compare faces and vertices with
 * values worked out by hand. They also check that the polygon's prepared state and session are
 * left as found and that refused input changes nothing.
 */
#include "QVRTqmBorderTreatment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "QVRTestBaseMeshes.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"

namespace {

// The rectangle [0, 4] x [0, 2] in 4 x 2 cells whose bottom border is moved to
// y = bulge sin(pi x / 4): outwards (below y = 0) for a positive bulge.
QVRTestMesh BulgedRectangle(double bulge) {
  QVRTestMesh m = QVRTestSurfaces::Rectangle(4, 2, 4.0, 2.0);
  // The first five points are the bottom row. A bulge of 0.5 gives y = 0, -0.354, -0.5, -0.354 and
  // 0, so the corners still meet those of the quad.
  for (int i = 0; i <= 4; ++i) m.points[static_cast<size_t>(i)][1] = -bulge * std::sin(M_PI * i / 4.0);
  return m;
}

// One quad on the rectangle's corners: its bottom edge falls short of a bulged border.
QVRTestFaceMesh CornerQuad() { return {"corner quad", {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 0}}, {{1, 2, 3, 4}}}; }

// The factory is declared first because the polygon is created from it, and it is destroyed last,
// after the destructor has given the polygon back.
struct Fixture {
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon;
  QVRDylMesh* mesh;
  Fixture(double bulge, unsigned seed = 0)
      : polygon(QVRTestMeshes::ToPolygon(factory, BulgedRectangle(bulge))),
        mesh(QVRTestBaseMeshes::ToBaseMesh(CornerQuad(), seed)) {}
  ~Fixture() {
    mesh->Release();
    factory.Remove(polygon, 1);
  }
  bool HasVertexAt(const QVRMathPoint& p) const {
    QVRListPtrQVRDylVertex* vertices = nullptr;
    mesh->GetVertices(vertices);
    for (QVRDylVertex* v : vertices->Vector())
      if (v->GetPoint().DistanceTo(p) < 1e-12) return true;
    return false;
  }
};

TEST(QVRTqmBorderTreatmentTest, BulgesOfThePolygonBorderGetTriangles) {
  const double s = std::sin(M_PI / 4.0);
  struct Case {
    const char* name;
    double bulge;
    int passes;
    double deviation;
    int faces;
    // Each added triangle brings one new vertex. In the second pass the edge from (0, 0) to (2,
    // -0.5) passes x = 1 at y = -0.25, about 0.10 away from the border point at -0.354. That
    // exceeds 0.05, so both halves gain a triangle: 1 + 1 + 2 = 4 faces.
    std::vector<QVRMathPoint> newVertices;
  } cases[] = {
      {"border followed within the deviation", 0.5, 2, 1.0, 1, {}},
      {"one pass: the farthest border vertex", 0.5, 1, 0.05, 2, {{2, -0.5, 0}}},
      {"two passes: the bulges of the new edges", 0.5, 2, 0.05, 4, {{2, -0.5, 0}, {1, -0.5 * s, 0}, {3, -0.5 * s, 0}}},
      {"a bulge into the face is not used", -0.5, 2, 0.05, 1, {}},
  };
  // The seed goes into building the base mesh, and the outcome has to be the same for both values.
  for (const Case& c : cases)
    for (unsigned seed : {0u, 9u}) {
      SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
      Fixture f(c.bulge, seed);
      BorderTreatment_(&f.factory, f.polygon, f.mesh, c.passes, c.deviation, 0.01);
      EXPECT_EQ(f.mesh->GetNbFaces(), c.faces);
      EXPECT_EQ(f.mesh->GetNbVertices(), 4 + static_cast<int>(c.newVertices.size()));
      for (const QVRMathPoint& p : c.newVertices) EXPECT_TRUE(f.HasVertexAt(p)) << p.x() << " " << p.y();
      // The new triangles are oriented as the quad.
      EXPECT_EQ(f.mesh->Check(), QVRDylDiag_OK);
      EXPECT_EQ(f.mesh->CheckValidity(), QVRDylDiag_OK);
    }
}

TEST(QVRTqmBorderTreatmentTest, PolygonStateIsRestored) {
  for (bool prepared : {false, true}) {
    SCOPED_TRACE(prepared);
    Fixture f(0.5);
    if (prepared) f.polygon->Prepare(0);
    BorderTreatment_(&f.factory, f.polygon, f.mesh, 1, 0.05, 0.01);
    // Shows that the treatment did its work, so the state checks below do not pass merely because
    // nothing was done.
    EXPECT_EQ(f.mesh->GetNbFaces(), 2);
    EXPECT_EQ(f.polygon->IsPrepared(), prepared);
    EXPECT_FALSE(f.polygon->IsInSession());
  }
}

TEST(QVRTqmBorderTreatmentTest, BadInputChangesNothing) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Shared by the cases, so a change made by one of them would also show in those that follow.
  Fixture f(0.5);
  struct Case {
    const char* name;
    QVRGeoFactory* factory;
    QVRFyrPolygon* polygon;
    QVRDylMesh* mesh;
    double deviation, snap;
  } cases[] = {
      {"no factory", nullptr, f.polygon, f.mesh, 0.05, 0.01},
      {"no polygon", &f.factory, nullptr, f.mesh, 0.05, 0.01},
      {"no base mesh", &f.factory, f.polygon, nullptr, 0.05, 0.01},
      {"NaN deviation", &f.factory, f.polygon, f.mesh, nan, 0.01},
      {"NaN snap distance", &f.factory, f.polygon, f.mesh, 0.05, nan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case, so the message found below was printed by this very call.
    QVRTestDebugCapture capture;
    BorderTreatment_(c.factory, c.polygon, c.mesh, 2, c.deviation, c.snap);
    EXPECT_EQ(f.mesh->GetNbFaces(), 1);
    EXPECT_FALSE(f.polygon->IsInSession());
    EXPECT_TRUE(capture.Contains("BorderTreatment_"));
  }
}

}  // namespace
