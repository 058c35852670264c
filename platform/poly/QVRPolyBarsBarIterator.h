#pragma once

class QVRPolyBars;

/// Walk over the bar numbers of a list of bars, in order:
///   for (it.Begin(); !it.End(); it.Next()) bars.GetBar(it.Get(), a, b);
/// The list must outlive the iterator.
class QVRPolyBarsBarIterator {
public:
  explicit QVRPolyBarsBarIterator(const QVRPolyBars& bars) : m_bars(bars) {}
  void Begin() { m_current = 1; }
  bool End() const;
  void Next() { ++m_current; }
  /// The current bar number; 0 past the end.
  int Get() const { return End() ? 0 : m_current; }

private:
  const QVRPolyBars& m_bars;
  int m_current = 1;
};
