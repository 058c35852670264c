/*
 * Reads and writes vertex positions straight in the shared mesh storage, so a change made here is
 * a change of the mesh.
 */
#include "QVRIPolySurfaceVertexPositionLayer.h"

#include "QVRPolyMeshStore.h"

QVRIPolySurfaceVertexPositionLayer::QVRIPolySurfaceVertexPositionLayer(std::shared_ptr<QVRPolyMeshStore> store)
    : m_store(std::move(store)) {}

QVRIPolySurfaceVertexPositionLayer::~QVRIPolySurfaceVertexPositionLayer() = default;

long QVRIPolySurfaceVertexPositionLayer::AddRef() { return ++m_refs; }

long QVRIPolySurfaceVertexPositionLayer::Release() {
  long left = --m_refs;
  if (left <= 0) delete this;
  return left;
}

bool QVRIPolySurfaceVertexPositionLayer::GetPosition(int v, QVRMathPoint& p) const {
  // Position has no way to report a dead number, so v is tested first and p stays untouched.
  if (!m_store->IsPoint(v)) return false;
  p = m_store->Position(v);
  return true;
}

bool QVRIPolySurfaceVertexPositionLayer::SetPosition(int v, const QVRMathPoint& p) { return m_store->SetPosition(v, p); }
