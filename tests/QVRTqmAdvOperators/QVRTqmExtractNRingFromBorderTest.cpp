/*
 * Checks the band of triangles grown around seed vertices: its facet list, its polygon renumbered
 * from 1, and who has to remove that polygon. The tests share one 4 x 4 grid of 25 vertices and 32
 * triangles, made through the fixture's factory. Seeds and ring count are set first, then Run
 * builds the band, then the getters are read. A test that fetches the band polygon must remove it,
 * since TearDown counts what the factory still holds.
 */
#include "QVRTqmExtractNRingFromBorder.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "QVRTestMeshes.h"
#include "QVRTqmManifoldRepair.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"

namespace {

QVRRawCollint List(std::initializer_list<int> values) {
  QVRRawCollint l;
  for (int v : values) l.Append(v);
  return l;
}

// Compares triangles by position, whatever their vertex numbers or starting corner, because the
// band has its own numbering. The doubles must match exactly.
std::multiset<std::vector<double>> CornerPositions(QVRFyrPolygon* p, int t) {
  int c[3];
  p->GetTriangle(t, c);
  std::multiset<std::vector<double>> out;
  for (int v : c) {
    QVRMathPoint q;
    p->GetVertexCoordinates(v, q);
    out.insert({q.x(), q.y(), q.z()});
  }
  return out;
}

class QVRTqmExtractNRingFromBorderTest : public testing::Test {
protected:
  void TearDown() override {
    m_factory.Remove(m_polygon);
    EXPECT_EQ(m_factory.GetLiveCount(), 0) << "every band is given back";
  }
  QVRGeoFactory m_factory;
  QVRFyrPolygon* m_polygon = QVRTestMeshes::ToPolygon(m_factory, QVRTestMeshes::Grid(4));
};

// Triangle j of the band must be facets[j] of the source, so the facet list doubles as a map back
// to the source. The first triangle uses vertices 1, 2 and 3, which shows that vertices are
// numbered in the order they are met.
TEST_F(QVRTqmExtractNRingFromBorderTest, OneRingOfOneVertexIsItsFanRenumberedFromOne) {
  QVRRawCollint seeds = List({13});  // point (2, 2)
  QVRTqmExtractNRingFromBorder band(&m_factory, m_polygon, seeds);
  ASSERT_EQ(band.Run(), 0);
  QVRRawCollint facets;
  band.GetListOfFacets(facets);
  QVRRawCollint around;
  m_polygon->GetTrianglesAroundVertex(13, around);
  EXPECT_EQ(facets.Vector(), around.Vector());
  QVRFyrPolygon* p = band.GetPolygon();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetNbTriangles(false), 6);
  EXPECT_EQ(p->GetNbVertices(), 7);
  for (int j = 1; j <= facets.Size(); ++j) EXPECT_EQ(CornerPositions(p, j), CornerPositions(m_polygon, facets[j]));
  int corners[3];
  p->GetTriangle(1, corners);
  EXPECT_EQ(std::set<int>(corners, corners + 3), (std::set<int>{1, 2, 3}));
  m_factory.Remove(p);
}

// A row has 4 squares of 2 triangles, so each ring from the bottom row adds 8; 4 rings give 32,
// the whole grid.
TEST_F(QVRTqmExtractNRingFromBorderTest, BandOfRingsAlongABorder) {
  QVRRawCollint bottom = List({1, 2, 3, 4, 5});
  for (int rings : {1, 2, 4}) {
    SCOPED_TRACE("rings " + std::to_string(rings));
    QVRTqmExtractNRingFromBorder band(&m_factory, m_polygon, bottom);
    band.SetNRing(rings);
    ASSERT_EQ(band.Run(), 0);
    EXPECT_EQ(band.GetPolygon()->GetNbTriangles(false), 8 * rings) << "rows of 8 triangles";
    EXPECT_EQ(CheckManifoldness(band.GetPolygon()), 0);
    m_factory.Remove(band.GetPolygon());
  }
}

TEST_F(QVRTqmExtractNRingFromBorderTest, NoRingOrNoSeedGivesAnEmptyBand) {
  struct Case {
    std::string name;
    QVRRawCollint seeds;
    // Numbers 0 and 99 lie outside the grid's 1 to 25. An empty band still counts as success: Run
    // gives 0 and a polygon without points, which the caller must remove. A null source polygon
    // gives 1 and no band.
    int rings;
  } cases[] = {{"no ring", List({13}), 0}, {"negative rings", List({13}), -2}, {"no seed", QVRRawCollint(), 3},
               {"unknown seeds", List({0, 99}), 2}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRTqmExtractNRingFromBorder band(&m_factory, m_polygon, c.seeds);
    band.SetNRing(c.rings);
    EXPECT_EQ(band.Run(), 0);
    QVRRawCollint facets;
    band.GetListOfFacets(facets);
    EXPECT_TRUE(facets.IsEmpty());
    ASSERT_NE(band.GetPolygon(), nullptr);
    EXPECT_EQ(band.GetPolygon()->GetNbPoints(false), 0);
    EXPECT_EQ(band.GetPolygon()->GetNbTriangles(false), 0);
    m_factory.Remove(band.GetPolygon());
  }
  QVRRawCollint seeds = List({13});
  QVRTqmExtractNRingFromBorder missing(&m_factory, nullptr, seeds);
  EXPECT_EQ(missing.Run(), 1);
  EXPECT_EQ(missing.GetPolygon(), nullptr);
}

TEST_F(QVRTqmExtractNRingFromBorderTest, FansTouchingAtOneVertexLoseIt) {
  // Seeds at two opposite corners of the central vertex 13: their fans meet only at 13.
  QVRRawCollint seeds = List({7, 19});  // points (1, 1) and (3, 3)
  QVRTqmExtractNRingFromBorder band(&m_factory, m_polygon, seeds);
  ASSERT_EQ(band.Run(), 0);
  QVRFyrPolygon* p = band.GetPolygon();
  EXPECT_EQ(CheckManifoldness(p), 0);
  // Goes up to the highest number and skips those that are not vertices, so a gap in the numbering
  // cannot hide a vertex left at (2, 2).
  for (int v = 1; v <= p->GetMaxVertexNumber(); ++v) {
    QVRMathPoint q;
    if (p->IsAVertex(v) && p->GetVertexCoordinates(v, q)) {
      EXPECT_FALSE(q.x() == 2.0 && q.y() == 2.0);
    }
  }
  m_factory.Remove(p);
}

TEST_F(QVRTqmExtractNRingFromBorderTest, BandStaysWithTheCallerOnceHandedOut) {
  QVRRawCollint seeds = List({13});
  QVRFyrPolygon* kept = nullptr;
  {
    QVRTqmExtractNRingFromBorder band(&m_factory, m_polygon, seeds);
    band.Run();
    kept = band.GetPolygon();
  }
  EXPECT_TRUE(m_factory.Owns(kept));
  m_factory.Remove(kept);
  {
    QVRTqmExtractNRingFromBorder band(&m_factory, m_polygon, seeds);
    band.Run();
    // The source grid and the band. GetPolygon is not called here, so the band goes with the
    // extractor when the block ends.
    EXPECT_EQ(m_factory.GetLiveCount(), 2);
  }
  EXPECT_EQ(m_factory.GetLiveCount(), 1) << "the extractor removed the band it kept";
}

}  // namespace
