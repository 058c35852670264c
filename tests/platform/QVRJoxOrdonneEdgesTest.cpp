/*
 * Checks that OrdonneEdges puts a loose list of mesh edges into walking order and tells, by its
 * result and the closed flag, whether they form one chain. The edges bound no face, so the end
 * vertices and the tolerance decide what follows what. The cases go from one shuffled loop through
 * open, split, empty and null input to ends that meet only by distance. List positions count from
 * 1.
 */
#include "QVRJoxOrdonneEdges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "QVRDylMesh.h"

namespace {

// Lone edges of a mesh between numbered points on a circle.
class EdgeChain {
public:
  // The points lie on y = x * x, so no two coincide: 0, 1, 2 and 3 give (0, 0), (1, 1), (2, 4) and
  // (3, 9).
  explicit EdgeChain(int points) : m_mesh(QVRDylCreateMesh()) {
    for (int k = 0; k < points; ++k) m_vertices.push_back(m_mesh->CreateVertex(QVRMathPoint(k, k * k, 0.0)));
  }
  ~EdgeChain() { m_mesh->Release(); }
  QVRDylEdge* Edge(int a, int b) { return m_mesh->CreateEdge(m_vertices[a], m_vertices[b]); }
  QVRDylVertex* Vertex(int k) { return m_vertices[k]; }

private:
  QVRDylMesh* m_mesh;
  std::vector<QVRDylVertex*> m_vertices;
};

TEST(QVRJoxOrdonneEdgesTest, ShuffledEdgesAreChainedHeadToTail) {
  EdgeChain c(5);
  QVRListPtrQVRDylEdge in, out;
  // The loop 0-1-2-3-4-0 listed out of order and with mixed directions.
  in.Append(c.Edge(0, 1));
  // Runs against the loop, so the ordering has to match an edge by either end.
  in.Append(c.Edge(3, 2));
  in.Append(c.Edge(4, 0));
  in.Append(c.Edge(1, 2));
  in.Append(c.Edge(3, 4));
  int closed = 0;
  ASSERT_EQ(OrdonneEdges(in, out, closed, 0.0), QVRDylDiag_OK);
  EXPECT_EQ(closed, 1);
  ASSERT_EQ(out.Size(), 5);
  EXPECT_EQ(out[1], in[1]);
  EXPECT_EQ(out[2], in[4]) << "continues from the end of the first edge";
  for (int k = 1; k <= 5; ++k) {
    const QVRDylEdge* e = out[k];
    // For k = 5 this wraps to out[1], which checks the closing joint too.
    const QVRDylEdge* f = out[k % 5 + 1];
    const bool meet = e->GetStartVertex() == f->GetStartVertex() || e->GetStartVertex() == f->GetEndVertex() ||
                      e->GetEndVertex() == f->GetStartVertex() || e->GetEndVertex() == f->GetEndVertex();
    EXPECT_TRUE(meet) << "edges " << k << " and " << k % 5 + 1;
  }
}

TEST(QVRJoxOrdonneEdgesTest, OpenChainsSplitChainsAndBadInput) {
  EdgeChain c(6);
  struct Case {
    std::string name;
    std::vector<std::pair<int, int>> edges;
    QVRDylDiag expected;
    // Both are checked on failure as well: for two loops the call fails, yet out holds three of
    // the six edges.
    int closed, size;
  } cases[] = {{"open chain from its middle", {{1, 2}, {0, 1}, {2, 3}}, QVRDylDiag_OK, 0, 3},
               {"two loops", {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 3}}, QVRDylDiag_OpenEdgeChain, 0, 3},
               {"empty", {}, QVRDylDiag_NullEdge, 0, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    QVRListPtrQVRDylEdge in, out;
    for (auto [a, b] : k.edges) in.Append(c.Edge(a, b));
    // 7 is neither outcome, so the check below shows that closed is written even when the call
    // fails.
    int closed = 7;
    EXPECT_EQ(OrdonneEdges(in, out, closed, 0.0), k.expected);
    EXPECT_EQ(closed, k.closed);
    EXPECT_EQ(out.Size(), k.size);
  }
  QVRListPtrQVRDylEdge withNull, out;
  withNull.Append(nullptr);
  int closed = 0;
  EXPECT_EQ(OrdonneEdges(withNull, out, closed, 0.0), QVRDylDiag_NullEdge);
}

TEST(QVRJoxOrdonneEdgesTest, EndsWithinTheToleranceMeet) {
  QVRDylMesh* mesh = QVRDylCreateMesh();
  QVRDylVertex* a = mesh->CreateVertex(QVRMathPoint(0, 0, 0));
  QVRDylVertex* b = mesh->CreateVertex(QVRMathPoint(1, 0, 0));
  // Lies 0.0005 from b, so the two edges join at tolerance 0.001 but not at 0.0001, though they
  // share no vertex.
  QVRDylVertex* b2 = mesh->CreateVertex(QVRMathPoint(1, 0.0005, 0));
  QVRDylVertex* c = mesh->CreateVertex(QVRMathPoint(1, 1, 0));
  QVRListPtrQVRDylEdge in, out;
  in.Append(mesh->CreateEdge(a, b));
  in.Append(mesh->CreateEdge(b2, c));
  int closed = 0;
  EXPECT_EQ(OrdonneEdges(in, out, closed, 0.001), QVRDylDiag_OK);
  EXPECT_EQ(out.Size(), 2);
  EXPECT_EQ(OrdonneEdges(in, out, closed, 0.0001), QVRDylDiag_OpenEdgeChain);
  mesh->Release();
}

}  // namespace
