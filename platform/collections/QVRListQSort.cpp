#include "QVRListQSort.h"

#include <utility>
#include <vector>

namespace wlq {
namespace internal {

namespace {

constexpr int kSmall = 12;

void InsertionSort(void** block, int low, int high, const QVRListCompare& compare) {
  for (int i = low + 1; i <= high; ++i) {
    void* x = block[i];
    int j = i - 1;
    while (j >= low && compare(x, block[j]) < 0) {
      block[j + 1] = block[j];
      --j;
    }
    block[j + 1] = x;
  }
}

// Lomuto partition around the median of three moved to `high`; returns the pivot's place. Every
// index stays in [low, high] whatever the comparator answers.
int Partition(void** block, int low, int high, const QVRListCompare& compare) {
  const int mid = low + (high - low) / 2;
  if (compare(block[mid], block[low]) < 0) std::swap(block[mid], block[low]);
  if (compare(block[high], block[low]) < 0) std::swap(block[high], block[low]);
  if (compare(block[mid], block[high]) < 0) std::swap(block[mid], block[high]);
  void* pivot = block[high];
  int store = low;
  for (int i = low; i < high; ++i)
    if (compare(block[i], pivot) < 0) std::swap(block[i], block[store++]);
  std::swap(block[store], block[high]);
  return store;
}

}  // namespace

void QVRListQSort(void** block, int size, const QVRListCompare& compare) {
  if (!block || size < 2 || !compare) return;
  // Ranges still to sort; the larger side is pushed first so that the stack stays logarithmic.
  std::vector<std::pair<int, int>> pending{{0, size - 1}};
  while (!pending.empty()) {
    const auto [low, high] = pending.back();
    pending.pop_back();
    if (high - low < kSmall) {
      InsertionSort(block, low, high, compare);
      continue;
    }
    const int p = Partition(block, low, high, compare);
    std::pair<int, int> left{low, p - 1}, right{p + 1, high};
    if (left.second - left.first > right.second - right.first) std::swap(left, right);
    pending.push_back(right);
    pending.push_back(left);
  }
}

}  // namespace internal
}  // namespace wlq
