#include "QVRFyrPolygon.h"

#include "QVRPolyMeshStore.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

namespace {

// Union-find over the neighbours of one vertex.
int Root(std::vector<int>& parent, int i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

int Rank(const std::vector<int>& sorted, int w) {
  return static_cast<int>(std::lower_bound(sorted.begin(), sorted.end(), w) - sorted.begin());
}

}  // namespace

bool QVRFyrPolygon::IsManifold() const {
  std::vector<std::array<int, 2>> sides;
  std::vector<int> neighbours, parent;
  for (int v = 1; v <= GetMaxVertexNumber(); ++v) {
    if (!IsAVertex(v)) continue;
    // The triangles at v form one fan when the sides they share with v join all its neighbours.
    sides.clear();
    neighbours.clear();
    for (int t : m_store->Fan(v)) {
      const std::array<int, 3>& c = m_store->Corners(t);
      if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) return false;
      std::array<int, 2> other{};
      int k = 0;
      for (int i = 0; i < 3; ++i)
        if (c[i] != v) other[k++] = c[i];
      sides.push_back(other);
      neighbours.insert(neighbours.end(), other.begin(), other.end());
    }
    // Each triangle at v names a neighbour once: a neighbour named thrice has an edge of three.
    std::sort(neighbours.begin(), neighbours.end());
    for (size_t i = 2; i < neighbours.size(); ++i)
      if (neighbours[i] == neighbours[i - 2]) return false;
    neighbours.erase(std::unique(neighbours.begin(), neighbours.end()), neighbours.end());
    parent.resize(neighbours.size());
    std::iota(parent.begin(), parent.end(), 0);
    for (const std::array<int, 2>& s : sides)
      parent[Root(parent, Rank(neighbours, s[0]))] = Root(parent, Rank(neighbours, s[1]));
    int fans = 0;
    for (int i = 0; i < static_cast<int>(parent.size()); ++i) fans += Root(parent, i) == i ? 1 : 0;
    if (fans > 1) return false;
  }
  return true;
}
