#pragma once

#include "QVRTqmRefHolder.h"

#include "QVRFyrPolygon.h"
#include "QVRIPolyMesh.h"
#include "QVRResult.h"

/// The poly-mesh view of a polygon (its own storage and numbers), held for one scope; empty for a
/// null polygon or one that gives none. Read it inside a session of the polygon.
inline QVRTqmRefHolder<QVRIPolyMesh> QVRTqmPolygonView(QVRFyrPolygon* polygon) {
  QVRIPolyMesh* view = nullptr;
  if (!polygon || !polygon->GetPolyMesh(view, 0)) return QVRTqmRefHolder<QVRIPolyMesh>();
  return QVRTqmRefHolder<QVRIPolyMesh>::Adopt(view);
}

/// An iterator over the live triangles or vertices of a mesh, held for one scope; empty when the
/// mesh gives none.
inline QVRTqmRefHolder<QVRIPolySurfaceIterator> QVRTqmMeshIterator(QVRIPolyMesh* mesh, bool triangles) {
  QVRIPolySurfaceIterator* iterator = nullptr;
  const long code = triangles ? mesh->GetTriangleIterator(iterator) : mesh->GetVertexIterator(iterator);
  if (code != QVR_S_OK && iterator) {
    iterator->Release();
    iterator = nullptr;
  }
  return QVRTqmRefHolder<QVRIPolySurfaceIterator>::Adopt(iterator);
}
