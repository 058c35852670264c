#include <benchmark/benchmark.h>

#include "InstantMeshes.h"

#include <tbb/global_control.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

// Pure-quad remeshing of a bumpy torus of about `triangles` triangles to one quad per 2 triangles (the
// driver's density) and per 8, on 1 thread and on 15. The mesh is made outside the timed part. The
// counter MBPerMTri is the peak heap growth during a run, in MB per million input triangles, sampled
// every millisecond; GoalItemsPerSecond and GoalMBPerMTri are the figures the remesher is held to
// (input triangles per second on 1 and on 15 threads, and memory), shown beside the measures.

namespace {

struct Mesh {
  QVRRemeshFaceMatrix F;
  QVRRemeshVertexMatrix V;
};

Mesh BumpyTorus(long iTriangles) {
  const int m = std::max(8, int(std::lround(std::sqrt(iTriangles / 8.0))));
  const int n = std::max(8, int(iTriangles / (2 * m)));
  Mesh mesh;
  mesh.V.resize(3, n * m);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) {
      const double u = 2 * M_PI * i / n, v = 2 * M_PI * j / m;
      const double r = 0.7 * (1.0 + 0.15 * std::sin(5 * u) * std::cos(3 * v));
      mesh.V.col(i * m + j) << float((2.0 + r * std::cos(v)) * std::cos(u)),
          float((2.0 + r * std::cos(v)) * std::sin(u)), float(r * std::sin(v));
    }
  mesh.F.resize(3, 2 * n * m);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < m; ++j) {
      const uint32_t a = uint32_t(i * m + j), b = uint32_t(((i + 1) % n) * m + j),
                     c = uint32_t(((i + 1) % n) * m + (j + 1) % m), d = uint32_t(i * m + (j + 1) % m);
      mesh.F.col(2 * (i * m + j)) << a, b, c;
      mesh.F.col(2 * (i * m + j) + 1) << a, c, d;
    }
  return mesh;
}

size_t HeapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void BM_RemeshPureQuad(benchmark::State& state) {
  const Mesh mesh = BumpyTorus(state.range(0));
  const long triangles = long(mesh.F.cols());
  tbb::global_control threads(tbb::global_control::max_allowed_parallelism, size_t(state.range(1)));
  const QVRRemeshFaceMatrix none;
  size_t peak = 0;
  for (auto _ : state) {
    const size_t base = HeapInUse();
    std::atomic<bool> done{false};
    std::atomic<size_t> top{base};
    std::thread sampler([&] {
      while (!done) {
        top = std::max(top.load(), HeapInUse());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    InstantMeshes* remesher = QVRCreateInstantMeshes(mesh.F, mesh.V, none);
    remesher->SetTargetFaceCount(int(triangles / state.range(2)));
    remesher->SetDeterministic(true);
    const int code = remesher->Run();
    QVRRemeshFaceMatrix faces, polygons;
    QVRRemeshVertexMatrix vertices;
    remesher->GetResult(faces, vertices, polygons);
    benchmark::DoNotOptimize(faces.data());
    done = true;
    sampler.join();
    remesher->Delete(1);
    peak = std::max(peak, top.load() - base);
    if (code != 0) state.SkipWithError("remeshing failed");
  }
  state.SetItemsProcessed(state.iterations() * triangles);
  state.counters["MBPerMTri"] = double(peak) / 1e6 / (double(triangles) / 1e6);
  state.counters["triangles"] = double(triangles);
  state.counters["GoalItemsPerSecond"] = state.range(1) == 1 ? 38e3 : state.range(1) >= 15 ? 375e3 : 0.0;
  state.counters["GoalMBPerMTri"] = 300.0;
}

BENCHMARK(BM_RemeshPureQuad)
    ->ArgNames({"triangles", "threads", "perQuad"})
    ->ArgsProduct({{10000, 100000, 1000000, 3000000}, {1, 15}, {2, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace


