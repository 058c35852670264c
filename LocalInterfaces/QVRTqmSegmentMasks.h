#pragma once

#include "QVRRawColl.h"

#include <vector>

/// Segment masks of one flow family: entry f (0-based flow index) holds one int per entry of flow
/// f's triangle list, that is per segment, non-zero when the segment is kept. A flow without
/// triangles has an empty mask, and so has a flow index beyond the vector's size. The masks are
/// values: whoever hands them out hands out a copy, so replacing them never leaves a reader with
/// a dangling pointer.
using QVRTqmSegmentMasks = std::vector<QVRRawCollint>;

/// Whether segment k (1-based) of flow f is kept. A missing flow or segment counts as not kept.
inline bool QVRTqmIsSegmentKept(const QVRTqmSegmentMasks& masks, int f, int k) {
  if (f < 0 || f >= static_cast<int>(masks.size())) return false;
  const QVRRawCollint& mask = masks[f];
  return k >= 1 && k <= mask.Size() && mask[k] != 0;
}
