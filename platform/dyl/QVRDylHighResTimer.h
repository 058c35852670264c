#pragma once

#include <chrono>

/// Stopwatch of the subdivision-object library, started at construction.
class QVRDylHighResTimer {
public:
  QVRDylHighResTimer() : m_start(std::chrono::steady_clock::now()) {}
  void Restart() { m_start = std::chrono::steady_clock::now(); }
  void Start() { Restart(); }
  /// Milliseconds since the start (the argument is accepted for compatibility).
  double GetTime(int = 0) const { return GetElapsedMs(); }
  /// Milliseconds since the start.
  double GetElapsedMs() const {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count();
  }

private:
  std::chrono::steady_clock::time_point m_start;
};
