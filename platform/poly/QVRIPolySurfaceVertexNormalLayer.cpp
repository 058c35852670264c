/*
 * Forwards reads and writes of vertex normals to the shared mesh storage, with no normals of its
 * own.
 */
#include "QVRIPolySurfaceVertexNormalLayer.h"

#include "QVRPolyMeshStore.h"

QVRIPolySurfaceVertexNormalLayer::QVRIPolySurfaceVertexNormalLayer(std::shared_ptr<QVRPolyMeshStore> store)
    : m_store(std::move(store)) {}

QVRIPolySurfaceVertexNormalLayer::~QVRIPolySurfaceVertexNormalLayer() = default;

long QVRIPolySurfaceVertexNormalLayer::AddRef() { return ++m_refs; }

long QVRIPolySurfaceVertexNormalLayer::Release() {
  // The count is kept in a local because m_refs is gone once the object has deleted itself.
  long left = --m_refs;
  if (left <= 0) delete this;
  return left;
}

bool QVRIPolySurfaceVertexNormalLayer::GetNormal(int v, QVRMathVector& n) const { return m_store->GetNormal(v, n); }

bool QVRIPolySurfaceVertexNormalLayer::SetNormal(int v, const QVRMathVector& n) { return m_store->SetNormal(v, n); }
