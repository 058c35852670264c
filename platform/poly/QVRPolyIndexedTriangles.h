#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "QVRMathPoint.h"

class QVRIPolyMesh;

/// Private to the poly-mesh operators: the live triangles of a poly mesh with the vertices they
/// use, renumbered from 0 (vertices in increasing mesh number, triangles in increasing number).
struct QVRPolyIndexedTriangles {
  std::vector<QVRMathPoint> positions;
  std::vector<std::array<int, 3>> triangles;

  /// Reads the mesh. False for a null mesh, a used vertex whose position is not finite, a
  /// triangle with a repeated corner, an edge of more than two triangles or, with `oriented`, an
  /// edge whose two triangles run along it the same way.
  bool Read(QVRIPolyMesh* mesh, bool oriented);
  /// Key of the undirected edge a-b.
  static std::uint64_t EdgeKey(int a, int b) {
    const std::uint32_t lo = static_cast<std::uint32_t>(a < b ? a : b);
    const std::uint32_t hi = static_cast<std::uint32_t>(a < b ? b : a);
    return (static_cast<std::uint64_t>(hi) << 32) | lo;
  }
  /// Per undirected edge, the number of triangles on it.
  std::unordered_map<std::uint64_t, int> EdgeTriangleCounts() const;
  /// Adds the triangles and their vertices to the mesh (vertices first, in order).
  void AppendTo(QVRIPolyMesh* mesh) const;
};
