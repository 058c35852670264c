/*
 * Measures wall and CPU time as the difference between now and a stamp kept per slot.
 */
#include "QVRTimes.h"

#include <chrono>
#include <ctime>

namespace {
constexpr int kSlots = 16;
struct Stamp {
  std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
  std::clock_t cpu = std::clock();
};
Stamp& Slot(int measure) {
  // The stamps are per thread, so reset and reading belong on the same thread; a slot never reset
  // counts from the thread's first use of any slot.
  static thread_local Stamp stamps[kSlots];
  if (measure < 0 || measure >= kSlots) measure = 0;
  return stamps[measure];
}
}  // namespace

void QVRResetTimes(int measure) { Slot(measure) = Stamp(); }

void QVRGetTimes(int measure, double& elapsedMs, double& cpuMs) {
  const Stamp& s = Slot(measure);
  elapsedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - s.wall).count();
  // std::clock covers the whole process, so several busy threads can make this exceed the elapsed
  // time.
  cpuMs = 1000.0 * static_cast<double>(std::clock() - s.cpu) / CLOCKS_PER_SEC;
}

double QVRCpuSeconds(int measure) {
  double elapsed = 0.0, cpu = 0.0;
  QVRGetTimes(measure, elapsed, cpu);
  return cpu / 1000.0;
}

double QVRSecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
