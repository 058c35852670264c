// Shortest paths from one start to every vertex of a grid, the search carried from one end to
// the next as the quad-cover parameterisation uses it, and one straightened geodesic across it.

#include "QVRTqmMeshGeodesicOperator.h"
#include "QVRTestSurfaces.h"

#include "QVRGeoFactory.h"
#include "QVRFyrScan.h"
#include "QVRIPolyMesh.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

struct Grid {
  QVRIPolyMesh* mesh;
  int n;
  // The side is rounded down, so the mesh can be smaller than asked: 1024 triangles give n = 22
  // and 968 triangles. Triangles() returns the real count.
  explicit Grid(int triangles) : n(static_cast<int>(std::sqrt(triangles / 2.0))) {
    mesh = QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Rectangle(n, n, 1.0, 1.0));
  }
  ~Grid() { mesh->Release(); }
  int Triangles() const { return 2 * n * n; }
};

void BM_PathsFromOneStartToEveryVertex(benchmark::State& state) {
  Grid grid(static_cast<int>(state.range(0)));
  const int vertices = (grid.n + 1) * (grid.n + 1);
  for (auto _ : state) {
    // A new operator per iteration makes the search begin afresh. Inside the loop only the end
    // changes, so the start must be set once, before it.
    QVRTqmMeshGeodesicOperator op(nullptr, grid.mesh, nullptr);
    op.SetStartExtremity(1);
    double sum = 0.0;
    for (int v = 1; v <= vertices; ++v) {
      op.SetEndExtremity(v);
      op.Run();
      sum += op.GetShortestPathLength();
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * grid.Triangles());
}

void BM_StraightenedGeodesicAcross(benchmark::State& state) {
  Grid grid(static_cast<int>(state.range(0)));
  QVRGeoFactory factory;
  for (auto _ : state) {
    QVRTqmMeshGeodesicOperator op(&factory, grid.mesh, nullptr);
    op.SetComputeGeodesic();
    op.SetStartExtremity(1);
    // This is the last vertex of row n / 3, with n + 1 vertices to a row. For n = 22 it is 23 * 7
    // + 23 = 184, so the path from vertex 1 runs obliquely across the cells.
    op.SetEndExtremity((grid.n + 1) * (grid.n / 3) + grid.n + 1);
    benchmark::DoNotOptimize(op.Run());
    // The factory outlives the loop, so each geodesic is removed here to keep them from piling up.
    factory.Remove(op.GetGeodesic(nullptr), 0);
  }
  state.SetItemsProcessed(state.iterations() * grid.Triangles());
}

BENCHMARK(BM_PathsFromOneStartToEveryVertex)->RangeMultiplier(4)->Range(1 << 10, 1 << 17)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StraightenedGeodesicAcross)->RangeMultiplier(4)->Range(1 << 10, 1 << 15)->Unit(benchmark::kMillisecond);

}  // namespace

