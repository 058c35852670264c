/*
 * Checks the building blocks of the quad cover graph: edge records, the pointer lists that hold
 * them, the graph, the mesh helpers and the disjoint sets. Lists and searches count positions from
 * 1, and a search answers 0 when nothing matches. Lists hold pointers, so tests that fill one with
 * new records free them with QVRTqmFreeEdges, while the list tests point into a vector that
 * outlives the checks. The edge comparator never reports equality, and both its own test and the
 * sorting test are written around that.
 */
#include "QVRDisjointSets.h"
#include "QVRTqmQuadCoverGraph.h"
#include "QVRTqmQuadCoverMeshUtil.h"

#include "QVRIPolyMesh.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

// Copies the vertex pairs out in list order, so that tests compare values and not the addresses of
// records.
std::vector<std::pair<int, int>> Pairs(const QVRTqmListOfEdge& list) {
  std::vector<std::pair<int, int>> out;
  for (const QVRTqmQuadCoverEdge* e : list) out.emplace_back(e->_Min, e->_Max);
  return out;
}

TEST(QVRTqmQuadCoverEdgeTest, RecordsKeepTheirPairOrderedAndSearchesMatchPairs) {
  QVRTqmQuadCoverEdge e(9, 2, 1.5);
  EXPECT_EQ(e._Min, 2);
  EXPECT_EQ(e._Max, 9);
  EXPECT_EQ(e._Mark, -1);
  // Sorts the new pair as the constructor does and leaves the length at 1.5.
  e.SetVertices(7, 3);
  EXPECT_EQ(e._Min, 3);
  EXPECT_EQ(e._Max, 7);
  EXPECT_EQ(e._Length, 1.5);

  QVRTqmListOfEdge list;
  list.Append(new QVRTqmQuadCoverEdge(1, 2, 1.0));
  list.Append(new QVRTqmQuadCoverEdge(3, 7, 1.0));
  list.Append(new QVRTqmQuadCoverEdge(7, 3, 2.0));
  // Positions 2 and 3 hold the same pair; the search ignores the length and stops at the first.
  EXPECT_EQ(FindEdgeInList(QVRTqmQuadCoverEdge(7, 3, 0.0), list), 2);
  EXPECT_EQ(FindEdgeInList(QVRTqmQuadCoverEdge(1, 3, 0.0), list), 0);
  // Here the length has to match as well, so position 2 with length 1.0 is passed over.
  EXPECT_EQ(FindEdgeWithLength(QVRTqmQuadCoverEdge(3, 7, 2.0), list), 3);
  // The length is compared without tolerance: a difference of 1e-12 already prevents a match,
  // unlike in CompareEdgesByLength, which treats lengths within 1e-5 as tied.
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
  // In the third case the lengths differ by 1e-6, which is a tie, so the smaller vertices decide:
  // 2 before 3 gives -1. Two identical records give 1, which means that swapping the arguments
  // does not swap the answer there.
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
  // The same pair as the first edge, so it is dropped despite its different length.
  graph.AddEdge({5, 3, 2.0});
  graph.AddEdge({7, 7, 1.0});
  EXPECT_EQ(Pairs(graph._Edges), (std::vector<std::pair<int, int>>{{3, 5}, {5, 7}}));
  std::vector<int> vertices;
  for (const int* v : graph._Vertices) vertices.push_back(*v);
  EXPECT_EQ(vertices, (std::vector<int>{3, 5, 7}));

  // The lists of edges per vertex are built after the last AddEdge and before GetEdgesOfVertex is
  // asked.
  graph.buildVertexEdgesList(nullptr);
  QVRTqmListOfEdge out;
  graph.GetEdgesOfVertex(5, out, nullptr);
  EXPECT_EQ(Pairs(out), (std::vector<std::pair<int, int>>{{3, 5}, {5, 7}}));
  QVRTqmFreeEdges(out);
  // Vertex 11 is not in the graph, and the list, emptied just before, stays empty.
  graph.GetEdgesOfVertex(11, out, nullptr);
  EXPECT_TRUE(out.IsEmpty());
}

TEST(QVRTqmQuadCoverGraphTest, SetFromEdgeListReplacesEdgesAndVertices) {
  QVRTqmQuadCoverGraph graph;
  graph.AddEdge({1, 2, 1.0});
  QVRTqmListOfEdge edges;
  edges.Append(new QVRTqmQuadCoverEdge(4, 6, 0.0));
  // The repeat is deliberate. SetFromEdgeList takes the list as it is and keeps both records,
  // whereas AddEdge would drop the second.
  edges.Append(new QVRTqmQuadCoverEdge(4, 6, 0.0));
  edges.Append(new QVRTqmQuadCoverEdge(6, 8, 0.0));
  graph.SetFromEdgeList(edges);
  EXPECT_EQ(Pairs(graph._Edges), Pairs(edges));
  EXPECT_EQ(graph.FindVertex(1), 0);
  // The vertices are now 4, 6, 8, each listed once, so 6 is at position 2 and the earlier vertex 1
  // is gone.
  EXPECT_EQ(graph.FindVertex(6), 2);
  EXPECT_EQ(graph.FindEdge({6, 4, 0.0}), 1);
  // The graph leaves the source list intact, so the test still has to free its records.
  QVRTqmFreeEdges(edges);
}

TEST(QVRTqmQuadCoverMeshUtilTest, EdgeListHoldsEveryEdgeOnceBySmallerVertex) {
  struct Case {
    const char* name;
    QVRTestMesh mesh;
    std::vector<std::pair<int, int>> expected;
  };
  // The second mesh has 3 + 3 - 1 = 5 edges because the side 2-3 is shared. The expected pairs
  // also fix the order: by smaller vertex, then by larger.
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
  // Two by two cells give nine vertices in three rows, with number 5 in the middle.
  QVRIPolyMesh* grid = QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Rectangle(2, 2, 2.0, 2.0));
  QVRTqmQuadCoverMeshUtil util(nullptr, grid);
  QVRTqmListOfEdge edges;
  BuildMeshEdgeList(grid, edges);
  QVRTqmQuadCoverGraph graph;
  std::vector<int> index(grid->GetNbVertices(), -1);
  util.BuildEdgeLengthGraph(edges, graph, index.data());
  EXPECT_EQ(graph._Vertices.Size(), grid->GetNbVertices());
  for (const QVRTqmQuadCoverEdge* e : graph._Edges) {
    // Only the centre vertex 5 is inner, and every edge touches the border.
    EXPECT_DOUBLE_EQ(e->_Length, 0.0001);
  }
  double border = 0.0, centre = -1.0;
  util.ComputeAngleDefect(1, border);
  util.ComputeAngleDefect(5, centre);
  EXPECT_DOUBLE_EQ(border, 1.0);
  // The corners round the centre add up to a full turn, so its normalised defect is 1 - 1 = 0, up
  // to rounding.
  EXPECT_NEAR(centre, 0.0, 1e-8);
  int vertex = -7;
  util.FindMaxAngleDefectVertex(grid->GetNbVertices(), vertex);
  // Vertex 1 lies on the border and has defect 1.0, well above the centre's 0.
  EXPECT_EQ(vertex, 1);
  QVRTqmFreeEdges(edges);
  grid->Release();

  // The apex of a regular tetrahedron has three corners of 60 degrees: defect 1 - pi / 2 pi.
  const double s = 1.0 / std::sqrt(2.0);
  // With s = 1 / sqrt(2) all edges have length 2: 1-2 runs straight along x, and 1-3 is sqrt(1 + 1
  // + (2s)^2) = sqrt(4). Equal edges are what make each corner 60 degrees.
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
  QVRDisjointSets sets(6);
  sets.Join(4, 2);
  sets.Join(5, 4);
  sets.Join(3, 1);
  const int expected[6] = {0, 1, 2, 1, 2, 2};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(sets.Find(i), expected[i]) << i;
  // Joins {2, 4, 5} with {1, 3}. The representative becomes 1, the lowest of all five, although
  // neither argument of the call is 1.
  sets.Join(5, 3);
  EXPECT_EQ(sets.Find(2), 1);
}

using QVRTqmQuadCoverListDeathTest = ::testing::Test;

TEST_F(QVRTqmQuadCoverListDeathTest, PositionsOutsideTheListStopTheProcess) {
  QVRTqmListOfEdge list;
  QVRTqmQuadCoverEdge e(1, 2, 0.0);
  list.InsertAt(1, &e);
  // With one element, inserting is allowed at 1 and 2 but reading only at 1. EXPECT_DEATH runs its
  // statement in a child process, so the list here is unchanged afterwards. The message is a
  // regular expression, hence the escaped plus sign.
  EXPECT_DEATH(list.InsertAt(0, &e), "iPos >= 1 && iPos <= _Size\\+1");
  EXPECT_DEATH(list.InsertAt(3, &e), "iPos >= 1 && iPos <= _Size\\+1");
  EXPECT_DEATH((void)list[2], "iPos > 0 && iPos <= _Size");
}

TEST(QVRTqmQuadCoverListTest, InlineBlockGrowsByDoublingAndComesBack) {
  // The list will hold addresses of these records, so the vector is filled completely first;
  // growing it later would move them.
  std::vector<QVRTqmQuadCoverEdge> records;
  for (int i = 0; i < 25; ++i) records.emplace_back(i, i + 1, 0.0);
  QVRTqmListOfEdge list;
  EXPECT_EQ(list.GetCapacity(), 10);
  for (int i = 0; i < 10; ++i) list.Append(&records[i]);
  EXPECT_EQ(list.GetCapacity(), 10);
  list.Append(&records[10]);
  EXPECT_EQ(list.GetCapacity(), 20) << "the 11th moves the list to a heap block of 20";
  for (int i = 11; i < 25; ++i) list.Append(&records[i]);
  // The 21st record doubles the block from 20 to 40, which has room for all 25.
  EXPECT_EQ(list.GetCapacity(), 40);
  for (int i = 1; i <= 25; ++i) ASSERT_EQ(list[i], &records[i - 1]);
  // Insertion and removal keep the order of the others.
  list.InsertAt(1, &records[24]);
  // The first insertion made 26 elements, so this one goes to position 27, just behind the last.
  list.InsertAt(list.Size() + 1, &records[0]);
  EXPECT_EQ(list[1], &records[24]);
  EXPECT_EQ(list[2], &records[0]);
  EXPECT_EQ(list[27], &records[0]);
  list.RemovePosition(1);
  // Removing position 1 moved the others down by one, so the record appended at 27 is now at 26.
  list.RemovePosition(26);
  for (int i = 1; i <= 25; ++i) ASSERT_EQ(list[i], &records[i - 1]);
  // A copy into a small list gets a block of exactly the source's size; the records are shared.
  QVRTqmListOfEdge copy(3);
  // A requested size below 10 still gives the inline block of 10; the list of 50 at the end gets
  // what it asks for.
  EXPECT_EQ(copy.GetCapacity(), 10);
  copy = list;
  EXPECT_EQ(copy.Size(), 25);
  EXPECT_EQ(copy.GetCapacity(), 25);
  EXPECT_EQ(copy[7], list[7]);
  // Without an argument the elements go but the block of 40 stays for reuse; passing 1 also gives
  // up the block and returns to the inline 10.
  list.RemoveAll();
  EXPECT_EQ(list.GetCapacity(), 40);
  list.RemoveAll(1);
  EXPECT_EQ(list.Size(), 0);
  EXPECT_EQ(list.GetCapacity(), 10);
  QVRTqmListOfVertex large(50);
  EXPECT_EQ(large.GetCapacity(), 50);
}

TEST(QVRTqmQuadCoverListTest, QuickSortOrdersByTheComparator) {
  // Lengths with ties (within 1e-5) that the comparator ranks by pair; it never answers 0.
  std::vector<QVRTqmQuadCoverEdge> records;
  const double lengths[] = {3.0, 1.0, 2.0, 1.0 + 1e-7, 0.5, 2.0, 7.0, 1.0, 0.0, 0.0, 4.0, 2.5, 6.0, 1.5};
  // Since 5 and 14 have no common factor, (i * 5) % 14 takes 14 different values. Together with 14
  // - i this gives different pairs, for example (14, 20) for i = 0 and (13, 25) for i = 1.
  for (int i = 0; i < 14; ++i) records.emplace_back(14 - i, 20 + (i * 5) % 14, lengths[i]);
  records.emplace_back(14, 20 + (0 * 5) % 14, 3.0);  // the same pair and length as the first
  QVRTqmListOfEdge list;
  // Taken by reference after the last emplace_back, so the stored addresses stay valid.
  for (QVRTqmQuadCoverEdge& e : records) list.Append(&e);
  list.QuickSort(CompareEdgesByLength);
  ASSERT_EQ(list.Size(), static_cast<int>(records.size()));
  std::vector<const QVRTqmQuadCoverEdge*> seen;
  for (int i = 1; i <= list.Size(); ++i) {
    seen.push_back(list[i]);
    // The comparator answers 1 for equal records whichever comes first, so the check for -1 could
    // not hold for them.
    if (i > 1 && list[i - 1]->SamePair(*list[i])) continue;  // equal records: either order
    if (i > 1) {
      EXPECT_EQ(CompareEdgesByLength(list[i - 1], list[i]), -1) << "position " << i;
    }
  }
  // Sorting the addresses brings a repeated one next to its twin. With the size already checked,
  // no repeats means that no record was lost or stored twice during the sort.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end()) << "every record once";
}

TEST(QVRTqmQuadCoverGraphTest, SearchesReadTheListsAsTheyAre) {
  QVRTqmQuadCoverGraph graph;
  graph.AddEdge(QVRTqmQuadCoverEdge(3, 5, 1.0));
  graph.AddEdge(QVRTqmQuadCoverEdge(5, 7, 1.0));
  // A user empties the public edge list: the graph no longer finds the pairs and takes them anew.
  QVRTqmFreeEdges(graph._Edges);
  EXPECT_EQ(graph.FindEdge(QVRTqmQuadCoverEdge(3, 5, 0.0)), 0);
  // Stored although the pair was added before: repeats are judged by what the edge list holds now,
  // not by what it once held.
  graph.AddEdge(QVRTqmQuadCoverEdge(5, 7, 2.0));
  ASSERT_EQ(graph._Edges.Size(), 1);
  EXPECT_EQ(graph.FindEdge(QVRTqmQuadCoverEdge(7, 5, 0.0)), 1);
  // Records put in by hand are found too.
  graph._Edges.InsertAt(1, new QVRTqmQuadCoverEdge(1, 3, 0.0));
  EXPECT_EQ(graph.FindEdge(QVRTqmQuadCoverEdge(3, 1, 0.0)), 1);
  // The record inserted at the front has pushed this edge from position 1 to 2.
  EXPECT_EQ(graph.FindEdge(QVRTqmQuadCoverEdge(5, 7, 0.0)), 2);
  QVRTqmFreeVertices(graph._Vertices);
  // Vertices are looked up in their own list: the edge (1, 3) is still there, yet vertex 3 is no
  // longer found.
  EXPECT_EQ(graph.FindVertex(3), 0);
}

}  // namespace
