#pragma once

#include <tbb/parallel_for.h>

#include <algorithm>
#include <cstdint>
#include <vector>

/// The indices i < iSize for which iKeep(i) holds, in increasing order, found in parallel block by
/// block (iKeep is called twice per index and must give the same answer both times).
template <typename Keep>
std::vector<uint32_t> QVRKeptInOrder(size_t iSize, const Keep& iKeep) {
  constexpr size_t kBlock = 1 << 14;
  const size_t blocks = (iSize + kBlock - 1) / kBlock;
  std::vector<uint32_t> start(blocks + 1, 0);
  tbb::parallel_for(size_t(0), blocks, [&](size_t b) {
    for (size_t i = b * kBlock; i < std::min(iSize, (b + 1) * kBlock); ++i) start[b + 1] += iKeep(i) ? 1 : 0;
  });
  for (size_t b = 0; b < blocks; ++b) start[b + 1] += start[b];
  std::vector<uint32_t> kept(start[blocks]);
  tbb::parallel_for(size_t(0), blocks, [&](size_t b) {
    uint32_t at = start[b];
    for (size_t i = b * kBlock; i < std::min(iSize, (b + 1) * kBlock); ++i)
      if (iKeep(i)) kept[at++] = uint32_t(i);
  });
  return kept;
}
