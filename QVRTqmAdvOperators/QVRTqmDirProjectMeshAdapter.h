#pragma once

#include "QVRCloudProjection.h"
#include "QVRTqmRefHolder.h"

class QVRIPolyMesh;

/// A poly mesh as a target of the cloud projection. Holds one reference on the mesh, given back by
/// the destructor. The bounds of the vertex and triangle numbers are read when the adapter is
/// made, so that a mesh with numbering gaps is read whole.
class QVRTqmDirProjectMeshAdapter : public QVRCloudProjection::T_Mesh {
public:
  explicit QVRTqmDirProjectMeshAdapter(QVRIPolyMesh* mesh);
  ~QVRTqmDirProjectMeshAdapter() override;
  QVRTqmDirProjectMeshAdapter(const QVRTqmDirProjectMeshAdapter&) = delete;
  QVRTqmDirProjectMeshAdapter& operator=(const QVRTqmDirProjectMeshAdapter&) = delete;

  bool IsCloud() const override { return false; }
  bool IsScan() const override { return false; }
  bool HasMesh() const override { return static_cast<bool>(m_mesh); }
  int GetNbVertices() const override { return m_mesh ? m_nbVertices : 0; }
  bool GetVertexPosition(int vertex, double xyz[3]) const override;
  int GetNbTriangles() const override { return m_mesh ? m_nbTriangles : 0; }
  bool GetTriangleVertices(int triangle, int vertices[3]) const override;
  bool IsATriangle(int triangle) const override;
  bool GetBoundingBox(double box[6]) const override;

  QVRIPolyMesh* GetMesh() const { return m_mesh.Get(); }

private:
  QVRTqmRefHolder<QVRIPolyMesh> m_mesh;
  int m_nbTriangles = 0;
  int m_nbVertices = 0;
};
