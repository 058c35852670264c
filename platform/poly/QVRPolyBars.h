#pragma once

#include <utility>
#include <vector>

/// List of bars (edges given by their two vertex numbers), numbered from 1.
class QVRPolyBars {
public:
  /// Appends the bar i-j; its number.
  int AddBar(int i, int j);
  int GetNbBars() const { return static_cast<int>(m_bars.size()); }
  /// Ends of bar b: 0, or -1 (ends untouched) outside 1..GetNbBars().
  int GetBar(int b, int& v1, int& v2) const;
  void RemoveAll() { m_bars.clear(); }

private:
  std::vector<std::pair<int, int>> m_bars;
};
