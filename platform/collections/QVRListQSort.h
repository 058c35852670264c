#pragma once

#include <functional>

namespace wlq {
namespace internal {

/// Order of two list elements: negative when the first goes before the second, else positive or 0.
using QVRListCompare = std::function<int(const void*, const void*)>;

/// Sorts a block of `size` pointers in place by quicksort (median-of-three pivot, insertion sort
/// below 12 elements). The order of elements that compare equal is not kept. A comparator that
/// is not a consistent order (one that never answers 0, say) gives some order of the same
/// pointers; it never makes the sort read or write outside the block.
void QVRListQSort(void** block, int size, const QVRListCompare& compare);

}  // namespace internal
}  // namespace wlq
