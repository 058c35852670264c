/*
 * Rejects imposed-point runs: prints that they are unavailable and returns 1.
 */
#include "QVRTqmFlowLinesComputation.h"

#include "QVRPWXOutput.h"

int QVRTqmFlowLinesComputation::ComputeFlowsFromImposedPoints() {
  QVRPWXOutput::GetOut() << " Flow lines: flows through imposed points are not available" << "\n";
  return 1;
}
