#include <benchmark/benchmark.h>

#include <cmath>

#include "QVRIPolyMesh.h"
#include "QVRMathPoint.h"
#include "QVRMeshValidity.h"
#include "QVRPolyMeshImpl.h"

// The validity report of a wavy n x n grid of squares split in two, of about `triangles`
// triangles: the cost every operator pays at its exit.

namespace {

QVRIPolyMesh* MakeGrid(int n) {
  QVRIPolyMesh* mesh = QVRPolyMeshImpl::New(1, 0, 0);
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) mesh->AddVertex(QVRMathPoint(i, j, 0.1 * std::sin(0.3 * i) * std::cos(0.2 * j)));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int a = j * (n + 1) + i + 1;
      mesh->AddTriangle(a, a + 1, a + n + 2);
      mesh->AddTriangle(a, a + n + 2, a + n + 1);
    }
  return mesh;
}

void BM_ValidityReport(benchmark::State& state) {
  const int n = static_cast<int>(std::lround(std::sqrt(state.range(0) / 2.0)));
  QVRIPolyMesh* mesh = MakeGrid(n);
  for (auto _ : state) {
    const QVRMeshValidity report(mesh);
    benchmark::DoNotOptimize(report.IsValid());
  }
  state.SetItemsProcessed(state.iterations() * mesh->GetNbTriangles());
  mesh->Release();
}

}  // namespace

BENCHMARK(BM_ValidityReport)->RangeMultiplier(4)->Range(1 << 10, 1 << 20)->Unit(benchmark::kMillisecond);
