#pragma once

#include "QVRTqmPolyMeshAttribute.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

/// Table of an attribute layer: one entry per number 1..size, sized to the mesh's bound. A table
/// that cannot be allocated leaves an empty layer (size 0).
inline std::uint32_t QVRTqmAllocateAttributeTable(int bound, std::vector<QVRTqmPolyMeshAttribute*>& table) {
  if (bound <= 0) return 0;
  try {
    table.assign(static_cast<std::size_t>(bound), nullptr);
  } catch (const std::bad_alloc&) {
    table.clear();
    return 0;
  }
  return static_cast<std::uint32_t>(bound);
}

inline bool QVRTqmAttributeNumberInRange(int number, std::uint32_t size) {
  return number >= 1 && static_cast<std::uint32_t>(number) <= size;
}
