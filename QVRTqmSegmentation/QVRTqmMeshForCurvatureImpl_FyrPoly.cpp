/*
 * Presents a QVRFyrPolygon through the mesh interface used for curvature work, mostly by
 * forwarding each query. With a null polygon, counts are 0, pointers are null and output arguments
 * are in general left as the caller passed them. Callers should therefore initialise outputs
 * before asking.
 */
#include "QVRTqmMeshForCurvatureImpl_FyrPoly.h"

#include "QVRFyrPolygon.h"

#include <memory>

namespace {

void CopyOut(const QVRMathVector& v, double out[3]) {
  for (int k = 0; k < 3; ++k) out[k] = v[k];
}

}  // namespace

QVRTqmMeshForCurvatureImpl_FyrPoly::QVRTqmMeshForCurvatureImpl_FyrPoly(QVRFyrPolygon* polygon) : m_polygon(polygon) {
  // Opened only if the polygon is not already in a session; the destructor does not end it.
  if (m_polygon && !m_polygon->IsInSession()) m_polygon->BeginSession();
}

QVRTqmMeshForCurvatureImpl_FyrPoly::~QVRTqmMeshForCurvatureImpl_FyrPoly() { m_polygon = nullptr; }

int QVRTqmMeshForCurvatureImpl_FyrPoly::GetNbVertices() { return m_polygon ? m_polygon->GetNbPoints(true) : 0; }

// Same path as GetVertexCoordinates: both end in GetCoordinates, so a change there affects all
// three.
void QVRTqmMeshForCurvatureImpl_FyrPoly::GetPoint(int vertex, double xyz[3]) { GetCoordinates(vertex, xyz); }

int QVRTqmMeshForCurvatureImpl_FyrPoly::GetNbTriangles() { return m_polygon ? m_polygon->GetNbTriangles(true) : 0; }

void QVRTqmMeshForCurvatureImpl_FyrPoly::GetTriangle(int triangle, int vertices[3], unsigned char& orientation) {
  bool agrees = true;
  // Converts the polygon's flag to 1 or 0, and writes it only when the triangle was found.
  if (m_polygon && m_polygon->GetTriangle(triangle, vertices, agrees)) orientation = agrees ? 1 : 0;
}

void QVRTqmMeshForCurvatureImpl_FyrPoly::GetTriangleNeighbours(int triangle, int vertices[3], int neighbours[3]) {
  if (m_polygon) m_polygon->GetTriangleNeighbours(triangle, vertices, neighbours);
}

void QVRTqmMeshForCurvatureImpl_FyrPoly::GetTrianglesAroundVertex(int vertex, QVRRawCollint& triangles) {
  if (m_polygon) m_polygon->GetTrianglesAroundVertex(vertex, triangles);
}

void QVRTqmMeshForCurvatureImpl_FyrPoly::GetTrianglesAroundEdge(int a, int b, int& first, int& second) {
  if (m_polygon) m_polygon->GetTrianglesAroundEdge(a, b, first, second);
}

void QVRTqmMeshForCurvatureImpl_FyrPoly::GetCoordinates(int vertex, double xyz[3]) {
  if (m_polygon) m_polygon->GetVertexCoordinates(vertex, xyz);
}

void QVRTqmMeshForCurvatureImpl_FyrPoly::GetBoundingBox(QVRMathBox& box) {
  if (m_polygon) box = m_polygon->GetBoundingBox();
}

void QVRTqmMeshForCurvatureImpl_FyrPoly::GetVertexCoordinates(int vertex, double xyz[3]) { GetCoordinates(vertex, xyz); }

bool QVRTqmMeshForCurvatureImpl_FyrPoly::GetNeighbourVertices(int vertex, QVRRawCollint& vertices) {
  // Emptied first, so a false return leaves no neighbours from an earlier call.
  vertices.RemoveAll();
  if (!m_polygon) return false;
  QVRRawCollint rings;
  int* starts = nullptr;
  // Asks for a single ring; the vertices come back in one list, with a separate array of start
  // positions.
  const bool found = m_polygon->GetNeighbourVertices(vertex, 1, rings, starts) > 0;
  // Takes over the array before any test, so it is deleted on every way out.
  std::unique_ptr<int[]> owned(starts);
  if (!found || !starts) return false;
  // The first ring runs from its start position to the start of the second one.
  for (int k = starts[1]; k < starts[2]; ++k) vertices.Append(rings[k]);
  return true;
}

QVRFyrAttribute* QVRTqmMeshForCurvatureImpl_FyrPoly::GetVertexAttribute(int vertex) {
  // The attribute is returned as its base type; callers wanting a derived one must cast it.
  return m_polygon ? m_polygon->GetVertexAttribute(vertex) : nullptr;
}

void QVRTqmMeshForCurvatureImpl_FyrPoly::GetVertexNormal(int vertex, double normal[3], unsigned char flag) {
  QVRMathVector n;
  // Copied only on success, so a vertex without a normal keeps the caller's values instead of
  // receiving zeros.
  if (m_polygon && m_polygon->GetNormalAtVertex(vertex, n, flag)) CopyOut(n, normal);
}

void QVRTqmMeshForCurvatureImpl_FyrPoly::GetTriangleNormal(int triangle, double normal[3], unsigned char normalise) {
  QVRMathVector n;
  if (m_polygon && m_polygon->GetTriangleNormal(triangle, n, normalise != 0)) CopyOut(n, normal);
}

void QVRTqmMeshForCurvatureImpl_FyrPoly::GetVerticesCoordinates(int count, const int* vertices, double* xyz) {
  // All three pointers are required; with one missing, xyz is not filled and nothing reports it.
  if (m_polygon && vertices && xyz) m_polygon->GetVerticesCoordinates(count, vertices, xyz);
}

void QVRTqmMeshForCurvatureImpl_FyrPoly::GetEdgeTriangles(int a, int b, int& first, int& second) {
  GetTrianglesAroundEdge(a, b, first, second);
}
