/*
 * Supplies the reference count shared by the curvature mesh adapters, an array form of the
 * triangle query, and the factories that pick the adapter for a mesh kind.
 */
#include "QVRTqmMeshForCurvature.h"

#include "QVRTqmMeshForCurvatureImpl_FyrPoly.h"
#include "QVRTqmMeshForCurvatureImpl_PolyMesh.h"

#include <cstdlib>
#include <new>

int QVRTqmMeshForCurvature::AddRef() { return ++m_refCount; }

void QVRTqmMeshForCurvature::Release() {
  if (--m_refCount < 1) delete this;
}

int QVRTqmMeshForCurvature::GetTrianglesAroundVertexArray(int vertex, int*& triangles) {
  QVRRawCollint list;
  GetTrianglesAroundVertex(vertex, list);
  const int count = list.Size();
  // With no triangles the caller's pointer is left untouched.
  if (count == 0) return 0;
  int* array = static_cast<int*>(std::malloc(sizeof(int) * static_cast<std::size_t>(count)));
  // The caller owns this array and must release it with free.
  triangles = array;
  if (!array) return 0;
  // The list counts from 1, the array from 0.
  for (int k = 0; k < count; ++k) array[k] = list[k + 1];
  return count;
}

QVRTqmMeshForCurvature* QVRTqmCreateMeshForCurvature(QVRFyrPolygon* polygon) {
  if (!polygon) return nullptr;
  return new (std::nothrow) QVRTqmMeshForCurvatureImpl_FyrPoly(polygon);
}

QVRTqmMeshForCurvature* QVRTqmCreateMeshForCurvature(QVRIPolyMesh* mesh, QVRTqmPolyMeshVertexPAttributeLayer* layer) {
  if (!mesh) return nullptr;
  // Catches a failed allocation inside the constructor as well as that of the object.
  try {
    return new QVRTqmMeshForCurvatureImpl_PolyMesh(mesh, layer);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
