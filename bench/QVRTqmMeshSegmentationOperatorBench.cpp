// Whole segmentation runs (vertex records to the connexity) on closed meshes of 10^4 to 10^6
// triangles: a cube whose faces are fine grids (six flat regions behind sharp edges) and a torus
// (curvature varying over the whole surface). After the runs the output states, per shape, the
// exponent of the CPU time in the triangle count, fitted by least squares over the sizes run (CPU
// time moves less than wall time when the machine is shared).
// BM_SegmentationAcrossDensities segments one CAD shape, a block with four filleted edges, at
// about 2 000, 20 000 and 200 000 triangles; its "regions" counter stands beside the reference
// "faces" (the shape's ten faces), which every density should give within one.

#include "QVRTqmMeshSegmentationOperator.h"
#include "QVRTestSurfaces.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRPWXOutput.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// A mesh of about `triangles` triangles of the given shape.
QVRTestMesh Shape(int shape, int64_t triangles) {
  if (shape == 0) {
    const int n = static_cast<int>(std::lround(std::sqrt(triangles / 12.0)));
    return QVRTestSurfaces::Box(n, 1.0);
  }
  const int tube = static_cast<int>(std::lround(std::sqrt(triangles / 4.0)));
  return QVRTestSurfaces::Torus(2 * tube, tube, 3.0, 1.0);
}

// Segments the mesh once per iteration; counters: its triangles and the final regions.
void RunSegmentations(benchmark::State& state, const QVRTestMesh& mesh) {
  QVRGeoFactory factory;
  QVRFyrPolygon* polygon = QVRTestMeshes::ToPolygon(factory, mesh);
  std::ostringstream quiet;
  QVRPWXOutput::GetOut().SetSink(&quiet);
  int regions = 0;
  for (auto _ : state) {
    std::unique_ptr<QVRTqmMeshSegmentationOperator> op(QVRTqmCreateMeshSegmentationOperator(polygon));
    if (op->Run() != QVRDylDiag_OK) {
      state.SkipWithError("segmentation failed");
      break;
    }
    QVRRawCollPV* final = nullptr;
    regions = op->GetFinalRegions(final);
    benchmark::DoNotOptimize(regions);
    state.PauseTiming();
    op.reset();
    quiet.str("");
    state.ResumeTiming();
  }
  QVRPWXOutput::GetOut().SetSink(nullptr);
  factory.Remove(polygon, 0);
  const int64_t triangles = static_cast<int64_t>(mesh.triangles.size());
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["regions"] = regions;
  state.SetItemsProcessed(state.iterations() * triangles);
}

void BM_Segmentation(benchmark::State& state) {
  RunSegmentations(state, Shape(static_cast<int>(state.range(0)), state.range(1)));
}

BENCHMARK(BM_Segmentation)
    ->ArgsProduct({{0, 1}, {10000, 31623, 100000, 316228, 1000000}})
    ->ArgNames({"torus", "triangles"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(1);

void BM_SegmentationAcrossDensities(benchmark::State& state) {
  // Sides, fillets and rings in proportion, so that the triangles grow as n^2.
  const int n = static_cast<int>(std::lround(std::sqrt(state.range(0) / 1700.0)));
  RunSegmentations(state, QVRTestSurfaces::FilletedBlock(4.0, 3.0, 2.0, 0.5, 8 * n, 6 * n, 8 * n, 4 * n));
  state.counters["faces"] = 10;
}

BENCHMARK(BM_SegmentationAcrossDensities)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(200000)
    ->ArgNames({"triangles"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(1);

// The console output, then per shape the slope of log(CPU time) against log(triangles).
class ExponentReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();
      if (run.error_occurred || name.rfind("BM_Segmentation/", 0) != 0) continue;
      const std::string shape = name.find("torus:1") != std::string::npos ? "torus" : "cube";
      auto triangles = run.counters.find("triangles");
      if (triangles != run.counters.end())
        m_points[shape].emplace_back(std::log(triangles->second.value), std::log(run.GetAdjustedCPUTime()));
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [shape, points] : m_points) {
      if (points.size() < 2) continue;
      double sx = 0, sy = 0, sxx = 0, sxy = 0;
      for (const auto& [x, y] : points) {
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
      }
      const double n = static_cast<double>(points.size());
      const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
      std::printf("measured exponent (%s): CPU time ~ triangles^%.2f over %d sizes\n", shape.c_str(), slope,
                  static_cast<int>(points.size()));
    }
  }

private:
  std::map<std::string, std::vector<std::pair<double, double>>> m_points;
};

}  // namespace

int main(int argc, char** argv) {
  std::ostream quiet(nullptr);  // no buffer: the library's debug lines are dropped
  QVRPWXOutput::GetOut().SetSink(&quiet);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ExponentReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  QVRPWXOutput::GetOut().SetSink(nullptr);
  return 0;
}
