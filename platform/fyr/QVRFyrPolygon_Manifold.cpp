#include "QVRFyrPolygon.h"

#include "QVRDisjointSets.h"
#include "QVRPolyMeshStore.h"

#include <array>
#include <vector>

bool QVRFyrPolygon::IsManifold() const {
  // Per neighbour w of the current vertex v: mark[w] = {v, its place in `uses` and `fans`},
  // the place valid while the first is v.
  const int bound = GetMaxVertexNumber();
  std::vector<std::array<int, 2>> mark(bound + 1, {0, 0});
  std::vector<int> uses;
  QVRDisjointSets fans;
  for (int v = 1; v <= bound; ++v) {
    if (!IsAVertex(v)) continue;
    // The triangles at v form one fan when the sides they share with v join all its neighbours.
    uses.clear();
    fans.Clear();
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
          fans.Add();
        }
        // Each triangle at v names a neighbour once: a neighbour named thrice has an edge of three.
        if (++uses[m[1]] > 2) return false;
        side[k++] = m[1];
      }
      fans.Join(side[0], side[1]);
    }
    int count = 0;
    for (int i = 0; i < fans.Size(); ++i) count += fans.Find(i) == i ? 1 : 0;
    if (count > 1) return false;
  }
  return true;
}
