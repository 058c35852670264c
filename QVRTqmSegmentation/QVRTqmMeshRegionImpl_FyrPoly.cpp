/*
 * Supplies the mesh queries of a region from a QVRFyrPolygon, so that the shared measuring,
 * boundary and merging code can run on it. The calls go straight to the polygon. Without a
 * polygon, attribute queries return null and the others leave their output as the caller set it.
 */
#include "QVRTqmMeshRegionImpl_FyrPoly.h"

#include "QVRTqmMeshClusterElement.h"
#include "QVRTqmMeshTriangleAttribute.h"

#include "QVRFyrPolygon.h"

QVRTqmMeshRegionImpl_FyrPoly::QVRTqmMeshRegionImpl_FyrPoly(QVRFyrPolygon* polygon, unsigned int label)
    : QVRTqmMeshRegionImpl(label), m_polygon(polygon) {}

QVRTqmMeshRegionImpl_FyrPoly::~QVRTqmMeshRegionImpl_FyrPoly() {
  m_polygon = nullptr;
  m_subPolygon = nullptr;
}

void QVRTqmMeshRegionImpl_FyrPoly::GetTriangle(int triangle, int* const vertices, int* const neighbours) {
  if (m_polygon) m_polygon->GetTriangleNeighbours(triangle, vertices, neighbours);
}

QVRTqmMeshTriangleAttribute* QVRTqmMeshRegionImpl_FyrPoly::GetTriangleAttribute(int triangle) {
  // The dynamic cast also turns an attribute of another type into null, which callers such as
  // Merge treat as an error.
  return m_polygon ? dynamic_cast<QVRTqmMeshTriangleAttribute*>(m_polygon->GetTriangleAttribute(triangle)) : nullptr;
}

QVRTqmMeshClusterElement* QVRTqmMeshRegionImpl_FyrPoly::GetVertexAttribute(int vertex) {
  return m_polygon ? dynamic_cast<QVRTqmMeshClusterElement*>(m_polygon->GetVertexAttribute(vertex)) : nullptr;
}

void QVRTqmMeshRegionImpl_FyrPoly::GetTriangleNormal(int triangle, double* const normal, unsigned char normalise) {
  QVRMathVector n;
  // The normal is written only if the polygon could deliver one, so a caller that cannot check
  // should initialise it.
  if (m_polygon && m_polygon->GetTriangleNormal(triangle, n, normalise != 0)) n.GetCoord(normal);
}

void QVRTqmMeshRegionImpl_FyrPoly::GetVertexCoordinates(int count, const int* vertices, double* xyz) {
  if (m_polygon) m_polygon->GetVerticesCoordinates(count, vertices, xyz);
}

void QVRTqmMeshRegionImpl_FyrPoly::GetVertexCoordinates(int vertex, double* const xyz) {
  if (m_polygon) m_polygon->GetVertexCoordinates(vertex, xyz);
}

void QVRTqmMeshRegionImpl_FyrPoly::GetNeighbours(int vertex, QVRRawCollint& triangles) {
  if (m_polygon) m_polygon->GetTrianglesAroundVertex(vertex, triangles);
}
