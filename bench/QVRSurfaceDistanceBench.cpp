#include <benchmark/benchmark.h>

#include <cmath>

#include "QVRDylMesh.h"
#include "QVRIPolyMesh.h"
#include "QVRSurfaceDistance.h"
#include "QVRTestBaseMeshes.h"
#include "QVRTestMeshes.h"

// The two-sided distance of a quad base mesh to the triangle surface it stands for, as the remesher
// front end measures each result before handing it out: an n x n grid of squares split in two, of
// about `triangles` triangles, and a grid of quads twice as long a side over it (a quad per four
// triangles), raised in waves. The search tree over the surface is built in every iteration.

namespace {

void BM_SurfaceDistance(benchmark::State& state) {
  const int n = 2 * static_cast<int>(std::lround(std::sqrt(state.range(0) / 8.0)));
  QVRIPolyMesh* surface = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(n));
  QVRTestFaceMesh quads = QVRTestBaseMeshes::QuadGrid(n / 2, n / 2);
  for (QVRMathPoint& p : quads.points) p = QVRMathPoint(2.0 * p.x(), 2.0 * p.y(), 0.3 * std::sin(p.x()) * std::cos(p.y()));
  QVRDylMesh* mesh = QVRTestBaseMeshes::ToBaseMesh(quads);
  for (auto _ : state) {
    const QVRSurfaceDistance distance(surface);
    benchmark::DoNotOptimize(distance.To(mesh));
  }
  state.SetItemsProcessed(state.iterations() * surface->GetNbTriangles());
  mesh->Release();
  surface->Release();
}

}  // namespace

BENCHMARK(BM_SurfaceDistance)->RangeMultiplier(8)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMillisecond);
