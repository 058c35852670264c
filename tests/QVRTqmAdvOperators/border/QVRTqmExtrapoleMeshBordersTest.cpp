// Border constraints of the extrapolation operator: active borders, the two-border builder with
// the outward push of each loop, the one-border and several-border builders and the case flags
// they hand to the conversion.

#include "QVRTqmExtrapoleMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"
#include "QVRTqmExtrapoleMeshFixture.h"
#include "QVRTqmPolygonGeometry.h"
#include "QVRTqmSwitches.h"

#include "QVRDylMesh.h"
#include "QVRKyvSubdivisionMappingOperator.h"
#include "QVRMathConstants.h"
#include "QVRMeshValidity.h"

namespace {

using Access = QVRTqmExtrapoleMeshTestAccess;

std::vector<int> VerticesOf(const QVRTqmP2QConstraint* c) {
  std::vector<int> out;
  const QVRRawCollint* list = nullptr;
  if (c && c->GetVerticesNum(list) > 0) out = list->Vector();
  return out;
}

double Radius(const QVRMathPoint& p) { return std::hypot(p[0], p[1]); }

struct ExtrusionCase {
  const char* name;
  bool extruded;
};
const ExtrusionCase kExtrusionCases[] = {{"pushed outward", false}, {"already extruded", true}};

/// Sets "Activate_TqmPrint" for its scope.
struct PrintSwitch {
  PrintSwitch() { QVRTqmSetSwitchText(QVRTqmSwitchNames::kActivateTqmPrint, "1"); }
  ~PrintSwitch() { QVRTqmSetSwitchText(QVRTqmSwitchNames::kActivateTqmPrint, nullptr); }
};

class QVRTqmExtrapoleMeshBordersTest : public QVRTqmExtrapoleMeshFixture {
protected:
  /// The mesh as the extrapolated polygon of the operator, its borders extruded or not yet; the
  /// first-border vertices hold one earlier entry, 999.
  QVRFyrPolygon* Final(QVRTqmExtrapoleMesh& e, const QVRTestMesh& mesh, bool extruded) {
    Access::State& r = Access::Results(e);
    r.finalPolygon = Make(mesh);
    r.bordersExtruded = extruded ? 1 : 0;
    r.firstBorderVertices.RemoveAll();
    r.firstBorderVertices.Append(999);
    return r.finalPolygon;
  }
  QVRFyrPolygon* Final(const QVRTestMesh& mesh, bool extruded) { return Final(*m_operator, mesh, extruded); }
  /// The builders convert, with few flows.
  static void Convert(QVRTqmExtrapoleMesh& e) {
    e.ComputeSubdivision(true);
    e.SetNumberOfFlows(1, 6, false);
    e.SetNumberOfFlows(0, 6, false);
  }
};

// Borders at least a quarter of the longest count; a length exactly at it counts.
TEST_F(QVRTqmExtrapoleMeshBordersTest, ActiveBordersAreAtLeastAQuarterOfTheLongest) {
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    int result, active;
  } cases[] = {{"outer 32, hole 8 at the quarter", QVRTestSurfaces::SquareWithHole(8, 3, 2), 0, 2},
               {"outer 40, hole 8 below it", QVRTestSurfaces::SquareWithHole(10, 4, 2), 0, 1},
               {"one border", QVRTestMeshes::Grid(3), 0, 1},
               {"no border", QVRTestMeshes::Tetrahedron(), 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int active = -1;
    EXPECT_EQ(Access::ActiveBoundaries(*m_operator, Make(c.mesh), active), c.result);
    EXPECT_EQ(active, c.active);
  }
  int active = -1;
  EXPECT_EQ(Access::ActiveBoundaries(*m_operator, nullptr, active), 1);
}

// A tube of radius 1 from z = 0 to z = 2: each end is pushed outward along the axis by six strips
// unless the borders are already extruded; the constraints lie on the ends reached.
TEST_F(QVRTqmExtrapoleMeshBordersTest, TwoBordersArePushedOutwardUnlessAlreadyExtruded) {
  for (const ExtrusionCase& c : kExtrusionCases) {
    SCOPED_TRACE(c.name);
    QVRFyrPolygon* tube = Final(QVRTestSurfaces::Cylinder(16, 4, 1.0, 2.0), c.extruded);
    R().twoBoundaries = 0;
    ASSERT_EQ(Access::TwoBorders(*m_operator), 0);
    EXPECT_EQ(R().twoBoundaries, 1);
    EXPECT_EQ(tube->GetNbVertices(), c.extruded ? 80 : 80 + 2 * 6 * 16);

    double zmin = std::numeric_limits<double>::max(), zmax = -zmin;
    for (int v = 1; v <= tube->GetMaxVertexNumber(); ++v) {
      if (!tube->IsAVertex(v)) continue;
      const QVRMathPoint p = Access::Position(tube, v);
      EXPECT_NEAR(Radius(p), 1.0, 1e-9);
      zmin = std::min(zmin, p[2]), zmax = std::max(zmax, p[2]);
    }
    if (c.extruded) {
      EXPECT_NEAR(zmin, 0.0, 1e-12);
      EXPECT_NEAR(zmax, 2.0, 1e-12);
    } else {
      EXPECT_LT(zmin, -0.1);
      EXPECT_GT(zmax, 2.1);
    }
    // Each constraint holds one whole end: 16 vertices at one extreme height.
    ASSERT_NE(R().firstConstraint, nullptr);
    ASSERT_NE(R().secondConstraint, nullptr);
    EXPECT_EQ(R().firstConstraint->GetValue(), -1.0);
    EXPECT_EQ(R().secondConstraint->GetValue(), 1.0);
    const std::vector<int> first = VerticesOf(R().firstConstraint), second = VerticesOf(R().secondConstraint);
    ASSERT_EQ(first.size(), 16u);
    ASSERT_EQ(second.size(), 16u);
    const double z1 = Access::Position(tube, first[0])[2], z2 = Access::Position(tube, second[0])[2];
    EXPECT_NEAR(std::min(z1, z2), zmin, 1e-12);
    EXPECT_NEAR(std::max(z1, z2), zmax, 1e-12);
    for (int v : first) EXPECT_NEAR(Access::Position(tube, v)[2], z1, 1e-12);
    for (int v : second) EXPECT_NEAR(Access::Position(tube, v)[2], z2, 1e-12);
    // The seed lies in the middle of a segment of the first end; earlier first-border entries stay.
    EXPECT_NEAR(R().flowSeedPoint[2], z1, 1e-12);
    EXPECT_NEAR(Radius(R().flowSeedPoint), std::cos(QVRPI / 16.0), 1e-9);
    EXPECT_NE(std::find(first.begin(), first.end(), R().flowSeedVertex), first.end());
    ASSERT_EQ(R().firstBorderVertices.Size(), 18);
    EXPECT_EQ(R().firstBorderVertices[1], 999);
    R().finalPolygon = nullptr;
  }
}

// In the Pzr context the two-border builder leaves the one-border case and takes the distance
// route, and the conversion follows it.
TEST_F(QVRTqmExtrapoleMeshBordersTest, PzrContextTakesTheDistanceRoute) {
  struct Case {
    const char* name;
    bool pzr;
    unsigned char oneBorder, route;
  } cases[] = {{"Pzr context", true, 0, 1}, {"ordinary", false, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Final(QVRTestSurfaces::Cylinder(16, 4, 1.0, 2.0), true);
    R().oneBorderCase = 1;
    R().distanceRoute = 0;
    m_operator->PzrContext(c.pzr);
    ASSERT_EQ(Access::TwoBorders(*m_operator), 0);
    EXPECT_EQ(R().oneBorderCase, c.oneBorder);
    EXPECT_EQ(R().distanceRoute, c.route);
    R().finalPolygon = nullptr;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", converted");
    Final(QVRTestSurfaces::Cylinder(32, 12, 1.0, 2.0), true);
    R().polygon = Make(QVRTestSurfaces::Cylinder(32, 12, 1.0, 2.0));
    R().oneBorderCase = 0;
    R().distanceRoute = 0;
    m_operator->PzrContext(c.pzr);
    Convert(*m_operator);
    PrintSwitch print;
    QVRTestDebugCapture capture;
    Access::TwoBorders(*m_operator);
    ASSERT_TRUE(R().drive);
    EXPECT_EQ(R().drive->distanceRoute, c.pzr);
    EXPECT_EQ(R().drive->fallbackPolygon, R().polygon);
    EXPECT_EQ(capture.Contains("RunParamDistance"), c.pzr);
    R().finalPolygon = R().polygon = nullptr;
  }
}

// A tube converts between its two ends into a valid base mesh; the mapping, when asked, comes
// with the base mesh.
TEST_F(QVRTqmExtrapoleMeshBordersTest, TubeConvertsWithItsMappingWhenAsked) {
  for (const bool mapping : {false, true}) {
    SCOPED_TRACE(mapping ? "mapping asked" : "no mapping");
    QVRTqmExtrapoleMesh e(&m_factory, m_input);
    Final(e, QVRTestSurfaces::Cylinder(16, 4, 1.0, 2.0), true);
    Convert(e);
    if (mapping) e.SetComputeP2QMappingOperator();
    ASSERT_EQ(Access::TwoBorders(e), 0);
    QVRDylMesh* mesh = e.GetBaseMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->CheckValidity(), 0);
    // The imposed points pinch this coarse tube's base mesh: the distance route replaces it.
    const QVRMeshValidity report(mesh);
    EXPECT_TRUE(report.IsValid()) << report.Summary();
    EXPECT_EQ(report.GetNbBorderLoops(), 2);
    EXPECT_GT(mesh->GetNbFaces(), 0);
    mesh->Release();
    QVRKyvSubdivisionMappingOperator* map = e.GetP2QSubdivisionMappingOperator();
    EXPECT_EQ(map != nullptr, mapping);
    if (map) map->Release();
    Access::Results(e).finalPolygon = nullptr;
  }
}

// Thin triangles of the polygon (two needles round a vertex moved next to its neighbour) are
// repaired before the field only when asked.
TEST_F(QVRTqmExtrapoleMeshBordersTest, ThinTrianglesAreRepairedBeforeTheConversionWhenAsked) {
  QVRTestMesh needles = QVRTestMeshes::Grid(4);
  needles.points[2 * 5 + 2] = QVRMathPoint(2.998, 2.0, 0.0);
  for (const bool asked : {false, true}) {
    SCOPED_TRACE(asked ? "repair asked" : "no repair");
    QVRTqmExtrapoleMesh e(&m_factory, m_input);
    QVRFyrPolygon* polygon = Final(e, needles, true);
    Convert(e);
    if (asked) e.SetRemoveThinTriangles();
    Access::OneBorder(e);
    if (asked)
      EXPECT_LT(polygon->GetNbTriangles(false), 32);
    else
      EXPECT_EQ(polygon->GetNbTriangles(false), 32);
    Access::Results(e).finalPolygon = nullptr;
  }
}

TEST_F(QVRTqmExtrapoleMeshBordersTest, TwoBordersNeedExactlyTwoLoops) {
  EXPECT_EQ(Access::TwoBorders(*m_operator), 1);  // no extrapolated polygon
  for (const QVRTestMesh& mesh : {QVRTestMeshes::Grid(3), QVRTestMeshes::Tetrahedron()}) {
    SCOPED_TRACE(mesh.name);
    Final(mesh, true);
    EXPECT_EQ(Access::TwoBorders(*m_operator), 1);
    R().finalPolygon = nullptr;
  }
  Final(QVRTestSurfaces::SquareWithHole(6, 2, 2), true);
  EXPECT_EQ(Access::TwoBorders(*m_operator), 0);
  R().finalPolygon = nullptr;
}

// The one border of a 4 x 4 grid is pushed outward in its plane before it becomes the constraint,
// unless the borders are already extruded.
TEST_F(QVRTqmExtrapoleMeshBordersTest, OneBorderIsPushedOutwardUnlessAlreadyExtruded) {
  for (const ExtrusionCase& c : kExtrusionCases) {
    SCOPED_TRACE(c.name);
    QVRFyrPolygon* grid = Final(QVRTestMeshes::Grid(4), c.extruded);
    R().oneBorderCase = 0;
    ASSERT_EQ(Access::OneBorder(*m_operator), 0);
    EXPECT_EQ(R().oneBorderCase, 0);
    EXPECT_EQ(R().secondConstraint, nullptr);
    ASSERT_NE(R().firstConstraint, nullptr);
    EXPECT_EQ(R().firstConstraint->GetValue(), -1.0);
    EXPECT_EQ(grid->GetNbVertices(), c.extruded ? 25 : 25 + 6 * 16);
    const std::vector<int> border = VerticesOf(R().firstConstraint);
    ASSERT_EQ(border.size(), 16u);
    for (int v : border) {
      const QVRMathPoint p = Access::Position(grid, v);
      EXPECT_NEAR(p[2], 0.0, 1e-12);
      const double reach = std::max(std::fabs(p[0] - 2.0), std::fabs(p[1] - 2.0));
      if (c.extruded)
        EXPECT_NEAR(reach, 2.0, 1e-12);
      else
        EXPECT_GT(reach, 2.5);
    }
    EXPECT_EQ(R().firstBorderVertices.Size(), 1 + 17);
    EXPECT_EQ(R().firstBorderVertices[1], 999);
    R().finalPolygon = nullptr;
  }
  Final(QVRTestSurfaces::SquareWithHole(6, 2, 2), false);
  EXPECT_EQ(Access::OneBorder(*m_operator), 1);
  R().finalPolygon = nullptr;
}

// One border constraint leaves the field to choose the rest, unless the largest border is forced
// to be a constraint: the conversion then keeps it.
TEST_F(QVRTqmExtrapoleMeshBordersTest, ForcedLargestBorderStaysTheConversionsConstraint) {
  for (const bool forced : {false, true}) {
    SCOPED_TRACE(forced ? "forced" : "automatic");
    QVRTqmExtrapoleMesh e(&m_factory, m_input);
    Access::State& r = Access::Results(e);
    Final(e, QVRTestMeshes::Grid(4), true);
    Convert(e);
    if (forced) e.ForceTheLargestBorderToBeConstraint(true);
    Access::OneBorder(e);
    ASSERT_TRUE(r.drive && r.drive->op);
    QVRListPtrQVRTqmP2QConstraint given;
    r.drive->op->GetConstraints(given);
    bool kept = false;
    for (int k = 1; k <= given.Size(); ++k) {
      kept = kept || given[k] == r.firstConstraint;
      given[k]->Release();
    }
    EXPECT_EQ(kept, forced);
    r.finalPolygon = nullptr;
  }
}

// The several-border builder leaves the one-border case and takes the distance route; both reach
// the conversion.
TEST_F(QVRTqmExtrapoleMeshBordersTest, SeveralBordersTakeTheDistanceRoute) {
  Final(QVRTestSurfaces::SquareWithHole(6, 2, 2), true);
  R().oneBorderCase = 1;
  R().distanceRoute = 0;
  ASSERT_EQ(Access::SeveralBorders(*m_operator), 0);
  EXPECT_EQ(R().oneBorderCase, 0);
  EXPECT_EQ(R().distanceRoute, 1);
  ASSERT_NE(R().firstConstraint, nullptr);
  EXPECT_EQ(R().firstConstraint->GetValue(), 1.0);
  EXPECT_EQ(VerticesOf(R().firstConstraint).size(), 24u);
  EXPECT_EQ(R().secondConstraint->GetValue(), -1.0);

  Convert(*m_operator);
  Access::SeveralBorders(*m_operator);
  ASSERT_TRUE(R().drive);
  EXPECT_TRUE(R().drive->distanceRoute);
  EXPECT_FALSE(R().drive->oneBorderCase);
  QVRRawCollint firstBorder;
  QVRMathPoint seed;
  int seedVertex = 0;
  unsigned char planar = 0, elementary = 0, route = 0;
  m_operator->GetInfos(firstBorder, seed, seedVertex, planar, elementary, route);
  EXPECT_EQ(route, 1);
  R().finalPolygon = nullptr;
}

}  // namespace
