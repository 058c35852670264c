#include "QVRTqmDisjointSets.h"
#include "QVRTqmQuadCoverGraph.h"
#include "QVRTqmQuadCoverMeshUtil.h"

#include "QVRIPolyMesh.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace {

std::vector<std::pair<int, int>> Pairs(const QVRTqmListOfEdge& list) {
  std::vector<std::pair<int, int>> out;
  for (const QVRTqmQuadCoverEdge* e : list.Vector()) out.emplace_back(e->_Min, e->_Max);
  return out;
}

TEST(QVRTqmQuadCoverEdgeTest, RecordsKeepTheirPairOrderedAndSearchesMatchPairs) {
  QVRTqmQuadCoverEdge e(9, 2, 1.5);
  EXPECT_EQ(e._Min, 2);
  EXPECT_EQ(e._Max, 9);
  EXPECT_EQ(e._Mark, -1);
  e.SetVertices(7, 3);
  EXPECT_EQ(e._Min, 3);
  EXPECT_EQ(e._Max, 7);
  EXPECT_EQ(e._Length, 1.5);

  QVRTqmListOfEdge list;
  list.Append(new QVRTqmQuadCoverEdge(1, 2, 1.0));
  list.Append(new QVRTqmQuadCoverEdge(3, 7, 1.0));
  list.Append(new QVRTqmQuadCoverEdge(7, 3, 2.0));
  EXPECT_EQ(FindEdgeInList(QVRTqmQuadCoverEdge(7, 3, 0.0), list), 2);
  EXPECT_EQ(FindEdgeInList(QVRTqmQuadCoverEdge(1, 3, 0.0), list), 0);
  EXPECT_EQ(FindEdgeWithLength(QVRTqmQuadCoverEdge(3, 7, 2.0), list), 3);
  EXPECT_EQ(FindEdgeWithLength(QVRTqmQuadCoverEdge(1, 2, 1.0 + 1e-12), list), 0);
  QVRTqmFreeEdges(list);
  EXPECT_EQ(list.Size(), 0);
}

TEST(QVRTqmQuadCoverEdgeTest, ComparisonRanksByLengthThenByPairAndNeverReportsEquality) {
  struct Case {
    const char* name;
    QVRTqmQuadCoverEdge a, b;
    int expected;
  };
  const Case cases[] = {
      {"shorter first", {1, 2, 1.0}, {3, 4, 2.0}, -1},
      {"longer after", {1, 2, 2.0}, {3, 4, 1.0}, 1},
      {"tie within 1e-5 by smaller vertex", {2, 9, 1.0}, {3, 4, 1.000001}, -1},
      {"tie by larger vertex", {3, 9, 1.0}, {3, 4, 1.0}, 1},
      {"both zero by pair", {1, 5, 0.0}, {1, 6, 0.0}, -1},
      {"same pair and length", {1, 5, 1.0}, {1, 5, 1.0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CompareEdgesByLength(&c.a, &c.b), c.expected);
  }
}

TEST(QVRTqmQuadCoverGraphTest, AddEdgeDropsRepeatsAndLoopsAndListsVerticesOnce) {
  QVRTqmQuadCoverGraph graph;
  graph.AddEdge({3, 5, 1.0});
  graph.AddEdge({5, 7, 1.0});
  graph.AddEdge({5, 3, 2.0});
  graph.AddEdge({7, 7, 1.0});
  EXPECT_EQ(Pairs(graph._Edges), (std::vector<std::pair<int, int>>{{3, 5}, {5, 7}}));
  std::vector<int> vertices;
  for (const int* v : graph._Vertices.Vector()) vertices.push_back(*v);
  EXPECT_EQ(vertices, (std::vector<int>{3, 5, 7}));

  graph.buildVertexEdgesList(nullptr);
  QVRTqmListOfEdge out;
  graph.GetEdgesOfVertex(5, out, nullptr);
  EXPECT_EQ(Pairs(out), (std::vector<std::pair<int, int>>{{3, 5}, {5, 7}}));
  QVRTqmFreeEdges(out);
  graph.GetEdgesOfVertex(11, out, nullptr);
  EXPECT_TRUE(out.IsEmpty());
}

TEST(QVRTqmQuadCoverGraphTest, SetFromEdgeListReplacesEdgesAndVertices) {
  QVRTqmQuadCoverGraph graph;
  graph.AddEdge({1, 2, 1.0});
  QVRTqmListOfEdge edges;
  edges.Append(new QVRTqmQuadCoverEdge(4, 6, 0.0));
  edges.Append(new QVRTqmQuadCoverEdge(4, 6, 0.0));
  edges.Append(new QVRTqmQuadCoverEdge(6, 8, 0.0));
  graph.SetFromEdgeList(edges);
  EXPECT_EQ(Pairs(graph._Edges), Pairs(edges));
  EXPECT_EQ(graph.FindVertex(1), 0);
  EXPECT_EQ(graph.FindVertex(6), 2);
  EXPECT_EQ(graph.FindEdge({6, 4, 0.0}), 1);
  QVRTqmFreeEdges(edges);
}

TEST(QVRTqmQuadCoverMeshUtilTest, EdgeListHoldsEveryEdgeOnceBySmallerVertex) {
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    std::vector<std::pair<int, int>> expected;
  };
  const Case cases[] = {
      {"one triangle", QVRTestMeshes::Triangle(), {{1, 2}, {1, 3}, {2, 3}}},
      {"two triangles", {"two", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{1, 2, 3}, {3, 2, 4}}},
       {{1, 2}, {1, 3}, {2, 3}, {2, 4}, {3, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(c.mesh);
    QVRTqmListOfEdge edges;
    BuildMeshEdgeList(mesh, edges);
    EXPECT_EQ(Pairs(edges), c.expected);
    QVRTqmFreeEdges(edges);
    mesh->Release();
  }
}

TEST(QVRTqmQuadCoverMeshUtilTest, BorderEdgesGetATenthOfTheResolutionAndAngleDefectsAreNormalised) {
  QVRIPolyMesh* grid = QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Rectangle(2, 2, 2.0, 2.0));
  QVRTqmQuadCoverMeshUtil util(nullptr, grid);
  QVRTqmListOfEdge edges;
  BuildMeshEdgeList(grid, edges);
  QVRTqmQuadCoverGraph graph;
  std::vector<int> index(grid->GetNbVertices(), -1);
  util.BuildEdgeLengthGraph(edges, graph, index.data());
  EXPECT_EQ(graph._Vertices.Size(), grid->GetNbVertices());
  for (const QVRTqmQuadCoverEdge* e : graph._Edges.Vector()) {
    // Only the centre vertex 5 is inner, and every edge touches the border.
    EXPECT_DOUBLE_EQ(e->_Length, 0.0001);
  }
  double border = 0.0, centre = -1.0;
  util.ComputeAngleDefect(1, border);
  util.ComputeAngleDefect(5, centre);
  EXPECT_DOUBLE_EQ(border, 1.0);
  EXPECT_NEAR(centre, 0.0, 1e-8);
  int vertex = -7;
  util.FindMaxAngleDefectVertex(grid->GetNbVertices(), vertex);
  EXPECT_EQ(vertex, 1);
  QVRTqmFreeEdges(edges);
  grid->Release();

  // The apex of a regular tetrahedron has three corners of 60 degrees: defect 1 - pi / 2 pi.
  const double s = 1.0 / std::sqrt(2.0);
  QVRTestMesh regular{"regular tetrahedron", {{1, 0, -s}, {-1, 0, -s}, {0, 1, s}, {0, -1, s}},
                      {{1, 2, 3}, {1, 4, 2}, {1, 3, 4}, {2, 4, 3}}};
  QVRIPolyMesh* tetra = QVRTestMeshes::ToPolyMesh(regular);
  QVRTqmQuadCoverMeshUtil tetraUtil(nullptr, tetra);
  double apex = 0.0;
  tetraUtil.ComputeAngleDefect(1, apex);
  EXPECT_NEAR(apex, 0.5, 1e-8);
  tetra->Release();
}

TEST(QVRTqmDisjointSetsTest, SetsAreRepresentedByTheirLowestElement) {
  QVRTqmDisjointSets sets(6);
  sets.Join(4, 2);
  sets.Join(5, 4);
  sets.Join(3, 1);
  const int expected[6] = {0, 1, 2, 1, 2, 2};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(sets.Find(i), expected[i]) << i;
  sets.Join(5, 3);
  EXPECT_EQ(sets.Find(2), 1);
}

using QVRTqmQuadCoverListDeathTest = ::testing::Test;

TEST_F(QVRTqmQuadCoverListDeathTest, PositionsOutsideTheListStopTheProcess) {
  QVRTqmListOfEdge list;
  QVRTqmQuadCoverEdge e(1, 2, 0.0);
  list.InsertAt(1, &e);
  EXPECT_DEATH(list.InsertAt(0, &e), "iPos >= 1 && iPos <= _Size\\+1");
  EXPECT_DEATH(list.InsertAt(3, &e), "iPos >= 1 && iPos <= _Size\\+1");
  EXPECT_DEATH((void)list[2], "iPos > 0 && iPos <= _Size");
}

}  // namespace
