// The border-driven conversion of open surfaces (a cup with one border, a waved disc with two
// holes, a bent part with four) of 4096 to 131072 triangles; above 40000 triangles the working
// copy is decimated first. The faces counter is the size of the last base mesh (0: failed), the
// hausdorff counter its distance to the surface over the bounding-box diagonal (-1: failed).
//
// BM_ConvertOpenMesh: `qvrtqm convert` on open meshes of about 16000 triangles at 300, 600 and
// 2000 faces, with the quality of the base mesh as counters: faces, the share of quads, the
// Hausdorff distance to the mesh over its bounding-box diagonal, the share of irregular vertices
// (inner vertices of valence other than 4), whether every border was kept (1) or not (0), and
// the road that made it (border_road 1: the border-driven conversion, 0: every border a
// constraint). Rerun: qvrtqm_convert_mesh_bench --benchmark_filter=BM_ConvertOpenMesh

#include "QVRTqmConvertMesh.h"
#include "open_mesh_polygons.h"
#include "qvrtqm_border_convert.h"

#include "QVRDylMesh.h"
#include "QVRDylVertex.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRMeshValidity.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace {

// Density of the open meshes (about 16000 triangles at 1.0) for about `triangles` triangles.
double Density(int triangles) { return std::sqrt(triangles / 16000.0); }

// Inner vertices whose valence is not 4, over all vertices.
double IrregularShare(QVRDylMesh* mesh) {
  const QVRMeshValidity report(mesh);
  return report.GetNbVertices() > 0 ? static_cast<double>(report.GetNbIrregularInnerVertices()) / report.GetNbVertices() : 0.0;
}

struct OpenKind {
  const char* name;
  OpenMeshes::Mesh (*make)();
};

const OpenKind kOpenKinds[] = {
    {"cup", [] { return OpenMeshes::Cup(); }},
    {"disc-holes", [] { return OpenMeshes::DiscWithHoles(); }},
    {"twisted-strip", [] { return OpenMeshes::TwistedStrip(); }},
    {"face", [] { return OpenMeshes::Face(); }},
    {"part-holes", [] { return OpenMeshes::PartWithHoles(); }},
    {"noisy-1", [] { return OpenMeshes::NoisyPatch(1.0, 1, 18u); }},
    {"noisy-3", [] { return OpenMeshes::NoisyPatch(1.0, 3, 20u); }},
    {"noisy-5", [] { return OpenMeshes::NoisyPatch(1.0, 5, 22u); }},
    {"noisy-7", [] { return OpenMeshes::NoisyPatch(1.0, 7, 24u); }},
    {"terrain", [] { return OpenMeshes::Terrain(); }},
};

void BM_ConvertOpenMesh(benchmark::State& state) {
  const OpenKind& kind = kOpenKinds[state.range(0)];
  const int faces = static_cast<int>(state.range(1));
  state.SetLabel(kind.name);
  QVRGeoFactory factory(1e-6);
  QVRFyrPolygon* polygon = OpenMeshes::ToPolygon(factory, kind.make());
  const QVRMeshValidity input(polygon);
  OpenConversion last;
  for (auto _ : state) {
    last.mesh.Reset();  // the previous base mesh goes before the next conversion
    last = ConvertOpenPolygon(polygon, faces);
    benchmark::DoNotOptimize(last.mesh.Get());
  }
  if (QVRDylMesh* mesh = last.mesh.Get()) {
    const QVRMeshValidity report(mesh);
    state.counters["faces"] = mesh->GetNbFaces();
    state.counters["quads"] = static_cast<double>(report.GetNbQuads()) / std::max(1, report.GetNbFaces());
    state.counters["hausdorff"] = SurfaceDistance(mesh, polygon) / polygon->GetBoundingBox().GetDiagonal();
    state.counters["irregular"] = IrregularShare(mesh);
    state.counters["borders_kept"] = report.IsValid() && report.SameTopologyAs(input);
    state.counters["border_road"] = last.road == "border-driven";
    state.counters["remesh_road"] = last.road == "field-aligned remesher";
    last.mesh.Reset();
  } else {
    state.counters["faces"] = 0;
    state.counters["borders_kept"] = 0;
  }
  factory.Remove(polygon);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(faces));
}

void Convert(benchmark::State& state, OpenMeshes::Mesh (*make)(double)) {
  const OpenMeshes::Mesh mesh = make(Density(static_cast<int>(state.range(0))));
  const int triangles = static_cast<int>(mesh.triangles.size());
  QVRGeoFactory factory(1e-6);
  QVRFyrPolygon* polygon = OpenMeshes::ToPolygon(factory, mesh);
  int faces = 0;
  double hausdorff = -1.0;
  for (auto _ : state) {
    std::vector<QVRFyrPolygon*> left;
    {
      QVRTqmConvertMesh conversion(&factory, polygon);
      const int rc = conversion.Run();
      QVRDylMesh* base = rc == 0 ? conversion.GetBaseMesh() : nullptr;
      faces = base ? base->GetNbFaces() : 0;
      benchmark::DoNotOptimize(base);
      if (base) {
        state.PauseTiming();
        hausdorff = SurfaceDistance(base, polygon) / polygon->GetBoundingBox().GetDiagonal();
        state.ResumeTiming();
        base->Release();
      }
      left = {conversion.GetExtrapolatePolygon(), conversion.GetInputPolygon()};
    }
    for (QVRFyrPolygon* p : left)
      if (p) factory.Remove(p);
  }
  factory.Remove(polygon);
  state.counters["faces"] = faces;
  state.counters["hausdorff"] = hausdorff;
  state.SetItemsProcessed(state.iterations() * triangles);
}

void BM_ConvertCup(benchmark::State& state) { Convert(state, OpenMeshes::Cup); }
void BM_ConvertDiscWithHoles(benchmark::State& state) { Convert(state, OpenMeshes::DiscWithHoles); }
void BM_ConvertPartWithHoles(benchmark::State& state) { Convert(state, OpenMeshes::PartWithHoles); }
void BM_ConvertFace(benchmark::State& state) { Convert(state, OpenMeshes::Face); }

}  // namespace

BENCHMARK(BM_ConvertCup)->RangeMultiplier(4)->Range(1 << 12, 1 << 17)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertDiscWithHoles)->RangeMultiplier(4)->Range(1 << 12, 1 << 17)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertPartWithHoles)->RangeMultiplier(4)->Range(1 << 12, 1 << 17)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertFace)->RangeMultiplier(4)->Range(1 << 12, 1 << 17)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertOpenMesh)
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int>(std::size(kOpenKinds)) - 1, 1), {300, 600, 2000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);


