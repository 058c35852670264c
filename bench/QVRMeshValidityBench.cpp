#include <benchmark/benchmark.h>

#include <cmath>

#include "QVRIPolyMesh.h"
#include "QVRMeshValidity.h"
#include "QVRTestMeshes.h"

// The validity report of an n x n grid of squares split in two, of about `triangles` triangles:
// the cost every operator pays at its exit.

namespace {

void BM_ValidityReport(benchmark::State& state) {
  const int n = static_cast<int>(std::lround(std::sqrt(state.range(0) / 2.0)));
  QVRIPolyMesh* mesh = QVRTestMeshes::ToPolyMesh(QVRTestMeshes::Grid(n));
  for (auto _ : state) {
    const QVRMeshValidity report(mesh);
    benchmark::DoNotOptimize(report.IsValid());
  }
  state.SetItemsProcessed(state.iterations() * mesh->GetNbTriangles());
  mesh->Release();
}

}  // namespace

BENCHMARK(BM_ValidityReport)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMillisecond);
