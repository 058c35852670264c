#pragma once

#include <chrono>

/// Restarts the process-wide stopwatch of measure slot `measure` (0..15).
void QVRResetTimes(int measure);
/// Elapsed wall and CPU time of slot `measure` since its last reset, in milliseconds.
void QVRGetTimes(int measure, double& elapsedMs, double& cpuMs);
/// CPU time of slot `measure` since its last reset, in seconds.
double QVRCpuSeconds(int measure);
/// Wall time since `start`, in seconds.
double QVRSecondsSince(std::chrono::steady_clock::time_point start);
/// Start-up of the platform's library services; nothing to do in this build.
inline void QVRStartLibServices() {}
