/*
 * Answers the projection engine's queries by forwarding them to a poly mesh, with a null mesh
 * giving false rather than a call through it.
 */
#include "QVRTqmDirProjectMeshAdapter.h"

#include "QVRIPolyMesh.h"
#include "QVRMathBox.h"

QVRTqmDirProjectMeshAdapter::QVRTqmDirProjectMeshAdapter(QVRIPolyMesh* mesh)
    : m_mesh(QVRTqmRefHolder<QVRIPolyMesh>::Share(mesh)) {
  if (!m_mesh) return;
  // These are the highest numbers, not counts of live elements, so a loop up to them can meet
  // gaps, which IsATriangle tells apart.
  m_nbTriangles = m_mesh->GetMaxTriangleNumber();
  m_nbVertices = m_mesh->GetMaxVertexNumber();
}

QVRTqmDirProjectMeshAdapter::~QVRTqmDirProjectMeshAdapter() = default;

bool QVRTqmDirProjectMeshAdapter::GetVertexPosition(int vertex, double xyz[3]) const {
  QVRMathPoint p;
  if (!m_mesh || !m_mesh->GetVertexPosition(vertex, p)) return false;
  p.GetCoord(xyz);
  return true;
}

bool QVRTqmDirProjectMeshAdapter::GetTriangleVertices(int triangle, int vertices[3]) const {
  return m_mesh && m_mesh->GetTriangleVertices(triangle, vertices);
}

bool QVRTqmDirProjectMeshAdapter::IsATriangle(int triangle) const { return m_mesh && m_mesh->IsATriangle(triangle); }

// The low corner fills entries 0 to 2 and the high corner 3 to 5: corners (0,0,0) and (4,2,1) give
// 0,0,0,4,2,1.
bool QVRTqmDirProjectMeshAdapter::GetBoundingBox(double box[6]) const {
  QVRMathBox b;
  if (!m_mesh || !m_mesh->GetBoundingBox(b)) return false;
  QVRMathPoint low, high;
  b.GetExtremities(low, high);
  for (int i = 0; i < 3; ++i) box[i] = low[i], box[3 + i] = high[i];
  return true;
}
