#include "QVRPolyMeshComponentOper.h"

#include <algorithm>
#include <vector>

#include "QVRIPolyMesh.h"
#include "QVRPolyAttributeDomains.h"
#include "QVRResult.h"

long QVRPolyMeshComponentOper::Run() {
  if (!m_mesh || !m_domains) return QVR_E_POINTER;
  m_domains->RemoveAll();
  const int bound = m_mesh->GetMaxTriangleNumber();
  std::vector<unsigned char> reached(static_cast<size_t>(bound) + 1, 0);
  std::vector<int> component;
  int across[3];
  for (int seed = 1; seed <= bound; ++seed) {
    if (reached[seed] || !m_mesh->IsATriangle(seed)) continue;
    component.assign(1, seed);
    reached[seed] = 1;
    // The neighbour across a side of an edge of several triangles is the next one on the edge,
    // wrapping around, so the walk reaches every triangle of the edge.
    for (size_t k = 0; k < component.size(); ++k) {
      if (!m_mesh->GetAdjacentTriangles(component[k], across)) continue;
      for (int t : across) {
        if (t < 1 || t > bound || reached[t]) continue;
        reached[t] = 1;
        component.push_back(t);
      }
    }
    std::sort(component.begin(), component.end());
    int d = m_domains->AddDomain();
    for (int t : component) m_domains->AddTriangle(d, t);
  }
  return QVR_S_OK;
}
