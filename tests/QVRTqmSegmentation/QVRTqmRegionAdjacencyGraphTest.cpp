/*
 * Checks how the region adjacency graph merges neighbouring mesh regions, once on a polygon and
 * once on a poly mesh. A test builds a small labelled grid, gives the regions curvature values
 * that fix the link weights, adds links by hand, runs the graph and reads the remaining regions
 * with GetRegions. Regions are shared between the fixture's mesh and the graph, which releases the
 * ones it merges away. So a test that runs the graph ends in a fixed order: fetch the kept list,
 * destroy the graph, then call Survivors.
 */
#include <gtest/gtest.h>

#include <memory>

#include "QVRTqmRegionAdjacencyGraph.h"
#include "QVRTqmRegionTestMesh.h"

#include "QVRTestDebugCapture.h"

namespace {

// A 2 * columns x 2 unit grid cut into columns of width 2; the vertices on the cuts are sharp, so
// that a link weighs coefficient x |K(a) - K(b)| (no quadric fit) with K the regions' values.
class QVRTqmRegionAdjacencyGraphTest : public ::testing::TestWithParam<bool> {
protected:
  // Columns of width 2 in a 2n x 2 grid: point (i, j) is j (2n + 1) + i + 1.
  void Build(int columns, const std::vector<double>& k2) {
    QVRTestMesh grid = QVRTestMeshes::Grid(2 * columns);
    // The triangles come row by row, two per square. With 4 columns the grid is 8 x 8 and 2 x 8 x
    // 2 = 32 triangles stay, 8 per region. The points of the upper rows stay too, so the vertex
    // numbering does not change.
    grid.triangles.resize(2 * (2 * columns) * 2);  // keep the two lower rows
    m_columns = columns;
    m_mesh = std::make_unique<QVRTqmRegionTestMesh>(grid, QVRTqmColumnLabels(2 * columns, 2, 2), GetParam());
    // Cut c runs along x = 2c. With 4 columns a row has 9 points, so the first cut marks vertices
    // 3, 12 and 21.
    for (int c = 1; c < columns; ++c)
      for (int j = 0; j <= 2; ++j) m_mesh->Element(j * (2 * columns + 1) + 2 * c + 1).SetSharp(1);
    for (int c = 1; c <= columns; ++c) m_mesh->Region(c)->SetCurvatureValues(0.0, k2[c - 1]);
  }
  // The caller owns the graph. With fitting off and a coefficient of 2, a link weighs twice the
  // curvature difference, so the tests can work out the merge order by hand.
  std::unique_ptr<QVRTqmRegionAdjacencyGraph> Graph(const QVRRawCollPV& regions) {
    QVRTqmRegionAdjacencyGraph* graph =
        GetParam() ? QVRTqmCreateRegionAdjacencyGraph(m_mesh->Mesh(), regions, 0.0, 30.0)
                   : QVRTqmCreateRegionAdjacencyGraph(m_mesh->Polygon(), regions, 0.0, 30.0);
    graph->DeactivateQuadricFitting();
    graph->SetNormalizationCoeff(2.0);
    graph->SetVerbose(0);
    return std::unique_ptr<QVRTqmRegionAdjacencyGraph>(graph);
  }
  void LinkNeighbours(QVRTqmRegionAdjacencyGraph& graph) {
    for (int c = 1; c < m_columns; ++c) graph.AddLink(m_mesh->Region(c), m_mesh->Region(c + 1));
  }
  // The regions the graph released leave the fixture.
  void Survivors(const QVRRawCollPV& kept) {
    // Without this the mesh destructor would release the absorbed regions a second time.
    for (int c = 1; c <= m_columns; ++c)
      if (!kept.Locate(m_mesh->Region(c))) m_mesh->ForgetRegion(m_mesh->Region(c));
  }
  std::unique_ptr<QVRTqmRegionTestMesh> m_mesh;
  int m_columns = 0;
};

TEST_P(QVRTqmRegionAdjacencyGraphTest, MergesTheLightestLinksUntilALimit) {
  // A wanted count of -1 sets no target, and a maxDistance of 0 sets no weight limit, as the
  // "wanted 2" and "down to one" cases show.
  struct Case {
    const char* name;
    int wanted;
    double maxDistance;
    int left;
  };
  // K2 = 0, 0.25, 1, 3: weights 2 x (0.25, 0.75, 2) and the merges keep area-weighted values.
  const Case cases[] = {
      {"wanted 20 of 4", 20, 0.0, 4},
      {"wanted 2", 2, 0.0, 2},
      {"down to one", -1, 0.0, 1},
      {"stops at a weight of exactly 0.5", -1, 0.5, 4},
      {"stops below 1.2", -1, 1.2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With the limit at 1.2, regions 1 and 2 merge at weight 0.5 and take the mean 0.125. The next
    // link then weighs 2 x (1 - 0.125) = 1.75, so the run stops with 3 regions. With the limit at
    // 0.5 the first link is not below it and nothing merges.
    Build(4, {0.0, 0.25, 1.0, 3.0});
    QVRRawCollPV regions = m_mesh->RegionList();
    std::unique_ptr<QVRTqmRegionAdjacencyGraph> graph = Graph(regions);
    graph->SetMaxRegionsAndDistance(c.wanted, c.maxDistance);
    LinkNeighbours(*graph);
    QVRTestDebugCapture debug;
    ASSERT_EQ(graph->Run(), QVRDylDiag_OK);
    QVRRawCollPV kept;
    EXPECT_EQ(graph->GetRegions(kept), c.left);
    if (c.wanted == 20) {
      EXPECT_TRUE(debug.Contains("--> Rien à faire\n"));
    }
    // Survivors keep their order and every triangle has a survivor.
    for (int i = 2; i <= kept.Size(); ++i)
      EXPECT_LT(static_cast<QVRTqmMeshRegion*>(kept[i - 1])->GetLabel(), static_cast<QVRTqmMeshRegion*>(kept[i])->GetLabel());
    for (int t = 1; t <= 32; ++t) EXPECT_TRUE(kept.Locate(m_mesh->Record(t).GetContainingRegion())) << t;
    graph.reset();
    // This has to come before the next Build, which destroys the current mesh and releases the
    // regions it still lists.
    Survivors(kept);
  }
}

TEST_P(QVRTqmRegionAdjacencyGraphTest, DuplicateLinkToACommonNeighbourIsDropped) {
  // The 4 x 4 grid: region 1 left of x = 2, regions 2 and 3 right of it below and above y = 2.
  std::vector<int> labels;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) labels.insert(labels.end(), 2, i < 2 ? 1 : (j < 2 ? 2 : 3));
  m_columns = 3;
  m_mesh = std::make_unique<QVRTqmRegionTestMesh>(QVRTestMeshes::Grid(4), labels, GetParam());
  for (int v = 1; v <= 25; ++v) m_mesh->Element(v).SetSharp(1);
  // The links weigh 10 for 1-2, 9.8 for 1-3 and 0.2 for 2-3, so regions 2 and 3 merge first. Both
  // were linked to region 1, which would leave it with two links to the same survivor.
  const double k2[3] = {5.0, 0.0, 0.1};
  for (int c = 1; c <= 3; ++c) m_mesh->Region(c)->SetCurvatureValues(0.0, k2[c - 1]);
  QVRRawCollPV regions = m_mesh->RegionList();
  std::unique_ptr<QVRTqmRegionAdjacencyGraph> graph = Graph(regions);
  graph->SetMaxRegionsAndDistance(2, 0.0);
  graph->AddLink(m_mesh->Region(1), m_mesh->Region(2));
  graph->AddLink(m_mesh->Region(1), m_mesh->Region(3));
  graph->AddLink(m_mesh->Region(2), m_mesh->Region(3));
  graph->AddLink(m_mesh->Region(3), m_mesh->Region(1));  // already linked
  // A link from a region to itself and a link with a null end are ignored, as is the reversed
  // duplicate before them; the counts below stay at 2 for region 1 and 3 in total.
  graph->AddLink(m_mesh->Region(1), m_mesh->Region(1));
  graph->AddLink(nullptr, m_mesh->Region(1));
  EXPECT_EQ(m_mesh->Region(1)->GetNbLinks(), 2);
  QVRTestDebugCapture debug;
  ASSERT_EQ(graph->Run(), QVRDylDiag_OK);
  EXPECT_TRUE(debug.Contains("Nbre de liens au début du Run: 3"));
  QVRRawCollPV kept;
  ASSERT_EQ(graph->GetRegions(kept), 2);
  // Region 2 went into region 3: region 1 keeps one link, to the survivor.
  EXPECT_EQ(kept[2], m_mesh->Region(3));
  EXPECT_EQ(m_mesh->Region(1)->GetNbLinks(), 1);
  EXPECT_EQ(m_mesh->Region(3)->GetNbLinks(), 1);
  graph.reset();
  // Destroying the graph also takes its links off the surviving regions.
  EXPECT_EQ(m_mesh->Region(1)->GetNbLinks(), 0);
  Survivors(kept);
}

TEST_P(QVRTqmRegionAdjacencyGraphTest, GroupsWithoutLinkEndWithoutSmallestLink) {
  Build(4, {0.0, 1.0, 2.0, 3.0});
  QVRRawCollPV regions = m_mesh->RegionList();
  std::unique_ptr<QVRTqmRegionAdjacencyGraph> graph = Graph(regions);
  // With no target and no limit the run aims for one region. After 1-2 and 3-4 have merged, two
  // regions remain with no link between them, so the search for a smallest link fails.
  graph->SetMaxRegionsAndDistance(-1, 0.0);
  graph->AddLink(m_mesh->Region(1), m_mesh->Region(2));
  graph->AddLink(m_mesh->Region(3), m_mesh->Region(4));
  QVRTestDebugCapture debug;
  EXPECT_EQ(graph->Run(), QVRDylDiag_OperationFailed);
  EXPECT_TRUE(debug.Contains("::FindSmallestLink(...)"));
  // A second run on the stuck graph fails the same way, and the two merged regions can still be
  // fetched afterwards.
  EXPECT_EQ(graph->Run(), QVRDylDiag_OperationFailed);
  QVRRawCollPV kept;
  EXPECT_EQ(graph->GetRegions(kept), 2);
  graph.reset();
  Survivors(kept);
}

TEST_P(QVRTqmRegionAdjacencyGraphTest, PartialModeMergesArtefactsIntoTheirCheapestNeighbour) {
  // The artefact's links weigh 2 x 1 = 2 to region 1 and 2 x 4 = 8 to region 3. Only the first is
  // merged, giving 8 + 8 = 16 triangles, and region 3 stays because no artefact is left.
  Build(3, {0.0, 1.0, 5.0});
  m_mesh->Region(2)->SetArtefact(1);
  QVRRawCollPV regions = m_mesh->RegionList();
  std::unique_ptr<QVRTqmRegionAdjacencyGraph> graph = Graph(regions);
  graph->SetPartialMode();
  LinkNeighbours(*graph);
  QVRTestDebugCapture debug;
  ASSERT_EQ(graph->Run(), QVRDylDiag_OK);
  EXPECT_TRUE(debug.Contains("----> Changement de mode"));
  QVRRawCollPV kept;
  ASSERT_EQ(graph->GetRegions(kept), 2);
  // The cheapest link of the artefact is the one to region 1 (its first end, absorbed): the
  // artefact's region object survives, no longer flagged.
  EXPECT_EQ(kept[1], m_mesh->Region(2));
  EXPECT_EQ(m_mesh->Region(2)->IsArtefact(), 0);
  EXPECT_EQ(m_mesh->Region(2)->GetSize(), 16u);
  graph.reset();
  Survivors(kept);
}

TEST_P(QVRTqmRegionAdjacencyGraphTest, QuadricFitsWeighThePlanarRegions) {
  Build(3, {0.0, 0.0, 0.0});
  QVRRawCollPV regions = m_mesh->RegionList();
  // The Graph helper is not used here because it turns quadric fitting off, which is what this
  // test needs on.
  QVRTqmRegionAdjacencyGraph* raw = GetParam() ? QVRTqmCreateRegionAdjacencyGraph(m_mesh->Mesh(), regions, 0.0, 30.0)
                                               : QVRTqmCreateRegionAdjacencyGraph(m_mesh->Polygon(), regions, 0.0, 30.0);
  std::unique_ptr<QVRTqmRegionAdjacencyGraph> graph(raw);
  graph->SetNormalizationCoeff(0.01);
  graph->SetMaxRegionsAndDistance(1, 0.0);
  graph->SetVerbose(0);
  LinkNeighbours(*graph);
  QVRTestDebugCapture debug;
  ASSERT_EQ(graph->Run(), QVRDylDiag_OK);
  EXPECT_TRUE(debug.Contains("Fitting des régions par des quadriques..."));
  QVRRawCollPV kept;
  ASSERT_EQ(graph->GetRegions(kept), 1);
  auto* survivor = static_cast<QVRTqmMeshRegionImpl*>(kept[1]);
  // All three columns of 8 triangles end up in the one survivor, which must carry a fitted
  // surface.
  EXPECT_EQ(survivor->GetSize(), 24u);
  ASSERT_NE(survivor->GetQuadricSurface(), nullptr);
  double* xyz = nullptr;
  int count = -1;
  survivor->GetVerticesCoordinates(xyz, count);
  EXPECT_EQ(xyz, nullptr);  // freed after a successful run
  graph.reset();
  Survivors(kept);
}

INSTANTIATE_TEST_SUITE_P(BothMeshKinds, QVRTqmRegionAdjacencyGraphTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "PolyMesh" : "FyrPoly"; });

// The casts pick the overload, since a bare nullptr would fit both. No fixture is needed because
// there is no mesh.
TEST(QVRTqmRegionAdjacencyGraphFactoryTest, NullMeshGivesNoGraph) {
  QVRRawCollPV regions;
  EXPECT_EQ(QVRTqmCreateRegionAdjacencyGraph(static_cast<QVRFyrPolygon*>(nullptr), regions, 0.0, 30.0), nullptr);
  EXPECT_EQ(QVRTqmCreateRegionAdjacencyGraph(static_cast<QVRIPolyMesh*>(nullptr), regions, 0.0, 30.0), nullptr);
}

}  // namespace
