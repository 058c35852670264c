/*
 * Runs the loop through TBB; capturing body by reference works because parallel_for blocks.
 */
#include "QVRParallelFor.h"

#include <tbb/parallel_for.h>

void QVRParallelFor(int begin, int end, const std::function<void(int)>& body) {
  if (begin >= end) return;
  tbb::parallel_for(begin, end, [&body](int i) { body(i); });
}
