/*
 * Files the boundaries between mesh regions under the regions they separate, groups them into
 * connected components and answers queries about them, for a poly mesh and for a polygon. A test
 * fills a list of boundaries, hands it to a new connexity object, calls Run and then queries;
 * before Run, or after a failure, the queries give nothing. Lists handed over are not deleted by
 * the tests, which end with Release on the connexity. Arrays returned by the queries belong to the
 * caller. The polygon kind also deals with the sub-polygons of the regions, which go with the
 * connexity unless they are extracted first.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "QVRTqmMeshBoundaryVertexImpl.h"
#include "QVRTqmMeshRegionBoundaryImpl.h"
#include "QVRTqmMeshRegionsConnexityServices.h"
#include "QVRTqmMeshRegionsConnexity_FyrPoly.h"
#include "QVRTqmMeshRegionsConnexity_PolyMesh.h"
#include "QVRTqmRegionTestMesh.h"

#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRTestDebugCapture.h"

namespace {

// Indexes are mesh points in the order in which the boundary runs through them, so their order
// determines its length. The caller holds the new boundary and must either put it in a list given
// to a connexity or release it.
QVRTqmMeshRegionBoundaryImpl* Boundary(QVRTqmMeshRegion* a, QVRTqmMeshRegion* b, std::initializer_list<int> indexes) {
  auto* boundary = new QVRTqmMeshRegionBoundaryImpl(a, b);
  for (int i : indexes) boundary->AppendIndex(i);
  return boundary;
}

// Open boundaries between boundary vertices made for the test, released by the test.
struct Chain {
  std::vector<QVRTqmMeshBoundaryVertexImpl*> vertices;
  // Returns the same object for the same index, so boundaries that meet at a point share one
  // vertex: 1-2 and 2-3 both hold the object made for 2. Separate objects with equal indexes would
  // not express that link.
  QVRTqmMeshBoundaryVertexImpl* Vertex(int index) {
    for (QVRTqmMeshBoundaryVertexImpl* v : vertices)
      if (v->GetIndex() == index) return v;
    vertices.push_back(new QVRTqmMeshBoundaryVertexImpl(index));
    return vertices.back();
  }
  // Two distinct end vertices are what makes the boundary open; without them it would count as
  // closed.
  QVRTqmMeshRegionBoundaryImpl* Open(QVRTqmMeshRegion* a, QVRTqmMeshRegion* b, int from, int to) {
    QVRTqmMeshRegionBoundaryImpl* boundary = Boundary(a, b, {from, to});
    boundary->SetBoundaryVertices(Vertex(from), Vertex(to));
    return boundary;
  }
  // Copies the vertices known at this moment, so it must be called after the last Open.
  QVRRawCollPV* List() {
    auto* list = new QVRRawCollPV();
    for (QVRTqmMeshBoundaryVertexImpl* v : vertices) list->Append(v);
    return list;
  }
};

// The 4 x 4 grid split at x = 2 (points 3, 8, 13, 18, 23 on the split), as a poly mesh.
class QVRTqmMeshRegionsConnexityTest : public ::testing::Test {
protected:
  QVRTqmMeshRegionsConnexityTest() : m_mesh(QVRTestMeshes::Grid(4), QVRTqmSplitLabels(4, 4, 2), true) {}
  QVRTqmMeshRegionImpl* Left() { return m_mesh.Region(1); }
  QVRTqmMeshRegionImpl* Right() { return m_mesh.Region(2); }
  // A null vertex list is accepted, as for boundaries that have no end vertices.
  QVRTqmMeshRegionsConnexity_PolyMesh* Make(QVRRawCollPV* boundaries, QVRRawCollPV* vertices = nullptr) {
    return new QVRTqmMeshRegionsConnexity_PolyMesh(m_mesh.Mesh(), m_mesh.RegionList(), boundaries, vertices);
  }
  QVRTqmRegionTestMesh m_mesh;
};

TEST_F(QVRTqmMeshRegionsConnexityTest, ClosedBoundaryIsFiledUnderBothRegions) {
  auto* list = new QVRRawCollPV();
  QVRTqmMeshRegionBoundaryImpl* loop = Boundary(Left(), Right(), {3, 8, 13, 18, 23});
  list->Append(loop);
  QVRTqmMeshRegionsConnexity_PolyMesh* connexity = Make(list);
  // Nothing is filed before Run: no boundary is found and the maximum is -1, which differs from
  // the 0 of an empty list after Run.
  EXPECT_EQ(connexity->GetBoundary(1), nullptr);
  EXPECT_EQ(connexity->GetNbMaxBoundaries(), -1);
  {
    QVRTestDebugCapture debug;
    ASSERT_EQ(connexity->Run(), QVRDylDiag_OK);
    EXPECT_TRUE(debug.Contains("Calcul de la connexité entre les régions...\n"));
  }
  // A second Run returns the same diagnostic, and the values read below are still those of a
  // single computation.
  EXPECT_EQ(connexity->Run(), QVRDylDiag_OK);
  // Four unit steps from point 3 to point 23.
  EXPECT_DOUBLE_EQ(loop->GetLength(), 4.0);
  EXPECT_EQ(loop->GetIndex(), 1);
  // Closed here means without end vertices: none were set, so the boundary counts as closed
  // although its first and last points differ, and both ends read as -1.
  EXPECT_EQ(loop->IsClosed(), 1);
  int a = 0, b = 0;
  loop->GetBoundaryVertices(a, b);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, -1);
  EXPECT_EQ(connexity->GetBoundary(1), loop);
  EXPECT_EQ(connexity->GetBoundary(2), nullptr);
  EXPECT_EQ(connexity->GetNbMaxBoundaries(), 1);
  for (QVRTqmMeshRegion* region : {static_cast<QVRTqmMeshRegion*>(Left()), static_cast<QVRTqmMeshRegion*>(Right())}) {
    const QVRTqmMeshRegionBoundary** filed = nullptr;
    // With a null array and capacity 0 the function allocates the array itself, and the caller
    // returns it with free. The component lists further down come from new[] and need delete[].
    ASSERT_EQ(connexity->GetBoundaries(region, filed, 0), 1);
    EXPECT_EQ(filed[0], loop);
    std::free(filed);
    int count = 0;
    QVRRawCollPV* components = nullptr;
    ASSERT_EQ(connexity->GetConnexComponentsOfRegionBoundary(region, count, components), QVRDylDiag_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(components[0].Size(), 1);
    delete[] components;
  }
  QVRTqmMeshRegion** regions = nullptr;
  EXPECT_EQ(connexity->GetAllRegions(regions), 2);
  std::free(regions);
  const double point[3] = {2.0, 5.0, 0.0};
  // The nearest point of the boundary is (2, 4), at 1 from (2, 5). A null boundary gives -1, which
  // no squared distance can be.
  EXPECT_DOUBLE_EQ(QVRTqmMeshRegionsConnexityServices::GetSquareDistanceTo(connexity, loop, point), 1.0);
  EXPECT_EQ(QVRTqmMeshRegionsConnexityServices::GetSquareDistanceTo(connexity, nullptr, point), -1.0);
  connexity->Release();
}

TEST_F(QVRTqmMeshRegionsConnexityTest, ChainsComeOutWholeOnlyInChainOrder) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> ends;
    int components;
  };
  // Boundaries are taken in list order. In the second case 1-2 and 3-4 have no common vertex and
  // start two components; 2-3 comes last and touches both, but the two are not joined afterwards,
  // so 2 are counted for one chain.
  const Case cases[] = {
      {"loop in chain order", {{1, 2}, {2, 3}, {3, 1}}, 1},
      {"chain listed first, third, second", {{1, 2}, {3, 4}, {2, 3}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chain chain;
    auto* list = new QVRRawCollPV();
    for (auto [from, to] : c.ends) list->Append(chain.Open(Left(), Right(), from, to));
    // The vertex list is built here, once every boundary has been opened.
    QVRTqmMeshRegionsConnexity_PolyMesh* connexity = Make(list, chain.List());
    ASSERT_EQ(connexity->Run(), QVRDylDiag_OK);
    int count = 0;
    QVRRawCollPV* components = nullptr;
    ASSERT_EQ(connexity->GetConnexComponentsOfRegionBoundary(Left(), count, components), QVRDylDiag_OK);
    EXPECT_EQ(count, c.components);
    delete[] components;
    const QVRRawCollPV* vertices = nullptr;
    EXPECT_EQ(connexity->GetAllBoundaryVertices(vertices), static_cast<int>(chain.vertices.size()));
    connexity->Release();
  }
}

TEST_F(QVRTqmMeshRegionsConnexityTest, SortingMakesAChain) {
  Chain chain;
  QVRTqmMeshRegionBoundaryImpl* b1 = chain.Open(Left(), Right(), 1, 2);
  QVRTqmMeshRegionBoundaryImpl* b2 = chain.Open(Left(), Right(), 2, 3);
  QVRTqmMeshRegionBoundaryImpl* b3 = chain.Open(Left(), Right(), 3, 4);
  QVRTqmMeshRegionBoundaryImpl* lone = chain.Open(Left(), Right(), 7, 8);
  auto* list = new QVRRawCollPV();
  for (auto* b : {b1, b3, b2}) list->Append(b);
  QVRTqmMeshRegionsConnexity_PolyMesh* connexity = Make(list, chain.List());
  QVRRawCollPV order;
  // Given as 1-2, 3-4, 2-3, the list is rearranged in place: the first boundary stays, 2-3 follows
  // it at vertex 2 and 3-4 comes last.
  for (auto* b : {b1, b3, b2}) order.Append(b);
  ASSERT_EQ(connexity->SortBoundaries(&order), 0);
  EXPECT_EQ(order[2], b2);
  EXPECT_EQ(order[3], b3);
  QVRRawCollPV two;
  // A pair is accepted as it stands: 3-4 and 7-8 share no vertex, yet the result is 0 and the
  // order is kept.
  two.Append(b3);
  two.Append(lone);
  EXPECT_EQ(connexity->SortBoundaries(&two), 0);
  EXPECT_EQ(two[1], b3);
  QVRRawCollPV broken;
  // With three boundaries the search for a successor matters: neither 7-8 nor 3-4 continues 1-2,
  // so sorting fails with -1.
  for (auto* b : {b1, lone, b3}) broken.Append(b);
  {
    QVRTestDebugCapture debug;
    EXPECT_EQ(connexity->SortBoundaries(&broken), -1);
    EXPECT_TRUE(debug.Contains("QVRTqmMeshRegionsConnexity_PolyMesh::SortBoundaries : Echec de la recherche"));
    EXPECT_EQ(connexity->SortBoundaries(nullptr), -1);
    EXPECT_TRUE(debug.Contains("Input is NULL => Nothing to sort."));
  }
  // This boundary was never put in the connexity's list, so the test releases it itself.
  lone->Release();
  connexity->Release();
}

TEST_F(QVRTqmMeshRegionsConnexityTest, BoundaryBetweenRegionsThatDoNotTouch) {
  QVRTqmRegionTestMesh other(QVRTestMeshes::Grid(1), {1, 1}, true);
  auto* list = new QVRRawCollPV();
  list->Append(Boundary(Left(), Right(), {3, 8}));
  list->Append(Boundary(Left(), nullptr, {1, 2, 3}));
  QVRRawCollPV regions = m_mesh.RegionList();
  // The added region belongs to another mesh. It is listed, so Run succeeds, but no boundary
  // refers to it.
  regions.Append(other.Region(1));
  auto* connexity = new QVRTqmMeshRegionsConnexity_PolyMesh(m_mesh.Mesh(), regions, list, nullptr);
  ASSERT_EQ(connexity->Run(), QVRDylDiag_OK);
  const QVRTqmMeshRegionBoundary** found = nullptr;
  // Even with no match an array is allocated, holding a null as its first entry, so it must be
  // freed like a filled one.
  EXPECT_EQ(connexity->GetBoundary(Left(), other.Region(1), found, 0), 0);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found[0], nullptr);
  std::free(found);
  found = nullptr;
  EXPECT_EQ(connexity->GetBoundary(Left(), Right(), found, 0), 1);
  std::free(found);
  found = nullptr;
  EXPECT_EQ(connexity->GetBoundary(nullptr, Left(), found, 0), 1);  // the side toward no region
  std::free(found);
  found = nullptr;
  EXPECT_EQ(connexity->GetBoundary(nullptr, nullptr, found, 0), 0);
  // A caller's array gets no more than its capacity, whatever the regions hold.
  const QVRTqmMeshRegionBoundary* sentinel = reinterpret_cast<const QVRTqmMeshRegionBoundary*>(&regions);
  // The left region has 2 boundaries, so both capacities cut the first result short. A non-null
  // array with capacity 0 is not replaced by an allocated one, and the entry just past the
  // capacity keeps the sentinel: not even a closing null is written there.
  for (int capacity : {0, 1}) {
    SCOPED_TRACE(capacity);
    const QVRTqmMeshRegionBoundary* room[3] = {sentinel, sentinel, sentinel};
    const QVRTqmMeshRegionBoundary** array = room;
    EXPECT_EQ(connexity->GetBoundaries(Left(), array, capacity), capacity);
    EXPECT_EQ(room[capacity], sentinel);
    EXPECT_EQ(connexity->GetBoundary(Left(), Right(), array, capacity), capacity);
    EXPECT_EQ(room[capacity], sentinel);
  }
  // Places outside the list give no boundary.
  for (int index : {-1, 0, 3, 1 << 30}) EXPECT_EQ(connexity->GetBoundary(index), nullptr) << index;
  int count = -1;
  QVRRawCollPV* components = nullptr;
  // A listed region without boundaries is reported as a count mismatch, not as zero components; a
  // null region is a missing argument.
  EXPECT_EQ(connexity->GetConnexComponentsOfRegionBoundary(other.Region(1), count, components), QVRDylDiag_CountMismatch);
  EXPECT_EQ(connexity->GetConnexComponentsOfRegionBoundary(nullptr, count, components), QVRDylDiag_MissingArgument);
  connexity->Release();
}

TEST_F(QVRTqmMeshRegionsConnexityTest, ConstructionAndRunFailures) {
  QVRTqmRegionTestMesh stranger(QVRTestMeshes::Grid(1), {1, 1}, true);
  struct Case {
    const char* name;
    QVRRawCollPV regions;
    bool boundaryList;
    bool strangerSide;
    QVRDylDiag diag;
  };
  QVRRawCollPV withNull = m_mesh.RegionList();
  withNull.Append(nullptr);
  // Each row breaks one condition. In the last, the boundary's first side is a region of another
  // mesh that is not in the region list.
  const Case cases[] = {
      {"no region", QVRRawCollPV(), true, false, QVRDylDiag_NoRegion},
      {"no boundary list", m_mesh.RegionList(), false, false, QVRDylDiag_MissingArgument},
      {"null region", withNull, true, false, QVRDylDiag_NoMemory},
      {"side region not listed", m_mesh.RegionList(), true, true, QVRDylDiag_CellNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QVRRawCollPV* list = nullptr;
    if (c.boundaryList) {
      list = new QVRRawCollPV();
      list->Append(Boundary(c.strangerSide ? stranger.Region(1) : Left(), Right(), {3, 8}));
    }
    auto* connexity = new QVRTqmMeshRegionsConnexity_PolyMesh(m_mesh.Mesh(), c.regions, list, nullptr);
    EXPECT_EQ(connexity->Run(), c.diag);
    EXPECT_EQ(connexity->GetDiag(), c.diag);
    EXPECT_EQ(connexity->GetBoundary(1), nullptr);
    QVRTqmMeshRegion** regions = nullptr;
    // After a failure no region is returned, even in the cases where valid ones were given.
    EXPECT_EQ(connexity->GetAllRegions(regions), 0);
    EXPECT_EQ(regions, nullptr);
    connexity->Release();
  }
}

TEST(QVRTqmMeshRegionsConnexityFyrPolyTest, SubPolygonsOfTheRegions) {
  QVRTqmRegionTestMesh mesh(QVRTestMeshes::Grid(4), QVRTqmSplitLabels(4, 4, 2), false);
  QVRFyrPolygon* polygon = mesh.Polygon();
  QVRGeoFactory& factory = mesh.Factory();
  // Reference count taken before any sub-polygon exists, so each later comparison shows how many
  // have been created and not yet removed.
  const int live = factory.GetLiveCount();
  // Builds the connexity on two boundaries of the left region: the split, and the rest of its rim
  // from point 3 round to 23. With true, each region first gets a new sub-polygon made of its
  // triangles, which the polygon kind needs for Run to succeed.
  auto make = [&](bool withSubPolygons) {
    if (withSubPolygons)
      for (int k = 1; k <= 2; ++k) {
        QVRRawCollint* triangles = nullptr;
        mesh.Region(k)->GetAllTriangles(triangles);
        mesh.Region(k)->SetSubPolygon(polygon->CreateSubPolygon(triangles->Size(), triangles->Data()));
      }
    auto* list = new QVRRawCollPV();
    list->Append(Boundary(mesh.Region(1), mesh.Region(2), {3, 8, 13, 18, 23}));
    list->Append(Boundary(mesh.Region(1), nullptr, {3, 2, 1, 6, 11, 16, 21, 22, 23}));
    return new QVRTqmMeshRegionsConnexity_FyrPoly(polygon, mesh.RegionList(), list, nullptr);
  };
  {
    QVRTqmMeshRegionsConnexity_FyrPoly* connexity = make(false);
    EXPECT_EQ(connexity->Run(), QVRDylDiag_NoMemory);  // a region without sub-polygon
    connexity->Release();
  }
  QVRTqmMeshRegionsConnexity_FyrPoly* connexity = make(true);
  ASSERT_EQ(connexity->Run(), QVRDylDiag_OK);
  EXPECT_EQ(connexity->GetFyrPolyImpl(), connexity);
  EXPECT_NE(connexity->GetPolyhedralSupport(), nullptr);
  // Just the two sub-polygons have been added to the factory.
  EXPECT_EQ(factory.GetLiveCount(), live + 2);

  // The boundaries starting on the left sub-polygon's border.
  QVRFyrSetOfScans* borders = mesh.Region(1)->GetSubPolygon()->GetBorders();
  ASSERT_NE(borders, nullptr);
  QVRRawCollPV* found = nullptr;
  // Returns the total length of the boundaries found: 4 for the split and 2 + 4 + 2 = 8 for the
  // outer rim of the left half.
  const double length = QVRTqmMeshRegionsConnexityServices::GetBoundariesFromScan(connexity, mesh.Region(1),
                                                                                  borders->GetScan(1), found);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->Size(), 2);
  EXPECT_DOUBLE_EQ(length, 4.0 + 8.0);
  // Deletes the list alone; the boundaries in it are still those of the connexity.
  delete found;
  factory.Remove(borders, 1);

  const double corner[3] = {2.0, 0.0, 0.0};
  auto* split = const_cast<QVRTqmMeshRegionBoundary*>(connexity->GetBoundary(1));
  // The result is a place in the boundary, counted from 1, not a mesh point number. The corner is
  // point 3, the first place, and point 23 at place 5 is the farthest, 4 away.
  EXPECT_EQ(QVRTqmMeshRegionsConnexityServices::GetMaxDistNumPoint(polygon, split, corner), 5);
  QVRTqmMeshRegionBoundaryImpl* point = Boundary(nullptr, nullptr, {3, 3});
  // Both points of this boundary coincide with the corner. No point lies at a distance above 0,
  // and the answer is -1.
  EXPECT_EQ(QVRTqmMeshRegionsConnexityServices::GetMaxDistNumPoint(polygon, point, corner), -1);
  point->Release();

  QVRFyrPolygon** polygons = nullptr;
  int count = 0;
  // Extraction moves the sub-polygons out of the connexity, whose release then leaves them alive.
  // The caller removes them from the factory and returns the array with free.
  ASSERT_EQ(QVRTqmMeshRegionsConnexityServices::ExtractSubPolygons(connexity, polygons, &count), QVRDylDiag_OK);
  ASSERT_EQ(count, 2);
  connexity->Release();
  // The caller owns the sub-polygons now.
  EXPECT_EQ(factory.GetLiveCount(), live + 2);
  for (int i = 0; i < count; ++i) factory.Remove(polygons[i], 0);
  std::free(polygons);
}

TEST(QVRTqmMeshRegionsConnexityFyrPolyTest, DestructorRemovesTheSubPolygons) {
  QVRTqmRegionTestMesh mesh(QVRTestMeshes::Grid(2), std::vector<int>(8, 1), false);
  const int live = mesh.Factory().GetLiveCount();
  QVRRawCollint* triangles = nullptr;
  mesh.Region(1)->GetAllTriangles(triangles);
  mesh.Region(1)->SetSubPolygon(mesh.Polygon()->CreateSubPolygon(triangles->Size(), triangles->Data()));
  auto* connexity = new QVRTqmMeshRegionsConnexity_FyrPoly(mesh.Polygon(), mesh.RegionList(), new QVRRawCollPV(), nullptr);
  EXPECT_EQ(connexity->Run(), QVRDylDiag_OK);
  EXPECT_EQ(connexity->GetNbMaxBoundaries(), 0);
  connexity->Release();
  // Nothing was extracted this time, so releasing the connexity removed the sub-polygon and the
  // count is back where it started.
  EXPECT_EQ(mesh.Factory().GetLiveCount(), live);
  auto* orphan = new QVRTqmMeshRegionsConnexity_FyrPoly(nullptr, mesh.RegionList(), new QVRRawCollPV(), nullptr);
  // A null polygon is already recorded by the constructor; Run is not needed to see it.
  EXPECT_EQ(orphan->GetDiag(), QVRDylDiag_MissingArgument);
  orphan->Release();
}

TEST(QVRTqmMeshRegionsConnexityServicesTest, PolyMeshConnexityHasNoSubPolygons) {
  QVRTqmRegionTestMesh mesh(QVRTestMeshes::Grid(1), {1, 1}, true);
  auto* connexity = new QVRTqmMeshRegionsConnexity_PolyMesh(mesh.Mesh(), mesh.RegionList(), new QVRRawCollPV(), nullptr);
  QVRFyrPolygon** polygons = nullptr;
  int count = -1;
  QVRTestDebugCapture debug;
  // A connexity on a poly mesh has no sub-polygons to give. The call fails, but still resets the
  // count from -1 to 0 and leaves the array null.
  EXPECT_EQ(QVRTqmMeshRegionsConnexityServices::ExtractSubPolygons(connexity, polygons, &count), QVRDylDiag_OperationFailed);
  EXPECT_TRUE(debug.Contains("n'a pas d'implémentation QVRTqmMeshRegionsConnexity_FyrPoly"));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(polygons, nullptr);
  EXPECT_EQ(QVRTqmMeshRegionsConnexityServices::ExtractSubPolygons(nullptr, polygons, nullptr), QVRDylDiag_MissingArgument);
  QVRRawCollPV* found = nullptr;
  // Here -1 stands for failure, as 0 could be taken for a total length.
  EXPECT_EQ(QVRTqmMeshRegionsConnexityServices::GetBoundariesFromScan(connexity, nullptr, nullptr, found), -1.0);
  connexity->Release();
}

TEST(QVRTqmMeshBoundaryVertexImplTest, VerticesOutliveTheirBoundaries) {
  auto* a = new QVRTqmMeshBoundaryVertexImpl(4);
  auto* b = new QVRTqmMeshBoundaryVertexImpl(9);
  QVRTqmMeshRegionBoundaryImpl* boundary = Boundary(nullptr, nullptr, {4, 5, 9});
  boundary->SetBoundaryVertices(a, nullptr);
  // One end vertex is not enough: with the second one null the boundary still counts as closed.
  EXPECT_EQ(boundary->IsClosed(), 1);
  boundary->SetBoundaryVertices(a, b);
  EXPECT_EQ(boundary->IsClosed(), 0);
  // The vertex was set twice on the same boundary but is counted once, so setting the ends again
  // replaces the earlier link.
  EXPECT_EQ(a->GetValence(), 1);
  // Places count from 1: place 0 is outside and gives -1, place 3 is the last point.
  EXPECT_EQ(boundary->GetIndex(0), -1);
  EXPECT_EQ(boundary->GetIndex(3), 9);
  int first = 0, second = 0;
  boundary->GetBoundaryVertices(first, second);
  EXPECT_EQ(first, 4);
  EXPECT_EQ(second, 9);
  boundary->Release();
  // The boundary withdraws from its end vertices when it goes away. They remain usable, with
  // valence 0 and no list, until the test releases them.
  EXPECT_EQ(a->GetValence(), 0);
  const QVRRawCollPV* list = nullptr;
  EXPECT_EQ(a->GetAllBoundaries(list), 0);
  EXPECT_EQ(list, nullptr);
  a->Release();
  b->Release();
}

}  // namespace
