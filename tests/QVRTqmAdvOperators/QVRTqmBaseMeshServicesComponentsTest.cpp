#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include "QVRTestBaseMeshes.h"
#include "QVRTestMeshes.h"
#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmBaseMeshServices2.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"

namespace {

using Services = QVRTqmBaseMeshServices;
using Services2 = QVRTqmBaseMeshServices2;

// Union-find over the triangles of a soup: two triangles sharing a side (an unordered pair of
// points) are joined. Returns the sorted sizes of the components.
std::vector<int> ComponentSizes(const QVRTestMesh& soup) {
  std::vector<int> parent(soup.triangles.size());
  std::iota(parent.begin(), parent.end(), 0);
  auto find = [&](int x) {
    while (parent[x] != x) x = parent[x] = parent[parent[x]];
    return x;
  };
  std::map<std::pair<int, int>, int> firstOnSide;
  for (int t = 0; t < static_cast<int>(soup.triangles.size()); ++t)
    for (int s = 0; s < 3; ++s) {
      int a = soup.triangles[t][s], b = soup.triangles[t][(s + 1) % 3];
      auto key = std::make_pair(std::min(a, b), std::max(a, b));
      auto it = firstOnSide.emplace(key, t).first;
      parent[find(t)] = find(it->second);
    }
  std::map<int, int> size;
  for (int t = 0; t < static_cast<int>(parent.size()); ++t) ++size[find(t)];
  std::vector<int> sizes;
  for (const auto& kv : size) sizes.push_back(kv.second);
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

// Random triangles among neighbouring points of a grid: patches, bridges, non-manifold edges.
QVRTestMesh RandomSoup(unsigned seed) {
  std::mt19937 random(seed);
  QVRTestMesh soup{"random soup " + std::to_string(seed), {}, {}};
  const int n = 12;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) soup.points.emplace_back(i, j, 0.1 * (random() % 5));
  std::uniform_int_distribution<int> cell(0, n - 2), corner(0, 3);
  for (int k = 0; k < 70; ++k) {
    int i = cell(random), j = cell(random);
    int quad[4] = {j * n + i + 1, j * n + i + 2, (j + 1) * n + i + 2, (j + 1) * n + i + 1};
    int skip = corner(random);
    std::vector<int> t;
    for (int c = 0; c < 4; ++c)
      if (c != skip) t.push_back(quad[c]);
    soup.triangles.push_back({t[0], t[1], t[2]});
  }
  return soup;
}

TEST(QVRTqmBaseMeshServicesComponentsTest, ComponentCountsMatchAnIndependentUnionFind) {
  QVRGeoFactory factory;
  for (unsigned seed : {1u, 2u, 3u, 42u, 2024u}) {
    QVRTestMesh soup = RandomSoup(seed);
    SCOPED_TRACE(soup.name);
    const std::vector<int> expected = ComponentSizes(soup);

    QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(soup);
    QVRRawCollPV parts;
    Services::SearchAllComponentConnexes(mesh, parts);
    std::vector<int> sizes;
    for (void* p : parts.Vector()) {
      QVRIPolyMesh* part = static_cast<QVRIPolyMesh*>(p);
      sizes.push_back(part->GetNbTriangles());
      part->Release();
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, expected);
    mesh->Release();

    QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, soup);
    QVRListPtrQVRFyrCell cells;
    Services::SearchAllComponentConnexes(&factory, polygon, cells);
    sizes.clear();
    for (QVRFyrCell* cell : cells.Vector()) {
      QVRFyrPolygon* part = static_cast<QVRFyrPolygon*>(cell);
      sizes.push_back(part->GetNbTriangles(false));
      factory.Remove(part);
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, expected);
    EXPECT_FALSE(polygon->IsInSession());
    factory.Remove(polygon);
  }
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

// Two disjoint patches: many small triangles and two large ones.
QVRTestMesh SmallAndLarge() {
  QVRTestMesh mesh = QVRTestMeshes::Grid(4);
  for (QVRMathPoint& p : mesh.points) p = p * 0.1;
  int o = static_cast<int>(mesh.points.size());
  for (QVRMathPoint p : {QVRMathPoint(5, 0, 0), QVRMathPoint(7, 0, 0), QVRMathPoint(7, 2, 0), QVRMathPoint(5, 2, 0)})
    mesh.points.push_back(p);
  mesh.triangles.push_back({o + 1, o + 2, o + 3});
  mesh.triangles.push_back({o + 1, o + 3, o + 4});
  return mesh;
}

TEST(QVRTqmBaseMeshServicesComponentsTest, LargestComponentIsTheLargestArea) {
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, SmallAndLarge());
  QVRFyrPolygon* largest = nullptr;
  Services::SearchLargestComponentConnexe(&factory, polygon, largest, 0);
  ASSERT_NE(largest, nullptr);
  EXPECT_EQ(largest->GetNbTriangles(false), 2);
  QVRMathBox box = largest->GetBoundingBox();
  EXPECT_EQ(box.GetLowLimit(), QVRMathPoint(5, 0, 0));
  factory.Remove(largest);
  factory.Remove(polygon);
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

TEST(QVRTqmBaseMeshServicesComponentsTest, SingleComponentIsCopiedWithOrientationAsAsked) {
  QVRGeoFactory factory;
  QVRTestMesh grid = QVRTestMeshes::Grid(2);
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, grid);
  struct Case {
    unsigned char keep;
    bool reversed;
  } cases[] = {{0, true}, {1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.keep));
    QVRFyrPolygon* copy = nullptr;
    Services::SearchLargestComponentConnexe(&factory, polygon, copy, c.keep);
    ASSERT_NE(copy, nullptr);
    QVRMathVector n;
    copy->GetTriangleNormal(1, n, true);
    EXPECT_DOUBLE_EQ(n.z(), c.reversed ? -1.0 : 1.0);
    polygon->GetTriangleNormal(1, n, true);
    EXPECT_DOUBLE_EQ(n.z(), 1.0) << "the source keeps its orientation";
    factory.Remove(copy);
  }
  QVRFyrPolygon* none = polygon;
  Services::SearchLargestComponentConnexe(nullptr, polygon, none, 0);
  EXPECT_EQ(none, nullptr);
  QVRFyrPolygon* empty = factory.CreateFyrPolygon();
  Services::SearchLargestComponentConnexe(&factory, empty, none, 0);
  EXPECT_EQ(none, nullptr);
  factory.Remove(empty);
  factory.Remove(polygon);
  EXPECT_EQ(factory.GetLiveCount(), 0);
}

TEST(QVRTqmBaseMeshServicesComponentsTest, ElementLists) {
  QVRTestMesh mesh{"two", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{1, 2, 3}, {3, 2, 4}}};
  QVRIPolyMesh* poly = QVRTestMeshes::ToPolyMesh(mesh);
  QVRRawCollint triangles, vertices;
  for (int t : {1, 2, 7}) triangles.Append(t);
  vertices.Append(99);
  Services::GetVerticesFromFacets(poly, triangles, vertices);
  EXPECT_EQ(vertices.Vector(), (std::vector<int>{1, 2, 3, 4}));
  Services::ListOfVerticesFromListOfTriangles(poly, triangles, vertices);
  EXPECT_EQ(vertices.Vector(), (std::vector<int>{1, 2, 3, 4}));
  QVRRawCollint around, from;
  for (int v : {4, 1, 0}) from.Append(v);
  Services::GetFacetsFromVertices(poly, from, around);
  EXPECT_EQ(around.Vector(), (std::vector<int>{2, 1}));
  Services::GetFacetsFromVertices(nullptr, from, around);
  EXPECT_TRUE(around.IsEmpty());
  poly->Release();

  QVRDylMesh* grid = QVRTestBaseMeshes::ToBaseMesh(QVRTestBaseMeshes::QuadGrid(2, 2));
  QVRListPtrQVRDylFace* faces = nullptr;
  grid->GetFaces(faces);
  QVRListPtrQVRDylFace listed(*faces);
  listed.Append(nullptr);
  QVRListPtrQVRDylEdge edges;
  QVRListPtrQVRDylVertex corners;
  Services::SearchListOFEdgesInListOfFaces(listed, edges);
  Services::SearchListOFVerticesInListOfFaces(listed, corners);
  EXPECT_EQ(edges.Size(), 12);
  EXPECT_EQ(corners.Size(), 9);
  grid->Release();
}

TEST(QVRTqmBaseMeshServicesComponentsTest, BaseMeshComponents) {
  // Two separate strips of five quads; the second is made last, so it is found first.
  QVRTestFaceMesh strips = QVRTestBaseMeshes::QuadGrid(5, 1);
  const int offset = static_cast<int>(strips.points.size());
  for (int k = 0; k < offset; ++k)
    strips.points.emplace_back(strips.points[k].x(), strips.points[k].y() + 5.0, 0.0);
  for (int f = 0; f < 5; ++f) {
    std::vector<int> face = strips.faces[f];
    for (int& v : face) v += offset;
    strips.faces.push_back(face);
  }
  const int liveMeshes = QVRDylMeshBase::GetNbLiveMeshes();
  QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(strips);
  QVRListPtrQVRDylFace* faces = nullptr;
  mesh->GetFaces(faces);

  QVRListPtrDylMesh parts;
  int largest = 0;
  Services2::SearchAllComponentConnexe_2(mesh, parts, largest);
  ASSERT_EQ(parts.Size(), 2);
  EXPECT_EQ(largest, 1);
  QVRListPtrQVRDylVertex* vertices = nullptr;
  parts[1]->GetVertices(vertices);
  EXPECT_GE((*vertices)[1]->GetPoint().y(), 5.0) << "the component of the last face comes first";
  for (QVRDylMesh* part : parts.Vector()) {
    EXPECT_EQ(part->GetNbFaces(), 5);
    part->Release();
  }

  QVRListPtrQVRDylFace piece;
  Services2::ExpandMethodOnBaseMesh_2(mesh, (*faces)[3], piece);
  ASSERT_EQ(piece.Size(), 5);
  EXPECT_EQ(piece[1], (*faces)[3]);
  std::set<QVRDylFace*> secondRow((*faces).Vector().begin(), (*faces).Vector().begin() + 5);
  for (QVRDylFace* f : piece.Vector()) EXPECT_TRUE(secondRow.count(f));
  // Breadth-first: the two neighbours of the seed come right after it.
  EXPECT_EQ(std::set<QVRDylFace*>({piece[2], piece[3]}), std::set<QVRDylFace*>({(*faces)[2], (*faces)[4]}));

  QVRListPtrQVRDylFace big;
  Services2::SearchLargestComponentConnexe_2(mesh, big);
  EXPECT_EQ(big.Size(), 5);
  EXPECT_EQ(big[1], (*faces)[10]);

  Services2::ExpandMethodOnBaseMesh_2(mesh, nullptr, piece);
  EXPECT_TRUE(piece.IsEmpty());
  Services2::SearchAllComponentConnexe_2(nullptr, parts, largest);
  EXPECT_EQ(largest, -1);
  EXPECT_TRUE(parts.IsEmpty());
  mesh->Release();
  EXPECT_EQ(QVRDylMeshBase::GetNbLiveMeshes(), liveMeshes);
}

}  // namespace
