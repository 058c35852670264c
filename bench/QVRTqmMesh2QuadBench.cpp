#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <sstream>

#include "QVRTqmMesh2Quad.h"

#include "QVRDylMesh.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRPWXOutput.h"
#include "QVRTestMeshes.h"
#include "QVRTestSurfaces.h"

// Mesh2Quad runs, base road, on torus meshes of about `triangles` triangles, to a quarter as many
// quads as there are triangles: matrices, remesher and conversion back to a base mesh.

namespace {

QVRIPolyMesh* Torus(long triangles) {
  // sectors x tubeSectors x 2 triangles, sectors = 3 tubeSectors.
  const int tube = std::max(3, static_cast<int>(std::lround(std::sqrt(triangles / 6.0))));
  return QVRTestMeshes::ToPolyMesh(QVRTestSurfaces::Torus(3 * tube, tube, 3.0, 1.0));
}

void BM_Mesh2QuadBaseRoad(benchmark::State& state) {
  QVRIPolyMesh* mesh = Torus(state.range(0));
  const int triangles = mesh->GetNbTriangles();
  QVRGeoFactory factory;
  std::ostringstream quiet;
  QVRPWXOutput::GetOut().SetSink(&quiet);
  for (auto _ : state) {
    std::unique_ptr<QVRTqmMesh2Quad> op(QVRTqmCreateMesh2TriQuad(&factory, nullptr, nullptr, mesh));
    op->SetSurfaceDensity(triangles / 4, 0);
    benchmark::DoNotOptimize(op->Run());
    benchmark::DoNotOptimize(op->GetBaseMesh());
    quiet.str("");
  }
  QVRPWXOutput::GetOut().SetSink(nullptr);
  state.SetItemsProcessed(state.iterations() * triangles);
  mesh->Release();
}
BENCHMARK(BM_Mesh2QuadBaseRoad)->RangeMultiplier(4)->Range(1 << 10, 1 << 17)->Unit(benchmark::kMillisecond);

}  // namespace


