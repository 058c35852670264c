#pragma once

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

/// Items grouped into rows and each row sorted, in parallel: iEmit(source, sink) calls sink(row, item)
/// for each item of source (0 <= source < iNumSources, row < iNumRows), and is called twice per
/// source, giving the same items both times. oStart receives the iNumRows + 1 row starts, oItems the
/// items row after row, each row in iLess order. When iLess orders any two items that differ, the
/// result is that of a sort of all items by row then iLess, whatever the thread count.
template <typename T, typename Emit, typename Less>
void QVRSortIntoRows(size_t iNumRows, size_t iNumSources, const Emit& iEmit, const Less& iLess,
                     std::vector<uint32_t>& oStart, std::vector<T>& oItems) {
  std::vector<std::atomic<uint32_t>> fill(iNumRows);
  tbb::parallel_for(tbb::blocked_range<size_t>(0, iNumSources, 2048), [&](const tbb::blocked_range<size_t>& r) {
    for (size_t s = r.begin(); s != r.end(); ++s)
      iEmit(s, [&](uint32_t iRow, const T&) { fill[iRow].fetch_add(1, std::memory_order_relaxed); });
  });
  oStart.assign(iNumRows + 1, 0);
  for (size_t i = 0; i < iNumRows; ++i) {
    oStart[i + 1] = oStart[i] + fill[i].load(std::memory_order_relaxed);
    fill[i].store(oStart[i], std::memory_order_relaxed);
  }
  std::vector<T>(oStart[iNumRows]).swap(oItems);
  tbb::parallel_for(tbb::blocked_range<size_t>(0, iNumSources, 2048), [&](const tbb::blocked_range<size_t>& r) {
    for (size_t s = r.begin(); s != r.end(); ++s)
      iEmit(s, [&](uint32_t iRow, const T& iItem) { oItems[fill[iRow].fetch_add(1, std::memory_order_relaxed)] = iItem; });
  });
  tbb::parallel_for(tbb::blocked_range<size_t>(0, iNumRows, 1024), [&](const tbb::blocked_range<size_t>& r) {
    for (size_t i = r.begin(); i != r.end(); ++i) std::sort(oItems.begin() + oStart[i], oItems.begin() + oStart[i + 1], iLess);
  });
}
