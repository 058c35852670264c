/*
 * Joins two mesh regions along their common border and keeps the border's vertex indexes and its
 * two end vertices. The regions are plain pointers that are not counted here, while the end
 * vertices sit in reference holders. Each end vertex also lists this boundary, so
 * SetBoundaryVertices and GiveUpVertices must change the holders and those lists together.
 * Lifetime follows AddRef and Release.
 */
#include "QVRTqmMeshRegionBoundaryImpl.h"

#include "QVRTqmMeshBoundaryVertexImpl.h"

#include <utility>

QVRTqmMeshRegionBoundaryImpl::QVRTqmMeshRegionBoundaryImpl(QVRTqmMeshRegion* first, QVRTqmMeshRegion* second)
    : m_firstRegion(first), m_secondRegion(second) {}

QVRTqmMeshRegionBoundaryImpl::~QVRTqmMeshRegionBoundaryImpl() {
  m_firstRegion = m_secondRegion = nullptr;
  // Runs while the object is still whole, because the vertices are handed this pointer to find
  // their entry.
  GiveUpVertices();
  m_edge = nullptr;
}

int QVRTqmMeshRegionBoundaryImpl::AddRef() { return ++m_refCount; }

void QVRTqmMeshRegionBoundaryImpl::Release() {
  // The object deletes itself when the count drops below 1, so a caller must not touch it after
  // its last Release.
  if (--m_refCount < 1) delete this;
}

void QVRTqmMeshRegionBoundaryImpl::GetSideRegions(QVRTqmMeshRegion*& first, QVRTqmMeshRegion*& second) const {
  first = m_firstRegion;
  second = m_secondRegion;
}

int QVRTqmMeshRegionBoundaryImpl::GetVerticesIndexes(const QVRRawCollint*& indexes) const {
  // An empty list is reported as null with size 0, so test the count or the pointer before
  // reading.
  indexes = m_indexes.IsEmpty() ? nullptr : &m_indexes;
  return m_indexes.Size();
}

void QVRTqmMeshRegionBoundaryImpl::GetBoundaryVertices(int& first, int& second) const {
  first = m_firstVertex ? m_firstVertex->GetIndex() : -1;
  second = m_secondVertex ? m_secondVertex->GetIndex() : -1;
}

// A boundary counts as closed as soon as one end vertex is absent, as before SetBoundaryVertices
// is called.
unsigned char QVRTqmMeshRegionBoundaryImpl::IsClosed() const { return (!m_firstVertex || !m_secondVertex) ? 1 : 0; }

int QVRTqmMeshRegionBoundaryImpl::GetIndex(int i) const {
  // Positions run from 1 to Size: with 3 indexes, 1 to 3 are valid, while 0 and 4 give -1.
  return (i >= 1 && i <= m_indexes.Size()) ? m_indexes[i] : -1;
}

void QVRTqmMeshRegionBoundaryImpl::SetBoundaryVertices(QVRTqmMeshBoundaryVertex* first,
                                                       QVRTqmMeshBoundaryVertex* second) {
  if (!first || !second) return;
  for (QVRTqmMeshBoundaryVertex* vertex : {first, second})
    if (auto* impl = dynamic_cast<QVRTqmMeshBoundaryVertexImpl*>(vertex)) impl->AddBoundary(this);
  auto firstHeld = QVRRefHolder<QVRTqmMeshBoundaryVertex>::Share(first);
  auto secondHeld = QVRRefHolder<QVRTqmMeshBoundaryVertex>::Share(second);
  // Vertices given before give this boundary up.
  GiveUpVertices();
  m_firstVertex = std::move(firstHeld);
  m_secondVertex = std::move(secondHeld);
}

void QVRTqmMeshRegionBoundaryImpl::GiveUpVertices() {
  // A vertex that outlives the boundary no longer lists it.
  for (QVRRefHolder<QVRTqmMeshBoundaryVertex>* vertex : {&m_firstVertex, &m_secondVertex}) {
    if (!*vertex) continue;
    if (auto* impl = dynamic_cast<QVRTqmMeshBoundaryVertexImpl*>(vertex->Get())) impl->RemoveBoundary(this);
    vertex->Reset();
  }
}
