#pragma once

#include <functional>

/// Task-parallel loop of the platform's concurrency runtime: body(i) for every i of [begin, end)
/// with step 1, spread over the runtime's worker threads with its default partitioning. The
/// calling thread waits until every iteration has ended. Iterations must not depend on one
/// another; an empty range does nothing.
void QVRParallelFor(int begin, int end, const std::function<void(int)>& body);
