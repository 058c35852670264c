#pragma once

/// Kind of a flow line as callers give it: 0 iso (the field is constant along it), 1 gradient.
/// Records store any value unchanged; operators map it to their own codes.
enum QVRTqmTypeOfFlow : int {
  QVRTqmIsoFlow = 0,
  QVRTqmGradientFlow = 1
};
