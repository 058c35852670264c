#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmMeshRegionImpl.h"

class QVRTqmPolyMeshTrianglePAttributeLayer;
class QVRTqmPolyMeshVertexPAttributeLayer;

/// Region of a poly mesh. The mesh (no reference taken) and the two attribute layers that hold
/// the segmentation's records are borrowed. No sub-mesh is ever made.
class QVRTQM_API QVRTqmMeshRegionImpl_PolyMesh : public QVRTqmMeshRegionImpl {
public:
  QVRTqmMeshRegionImpl_PolyMesh(QVRIPolyMesh* mesh, QVRTqmPolyMeshVertexPAttributeLayer* vertexLayer,
                                QVRTqmPolyMeshTrianglePAttributeLayer* triangleLayer, unsigned int label);

  QVRIPolyMesh* GetSubPolyMesh() const override { return m_subMesh; }
  QVRIPolyMesh* GetMesh() const { return m_mesh; }

  void GetTriangle(int triangle, int* const vertices, int* const neighbours) override;
  /// Null without layer or record.
  QVRTqmMeshTriangleAttribute* GetTriangleAttribute(int triangle) override;
  QVRTqmMeshClusterElement* GetVertexAttribute(int vertex) override;
  void GetTriangleNormal(int triangle, double* const normal, unsigned char normalise) override;
  void GetVertexCoordinates(int count, const int* vertices, double* xyz) override;
  void GetVertexCoordinates(int vertex, double* const xyz) override;
  void GetNeighbours(int vertex, QVRRawCollint& triangles) override;

protected:
  ~QVRTqmMeshRegionImpl_PolyMesh() override;

private:
  QVRIPolyMesh* m_mesh;
  QVRIPolyMesh* m_subMesh = nullptr;
  QVRTqmPolyMeshVertexPAttributeLayer* m_vertexLayer;
  QVRTqmPolyMeshTrianglePAttributeLayer* m_triangleLayer;
};
