/*
 * Answers corner and side questions by fetching a triangle's three vertex numbers from the mesh
 * and comparing them; a null mesh or a failed fetch counts as no answer.
 */
#include "QVRPolyTopoUtil.h"

#include "QVRRawColl.h"

#include "QVRIPolyMesh.h"

int QVRPolyTopoUtil::GetOppositeVertex(int t, int a, int b) const {
  int v[3];
  if (!m_mesh || !m_mesh->GetTriangle(t, v)) return 0;
  for (int k = 0; k < 3; ++k) {
    // For k = 1 the side is v[2], v[0]: on corners (7, 8, 9) the pair 9, 7 in either order gives
    // 8.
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

bool QVRPolyTopoUtil::IsTriangleValid(int a, int b, int c) const {
  QVRRawCollint around;
  if (!m_mesh || a == b || b == c || a == c || !m_mesh->GetTrianglesAroundVertex(a, around)) return false;
  // The collection counts from 1. Its triangles already surround a, so only b and c are looked
  // for.
  for (int k = 1; k <= around.Size(); ++k) {
    int v[3];
    if (!m_mesh->GetTriangle(around[k], v)) continue;
    const bool hasB = v[0] == b || v[1] == b || v[2] == b, hasC = v[0] == c || v[1] == c || v[2] == c;
    if (hasB && hasC) return true;
  }
  return false;
}
