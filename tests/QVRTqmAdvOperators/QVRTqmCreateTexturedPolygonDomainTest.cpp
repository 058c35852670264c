#include "QVRTqmCreateTexturedPolygonTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"

namespace {

class QVRTqmCreateTexturedPolygonDomainTest : public testing::Test {
protected:
  QVRFyrPolygon* Keep(const QVRTestMesh& mesh) {
    m_kept.push_back(QVRTestMeshes::ToPolygon(m_factory, mesh));
    return m_kept.back();
  }
  void TearDown() override {
    for (QVRFyrPolygon* p : m_kept) m_factory.Remove(p);
    EXPECT_EQ(m_factory.GetLiveCount(), 0);
  }
  QVRGeoFactory m_factory{1e-3};
  std::vector<QVRFyrPolygon*> m_kept;
  QVRTestDebugCapture m_debug;
};

// Counts of the tessellation for frames of given sizes. The polygon, a 10 x 10 grid of 200
// triangles, gives the edge estimate e = sqrt(2 S X / (200 (1 + ratio))); the flattened polygon
// gives the vertex count of the halving test.
TEST_F(QVRTqmCreateTexturedPolygonDomainTest, GridFollowsTheEdgeLength) {
  const QVRTestMesh few = QVRTestMeshes::Triangle(), many = QVRTestMeshes::Grid(15);
  const struct {
    std::string name;
    const QVRTestMesh& flattened;
    double du, dv, ratio;
    int mode;
    bool planar;
    double edge;
    int nbU, nbV;
    double finalEdge;
  } cases[] = {
      {"10 x 10, edge 0.5", few, 10, 10, 0.25, 0, false, 0.5, 20, 20, 0.5},
      {"with the outer ring", few, 10, 10, 0.25, 1, false, 0.5, 22, 22, 0.5},
      {"planar: 40 points along the longer side", few, 100, 50, 0.25, 0, true, 7.0, 40, 20, 2.5},
      {"unset edge takes the estimate", few, 10, 10, 0.0, 0, false, 0.0, 10, 10, 1.0},
      {"small edge becomes half the estimate", few, 10, 10, 0.0, 0, false, 0.1, 20, 20, 0.5},
      {"fewer points than the flattened polygon: halved once", many, 15, 15, 0.25, 0, false, 1.0, 30, 30, 0.5},
      {"a side of fewer than two points gets two (after the halving)", few, 10, 0.3, 0.25, 0, false, 0.5, 40, 2, 0.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmCreateTexturedPolygon flat(&m_factory, nullptr, Keep(QVRTestMeshes::Grid(10)));
    flat.SetExtrapolationRatio(c.ratio, 0);
    flat.SetExtrapolationMode(c.mode);
    if (c.planar) flat.SetPlane(QVRMathPlane());
    QVRTqmCreateTexturedPolygonTestAccess::SetFrame(flat, Keep(c.flattened), QVRMathPlane(), c.du, c.dv);
    ASSERT_EQ(flat.SetEdgeTesselAndRebuild(c.edge), 0);
    QVRFyrPolygon* grid = flat.GetDomainPolygon();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetNbVertices(), c.nbU * c.nbV);
    EXPECT_EQ(grid->GetNbTriangles(false), 2 * (c.nbU - 1) * (c.nbV - 1));
    EXPECT_TRUE(grid->IsManifold());
    EXPECT_NEAR(flat.GetEdgeTessel(), c.finalEdge, 1e-12);
    double u[2], v[2];
    QVRMathPoint corners[4];
    QVRMathPlane plane;
    flat.GetDomainFrame(u, v, corners, plane);
    const double step = c.mode > 0 ? c.du / (c.nbU - 3) : 0.0;
    EXPECT_NEAR(u[1] - u[0], c.du + 2 * step, 1e-9) << "the ring widens the frame by one step";
    EXPECT_NEAR(corners[0].DistanceTo(QVRMathPoint(-step, -step, 0)), 0.0, 1e-9);
  }
}

// With a ratio of 1 the disc step is R / 10: a fan of 62 triangles, then 8 extrusions.
TEST_F(QVRTqmCreateTexturedPolygonDomainTest, DiscGrowsRingByRing) {
  QVRTqmCreateTexturedPolygon flat(&m_factory, nullptr, Keep(QVRTestMeshes::Grid(10)));
  flat.SetExtrapolationRatio(1.0, 0);
  flat.SetCircularMode(true);
  QVRTqmCreateTexturedPolygonTestAccess::SetFrame(flat, Keep(QVRTestMeshes::Triangle()), QVRMathPlane(), 10, 10);
  ASSERT_EQ(flat.SetEdgeTesselAndRebuild(1.0), 0);
  QVRFyrPolygon* disc = flat.GetDomainPolygon();
  ASSERT_NE(disc, nullptr);
  EXPECT_EQ(disc->GetNbVertices(), 1 + 62 * 9);
  EXPECT_EQ(disc->GetNbTriangles(false), 62 + 8 * 124);
  EXPECT_TRUE(disc->IsManifold());
  QVRRawCollint loop;
  ASSERT_EQ(flat.CollectBorderVertices(disc, loop), 0);
  EXPECT_EQ(loop.Size(), 63);
  for (int k = 1; k < loop.Size(); ++k) {
    QVRMathPoint p;
    disc->GetVertexCoordinates(loop[k], p);
    EXPECT_NEAR(p.DistanceTo(QVRMathPoint(5, 5, 0)), 5.5, 0.1) << "3 h and 8 rings of h = 0.5";
  }
}

TEST_F(QVRTqmCreateTexturedPolygonDomainTest, RefusesFramesItCannotTessellate) {
  const struct {
    std::string name;
    double du, dv, edge;
  } cases[] = {
      {"no extent", 10, 0, 0.5},
      {"NaN extent", std::nan(""), 10, 0.5},
      {"an edge far below the domain's size", 1e5, 1e5, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmCreateTexturedPolygon flat(&m_factory, nullptr, Keep(QVRTestMeshes::Grid(10)));
    QVRTqmCreateTexturedPolygonTestAccess::SetFrame(flat, Keep(QVRTestMeshes::Triangle()), QVRMathPlane(), c.du, c.dv);
    EXPECT_EQ(flat.SetEdgeTesselAndRebuild(c.edge), 1);
    EXPECT_EQ(flat.GetDomainPolygon(), nullptr);
  }
}

TEST_F(QVRTqmCreateTexturedPolygonDomainTest, CollectsTheBorderThroughTheLoop) {
  QVRFyrPolygon* grid = Keep(QVRTestMeshes::Grid(2));
  QVRFyrPolygon* annulus = Keep(QVRTestSurfaces::Annulus(8, 2, 1.0, 2.0));  // inner circle 1..8, outer 17..24
  QVRFyrPolygon* closed = Keep(QVRTestMeshes::Tetrahedron());
  QVRTqmCreateTexturedPolygon flat(&m_factory, nullptr, grid);
  const auto list = [](std::initializer_list<int> values) {
    QVRRawCollint l;
    for (int v : values) l.Append(v);
    return l;
  };
  const struct {
    std::string name;
    QVRFyrPolygon* polygon;
    QVRRawCollint loop;
    int result;
    int size;       // of the loop afterwards
    int contains;   // a vertex the loop holds afterwards
  } cases[] = {
      {"one border replaces an empty loop", grid, {}, 0, 9, 1},
      {"one border replaces any loop", grid, list({42, 43}), 0, 9, 3},
      {"two borders, empty loop kept", annulus, {}, 0, 0, 0},
      {"two borders, single entry kept", annulus, list({20}), 0, 1, 20},
      {"the border through an entry", annulus, list({99, 20, 99}), 0, 9, 17},
      {"no border", closed, list({1, 2, 1}), 1, 3, 2},
      {"no polygon", nullptr, list({1, 2, 1}), 1, 3, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QVRRawCollint loop = c.loop;
    EXPECT_EQ(flat.CollectBorderVertices(c.polygon, loop), c.result);
    EXPECT_EQ(loop.Size(), c.size);
    if (c.size > 0) {
      EXPECT_NE(loop.Locate(c.contains), 0);
    }
  }
}

}  // namespace
