/*
 * Times base-mesh services on synthetic grids: building a base mesh from lists, converting it to a
 * polygon, a polygon's round trip through a poly mesh, component search, area and volume, and hole
 * seeds. One list builder feeds both kinds of input; the polygon maker cuts its quads into
 * triangles, the base mesh maker passes them on whole. Inputs are built before the timed loop,
 * while what an iteration creates is released inside it, so cleanup is part of the measured time.
 * Throughput is counted in triangles, a quad counting as two.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "QVRTqmBaseMeshServices.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"

// Conversions and component searches on meshes of about `triangles` triangles: an n x n grid of
// squares, each split in two triangles (or kept as one quad of a base mesh), gently bumped out of
// its plane. Polygons leave out every 16th row of squares, so that they fall into strips; base
// meshes, which grow from their first face, stay in one piece and leave out one square in every
// 16 x 16 block instead, so that they have many holes.

namespace {

using Services = QVRTqmBaseMeshServices;

// An n x n grid has 2 n^2 triangles before gaps, so n is the rounded root of half the count: 8192
// gives 64. The strips then drop 4 of those 64 rows, which leaves 7680 triangles.
int GridSide(long triangles) { return static_cast<int>(std::lround(std::sqrt(triangles / 2.0))); }

enum class Gaps { Strips, Holes };

// Strips drops the whole rows j = 15, 31, 47 and so on. Holes drops only squares with both i and j
// at 8, 24, 40 and so on, so no two holes touch: n = 64 gives 16 of them.
bool Kept(Gaps gaps, int i, int j) { return gaps == Gaps::Strips ? j % 16 != 15 : (i % 16 != 8 || j % 16 != 8); }

struct GridLists {
  QVRRawColldouble coordinates;
  QVRRawCollint faces;  // quads, -1 after each, 0 at the end
  int nbFaces = 0;
};

GridLists MakeLists(int n, Gaps gaps) {
  GridLists lists;
  lists.coordinates.Reserve(3 * (n + 1) * (n + 1));
  // Every grid point is written, even one that no kept face uses, so that a corner's number
  // follows from i and j alone. With n = 64 the strips drop row 63, and the last 65 points belong
  // to no face.
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i)
      for (double c : {double(i), double(j), 0.1 * std::sin(0.3 * i) * std::cos(0.2 * j)}) lists.coordinates.Append(c);
  // Four corners and a -1 for each square, plus the closing 0; an upper bound, since the gaps drop
  // some squares.
  lists.faces.Reserve(5 * n * n + 1);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      if (!Kept(gaps, i, j)) continue;
      // Points are numbered from 1, row by row. For n = 64, i = 1, j = 2 this gives a = 132, and
      // the face is 132, 133, 198, 197, one turn around the square.
      int a = j * (n + 1) + i + 1;
      for (int v : {a, a + 1, a + n + 2, a + n + 1, -1}) lists.faces.Append(v);
      ++lists.nbFaces;
    }
  }
  lists.faces.Append(0);
  return lists;
}

QVRFyrPolygon* MakePolygon(QVRGeoFactory& factory, int n) {
  GridLists lists = MakeLists(n, Gaps::Strips);
  std::vector<int> indices;
  // Each face takes five entries, counted from 1. The closing 0 is never read as a face: with f
  // faces the next k would be 5f + 1, and k + 4 is past the end. Corner numbers drop by 1 because
  // the index array counts from 0.
  for (int k = 1; k + 4 <= lists.faces.Size(); k += 5) {
    int a = lists.faces[k] - 1, b = lists.faces[k + 1] - 1, c = lists.faces[k + 2] - 1, d = lists.faces[k + 3] - 1;
    indices.insert(indices.end(), {a, b, c, a, c, d});
  }
  QVRFyrPolygon* polygon = factory.CreateFyrPolygon();
  polygon->SetVertexAndTriangleArrays(lists.coordinates.Size() / 3, lists.coordinates.Data(),
                                      static_cast<int>(indices.size() / 3), indices.data());
  polygon->Finalize();
  return polygon;
}

QVRDylMesh* MakeBaseMesh(int n) {
  GridLists lists = MakeLists(n, Gaps::Holes);
  QVRDylMesh* mesh = nullptr;
  Services::CreateBaseMesh(0, lists.coordinates, lists.faces, lists.nbFaces, mesh, nullptr);
  return mesh;
}

void BM_CreateBaseMesh(benchmark::State& state) {
  GridLists lists = MakeLists(GridSide(state.range(0)), Gaps::Holes);
  for (auto _ : state) {
    QVRDylMesh* mesh = nullptr;
    benchmark::DoNotOptimize(Services::CreateBaseMesh(0, lists.coordinates, lists.faces, lists.nbFaces, mesh, nullptr));
    mesh->Release();
  }
  // Only the faces kept are counted, not the squares left out as holes.
  state.SetItemsProcessed(state.iterations() * 2L * lists.nbFaces);
}

void BM_BaseMeshToPolygon(benchmark::State& state) {
  QVRGeoFactory factory;
  QVRDylMesh* mesh = MakeBaseMesh(GridSide(state.range(0)));
  for (auto _ : state) {
    QVRFyrPolygon* polygon = nullptr;
    QVRMapOfIntToInt* map = nullptr;
    // The map is a second output that this loop has to delete on each pass, apart from the
    // polygon, which goes back through the factory.
    benchmark::DoNotOptimize(Services::ConvertBaseMeshToPolygon(&factory, mesh, polygon, map, 0));
    delete map;
    factory.Remove(polygon);
  }
  state.SetItemsProcessed(state.iterations() * 2L * mesh->GetNbFaces());
  mesh->Release();
}

void BM_PolygonToPolyMeshAndBack(benchmark::State& state) {
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = MakePolygon(factory, GridSide(state.range(0)));
  for (auto _ : state) {
    QVRIPolyMesh* mesh = nullptr;
    Services::CreatePolyMeshFromFyrPolygon(&factory, polygon, 1, mesh);
    QVRFyrPolygon* back = nullptr;
    Services::CreateFyrPolygonFromPolyMesh(&factory, mesh, 1, back);
    benchmark::DoNotOptimize(back);
    // The two results are given up in different ways: the poly mesh through its own Release, the
    // polygon through the factory.
    mesh->Release();
    factory.Remove(back);
  }
  state.SetItemsProcessed(state.iterations() * polygon->GetNbTriangles(false));
  factory.Remove(polygon);
}

void BM_ComponentsOfPolygon(benchmark::State& state) {
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = MakePolygon(factory, GridSide(state.range(0)));
  for (auto _ : state) {
    QVRListPtrQVRFyrCell parts;
    Services::SearchAllComponentConnexes(&factory, polygon, parts);
    benchmark::DoNotOptimize(parts.Size());
    // Each part found is a cell of the factory and is removed here, so that parts do not pile up
    // from one pass to the next.
    for (QVRFyrCell* part : parts.Vector()) factory.Remove(part);
  }
  state.SetItemsProcessed(state.iterations() * polygon->GetNbTriangles(false));
  factory.Remove(polygon);
}

void BM_AreaVolumeAndComponents(benchmark::State& state) {
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = MakePolygon(factory, GridSide(state.range(0)));
  for (auto _ : state) {
    double area = 0, volume = 0;
    int components = 0, closed = 0;
    Services::ComputePolygonAreaVolumeFromWUD(polygon, area, volume, components, closed, true);
    benchmark::DoNotOptimize(components);
  }
  state.SetItemsProcessed(state.iterations() * polygon->GetNbTriangles(false));
  factory.Remove(polygon);
}

void BM_HoleSeedsOfBaseMesh(benchmark::State& state) {
  QVRDylMesh* mesh = MakeBaseMesh(GridSide(state.range(0)));
  for (auto _ : state) {
    QVRListPtrQVRDylEdge seeds;
    int longest = 0;
    benchmark::DoNotOptimize(Services::DetectSeedHolesOfBaseMesh(mesh, seeds, longest));
  }
  state.SetItemsProcessed(state.iterations() * 2L * mesh->GetNbFaces());
  mesh->Release();
}

}  // namespace

// The range runs through the powers of 4 between its two ends, so the grids have sides of 64, 91,
// 181, 362 and 724 squares.
BENCHMARK(BM_CreateBaseMesh)->RangeMultiplier(4)->Range(1 << 13, 1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaseMeshToPolygon)->RangeMultiplier(4)->Range(1 << 13, 1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolygonToPolyMeshAndBack)->RangeMultiplier(4)->Range(1 << 13, 1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComponentsOfPolygon)->RangeMultiplier(4)->Range(1 << 13, 1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AreaVolumeAndComponents)->RangeMultiplier(4)->Range(1 << 13, 1 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoleSeedsOfBaseMesh)->RangeMultiplier(4)->Range(1 << 13, 1 << 20)->Unit(benchmark::kMillisecond);

