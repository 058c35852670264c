/*
 * Stores integers in fixed-size pages reached through a table of page pointers. Append adds the
 * table and the pages as they are needed, and Slot turns a position, counted from 1, into a page
 * and an offset. Growing the table copies the page pointers and leaves the pages where they are,
 * so a reference from operator[] stays valid until RemoveAll. Table and page memory is booked
 * through QVRPWXemBook both when taken and when given back.
 */
#include "QVRTqmPagedIntArray.h"

#include "QVRPWXError.h"

#include <cstring>
#include <new>

QVRTqmPagedIntArray::QVRTqmPagedIntArray() = default;

QVRTqmPagedIntArray::~QVRTqmPagedIntArray() { RemoveAll(); }

bool QVRTqmPagedIntArray::RemoveAll() {
  if (m_table) {
    for (std::uint32_t p = m_capacity; p-- > 0;) {
      if (!m_table[p]) continue;
      delete[] m_table[p];
      // The cast comes before the minus sign because negating the unsigned size would wrap.
      QVRPWXemBook(kMemoryTag, -static_cast<long long>(m_pageSize * sizeof(int)));
    }
    delete[] m_table;
    QVRPWXemBook(kMemoryTag, -static_cast<long long>(m_capacity * sizeof(int*)));
  }
  m_table = nullptr;
  m_count = 0;
  m_capacity = 0;
  return true;
}

void QVRTqmPagedIntArray::GrowTable(std::uint32_t page) {
  std::uint32_t capacity = m_capacity;
  while (page >= capacity) capacity += m_tableGrowth;
  int** table = new (std::nothrow) int*[capacity];
  // Raised before any member changes, so the array keeps its contents.
  if (!table) QVRPWXMemoryError().Throw();
  for (std::uint32_t p = 0; p < capacity; ++p) table[p] = p < m_capacity ? m_table[p] : nullptr;
  delete[] m_table;
  QVRPWXemBook(kMemoryTag, static_cast<long long>(capacity - m_capacity) * static_cast<long long>(sizeof(int*)));
  m_table = table;
  m_capacity = capacity;
}

std::uint32_t QVRTqmPagedIntArray::Append(int value) {
  if (!m_table) {
    RemoveAll();
    GrowTable(m_initialTableSize - 1);
  }
  std::uint32_t page = m_count >> m_pageShift;
  if (page >= m_capacity) GrowTable(page);
  if (!m_table[page]) {
    int* slots = new (std::nothrow) int[m_pageSize];
    if (!slots) QVRPWXMemoryError().Throw();
    std::memset(slots, 0, m_pageSize * sizeof(int));
    QVRPWXemBook(kMemoryTag, static_cast<long long>(m_pageSize * sizeof(int)));
    m_table[page] = slots;
  }
  m_table[page][m_count & m_pageMask] = value;
  return ++m_count;
}

int* QVRTqmPagedIntArray::Slot(std::uint32_t position) const {
  if (position < 1 || position > m_count)
    QVRPWXIndexOutOfRangeError(position, 1, static_cast<long long>(m_count) + 1).Throw();
  // With a page shift of 4 and a mask of 15, for example, position 18 is index 17: page 1, offset
  // 1.
  std::uint32_t index = position - 1;
  int* page = QVRPWXnull(m_table[index >> m_pageShift]);
  return page + (index & m_pageMask);
}

int& QVRTqmPagedIntArray::operator[](std::uint32_t position) { return *Slot(position); }

int QVRTqmPagedIntArray::operator[](std::uint32_t position) const { return *Slot(position); }

// Pages not yet allocated do not count: a capacity of 16 with two pages of 256 integers gives 16 *
// 8 + 2 * 1024 = 2176.
std::size_t QVRTqmPagedIntArray::GetDynamicMemoryBytes() const {
  std::size_t bytes = static_cast<std::size_t>(m_capacity) * 8;
  for (std::uint32_t p = 0; p < m_capacity; ++p)
    if (m_table[p]) bytes += static_cast<std::size_t>(m_pageSize) * 4;
  return bytes;
}
