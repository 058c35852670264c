#include "QVRFyrPolygon.h"

#include <unordered_map>
#include <vector>

namespace {

// Union-find over the neighbours of one vertex.
int Root(std::vector<int>& parent, int i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

}  // namespace

bool QVRFyrPolygon::IsManifold() const {
  QVRRawCollint triangles;
  std::unordered_map<int, int> slot;
  std::vector<int> parent;
  for (int v = 1; v <= GetMaxVertexNumber(); ++v) {
    if (!IsAVertex(v)) continue;
    GetTrianglesAroundVertex(v, triangles);
    // The triangles at v form one fan when the sides they share with v join all its neighbours.
    slot.clear();
    parent.clear();
    for (int t : triangles.Vector()) {
      int c[3];
      if (!GetTriangle(t, c) || c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) return false;
      int other[2], k = 0;
      for (int i = 0; i < 3; ++i)
        if (c[i] != v) other[k++] = c[i];
      for (int w : other) {
        int t1 = 0, t2 = 0;
        if (GetTrianglesAroundEdge(v, w, t1, t2) > 2) return false;
        if (slot.emplace(w, static_cast<int>(parent.size())).second) parent.push_back(static_cast<int>(parent.size()));
      }
      parent[Root(parent, slot[other[0]])] = Root(parent, slot[other[1]]);
    }
    int fans = 0;
    for (int i = 0; i < static_cast<int>(parent.size()); ++i) fans += Root(parent, i) == i ? 1 : 0;
    if (fans > 1) return false;
  }
  return true;
}
