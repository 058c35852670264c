#pragma once

#include <vector>

/// Set of positive numbers (vertex or triangle numbers) as one bit per number, grown on demand.
class QVRPolyBitSet {
public:
  QVRPolyBitSet() = default;
  /// Room for the numbers 1..bound without growing.
  explicit QVRPolyBitSet(int bound) { if (bound > 0) m_bits.resize(bound, false); }

  /// Marks n (n >= 1); false, nothing marked, for n < 1.
  bool Set(int n) {
    if (n < 1) return false;
    if (n > static_cast<int>(m_bits.size())) m_bits.resize(n, false);
    m_bits[n - 1] = true;
    return true;
  }
  void Clear(int n) { if (n >= 1 && n <= static_cast<int>(m_bits.size())) m_bits[n - 1] = false; }
  bool Test(int n) const { return n >= 1 && n <= static_cast<int>(m_bits.size()) && m_bits[n - 1]; }
  void ClearAll() { m_bits.assign(m_bits.size(), false); }

private:
  std::vector<bool> m_bits;
};
