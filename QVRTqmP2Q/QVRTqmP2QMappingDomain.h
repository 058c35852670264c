#pragma once

#include "QVRTqmRefHolder.h"

#include "QVRIPolyMesh.h"
#include "QVRRawColl.h"

/// One patch of the cut working mesh that supports one base-mesh face (type 1, simple) or several
/// (type 2, shared): its working-mesh triangles, a poly-mesh copy of them (the support) and, for
/// a shared patch, its flattened mesh. Holds one reference on each mesh it is given.
class QVRTqmP2QMappingDomain {
public:
  QVRTqmP2QMappingDomain(const QVRRawCollint& triangles, int type);
  QVRTqmP2QMappingDomain(const QVRTqmP2QMappingDomain&) = delete;
  QVRTqmP2QMappingDomain& operator=(const QVRTqmP2QMappingDomain&) = delete;

  /// Number taken from a process-wide counter, from 1.
  int GetSerialNumber() const { return m_serial; }
  const QVRRawCollint& GetTriangles() const { return m_triangles; }
  int GetType() const { return m_type; }
  QVRIPolyMesh* GetFlattenMesh() const { return m_flatten.Get(); }
  QVRIPolyMesh* GetSupportMesh() const { return m_support.Get(); }
  /// Take over the caller's reference.
  void SetFlattenMesh(QVRIPolyMesh* mesh) { m_flatten = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(mesh); }
  void SetSupportMesh(QVRIPolyMesh* mesh) { m_support = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(mesh); }

private:
  int m_serial;
  QVRRawCollint m_triangles;
  int m_type;
  QVRTqmRefHolder<QVRIPolyMesh> m_flatten;
  QVRTqmRefHolder<QVRIPolyMesh> m_support;
};
