/*
 * Answers mesh queries by forwarding them to a held poly mesh, with vertex normals taken from a
 * geometry utility built on the same mesh and vertex records from a borrowed attribute layer. The
 * other coordinate getters all go through GetCoordinates, and GetEdgeTriangles through
 * GetTrianglesAroundEdge, so a change in either reaches its callers. Without a mesh the counts are
 * 0 and most outputs stay as the caller set them, so callers should initialise them first.
 */
#include "QVRTqmMeshForCurvatureImpl_PolyMesh.h"

#include "QVRTqmMeshClusterElement.h"
#include "QVRTqmPolyMeshVertexPAttributeLayer.h"

#include "QVRIPolyMesh.h"
#include "QVRPolyGeoUtil.h"

namespace {

void CopyOut(const double* v, double out[3]) {
  for (int k = 0; k < 3; ++k) out[k] = v[k];
}

}  // namespace

QVRTqmMeshForCurvatureImpl_PolyMesh::QVRTqmMeshForCurvatureImpl_PolyMesh(QVRIPolyMesh* mesh,
                                                                         QVRTqmPolyMeshVertexPAttributeLayer* layer)
    : m_mesh(QVRRefHolder<QVRIPolyMesh>::Share(mesh)), m_geoUtil(std::make_unique<QVRPolyGeoUtil>(mesh)), m_layer(layer) {}

// The utility was built on the mesh's raw pointer, so it goes before the reference that keeps the
// mesh alive is dropped.
QVRTqmMeshForCurvatureImpl_PolyMesh::~QVRTqmMeshForCurvatureImpl_PolyMesh() {
  m_geoUtil.reset();
  m_mesh.Reset();
  m_layer = nullptr;
}

int QVRTqmMeshForCurvatureImpl_PolyMesh::GetNbVertices() { return m_mesh ? m_mesh->GetMaxVertexNumber() : 0; }

void QVRTqmMeshForCurvatureImpl_PolyMesh::GetPoint(int vertex, double xyz[3]) { GetCoordinates(vertex, xyz); }

int QVRTqmMeshForCurvatureImpl_PolyMesh::GetNbTriangles() { return m_mesh ? m_mesh->GetMaxTriangleNumber() : 0; }

void QVRTqmMeshForCurvatureImpl_PolyMesh::GetTriangle(int triangle, int vertices[3], unsigned char& orientation) {
  if (!m_mesh) return;
  // Written before the mesh is asked, so it is 1 whatever becomes of the triangle lookup.
  orientation = 1;
  m_mesh->GetTriangle(triangle, vertices);
}

void QVRTqmMeshForCurvatureImpl_PolyMesh::GetTriangleNeighbours(int triangle, int vertices[3], int neighbours[3]) {
  if (m_mesh) m_mesh->GetTriangleNeighbours(triangle, vertices, neighbours);
}

void QVRTqmMeshForCurvatureImpl_PolyMesh::GetTrianglesAroundVertex(int vertex, QVRRawCollint& triangles) {
  if (m_mesh) m_mesh->GetTrianglesAroundVertex(vertex, triangles);
}

void QVRTqmMeshForCurvatureImpl_PolyMesh::GetTrianglesAroundEdge(int a, int b, int& first, int& second) {
  if (m_mesh) m_mesh->GetTrianglesAroundEdge(a, b, first, second);
}

// When the lookup fails, xyz keeps its former content and nothing tells the caller.
void QVRTqmMeshForCurvatureImpl_PolyMesh::GetCoordinates(int vertex, double xyz[3]) {
  QVRMathPoint p;
  if (m_mesh && m_mesh->GetVertexPosition(vertex, p)) CopyOut(p.GetCoordinates(), xyz);
}

void QVRTqmMeshForCurvatureImpl_PolyMesh::GetBoundingBox(QVRMathBox& box) {
  if (m_mesh) m_mesh->GetBoundingBox(box);
}

void QVRTqmMeshForCurvatureImpl_PolyMesh::GetVertexCoordinates(int vertex, double xyz[3]) {
  GetCoordinates(vertex, xyz);
}

bool QVRTqmMeshForCurvatureImpl_PolyMesh::GetNeighbourVertices(int vertex, QVRRawCollint& vertices) {
  if (!m_mesh) {
    // Emptied so that a caller reusing the list does not go over the vertices of an earlier query.
    vertices.RemoveAll();
    return false;
  }
  return m_mesh->GetVertexNeighbours(vertex, vertices);
}

QVRFyrAttribute* QVRTqmMeshForCurvatureImpl_PolyMesh::GetVertexAttribute(int vertex) {
  if (!m_layer) return nullptr;
  QVRTqmPolyMeshAttribute* attribute = m_layer->GetVertexAttribute(vertex, 1);
  // The layer holds the elements through their QVRTqmPolyMeshAttribute base.
  return attribute ? static_cast<QVRTqmMeshClusterElement*>(attribute) : nullptr;
}

void QVRTqmMeshForCurvatureImpl_PolyMesh::GetVertexNormal(int vertex, double normal[3], unsigned char flag) {
  QVRMathVector n;
  if (m_mesh && m_geoUtil && m_geoUtil->GetVertexNormal(vertex, n, flag)) CopyOut(n.GetCoordinates(), normal);
}

void QVRTqmMeshForCurvatureImpl_PolyMesh::GetTriangleNormal(int triangle, double normal[3], unsigned char normalise) {
  QVRMathPoint p1, p2, p3;
  if (!m_mesh || !m_geoUtil || !m_mesh->GetTrianglePositions(triangle, p1, p2, p3)) return;
  // Unnormalised, the length is twice the triangle's area: (0,0,0), (2,0,0), (0,2,0) give (0,0,4)
  // for an area of 2, and (0,0,1) once normalised. The direction follows the order of the corners.
  QVRMathVector n = (p2 - p1).Cross(p3 - p1);
  if (normalise) n.Normalize();
  CopyOut(n.GetCoordinates(), normal);
}

void QVRTqmMeshForCurvatureImpl_PolyMesh::GetVerticesCoordinates(int count, const int* vertices, double* xyz) {
  if (!m_mesh || !vertices || !xyz) return;
  // The array must hold 3 * count doubles: the entry at k = 1 fills xyz[3] to xyz[5]. A failed
  // lookup leaves its triple unwritten without shifting the others.
  for (int k = 0; k < count; ++k) GetCoordinates(vertices[k], xyz + 3 * k);
}

void QVRTqmMeshForCurvatureImpl_PolyMesh::GetEdgeTriangles(int a, int b, int& first, int& second) {
  GetTrianglesAroundEdge(a, b, first, second);
}
