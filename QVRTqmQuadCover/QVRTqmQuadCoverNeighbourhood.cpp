/*
 * Copies a mesh's adjacency into arrays once, so that later queries need no mesh call. Vertex and
 * triangle numbers start at 1 and are shifted by one to index the arrays. Later changes to the
 * mesh do not show up here.
 */
#include "QVRTqmQuadCoverNeighbourhood.h"

#include "QVRIPolyMesh.h"

std::shared_ptr<QVRTqmQuadCoverNeighbourhood> QVRTqmQuadCoverNeighbourhood::Make(QVRIPolyMesh* mesh) {
  if (!mesh) return nullptr;
  const int nv = mesh->GetNbVertices(), nt = mesh->GetNbTriangles();
  // Numbers index the arrays directly, so a numbering with gaps, whose highest number exceeds the
  // count, yields null.
  if (mesh->GetMaxVertexNumber() > nv || mesh->GetMaxTriangleNumber() > nt) return nullptr;
  auto n = std::make_shared<QVRTqmQuadCoverNeighbourhood>();
  n->m_nbVertices = nv;
  n->m_nbTriangles = nt;
  n->m_vertexTriangles.resize(nv);
  n->m_vertexNeighbours.resize(nv);
  n->m_corners.assign(3 * static_cast<std::size_t>(nt), 0);
  n->m_across.assign(3 * static_cast<std::size_t>(nt), 0);
  QVRRawCollint list;
  for (int v = 1; v <= nv; ++v) {
    if (mesh->GetTrianglesAroundVertex(v, list)) n->m_vertexTriangles[v - 1] = list.Vector();
    if (mesh->GetVertexNeighbours(v, list)) n->m_vertexNeighbours[v - 1] = list.Vector();
  }
  for (int t = 1; t <= nt; ++t) {
    int c[3] = {0, 0, 0}, a[3] = {0, 0, 0};
    // A triangle that cannot be read keeps zero corners, yet GetCorners still returns true for it.
    if (!mesh->GetTriangleNeighbours(t, c, a)) continue;
    for (int k = 0; k < 3; ++k) {
      n->m_corners[3 * (t - 1) + k] = c[k];
      n->m_across[3 * (t - 1) + k] = a[k];
    }
  }
  return n;
}

const std::vector<int>& QVRTqmQuadCoverNeighbourhood::GetTrianglesOfVertex(int v) const {
  return v >= 1 && v <= m_nbVertices ? m_vertexTriangles[v - 1] : m_none;
}

const std::vector<int>& QVRTqmQuadCoverNeighbourhood::GetNeighboursOfVertex(int v) const {
  return v >= 1 && v <= m_nbVertices ? m_vertexNeighbours[v - 1] : m_none;
}

// The pointer reaches into this object's own storage and must not outlive it.
const int* QVRTqmQuadCoverNeighbourhood::GetNeighbourTriangles(int t) const {
  static const int kNone[3] = {0, 0, 0};
  return t >= 1 && t <= m_nbTriangles ? &m_across[3 * (t - 1)] : kNone;
}

bool QVRTqmQuadCoverNeighbourhood::GetCorners(int t, int c[3]) const {
  if (t < 1 || t > m_nbTriangles) return false;
  for (int k = 0; k < 3; ++k) c[k] = m_corners[3 * (t - 1) + k];
  return true;
}

// Keeps the order of a's triangle list. With triangles (1,2,3) and (2,4,3), edge 2-3 gives both
// and edge 1-2 only the first.
std::vector<int> QVRTqmQuadCoverNeighbourhood::GetEdgeTriangles(int a, int b) const {
  std::vector<int> out;
  for (int t : GetTrianglesOfVertex(a)) {
    const int* c = &m_corners[3 * (t - 1)];
    if (c[0] == b || c[1] == b || c[2] == b) out.push_back(t);
  }
  return out;
}
