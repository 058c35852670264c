#include "QVRPolyTopoUtil.h"

#include "QVRIPolyMesh.h"

int QVRPolyTopoUtil::GetOppositeVertex(int t, int a, int b) const {
  int v[3];
  if (!m_mesh || !m_mesh->GetTriangle(t, v)) return 0;
  for (int k = 0; k < 3; ++k) {
    const int p = v[(k + 1) % 3], q = v[(k + 2) % 3];
    if ((p == a && q == b) || (p == b && q == a)) return v[k];
  }
  return 0;
}

bool QVRPolyTopoUtil::GetOppositeBar(int t, int vertex, int& a, int& b) const {
  int v[3];
  if (!m_mesh || !m_mesh->GetTriangle(t, v)) return false;
  for (int k = 0; k < 3; ++k)
    if (v[k] == vertex) {
      a = v[(k + 1) % 3];
      b = v[(k + 2) % 3];
      return true;
    }
  return false;
}
