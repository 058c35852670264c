// Operators run by K caller threads at once (K = 1, 4, 8, 15), each thread with its own factory
// and meshes, 20 rounds of each operator: every run is compared with the same run alone, on its
// code, counts and a hash of its output. Counters: <operator>_different, the runs that differ
// (reference 0), out of runs_per_operator.

#include <benchmark/benchmark.h>

#include <thread>
#include <vector>

#include "QVRTestWorkloads.h"

namespace {

constexpr int kRounds = 20;
const char* const kCounterNames[] = {"wavy_annulus_different", "fine_annulus_different", "border_road_different",
                                     "remesher_different", "segmentation_different", "hole_filling_different"};

void BM_ConcurrentRuns(benchmark::State& state) {
  const int threads = static_cast<int>(state.range(0));
  const std::vector<QVRTestWorkloads::Workload>& workloads = QVRTestWorkloads::All();
  std::vector<QVRTestWorkloads::Outcome> alone;
  for (const QVRTestWorkloads::Workload& w : workloads) alone.push_back(QVRTestWorkloads::RunQuietly(w));
  std::vector<int> different(workloads.size(), 0);
  for (auto _ : state) {
    for (size_t w = 0; w < workloads.size(); ++w)
      for (int round = 0; round < kRounds; ++round) {
        std::vector<int> wrong(threads, 0);
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t)
          pool.emplace_back([&, t, w] { wrong[t] = QVRTestWorkloads::RunQuietly(workloads[w]) != alone[w] ? 1 : 0; });
        for (std::thread& th : pool) th.join();
        for (int v : wrong) different[w] += v;
      }
  }
  for (size_t w = 0; w < workloads.size() && w < sizeof(kCounterNames) / sizeof(kCounterNames[0]); ++w)
    state.counters[kCounterNames[w]] = different[w];
  state.counters["runs_per_operator"] = static_cast<double>(kRounds * threads) * state.iterations();
}

BENCHMARK(BM_ConcurrentRuns)->Arg(1)->Arg(4)->Arg(8)->Arg(15)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
