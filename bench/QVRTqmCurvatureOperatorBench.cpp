// Curvatures at every vertex of a torus through the curvature operator, on the default road (the
// curvature tensor over the one-ring ball) and on the old road (paraboloid fit with the
// normal-cycle directions).

#include "QVRTqmCurvatureOperator.h"
#include "QVRTestSurfaces.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

void BM_CurvaturesOfEveryVertex(benchmark::State& state) {
  const int triangles = static_cast<int>(state.range(0));
  // sectors x sectors / 2 points, twice as many triangles.
  const int sectors = static_cast<int>(std::sqrt(static_cast<double>(triangles)));
  const QVRTestMesh torus = QVRTestSurfaces::Torus(sectors, sectors / 2, 3.0, 1.0);
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, torus);
  std::unique_ptr<QVRTqmCurvatureOperator> op(QVRTqmCreateCurvatureOperator(polygon, static_cast<unsigned char>(state.range(1))));
  const int vertices = static_cast<int>(torus.points.size());
  for (auto _ : state) {
    double sum = 0.0;
    for (int v = 1; v <= vertices; ++v) {
      double k1 = 0.0, k2 = 0.0, d1[3], d2[3], n[3];
      op->GetCurvatures(v, k1, k2, d1, d2, n, 1);
      sum += k1 + k2;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(torus.triangles.size()));
}

BENCHMARK(BM_CurvaturesOfEveryVertex)
    ->ArgsProduct({benchmark::CreateRange(1 << 10, 1 << 17, 4), {0, 1}})
    ->ArgNames({"triangles", "old"})
    ->Unit(benchmark::kMillisecond);

}  // namespace

