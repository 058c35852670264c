#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <random>
#include <vector>

/// Blocks of many sizes, a random part of them freed in random order and the rest held while the
/// object lives: the allocations made meanwhile land elsewhere, and in another relative order,
/// than in the heap before it. A run repeated under one tells whether cell addresses reach its
/// result.
class QVRTestHeapShuffle {
public:
  explicit QVRTestHeapShuffle(unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> size(8, 600);
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 20000; ++i) {
      blocks.emplace_back(new char[static_cast<std::size_t>(size(random))]);
      blocks.back()[0] = static_cast<char>(i);
    }
    std::shuffle(blocks.begin(), blocks.end(), random);
    for (std::unique_ptr<char[]>& block : blocks)
      if (random() % 2) m_kept.push_back(std::move(block));
  }

private:
  std::vector<std::unique_ptr<char[]>> m_kept;
};
