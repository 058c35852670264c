#pragma once

#include "QVRTqmMeshForCurvature.h"

/// QVRTqmMeshForCurvature over a point-cloud polygon (borrowed). Counts are the polygon's number
/// bounds, so that loops over numbers reach every element.
class QVRTqmMeshForCurvatureImpl_FyrPoly : public QVRTqmMeshForCurvature {
public:
  /// Opens an access session on the polygon when none is open; it stays open.
  explicit QVRTqmMeshForCurvatureImpl_FyrPoly(QVRFyrPolygon* polygon);

  int GetNbVertices() override;
  void GetPoint(int vertex, double xyz[3]) override;
  int GetNbTriangles() override;
  void GetTriangle(int triangle, int vertices[3], unsigned char& orientation) override;
  void GetTriangleNeighbours(int triangle, int vertices[3], int neighbours[3]) override;
  void GetTrianglesAroundVertex(int vertex, QVRRawCollint& triangles) override;
  void GetTrianglesAroundEdge(int a, int b, int& first, int& second) override;
  void GetCoordinates(int vertex, double xyz[3]) override;
  void GetBoundingBox(QVRMathBox& box) override;
  void GetVertexCoordinates(int vertex, double xyz[3]) override;
  bool GetNeighbourVertices(int vertex, QVRRawCollint& vertices) override;
  QVRFyrAttribute* GetVertexAttribute(int vertex) override;
  void GetVertexNormal(int vertex, double normal[3], unsigned char flag) override;
  void GetTriangleNormal(int triangle, double normal[3], unsigned char normalise) override;
  void GetVerticesCoordinates(int count, const int* vertices, double* xyz) override;
  void GetEdgeTriangles(int a, int b, int& first, int& second) override;

protected:
  /// Forgets the polygon.
  ~QVRTqmMeshForCurvatureImpl_FyrPoly() override;

private:
  QVRFyrPolygon* m_polygon;
};
