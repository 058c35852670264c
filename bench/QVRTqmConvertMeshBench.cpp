// The border-driven conversion of open surfaces (a cup with one border, a waved disc with two
// holes, a bent part with four) of 4096 to 131072 triangles; above 40000 triangles the working
// copy is decimated first. The faces counter is the size of the last base mesh (0: failed).

#include "QVRTqmConvertMesh.h"
#include "open_meshes.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Density of the open meshes (about 16000 triangles at 1.0) for about `triangles` triangles.
double Density(int triangles) { return std::sqrt(triangles / 16000.0); }

void Convert(benchmark::State& state, OpenMeshes::Mesh (*make)(double)) {
  const OpenMeshes::Mesh mesh = make(Density(static_cast<int>(state.range(0))));
  const int triangles = static_cast<int>(mesh.triangles.size());
  std::vector<double> xyz;
  for (const OpenMeshes::Vec& p : mesh.points) xyz.insert(xyz.end(), {p.x, p.y, p.z});
  QVRGeoFactory factory(1e-6);
  QVRFyrPolygon* polygon = factory.CreateFyrPolygon();
  polygon->SetVertexAndTriangleArrays(static_cast<int>(mesh.points.size()), xyz.data(), triangles,
                                      &mesh.triangles[0][0]);
  polygon->Refresh();
  int faces = 0;
  for (auto _ : state) {
    std::vector<QVRFyrPolygon*> left;
    {
      QVRTqmConvertMesh conversion(&factory, polygon);
      const int rc = conversion.Run();
      QVRDylMesh* base = rc == 0 ? conversion.GetBaseMesh() : nullptr;
      faces = base ? base->GetNbFaces() : 0;
      benchmark::DoNotOptimize(base);
      if (base) base->Release();
      left = {conversion.GetExtrapolatePolygon(), conversion.GetInputPolygon()};
    }
    for (QVRFyrPolygon* p : left)
      if (p) factory.Remove(p);
  }
  factory.Remove(polygon);
  state.counters["faces"] = faces;
  state.SetItemsProcessed(state.iterations() * triangles);
}

void BM_ConvertCup(benchmark::State& state) { Convert(state, OpenMeshes::Cup); }
void BM_ConvertDiscWithHoles(benchmark::State& state) { Convert(state, OpenMeshes::DiscWithHoles); }
void BM_ConvertPartWithHoles(benchmark::State& state) { Convert(state, OpenMeshes::PartWithHoles); }

}  // namespace

BENCHMARK(BM_ConvertCup)->RangeMultiplier(4)->Range(1 << 12, 1 << 17)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertDiscWithHoles)->RangeMultiplier(4)->Range(1 << 12, 1 << 17)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertPartWithHoles)->RangeMultiplier(4)->Range(1 << 12, 1 << 17)->Unit(benchmark::kMillisecond);


