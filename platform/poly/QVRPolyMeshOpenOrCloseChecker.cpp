/*
 * Counts the triangle sides on each pair of vertices; the mesh is closed when it has triangles and
 * no pair carries exactly one side.
 */
#include "QVRPolyMeshOpenOrCloseChecker.h"

#include <cstdint>
#include <unordered_map>
#include <utility>

#include "QVRIPolyMesh.h"

bool QVRPolyMeshOpenOrCloseChecker::IsMeshClosed(const QVRIPolyMesh* mesh, int* nbBorderBars) {
  if (nbBorderBars) *nbBorderBars = 0;
  if (!mesh) return false;
  // Number of triangle sides on each bar.
  std::unordered_map<std::uint64_t, int> sides;
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    int v[3];
    if (!mesh->IsATriangle(t) || !mesh->GetTriangle(t, v)) continue;
    for (int k = 0; k < 3; ++k) {
      int a = v[k], b = v[(k + 1) % 3];
      if (a == b) continue;
      if (a > b) std::swap(a, b);
      // The smaller number fills the high half of the key, so sides 7-3 and 3-7 count on the same
      // bar.
      ++sides[(static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b)];
    }
  }
  int border = 0;
  // A bar with three or more sides is not a border.
  for (const auto& entry : sides) border += entry.second == 1;
  if (nbBorderBars) *nbBorderBars = border;
  return mesh->GetNbTriangles() > 0 && border == 0;
}
