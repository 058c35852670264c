#include "QVRTqmFlowLinesComputation.h"

#include "QVRTestFlowField.h"
#include "QVRTestMeshes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// All gradient and iso flows of a field given in closed form, from the fed computation to its
// three flow sets; the mesh and its field are built outside the timed loop.
void RunFlowLines(benchmark::State& state, QVRTestFlowField& field) {
  long flows = 0;
  for (auto _ : state) {
    QVRTqmFlowLinesComputation computation(&field.Factory(), field.Polygon());
    QVRTestFeedFlowLines(field, computation);
    int result = computation.ComputeAllFlowLines();
    benchmark::DoNotOptimize(result);
    QVRTqmFlowSetPtr grd, iso;
    computation.AccessGradientFlows(1, grd);
    computation.AccessIsoFlows(1, iso);
    flows = grd->count + iso->count;
    benchmark::DoNotOptimize(flows);
  }
  state.SetItemsProcessed(state.iterations() * field.TriangleCount());
  state.counters["flows"] = static_cast<double>(flows);
}

// A square of n x n unit cells with the field x: about triangles / sqrt(triangles / 2) flows of
// that many steps each.
void BM_FlowLinesRectangle(benchmark::State& state) {
  const int n = static_cast<int>(std::lround(std::sqrt(state.range(0) / 2.0)));
  QVRTestFlowField field(QVRTestMeshes::Rectangle(n, n, 1.0, 1.0),
                         [](const QVRMathPoint&) { return QVRMathVector(1.0, 0.0, 0.0); });
  RunFlowLines(state, field);
}

// A tube with the field along its axis: closed iso circles and straight gradient lines.
void BM_FlowLinesTube(benchmark::State& state) {
  const int n = static_cast<int>(std::lround(std::sqrt(state.range(0) / 2.0)));
  const double radius = n / (2.0 * 3.14159265358979323846);
  QVRTestFlowField field(QVRTestMeshes::Tube(n, n, radius, 1.0),
                         [](const QVRMathPoint&) { return QVRMathVector(0.0, 0.0, 1.0); });
  RunFlowLines(state, field);
}

BENCHMARK(BM_FlowLinesRectangle)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlowLinesTube)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

