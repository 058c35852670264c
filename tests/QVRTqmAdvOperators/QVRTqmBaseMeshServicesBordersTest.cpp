/*
 * Checks the services that find and follow the borders of a mesh: one seed edge per hole, the
 * closed loop walked from a seed, the lists of border edges, vertices and faces, and the rows or
 * ring meshes around the holes. Detection fills a list of seeds; a seed then goes to the walk, and
 * ExpectClosedLoop compares the two lists that come back. Meshes built with Make stay with the
 * fixture, which releases them and compares the number of live meshes with that at the start.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "QVRTestBaseMeshes.h"
#include "QVRTestDebugCapture.h"
#include "QVRTestMeshes.h"
#include "QVRTqmBaseMeshBorders.h"
#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmBaseMeshServices2.h"
#include "QVRTqmServicesTestAccess.h"

#include "QVRDylMesh.h"
#include "QVRIPolyMesh.h"


namespace {

using Services = QVRTqmBaseMeshServices;

class BaseMeshTest : public ::testing::Test {
protected:
  void SetUp() override { m_liveMeshes = QVRDylMeshBase::GetNbLiveMeshes(); }
  void TearDown() override {
    // The releases come before the count, so a mesh that a service handed out and the test did not
    // release shows up as one too many.
    for (QVRDylMesh* mesh : m_meshes) mesh->Release();
    EXPECT_EQ(QVRDylMeshBase::GetNbLiveMeshes(), m_liveMeshes);
  }
  // The mesh stays with the fixture: a test uses the pointer but must not release it, as TearDown
  // does so.
  QVRDylMesh* Make(const QVRTestFaceMesh& mesh, unsigned seed = 0) {
    m_meshes.push_back(QVRTestBaseMeshes::ToBaseMesh(mesh, seed));
    return m_meshes.back();
  }
  // Found from the face counts alone, without the services under test, so it can serve as the
  // reference. A lone edge without a face is not counted.
  static std::vector<QVRDylEdge*> BorderEdges(QVRDylMesh* mesh) {
    QVRListPtrQVRDylEdge* edges = nullptr;
    mesh->GetEdges(edges);
    std::vector<QVRDylEdge*> border;
    for (QVRDylEdge* e : edges->Vector())
      if (e->GetNbFaces() == 1) border.push_back(e);
    return border;
  }

private:
  std::vector<QVRDylMesh*> m_meshes;
  int m_liveMeshes = 0;
};

// Edge k joins vertex k and k + 1, the last edge comes back to vertex 1, and every edge is on the
// border.
void ExpectClosedLoop(const QVRListPtrQVRDylEdge& edges, const QVRListPtrQVRDylVertex& vertices) {
  ASSERT_EQ(edges.Size(), vertices.Size());
  ASSERT_GT(edges.Size(), 0);
  for (int k = 1; k <= edges.Size(); ++k) {
    QVRDylVertex* a = vertices[k];
    // The lists count from 1. With 12 vertices, k = 11 gives 11 % 12 + 1 = 12 and k = 12 gives 12
    // % 12 + 1 = 1, which closes the loop.
    QVRDylVertex* b = vertices[k % vertices.Size() + 1];
    // A set, because an edge may be stored in either direction along the loop.
    std::set<QVRDylVertex*> ends{edges[k]->GetStartVertex(nullptr), edges[k]->GetEndVertex(nullptr)};
    EXPECT_EQ(ends, (std::set<QVRDylVertex*>{a, b})) << "edge " << k;
    EXPECT_EQ(edges[k]->GetTag(), 999);
  }
  std::set<QVRDylVertex*> distinct(vertices.Vector().begin(), vertices.Vector().end());
  EXPECT_EQ(static_cast<int>(distinct.size()), vertices.Size()) << "a loop passes each vertex once";
}

struct HoleCase {
  const char* name;
  QVRTestFaceMesh mesh;
  unsigned seed;
  std::vector<int> loopSizes;  // sorted
};

std::vector<HoleCase> HoleCases() {
  std::vector<HoleCase> cases;
  for (unsigned seed : {0u, 7u, 1234u}) {
    cases.push_back({"disc", QVRTestBaseMeshes::QuadGrid(3, 3), seed, {12}});
    cases.push_back({"annulus", QVRTestBaseMeshes::Annulus(), seed, {8, 16}});
    // The shared vertex has four border edges, two of each small hole. A walk that took the wrong
    // one there would run both holes into a single loop of 8, passing the vertex twice.
    cases.push_back({"two holes sharing a vertex", QVRTestBaseMeshes::TwoHolesSharingAVertex(), seed, {4, 4, 16}});
  }
  return cases;
}

TEST_F(BaseMeshTest, HoleSeedsGiveClosedLoopsCoveringEachBorderEdgeOnce) {
  for (const HoleCase& c : HoleCases()) {
    SCOPED_TRACE(std::string(c.name) + ", faces shuffled with seed " + std::to_string(c.seed));
    QVRDylMesh* mesh = Make(c.mesh, c.seed);
    QVRListPtrQVRDylEdge seeds;
    // -1 is no place in the seed list, so the check for at least 1 further down fails if the
    // service does not set it.
    int longest = -1;
    ASSERT_EQ(Services::DetectSeedHolesOfBaseMesh(mesh, seeds, longest), QVRDylDiag_OK);
    std::vector<int> sizes;
    // A multiset keeps repeats: an edge walked by two loops would count 2 and fail the check for
    // exactly 1.
    std::multiset<QVRDylEdge*> walked;
    int largest = 0;
    for (int s = 1; s <= seeds.Size(); ++s) {
      QVRListPtrQVRDylEdge edges;
      QVRListPtrQVRDylVertex vertices;
      ASSERT_EQ(Services::ComputeBorderOfEdges(seeds[s], edges, vertices), QVRDylDiag_OK);
      ExpectClosedLoop(edges, vertices);
      EXPECT_EQ(edges[1], seeds[s]) << "the loop starts at its seed";
      sizes.push_back(edges.Size());
      walked.insert(edges.Vector().begin(), edges.Vector().end());
      if (edges.Size() > largest) largest = edges.Size();
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, c.loopSizes);
    std::vector<QVRDylEdge*> border = BorderEdges(mesh);
    EXPECT_EQ(walked.size(), border.size());
    for (QVRDylEdge* e : border) EXPECT_EQ(walked.count(e), 1u);
    ASSERT_GE(longest, 1);
    QVRListPtrQVRDylEdge longestLoop;
    QVRListPtrQVRDylVertex longestVertices;
    Services::ComputeBorderOfEdges(seeds[longest], longestLoop, longestVertices);
    EXPECT_EQ(longestLoop.Size(), largest);

    QVRListPtrQVRDylEdge all;
    EXPECT_EQ(Services::compute_all_border_edges(mesh, all), 0);
    EXPECT_EQ(std::set<QVRDylEdge*>(all.Vector().begin(), all.Vector().end()),
              std::set<QVRDylEdge*>(border.begin(), border.end()));
    EXPECT_EQ(all.Size(), static_cast<int>(border.size()));
  }
}

// Both walks must give the same edges in the same order, also at the vertex where two holes meet
// and more than one border edge could come next.
TEST_F(BaseMeshTest, WalkWithoutMapGivesTheSameEdges) {
  QVRDylMesh* mesh = Make(QVRTestBaseMeshes::TwoHolesSharingAVertex(), 99);
  QVRListPtrQVRDylEdge seeds;
  int longest = 0;
  ASSERT_EQ(Services::DetectSeedHolesOfBaseMesh(mesh, seeds, longest), QVRDylDiag_OK);
  for (QVRDylEdge* seed : seeds.Vector()) {
    QVRListPtrQVRDylEdge edges, edgesOnly;
    QVRListPtrQVRDylVertex vertices;
    Services::ComputeBorderOfEdges(seed, edges, vertices);
    EXPECT_EQ(ComputeBorderOfEdges_(seed, edgesOnly, nullptr), QVRDylDiag_OK);
    EXPECT_EQ(edgesOnly.Vector(), edges.Vector());
  }
}

TEST_F(BaseMeshTest, HolesAreMetInEdgeListOrderAndTheFirstLongestWins) {
  // Three separate patches made one after the other: holes of 8, 12 and 12 edges.
  QVRTestFaceMesh small = QVRTestBaseMeshes::QuadGrid(2, 2), big = QVRTestBaseMeshes::QuadGrid(3, 3);
  QVRTestFaceMesh all{"three patches", {}, {}};
  double shift = 0.0;
  for (const QVRTestFaceMesh* part : {&small, &big, &big}) {
    // The number of points already stored shifts the face numbers: 0 for the first patch, 9 after
    // the 3 x 3 points of small, 25 after the 16 of the first big.
    int offset = static_cast<int>(all.points.size());
    for (QVRMathPoint p : part->points) all.points.emplace_back(p.x() + shift, p.y(), p.z());
    for (std::vector<int> f : part->faces) {
      for (int& v : f) v += offset;
      all.faces.push_back(f);
    }
    shift += 10.0;
  }
  QVRListPtrQVRDylEdge seeds;
  seeds.Append(nullptr);  // the seeds are appended after what the list holds
  int longest = 0;
  ASSERT_EQ(Services::DetectSeedHolesOfBaseMesh(Make(all), seeds, longest), QVRDylDiag_OK);
  EXPECT_EQ(seeds.Size(), 4);
  // The place counts the null entry too: 1 is null, 2 the hole of 8 edges, 3 and 4 those of 12.
  // The two longest are equal, so the first of them is reported.
  EXPECT_EQ(longest, 3);
}

TEST_F(BaseMeshTest, ClosedMeshHasNoHole) {
  QVRDylMesh* cube = Make(QVRTestBaseMeshes::CubeSurface());
  QVRListPtrQVRDylEdge seeds, edges;
  QVRListPtrQVRDylVertex vertices;
  QVRListPtrQVRDylFace faces;
  int longest = 5;
  EXPECT_EQ(Services::DetectSeedHolesOfBaseMesh(cube, seeds, longest), QVRDylDiag_OK);
  EXPECT_EQ(seeds.Size(), 0);
  EXPECT_EQ(longest, 0);
  EXPECT_EQ(Services::compute_all_border_edges(cube, edges), 0);
  EXPECT_EQ(Services::compute_all_border_vertices(cube, vertices), 0);
  EXPECT_EQ(Services::compute_all_border_faces(cube, faces), 0);
  EXPECT_TRUE(edges.IsEmpty() && vertices.IsEmpty() && faces.IsEmpty());
}

TEST_F(BaseMeshTest, WalkRefusals) {
  QVRDylMesh* grid = Make(QVRTestBaseMeshes::QuadGrid(3, 3));
  QVRListPtrQVRDylVertex* vertices = nullptr;
  grid->GetVertices(vertices);
  // Point 2 = (1, 0) lies on the border, point 6 = (1, 1) inside: the edge runs from 2 to 6.
  QVRDylEdge* inward = grid->FindEdge((*vertices)[2], (*vertices)[6]);
  ASSERT_NE(inward, nullptr);
  QVRDylMesh* lone = Make({"lone", {{0, 0, 0}}, {}});
  QVRListPtrQVRDylVertex* loneVertices = nullptr;
  lone->GetVertices(loneVertices);
  // An edge that starts and ends at the same vertex is a closed loop by itself, so the walk ends
  // after one edge and one vertex.
  QVRDylEdge* loop = lone->CreateEdge((*loneVertices)[1], (*loneVertices)[1]);

  struct Case {
    const char* name;
    QVRDylEdge* start;
    QVRDylDiag diag;
    int size;
  } cases[] = {{"null start", nullptr, QVRDylDiag_NullEdge, 0},
               {"end vertex inside the mesh", inward, QVRDylDiag_BorderWalkBlocked, 0},
               {"edge from a vertex to itself", loop, QVRDylDiag_OK, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRListPtrQVRDylEdge edges;
    QVRListPtrQVRDylVertex walked;
    // The list is not empty on entry. Sizes of 0 after a refusal, and 1 after the self-loop, show
    // that the walk drops what it held before.
    edges.Append(inward);
    QVRTestDebugCapture debug;
    EXPECT_EQ(Services::ComputeBorderOfEdges(c.start, edges, walked), c.diag);
    EXPECT_EQ(debug.Contains("ComputeBorderOfEdges"), c.diag != QVRDylDiag_OK);
    EXPECT_EQ(edges.Size(), c.size);
    EXPECT_EQ(walked.Size(), c.size);
  }
  QVRListPtrQVRDylEdge seeds;
  int longest = 3;
  EXPECT_EQ(Services::DetectSeedHolesOfBaseMesh(nullptr, seeds, longest), QVRDylDiag_NoMesh);
  EXPECT_EQ(longest, 0);
  QVRListPtrQVRDylEdge kept;
  kept.Append(inward);
  // Here the free function differs from the service, which empties the list on the same null
  // start.
  EXPECT_EQ(ComputeBorderOfEdges_(nullptr, kept, nullptr), QVRDylDiag_NullEdge);
  EXPECT_EQ(kept.Size(), 1) << "a null start leaves the list untouched";
  EXPECT_EQ(Services::compute_all_border_edges(nullptr, seeds), 1);
}

TEST_F(BaseMeshTest, BorderFacesAndRows) {
  QVRDylMesh* grid2 = Make(QVRTestBaseMeshes::QuadGrid(2, 2));
  QVRListPtrQVRDylFace faces;
  EXPECT_EQ(Services::compute_all_border_faces(grid2, faces), 0);
  EXPECT_EQ(faces.Size(), 4);

  QVRDylMesh* grid3 = Make(QVRTestBaseMeshes::QuadGrid(3, 3));
  // On the 3 x 3 grid, 0 rows give the 12 border vertices and no face. 1 row takes the 8 quads
  // around the centre, whose corners bring in the 4 inner vertices. 2 rows add the centre quad,
  // whose corners are already there, so the vertices stay at 16.
  struct Case {
    int rows;
    int vertices;
    int faces;
  } cases[] = {{0, 12, 0}, {1, 16, 8}, {2, 16, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rows);
    QVRListPtrQVRDylVertex vertices;
    QVRListPtrQVRDylFace rows;
    Services::GetNrowsAroundBorders(c.rows, grid3, vertices, rows);
    EXPECT_EQ(vertices.Size(), c.vertices);
    EXPECT_EQ(rows.Size(), c.faces);
  }

  // Null on the first call: the service makes the map and the test deletes it. The second call
  // gets the same map, so the list stays at the 8 quads around the centre.
  QVRMapOfPtrToInt* taken = nullptr;
  QVRListPtrQVRDylFace appended;
  Services::ComputeAllBorderFaces(grid3, appended, taken);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(appended.Size(), 8);
  Services::ComputeAllBorderFaces(grid3, appended, taken);
  EXPECT_EQ(appended.Size(), 8) << "faces the map holds are not appended again";
  delete taken;
}

TEST_F(BaseMeshTest, RingMeshesOfEveryHole) {
  // A 6 x 6 grid without its central 2 x 2 quads: one row around the outer border holds 20
  // faces, one row around the inner hole 12.
  QVRDylMesh* mesh = Make(QVRTestBaseMeshes::GridWithout(6, {{2, 2}, {3, 2}, {2, 3}, {3, 3}}));
  QVRListPtrDylMesh rings;
  QVRTqmBaseMeshServices2::GetNRingOfAllHoles(1, mesh, rings);
  ASSERT_EQ(rings.Size(), 2);
  std::multiset<int> counts;
  for (QVRDylMesh* ring : rings.Vector()) {
    ASSERT_NE(ring, nullptr);
    counts.insert(ring->GetNbFaces());
    EXPECT_EQ(ring->Check(), QVRDylDiag_OK);
    // The ring meshes belong to the caller; without this release the count in TearDown would be
    // too high.
    ring->Release();
  }
  EXPECT_EQ(counts, (std::multiset<int>{12, 20}));
}

TEST_F(BaseMeshTest, BordersWithMidpoints) {
  QVRDylMesh* mesh = Make(QVRTestBaseMeshes::Annulus());
  int count = 0;
  int* sizes = nullptr;
  QVRMathPoint** midpoints = nullptr;
  QVRListPtrQVRDylVertex* vertexLists = nullptr;
  QVRListPtrQVRDylEdge* edgeLists = nullptr;
  // The caller receives four arrays with one entry per border, and each midpoint entry is an array
  // of its own. So midpoints[k] is deleted in the loop and the outer arrays after it.
  ASSERT_EQ(QVRTqmBaseMeshServicesTestAccess::ComputeBordersOfBaseMesh(mesh, count, sizes, midpoints, vertexLists,
                                                                       edgeLists),
            QVRDylDiag_OK);
  ASSERT_EQ(count, 2);
  std::multiset<int> loopSizes;
  for (int k = 0; k < count; ++k) {
    loopSizes.insert(sizes[k]);
    ASSERT_EQ(edgeLists[k].Size(), sizes[k]);
    ExpectClosedLoop(edgeLists[k], vertexLists[k]);
    for (int i = 0; i < sizes[k]; ++i) {
      // The arrays count from 0 and the lists from 1, so midpoint i belongs to edge i + 1.
      QVRDylEdge* e = edgeLists[k][i + 1];
      QVRMathPoint mid = (e->GetStartVertex(nullptr)->GetPoint() + e->GetEndVertex(nullptr)->GetPoint()) * 0.5;
      EXPECT_EQ(midpoints[k][i], mid);
    }
    delete[] midpoints[k];
  }
  EXPECT_EQ(loopSizes, (std::multiset<int>{8, 16}));
  delete[] sizes;
  delete[] midpoints;
  delete[] vertexLists;
  delete[] edgeLists;

  QVRDylMesh* closed = Make(QVRTestBaseMeshes::CubeSurface());
  // The pointers still hold the addresses deleted above, so the null found in sizes must come from
  // this call.
  EXPECT_EQ(QVRTqmBaseMeshServicesTestAccess::ComputeBordersOfBaseMesh(closed, count, sizes, midpoints, vertexLists,
                                                                       edgeLists),
            QVRDylDiag_OK);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(sizes, nullptr);
  EXPECT_EQ(QVRTqmBaseMeshServicesTestAccess::ComputeBordersOfBaseMesh(nullptr, count, sizes, midpoints, vertexLists,
                                                                       edgeLists),
            QVRDylDiag_MissingArgument);
}

TEST(QVRTqmBaseMeshServicesPolyBordersTest, VerticesCloseToBorders) {
  // 4 x 4 triangulated squares: 16 border vertices, the 8 around the centre one ring in, the
  // centre two rings in.
  QVRIPolyMesh* grid = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(4));
  // The counts add up over the rings: 1 ring gives 8, 2 give 8 + 1 = 9, and 5 still 9, as nothing
  // is left beyond the centre.
  struct Case {
    int rings;
    int count;
  } cases[] = {{0, 0}, {1, 8}, {2, 9}, {5, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rings);
    QVRRawCollint close;
    Services::GetVerticesCloseToBorders(c.rings, grid, close);
    EXPECT_EQ(close.Size(), c.count);
    for (int v : close.Vector()) {
      QVRMathPoint p;
      grid->GetVertexPosition(v, p);
      EXPECT_TRUE(p.x() > 0 && p.x() < 4 && p.y() > 0 && p.y() < 4) << "border vertices are left out";
    }
  }
  QVRRawCollint none;
  Services::GetVerticesCloseToBorders(1, nullptr, none);
  EXPECT_TRUE(none.IsEmpty());
  grid->Release();
}

}  // namespace
