#include <benchmark/benchmark.h>

#include <cmath>

#include "QVRTqmBaseMeshServices.h"

#include "QVRIPolyMesh.h"
#include "QVRMathPoint.h"
#include "QVRPolyMeshImpl.h"

// Self-intersection check of triangle meshes of about `triangles` triangles: an n x n grid of
// squares, each split in two, bumped out of its plane, with one fold in every 32 x 32 block
// (its middle point pushed through the neighbouring triangles), so that the check finds pairs
// and the box tree meets many close candidates.

namespace {

using Services = QVRTqmBaseMeshServices;

QVRIPolyMesh* MakeFoldedGrid(int n) {
  QVRIPolyMesh* mesh = QVRPolyMeshImpl::New(1, 0, 0);
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      const bool folded = i % 32 == 16 && j % 32 == 16;
      mesh->AddVertex(QVRMathPoint(folded ? i + 1.5 : i, j, 0.1 * std::sin(0.3 * i) * std::cos(0.2 * j)));
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int a = j * (n + 1) + i + 1;
      mesh->AddTriangle(a, a + 1, a + n + 2);
      mesh->AddTriangle(a, a + n + 2, a + n + 1);
    }
  return mesh;
}

void BM_CheckIntersectionOnFyrMesh(benchmark::State& state) {
  const int n = static_cast<int>(std::lround(std::sqrt(state.range(0) / 2.0)));
  QVRIPolyMesh* mesh = MakeFoldedGrid(n);
  for (auto _ : state) {
    int pairs = 0;
    QVRRawCollint triangles;
    benchmark::DoNotOptimize(Services::CheckIntersectionOnFyrMesh(mesh, pairs, triangles, 0, nullptr));
    benchmark::DoNotOptimize(pairs);
  }
  state.SetItemsProcessed(state.iterations() * mesh->GetNbTriangles());
  mesh->Release();
}

}  // namespace

BENCHMARK(BM_CheckIntersectionOnFyrMesh)->RangeMultiplier(4)->Range(1 << 10, 1 << 17)->Unit(benchmark::kMillisecond);

