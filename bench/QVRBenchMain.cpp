// Entry point of every benchmark: the library's debug stream is silenced on the main thread, so that
// the output holds the measures only (a benchmark that runs the library on threads of its own
// silences them itself).
#include <benchmark/benchmark.h>

#include <ostream>

#include "QVRPWXOutput.h"

int main(int argc, char** argv) {
  std::ostream quiet(nullptr);  // no buffer: every write is dropped
  QVRPWXOutput::GetOut().SetSink(&quiet);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  QVRPWXOutput::GetOut().SetSink(nullptr);
  return 0;
}
