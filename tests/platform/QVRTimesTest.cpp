/*
 * Brackets one CPU time reading between two others, so the check holds at whatever speed the
 * machine runs, and tests elapsed seconds against a start now and one three seconds ago.
 */
#include "QVRTimes.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

constexpr int kSlot = 7;

TEST(QVRTimesTest, CpuSecondsAreTheSlotsCpuMillisecondsInSeconds) {
  QVRResetTimes(kSlot);
  // Volatile keeps the loop from being optimised away.
  volatile double sink = 0.0;
  for (int i = 0; i < 200000; ++i) sink = sink + 1.0 / (i + 1);
  double elapsedBefore = 0.0, cpuBefore = 0.0, elapsedAfter = 0.0, cpuAfter = 0.0;
  QVRGetTimes(kSlot, elapsedBefore, cpuBefore);
  const double seconds = QVRCpuSeconds(kSlot);
  QVRGetTimes(kSlot, elapsedAfter, cpuAfter);
  EXPECT_GE(seconds, cpuBefore / 1000.0);
  EXPECT_LE(seconds, cpuAfter / 1000.0);
}

TEST(QVRTimesTest, SecondsSinceCountsFromTheGivenStart) {
  const auto now = std::chrono::steady_clock::now();
  EXPECT_GE(QVRSecondsSince(now), 0.0);
  EXPECT_GE(QVRSecondsSince(now - std::chrono::seconds(3)), 3.0);
}

}  // namespace
