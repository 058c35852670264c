#pragma once

#include <cstddef>
#include <cstdint>

#include "QVRTqmExport.h"

#include "QVRPWXVirtual.h"

/// Growable queue of 32-bit numbers stored in pages of 8192 entries, so that appending never moves
/// a stored value (flood fills walk the array while they append to it). Entries are numbered from
/// 1. Pages and the page table are booked in the platform's memory book under tag 120.
/// Default visibility so that tests can reach it; the header stays private to the library.
class QVRTQM_API QVRTqmPagedIntArray : public QVRPWXVirtual {
public:
  static constexpr int kMemoryTag = 120;

  QVRTqmPagedIntArray();
  ~QVRTqmPagedIntArray() override;
  QVRTqmPagedIntArray(const QVRTqmPagedIntArray&) = delete;
  QVRTqmPagedIntArray& operator=(const QVRTqmPagedIntArray&) = delete;

  /// Stores the value at position count + 1; returns the new count. Throws the platform's memory
  /// error when a page cannot be had (the array is then unchanged).
  std::uint32_t Append(int value);
  /// Entry at 1-based `position`. Outside 1..count the platform's index error is thrown
  /// (QVRPWXIndexOutOfRangeError with the position, 1 and count + 1).
  int& operator[](std::uint32_t position);
  int operator[](std::uint32_t position) const;
  std::uint32_t Size() const { return m_count; }
  /// Frees every page (the last first) and the table; count and capacity become 0. Always true.
  bool RemoveAll();

  /// Capacity x 8 plus page size x 4 for each allocated page.
  std::size_t GetDynamicMemoryBytes() const override;

  std::uint32_t GetPageTableCapacity() const { return m_capacity; }

private:
  int* Slot(std::uint32_t position) const;
  void GrowTable(std::uint32_t page);

  std::uint32_t m_pageSize = 8192;
  std::uint32_t m_initialTableSize = 100;
  std::uint32_t m_tableGrowth = 100;
  std::uint32_t m_pageShift = 13;
  std::uint32_t m_pageMask = 8191;
  std::uint32_t m_count = 0;
  std::uint32_t m_capacity = 0;
  int** m_table = nullptr;
};
