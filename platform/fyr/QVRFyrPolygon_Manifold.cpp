#include "QVRFyrPolygon.h"

#include "QVRPolyMeshStore.h"

#include <array>
#include <vector>

namespace {

// Union-find over the neighbours of one vertex.
int Root(std::vector<int>& parent, int i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

}  // namespace

bool QVRFyrPolygon::IsManifold() const {
  // Per neighbour w of the current vertex v: mark[w] = {v, its place in `uses` and `parent`},
  // the place valid while the first is v.
  const int bound = GetMaxVertexNumber();
  std::vector<std::array<int, 2>> mark(bound + 1, {0, 0});
  std::vector<int> uses, parent;
  for (int v = 1; v <= bound; ++v) {
    if (!IsAVertex(v)) continue;
    // The triangles at v form one fan when the sides they share with v join all its neighbours.
    uses.clear();
    parent.clear();
    for (int t : m_store->Fan(v)) {
      const std::array<int, 3>& c = m_store->Corners(t);
      if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) return false;
      int side[3] = {0, 0, 0}, k = 0;
      for (int i = 0; i < 3; ++i) {
        const int w = c[i];
        if (w == v) continue;
        std::array<int, 2>& m = mark[w];
        if (m[0] != v) {
          m = {v, static_cast<int>(uses.size())};
          uses.push_back(0);
          parent.push_back(m[1]);
        }
        // Each triangle at v names a neighbour once: a neighbour named thrice has an edge of three.
        if (++uses[m[1]] > 2) return false;
        side[k++] = m[1];
      }
      parent[Root(parent, side[0])] = Root(parent, side[1]);
    }
    int fans = 0;
    for (int i = 0; i < static_cast<int>(parent.size()); ++i) fans += Root(parent, i) == i ? 1 : 0;
    if (fans > 1) return false;
  }
  return true;
}
