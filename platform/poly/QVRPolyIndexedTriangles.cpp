/*
 * Turns the live triangles of a mesh into a compact copy numbered from zero, and writes such a
 * copy into a mesh. Read collects the corners and marks their vertices, then numbers the marked
 * ones, and finally checks how triangles share sides. A failed Read may leave the lists partly
 * filled, so use them only after it returned true.
 */
#include "QVRPolyIndexedTriangles.h"

#include "QVRIPolyMesh.h"

bool QVRPolyIndexedTriangles::Read(QVRIPolyMesh* mesh, bool oriented) {
  positions.clear();
  triangles.clear();
  if (!mesh) return false;
  std::vector<int> index(static_cast<size_t>(mesh->GetMaxVertexNumber()) + 1, -1);
  std::vector<std::array<int, 3>> corners;
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    int v[3];
    if (!mesh->IsATriangle(t) || !mesh->GetTriangle(t, v)) continue;
    if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) return false;
    for (int k = 0; k < 3; ++k) index[v[k]] = 0;
    corners.push_back({v[0], v[1], v[2]});
  }
  // With vertices 2, 5 and 9 in use, their entries become 0, 1 and 2; the others stay at -1 and
  // are not copied.
  for (size_t v = 1; v < index.size(); ++v) {
    if (index[v] < 0) continue;
    QVRMathPoint p;
    mesh->GetVertexPosition(static_cast<int>(v), p);
    if (!p.IsFinite()) return false;
    index[v] = static_cast<int>(positions.size());
    positions.push_back(p);
  }
  // Per directed side, how often it is met: two triangles running an edge the same way meet the
  // same directed side twice.
  std::unordered_map<std::uint64_t, int> directed;
  for (const auto& c : corners) {
    std::array<int, 3> t{index[c[0]], index[c[1]], index[c[2]]};
    triangles.push_back(t);
    for (int k = 0; k < 3; ++k) {
      // Unlike EdgeKey, this key keeps the direction: triangles 0 1 2 and 1 0 3 give 0-1 and 1-0,
      // but 0 1 3 would give 0-1 a second time.
      const std::uint64_t key = (static_cast<std::uint64_t>(t[k]) << 32) | static_cast<std::uint32_t>(t[(k + 1) % 3]);
      if (++directed[key] > 1 && oriented) return false;
    }
  }
  for (const auto& entry : EdgeTriangleCounts())
    if (entry.second > 2) return false;
  return true;
}

std::unordered_map<std::uint64_t, int> QVRPolyIndexedTriangles::EdgeTriangleCounts() const {
  std::unordered_map<std::uint64_t, int> counts;
  counts.reserve(triangles.size() * 2);
  for (const auto& t : triangles)
    for (int k = 0; k < 3; ++k) ++counts[EdgeKey(t[k], t[(k + 1) % 3])];
  return counts;
}

void QVRPolyIndexedTriangles::AppendTo(QVRIPolyMesh* mesh) const {
  std::vector<int> number(positions.size());
  for (size_t v = 0; v < positions.size(); ++v) number[v] = mesh->AddVertex(positions[v]);
  for (const auto& t : triangles) mesh->AddTriangle(number[t[0]], number[t[1]], number[t[2]]);
}
