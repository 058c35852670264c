#pragma once

#include "QVRTqmExport.h"

#include "QVRRawColl.h"

class QVRFace;
class QVRFyrPolygon;
class QVRIPolyMesh;
class QVRSurface;

/// Kind of support surface of a region. Values 1 to 5 are primitives; the others are only stored.
enum QVRTqmMeshSupportType : int {
  QVRTqmMeshSupportType_None = 0,
  QVRTqmMeshSupportType_FirstPrimitive = 1,
  QVRTqmMeshSupportType_LastPrimitive = 5,
};

/// A connected set of triangles of a segmented mesh, as callers read it. Reference counted: a
/// region is born with the count 1; Release deletes it when the count falls below 1. Triangle
/// numbers are the segmented mesh's (1-based). The support surface and the face are the caller's:
/// the region stores them and never deletes them.
class QVRTQM_API QVRTqmMeshRegion {
public:
  QVRTqmMeshRegion(const QVRTqmMeshRegion&) = delete;
  QVRTqmMeshRegion& operator=(const QVRTqmMeshRegion&) = delete;

  /// The new count.
  virtual int AddRef() = 0;
  virtual void Release() = 0;
  virtual unsigned int GetLabel() const = 0;
  /// The region's own triangle list (not a copy) and its size.
  virtual int GetAllTriangles(QVRRawCollint*& triangles) = 0;
  virtual unsigned int GetSize() const = 0;
  /// The region's own polygon on a point-cloud polygon (borrowed); null on a poly mesh.
  virtual QVRFyrPolygon* GetSubPolygon() const = 0;
  /// Always null: no sub-mesh is made on a poly mesh.
  virtual QVRIPolyMesh* GetSubPolyMesh() const = 0;
  virtual void SetSupportSurface(QVRSurface* surface) = 0;
  virtual QVRSurface* GetSupportSurface() = 0;
  /// 1 when a support surface is stored.
  virtual unsigned char IsSupportComputed() const = 0;
  /// Stores the type; the region is on a primitive when the type lies in 1..5.
  virtual void SetSupportType(QVRTqmMeshSupportType type) = 0;
  virtual QVRTqmMeshSupportType GetSupportType() = 0;
  virtual unsigned char IsOnPrimitive() const = 0;
  virtual void SetQVRFace(QVRFace* face) = 0;
  virtual QVRFace* GetQVRFace() = 0;
  virtual unsigned char IsArtefact() const = 0;
  virtual unsigned char IsThinRegion() const = 0;
  /// The region's curvature values (k1, k2).
  virtual void GetCurvatureValues(double& k1, double& k2) const = 0;

protected:
  QVRTqmMeshRegion() = default;
  /// Regions are destroyed by Release only.
  ~QVRTqmMeshRegion() = default;
};
