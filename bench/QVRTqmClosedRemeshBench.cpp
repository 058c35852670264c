// BM_RemeshClosedShape: one run of the remesher front end on the closed test shapes of
// make_closed_meshes (dog, deer, knot, bones, bracket, scan; 10 000 to 16 000 triangles) at 600
// and 2000 faces asked, as the driver's first try makes it: quad dominant, aligned to borders,
// free field. Counters: faces, irregular (inner vertices of valence other than 4), the share of
// irregular vertices, the Hausdorff distance to the input over its bounding-box diagonal, and
// kept (1 when the result is valid with the input's components and Euler characteristics).
// Rerun: qvrtqm_closed_remesh_bench --benchmark_filter=BM_RemeshClosedShape

#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmMesh2Quad.h"
#include "closed_meshes.h"
#include "open_mesh_polygons.h"
#include "qvrtqm_border_convert.h"

#include "QVRDylMesh.h"
#include "QVRDylVertex.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMeshValidity.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <iterator>
#include <memory>

namespace {

struct ClosedKind {
  const char* name;
  OpenMeshes::Mesh (*make)(double);
};

const ClosedKind kClosedKinds[] = {{"dog", ClosedMeshes::Dog},         {"deer", ClosedMeshes::Deer},
                                   {"knot", ClosedMeshes::KnotTube},   {"bones", ClosedMeshes::Bones},
                                   {"bracket", ClosedMeshes::Bracket}, {"scan", ClosedMeshes::NoisyScan}};

void BM_RemeshClosedShape(benchmark::State& state) {
  const ClosedKind& kind = kClosedKinds[state.range(0)];
  const int faces = static_cast<int>(state.range(1));
  state.SetLabel(kind.name);
  QVRGeoFactory factory(1e-6);
  QVRFyrPolygon* polygon = OpenMeshes::ToPolygon(factory, kind.make(1.0));
  QVRIPolyMesh* input = nullptr;
  QVRTqmBaseMeshServices::CreatePolyMeshFromFyrPolygon(&factory, polygon, 1, input);
  const QVRMeshValidity inputReport(polygon);
  QVRDylMesh* result = nullptr;
  for (auto _ : state) {
    if (result) result->Release();
    result = nullptr;
    std::unique_ptr<QVRTqmMesh2Quad> op(QVRTqmCreateMesh2TriQuad(&factory, nullptr, nullptr, input));
    op->SetSurfaceDensity(faces, 0);
    op->SetParameters(true, false, true, 2);
    if (op->Run() == 0) result = op->GetBaseMesh();
    benchmark::DoNotOptimize(result);
  }
  state.counters["faces"] = result ? result->GetNbFaces() : 0;
  if (result) {
    const QVRMeshValidity report(result);
    const int irregular = QVRMeshValidity(result).GetNbIrregularInnerVertices();
    state.counters["irregular"] = irregular;
    state.counters["irregular_share"] = static_cast<double>(irregular) / std::max(1, result->GetNbVertices());
    state.counters["hausdorff"] = SurfaceDistance(result, polygon) / polygon->GetBoundingBox().GetDiagonal();
    state.counters["kept"] = report.IsValid() && report.SameTopologyAs(inputReport);
    result->Release();
  } else {
    state.counters["kept"] = 0;
  }
  if (input) input->Release();
  factory.Remove(polygon);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(faces));
}

}  // namespace

BENCHMARK(BM_RemeshClosedShape)
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int>(std::size(kClosedKinds)) - 1, 1), {600, 2000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
