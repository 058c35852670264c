/*
 * Checks the edge table built from a flat list of 0-based triangle corners. The test builds the
 * table for a row of cases, walks it with ForEach to total edges and sides, then looks up chosen
 * edges with At. The expected values fix forward as a side that runs from the lower vertex number
 * to the higher: triangle 0, 1, 2 runs edge 0-2 from 2 to 0, so it is false.
 */
#include "QVRParamEdgeUses.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct EdgeExpectation {
  int a, b;
  int count;
  int first, second;            // triangles, -1 when none
  bool firstForward, secondForward;
};

struct EdgeUsesCase {
  const char* name;
  int vertexCount;
  std::vector<int> triangles;
  int edges;
  std::vector<EdgeExpectation> expected;
};

std::vector<EdgeUsesCase> Cases() {
  return {
      {"one triangle", 3, {0, 1, 2}, 3,
       {{0, 1, 1, 0, -1, true, false}, {1, 2, 1, 0, -1, true, false}, {2, 0, 1, 0, -1, false, false}}},
      {"two triangles run the shared edge both ways", 4, {0, 1, 2, 0, 2, 3}, 5,
       {{2, 0, 2, 0, 1, false, true}, {0, 3, 1, 1, -1, false, false}, {1, 2, 1, 0, -1, true, false}}},
      {"three triangles on an edge keep the first two", 5, {3, 1, 0, 1, 3, 2, 4, 3, 1}, 7,
       {{1, 3, 3, 0, 1, false, true}, {0, 3, 1, 0, -1, true, false}, {4, 1, 1, 2, -1, true, false}}},
      {"a repeated edge run the same way", 4, {0, 1, 2, 1, 0, 3, 0, 1, 3}, 5,
       {{0, 1, 3, 0, 1, true, false}, {1, 3, 2, 1, 2, false, true}}},
      {"vertices without edges", 9, {8, 2, 5}, 3,
       {{5, 8, 1, 0, -1, true, false}, {2, 8, 1, 0, -1, false, false}}},
  };
}

TEST(QVRParamEdgeUsesTest, ListsTheTrianglesOnEveryEdge) {
  for (const EdgeUsesCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const QVRParamEdgeUses uses(c.triangles, c.vertexCount);
    int edges = 0, sides = 0;
    uses.ForEach([&](const QVRParamEdgeUses::Use& use) {
      ++edges;
      sides += use.count;
    });
    EXPECT_EQ(edges, c.edges);
    // Every corner starts one side, so the counts add up to the length of the list even though a
    // use stores just two triangles: with three triangles on edge 1-3, six edges of count 1 and
    // one of count 3 give 9.
    EXPECT_EQ(sides, static_cast<int>(c.triangles.size()));
    for (const EdgeExpectation& e : c.expected) {
      SCOPED_TRACE(std::to_string(e.a) + "-" + std::to_string(e.b));
      // Both orders of the ends must give the same record, with the same forward flags.
      for (const QVRParamEdgeUses::Use* use : {&uses.At(e.a, e.b), &uses.At(e.b, e.a)}) {
        EXPECT_EQ(use->count, e.count);
        EXPECT_EQ(use->triangle[0], e.first);
        EXPECT_EQ(use->triangle[1], e.second);
        EXPECT_EQ(use->forward[0], e.firstForward);
        if (e.second >= 0) {
          EXPECT_EQ(use->forward[1], e.secondForward);
        }
      }
    }
  }
}

}  // namespace
