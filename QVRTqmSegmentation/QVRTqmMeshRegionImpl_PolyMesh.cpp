/*
 * Supplies the mesh queries of a region from a QVRIPolyMesh, with triangle and vertex attributes
 * kept in two separate layers. The shared region code calls these methods without knowing the
 * storage. A missing mesh or layer gives null attributes, and a failed geometry query leaves the
 * output untouched.
 */
#include "QVRTqmMeshRegionImpl_PolyMesh.h"

#include "QVRTqmMeshClusterElement.h"
#include "QVRTqmMeshTriangleAttribute.h"
#include "QVRTqmPolyMeshTrianglePAttributeLayer.h"
#include "QVRTqmPolyMeshVertexPAttributeLayer.h"

#include "QVRIPolyMesh.h"
#include "QVRMathVector.h"

QVRTqmMeshRegionImpl_PolyMesh::QVRTqmMeshRegionImpl_PolyMesh(QVRIPolyMesh* mesh,
                                                             QVRTqmPolyMeshVertexPAttributeLayer* vertexLayer,
                                                             QVRTqmPolyMeshTrianglePAttributeLayer* triangleLayer,
                                                             unsigned int label)
    : QVRTqmMeshRegionImpl(label), m_mesh(mesh), m_vertexLayer(vertexLayer), m_triangleLayer(triangleLayer) {}

QVRTqmMeshRegionImpl_PolyMesh::~QVRTqmMeshRegionImpl_PolyMesh() {
  m_mesh = nullptr;
  m_vertexLayer = nullptr;
  m_triangleLayer = nullptr;
}

void QVRTqmMeshRegionImpl_PolyMesh::GetTriangle(int triangle, int* const vertices, int* const neighbours) {
  if (m_mesh) m_mesh->GetTriangleNeighbours(triangle, vertices, neighbours);
}

QVRTqmMeshTriangleAttribute* QVRTqmMeshRegionImpl_PolyMesh::GetTriangleAttribute(int triangle) {
  if (!m_mesh || !m_triangleLayer) return nullptr;
  // The cast is not checked at run time, so the triangle layer must hold attributes of exactly
  // this kind; the vertex layer has the same duty below.
  return static_cast<QVRTqmMeshTriangleAttribute*>(m_triangleLayer->GetTriangleAttribute(triangle, 1));
}

QVRTqmMeshClusterElement* QVRTqmMeshRegionImpl_PolyMesh::GetVertexAttribute(int vertex) {
  if (!m_mesh || !m_vertexLayer) return nullptr;
  return static_cast<QVRTqmMeshClusterElement*>(m_vertexLayer->GetVertexAttribute(vertex, 1));
}

void QVRTqmMeshRegionImpl_PolyMesh::GetTriangleNormal(int triangle, double* const normal, unsigned char normalise) {
  QVRMathPoint p, q, r;
  if (!m_mesh || !m_mesh->GetTrianglePositions(triangle, p, q, r)) return;
  // The normal is the cross product of the sides from p to q and from p to r, so its direction
  // follows the vertex order. Without normalising, its length is twice the triangle's area.
  QVRMathVector n = QVRMathVector(q.x() - p.x(), q.y() - p.y(), q.z() - p.z())
                        .Cross(QVRMathVector(r.x() - p.x(), r.y() - p.y(), r.z() - p.z()));
  if (normalise) n.Normalize();
  n.GetCoord(normal);
}

void QVRTqmMeshRegionImpl_PolyMesh::GetVertexCoordinates(int count, const int* vertices, double* xyz) {
  if (!m_mesh) return;
  // Each vertex fills three consecutive doubles: the one at position 2 goes to xyz[6] to xyz[8]. A
  // vertex that cannot be read keeps the caller's values in its slot, so the others stay in place.
  for (int i = 0; i < count; ++i) GetVertexCoordinates(vertices[i], xyz + 3 * i);
}

void QVRTqmMeshRegionImpl_PolyMesh::GetVertexCoordinates(int vertex, double* const xyz) {
  QVRMathPoint p;
  if (!m_mesh || !m_mesh->GetVertexPosition(vertex, p)) return;
  xyz[0] = p.x(), xyz[1] = p.y(), xyz[2] = p.z();
}

void QVRTqmMeshRegionImpl_PolyMesh::GetNeighbours(int vertex, QVRRawCollint& triangles) {
  if (m_mesh) m_mesh->GetTrianglesAroundVertex(vertex, triangles);
}
