#pragma once

#include <vector>

/// Array of bits numbered from 1 to its size, all clear after SetSize.
class QVRFyrBitsArray {
public:
  /// Sizes the array to n clear bits. False (array unchanged) for a negative size or when the
  /// memory cannot be had.
  bool SetSize(int n);
  int GetSize() const { return static_cast<int>(m_bits.size()); }
  /// Bit i; false outside 1..size.
  bool Get(int i) const { return i >= 1 && i <= GetSize() && m_bits[i - 1]; }
  /// Sets bit i to `value`; false, nothing changed, outside 1..size.
  bool Set(int i, bool value = true);
  /// Clears every bit.
  void ClearAll();

private:
  std::vector<bool> m_bits;
};
