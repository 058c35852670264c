#pragma once

/// Kind of a flow modification request.
enum QVRTqmFlowModificationType : int {
  QVRTqmFlowInsertion = 0,
  QVRTqmFlowRemoving = 1
};
