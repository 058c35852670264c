#pragma once

#include "QVRTqmExport.h"

#include "QVRCloudCSMCurvatures.h"

class QVRFyrPolygon;
class QVRIPolyMesh;
class QVRTqmPolyMeshVertexPAttributeLayer;

/// The mesh through which the curvature code reads a triangle mesh, a point-cloud polygon or a
/// poly mesh alike; the curvature-tensor object receives the same object. Vertex and triangle
/// numbers are the mesh's (1-based). Every query answers nothing (0, false or null, outputs left
/// as they were) when the adaptor has no mesh.
///
/// Reference counted: born with the count 1, AddRef adds one, Release destroys the object when the
/// count falls below 1. The count is not atomic: one thread at a time.
class QVRTQM_API QVRTqmMeshForCurvature : public QVRCloudCSMCurvatures::T_Mesh {
public:
  QVRTqmMeshForCurvature(const QVRTqmMeshForCurvature&) = delete;
  QVRTqmMeshForCurvature& operator=(const QVRTqmMeshForCurvature&) = delete;

  /// The new count.
  int AddRef();
  void Release();

  /// Common body of both meshes: the triangles around the vertex in a new array freed by the
  /// caller with free(); their count. With no triangle the pointer is left as it was; when the
  /// array cannot be allocated it is set to null and 0 is returned.
  int GetTrianglesAroundVertexArray(int vertex, int*& triangles) override;

protected:
  QVRTqmMeshForCurvature() = default;
  ~QVRTqmMeshForCurvature() override = default;

private:
  int m_refCount = 1;
};

/// Adaptor over a point-cloud polygon (borrowed: it belongs to its factory). Opens an access
/// session on the polygon when none is open and leaves it open. Null for a null polygon or when
/// memory runs out; otherwise a new adaptor with the count 1.
QVRTQM_API QVRTqmMeshForCurvature* QVRTqmCreateMeshForCurvature(QVRFyrPolygon* polygon);
/// Adaptor over a poly mesh, holding one reference on it, and over its vertex attribute layer
/// (borrowed, may be null: then no vertex has an attribute). Null for a null mesh or when memory
/// runs out; otherwise a new adaptor with the count 1.
QVRTQM_API QVRTqmMeshForCurvature* QVRTqmCreateMeshForCurvature(QVRIPolyMesh* mesh,
                                                               QVRTqmPolyMeshVertexPAttributeLayer* layer);
