/*
 * Resizes and writes bits numbered from 1, refusing negative sizes and numbers out of range.
 */
#include "QVRFyrBitsArray.h"

#include <cstddef>
#include <new>

bool QVRFyrBitsArray::SetSize(int n) {
  if (n < 0) return false;
  try {
    // Filled aside and swapped in, so a failed allocation leaves the old bits.
    std::vector<bool> bits(static_cast<std::size_t>(n), false);
    m_bits.swap(bits);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool QVRFyrBitsArray::Set(int i, bool value) {
  if (i < 1 || i > GetSize()) return false;
  m_bits[i - 1] = value;
  return true;
}

void QVRFyrBitsArray::ClearAll() { m_bits.assign(m_bits.size(), false); }
