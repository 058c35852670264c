#pragma once

#include "QVRListQSort.h"
#include "QVRPWXError.h"

#include <cstdlib>

/// 1-based list of pointers of the quad-cover code (edge records, vertex records). The first 10
/// pointers live in the object; when full, the block doubles on the heap. The list never owns its
/// elements: whoever fills it frees them. A position outside the list stops the process through
/// the platform's fatal error.
template <class T>
class QVRTqmQuadCoverList {
public:
  static constexpr int kInline = 10;

  /// An initial capacity of 10 or less uses the inline block; a larger one a heap block.
  explicit QVRTqmQuadCoverList(int capacity = kInline) {
    if (capacity > kInline) Grow(capacity);
  }
  QVRTqmQuadCoverList(const QVRTqmQuadCoverList& other) { *this = other; }
  virtual ~QVRTqmQuadCoverList() { FreeHeap(); }

  /// Copies the pointers (the elements are then shared); a block too small for them is replaced
  /// by a heap block of exactly their number.
  QVRTqmQuadCoverList& operator=(const QVRTqmQuadCoverList& other) {
    if (this == &other) return *this;
    if (m_capacity < other.m_size) {
      FreeHeap();
      m_block = static_cast<T**>(std::malloc(sizeof(T*) * other.m_size));
      if (!m_block) QVRFatalErrorSimple("_Block");
      m_capacity = other.m_size;
    }
    for (int i = 0; i < other.m_size; ++i) m_block[i] = other.m_block[i];
    m_size = other.m_size;
    return *this;
  }

  int Size() const { return m_size; }
  bool IsEmpty() const { return m_size == 0; }
  int GetCapacity() const { return m_capacity; }

  T*& operator[](int iPos) {
    if (!(iPos > 0 && iPos <= m_size)) QVRFatalErrorSimple("iPos > 0 && iPos <= _Size");
    return m_block[iPos - 1];
  }
  T* operator[](int iPos) const {
    if (!(iPos > 0 && iPos <= m_size)) QVRFatalErrorSimple("iPos > 0 && iPos <= _Size");
    return m_block[iPos - 1];
  }

  void Append(T* p) {
    if (m_size == m_capacity) Grow(2 * m_capacity);
    m_block[m_size++] = p;
  }
  /// Appends the pointers of another list.
  void Append(const QVRTqmQuadCoverList& other) {
    for (int i = 0; i < other.m_size; ++i) Append(other.m_block[i]);
  }
  /// Inserts at position iPos (1 .. Size() + 1; Size() + 1 appends).
  void InsertAt(int iPos, T* p) {
    if (!(iPos >= 1 && iPos <= m_size + 1)) QVRFatalErrorSimple("iPos >= 1 && iPos <= _Size+1");
    if (m_size == m_capacity) Grow(2 * m_capacity);
    for (int i = m_size; i >= iPos; --i) m_block[i] = m_block[i - 1];
    m_block[iPos - 1] = p;
    ++m_size;
  }
  void RemovePosition(int iPos) {
    if (!(iPos > 0 && iPos <= m_size)) QVRFatalErrorSimple("iPos > 0 && iPos <= _Size");
    for (int i = iPos; i < m_size; ++i) m_block[i - 1] = m_block[i];
    --m_size;
  }
  /// Empties the list; with memory handling 1 a heap block is freed and the inline block is used
  /// again.
  void RemoveAll(int memory = 0) {
    m_size = 0;
    if (memory == 1) FreeHeap();
  }
  /// Sorts the pointers in place through the platform's list sort (`compare` < 0: the first goes
  /// before the second).
  void QuickSort(int (*compare)(const T*, const T*)) {
    if (!compare) return;
    wlq::internal::QVRListQSort(reinterpret_cast<void**>(m_block), m_size, [compare](const void* a, const void* b) {
      return compare(static_cast<const T*>(a), static_cast<const T*>(b));
    });
  }

  T** begin() { return m_block; }
  T** end() { return m_block + m_size; }
  T* const* begin() const { return m_block; }
  T* const* end() const { return m_block + m_size; }

private:
  void Grow(int capacity) {
    T** block = static_cast<T**>(std::malloc(sizeof(T*) * capacity));
    if (!block) QVRFatalErrorSimple("_Block");
    for (int i = 0; i < m_size; ++i) block[i] = m_block[i];
    FreeHeap();
    m_block = block;
    m_capacity = capacity;
  }
  void FreeHeap() {
    if (m_block != m_inline) std::free(m_block);
    m_block = m_inline;
    m_capacity = kInline;
  }

  int m_size = 0;
  int m_capacity = kInline;
  T* m_inline[kInline] = {};
  T** m_block = m_inline;
};
