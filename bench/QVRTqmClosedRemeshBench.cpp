// BM_RemeshClosedShape: one run of the remesher front end on the closed test shapes of
// make_closed_meshes (dog, deer, knot, bones, bracket, scan; 10 000 to 16 000 triangles) at 600
// and 2000 faces asked, as the driver's first try makes it: quad dominant, aligned to borders,
// free field. Counters: faces, irregular (inner vertices of valence other than 4), the share of
// irregular vertices, the Hausdorff distance to the input over its bounding-box diagonal, and
// kept (1 when the result is valid with the input's components and Euler characteristics).
// Rerun: qvrtqm_closed_remesh_bench --benchmark_filter=BM_RemeshClosedShape
//
// BM_ConvertCadPart: `qvrtqm convert PART OUT --faces N --quiet` as a user runs it (the whole
// process, its closed road choosing between the remesher's result and the region-by-region one) on
// CAD parts with fillets of about 13 000 triangles (make_cad_parts capped-cylinder, filleted-block,
// holed-block) and the filleted bracket of genus 4, at 2000 faces. Counters: faces, irregular,
// irregular_share, hausdorff as above, kept, and beside them the goal of a filleted part at 2000
// faces: goal_irregular_share 0.015 and goal_hausdorff 0.01 (met 1 when both hold).
// Rerun: qvrtqm_closed_remesh_bench --benchmark_filter=BM_ConvertCadPart
//
// BM_ConvertThinPlate: `qvrtqm convert PLATE OUT --faces N --quiet` on a closed box plate
// 10 x 10 x 0.01 (ClosedMeshes::BoxPlate, 20 x 20 cells on each big face, one cell across its sides;
// 1760 triangles), far thinner than a face, at 600 and 10 000 faces. Counters: code (the driver's
// exit code; 3, no result keeps its topology), faces (0 without a result). Its thin bisection stops
// at its bound, where all 64 passes made 2.2 million triangles at 10 000 faces: on one machine 18 s
// at 600 faces and 27 s at 10 000, against 28 s and 112 s with the 64 passes.
// Rerun: qvrtqm_closed_remesh_bench --benchmark_filter=BM_ConvertThinPlate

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
#include "QVRObjBaseMeshIO.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>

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

// "KIND TRIANGLES" of make_cad_parts, or nullptr for the bracket of make_closed_meshes.
const char* const kCadParts[] = {"capped-cylinder 13000", "filleted-block 13000", "holed-block 13000", nullptr};
const char* const kCadNames[] = {"capped-cylinder", "filleted-block", "holed-block", "bracket"};
constexpr double kGoalIrregularShare = 0.015;
constexpr double kGoalHausdorff = 0.01;

void BM_ConvertCadPart(benchmark::State& state) {
  const int part = static_cast<int>(state.range(0));
  const int faces = static_cast<int>(state.range(1));
  state.SetLabel(kCadNames[part]);
  const std::string in = std::string(QVRTQM_SCRATCH) + "/" + kCadNames[part] + ".cad.obj";
  const std::string out = std::string(QVRTQM_SCRATCH) + "/" + kCadNames[part] + ".cad.quads.obj";
  OpenMeshes::Mesh input;
  if (kCadParts[part]) {
    if (std::system((std::string(QVRTQM_MAKE_CAD_PARTS) + " " + kCadParts[part] + " " + in + " > /dev/null").c_str()) == 0)
      input = OpenMeshes::ReadTriangles(in);
  } else {
    input = ClosedMeshes::Bracket(1.0);
    if (!OpenMeshes::WriteObj(input, kCadNames[part], in.c_str())) input = OpenMeshes::Mesh();
  }
  if (input.triangles.empty()) {
    state.SkipWithError("the part could not be made");
    return;
  }
  const std::string command = std::string(QVRTQM_DRIVER) + " convert " + in + " " + out + " --faces " +
                              std::to_string(faces) + " --quiet > /dev/null 2>&1";
  int code = -1;
  for (auto _ : state) code = std::system(command.c_str());
  QVRGeoFactory factory(1e-6);
  QVRFyrPolygon* polygon = OpenMeshes::ToPolygon(factory, input);
  std::string error;
  QVRDylMesh* result = code == 0 ? QVRObjBaseMeshIO::Read(out, error) : nullptr;
  state.counters["goal_irregular_share"] = kGoalIrregularShare;
  state.counters["goal_hausdorff"] = kGoalHausdorff;
  if (result) {
    const QVRMeshValidity report(result), inputReport(polygon);
    const int irregular = report.GetNbIrregularInnerVertices();
    const double share = static_cast<double>(irregular) / std::max(1, result->GetNbVertices());
    const double hausdorff = SurfaceDistance(result, polygon) / polygon->GetBoundingBox().GetDiagonal();
    state.counters["faces"] = result->GetNbFaces();
    state.counters["irregular"] = irregular;
    state.counters["irregular_share"] = share;
    state.counters["hausdorff"] = hausdorff;
    state.counters["kept"] = report.IsValid() && report.SameTopologyAs(inputReport);
    state.counters["met"] = share <= kGoalIrregularShare && hausdorff <= kGoalHausdorff;
    result->Release();
  } else {
    state.counters["faces"] = 0;
    state.counters["kept"] = 0;
    state.counters["met"] = 0;
  }
  factory.Remove(polygon);
}

void BM_ConvertThinPlate(benchmark::State& state) {
  const int faces = static_cast<int>(state.range(0));
  const std::string in = std::string(QVRTQM_SCRATCH) + "/thin-plate.obj";
  const std::string out = std::string(QVRTQM_SCRATCH) + "/thin-plate.quads.obj";
  if (!OpenMeshes::WriteObj(ClosedMeshes::BoxPlate(10.0, 10.0, 0.01, 20, 20), "thin plate", in.c_str())) {
    state.SkipWithError("the plate could not be written");
    return;
  }
  std::remove(out.c_str());
  const std::string command = std::string(QVRTQM_DRIVER) + " convert " + in + " " + out + " --faces " +
                              std::to_string(faces) + " --quiet > /dev/null 2>&1";
  int code = -1;
  for (auto _ : state) code = std::system(command.c_str());
  state.counters["code"] = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
  std::string error;
  QVRDylMesh* result = code == 0 ? QVRObjBaseMeshIO::Read(out, error) : nullptr;
  state.counters["faces"] = result ? result->GetNbFaces() : 0;
  if (result) result->Release();
}

}  // namespace

BENCHMARK(BM_ConvertThinPlate)->Arg(600)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ConvertCadPart)
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int>(std::size(kCadNames)) - 1, 1), {2000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_RemeshClosedShape)
    ->ArgsProduct({benchmark::CreateDenseRange(0, static_cast<int>(std::size(kClosedKinds)) - 1, 1), {600, 2000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
