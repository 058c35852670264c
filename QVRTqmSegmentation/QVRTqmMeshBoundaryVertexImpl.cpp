/*
 * Keeps a reference-counted list of the boundaries attached to one vertex index.
 */
#include "QVRTqmMeshBoundaryVertexImpl.h"

QVRTqmMeshBoundaryVertexImpl::QVRTqmMeshBoundaryVertexImpl(int index) : m_index(index) {}

QVRTqmMeshBoundaryVertexImpl::~QVRTqmMeshBoundaryVertexImpl() {
  m_boundaries.RemoveAll();
  m_vertex = nullptr;
}

int QVRTqmMeshBoundaryVertexImpl::AddRef() { return ++m_refCount; }

void QVRTqmMeshBoundaryVertexImpl::Release() {
  if (--m_refCount < 1) delete this;
}

int QVRTqmMeshBoundaryVertexImpl::GetAllBoundaries(const QVRRawCollPV*& boundaries) const {
  // An empty list is reported as null with size 0; otherwise the caller sees the live list, which
  // changes with AddBoundary and RemoveBoundary.
  boundaries = m_boundaries.IsEmpty() ? nullptr : &m_boundaries;
  return m_boundaries.Size();
}

void QVRTqmMeshBoundaryVertexImpl::AddBoundary(QVRTqmMeshRegionBoundary* boundary) {
  // Null is ignored, but duplicates are not filtered.
  if (boundary) m_boundaries.Append(boundary);
}

void QVRTqmMeshBoundaryVertexImpl::RemoveBoundary(QVRTqmMeshRegionBoundary* boundary) {
  m_boundaries.RemoveValue(boundary);
}
