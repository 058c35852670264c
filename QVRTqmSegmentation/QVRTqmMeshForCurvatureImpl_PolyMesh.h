#pragma once

#include "QVRTqmMeshForCurvature.h"

#include "QVRRefHolder.h"

#include <memory>

class QVRPolyGeoUtil;

/// QVRTqmMeshForCurvature over a poly mesh, on which it holds one reference, and its vertex
/// attribute layer (borrowed, may be null), whose attributes are QVRTqmMeshClusterElement
/// records. Counts are the mesh's number bounds, so that loops over numbers reach every element.
class QVRTqmMeshForCurvatureImpl_PolyMesh : public QVRTqmMeshForCurvature {
public:
  QVRTqmMeshForCurvatureImpl_PolyMesh(QVRIPolyMesh* mesh, QVRTqmPolyMeshVertexPAttributeLayer* layer);

  int GetNbVertices() override;
  void GetPoint(int vertex, double xyz[3]) override;
  int GetNbTriangles() override;
  /// The orientation is always 1.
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
  /// Drops the mesh reference and deletes the geometry utility; the layer is forgotten.
  ~QVRTqmMeshForCurvatureImpl_PolyMesh() override;

private:
  QVRRefHolder<QVRIPolyMesh> m_mesh;
  std::unique_ptr<QVRPolyGeoUtil> m_geoUtil;
  QVRTqmPolyMeshVertexPAttributeLayer* m_layer;
};
