/*
 * Builds and queries the list of edges that separate a region from its neighbours.
 * ExtractBoundaryEdges walks the border and puts one edge object in the lists of both regions it
 * separates, so a region handled later finds those edges already present. DetectOpenCBE then works
 * on the finished lists and flags correct edges that touch an incorrect one. Since edges are
 * shared between two lists, a flag set through one region is seen by the other.
 */
#include "QVRTqmMeshRegionImpl.h"

#include "QVRTqmRegionEdgeWalk.h"

#include <algorithm>
#include <new>

QVRDylDiag QVRTqmMeshRegionImpl::AppendBoundaryEdge(QVRTqmMeshEdge* edge) {
  if (!edge) return QVRDylDiag_MissingArgument;
  if (!m_boundaryEdges) {
    // The list is created on first use, because a neighbour may append here before this region has
    // been extracted itself.
    m_boundaryEdges.reset(new (std::nothrow) QVRListPtrQVRTqmMeshEdge());
    if (!m_boundaryEdges) return QVRDylDiag_NoMemory;
  }
  m_boundaryEdges->Append(edge);
  return QVRDylDiag_OK;
}

void QVRTqmMeshRegionImpl::RemoveBoundaryEdge(QVRTqmMeshEdge* edge) {
  if (edge && m_boundaryEdges) m_boundaryEdges->RemoveValue(edge);
}

int QVRTqmMeshRegionImpl::GetBoundaryEdges(QVRListPtrQVRTqmMeshEdge*& edges) {
  edges = m_boundaryEdges.get();
  return m_boundaryEdges ? m_boundaryEdges->Size() : 0;
}

unsigned char QVRTqmMeshRegionImpl::ExistsBoundaryEdge(int a, int b, int count) {
  if (!m_boundaryEdges) return 0;
  // The ends are sorted, so 7, 3 and 3, 7 ask for the same edge. A match needs an edge whose first
  // extremity is the smaller one.
  const int first = std::min(a, b), second = std::max(a, b);
  // Only the first count entries are searched, and positions start at 1.
  const int n = std::min(count, m_boundaryEdges->Size());
  for (int i = 1; i <= n; ++i) {
    const QVRTqmMeshEdge* edge = (*m_boundaryEdges)[i];
    if (!edge) return QVRDylDiag_NoMemory;
    if (edge->GetFirstExtremity() == first && edge->GetSecondExtremity() == second) return 1;
  }
  return 0;
}

QVRDylDiag QVRTqmMeshRegionImpl::ExtractBoundaryEdges(QVRListPtrQVRTqmMeshEdge* created) {
  if (!m_boundaryEdges) {
    m_boundaryEdges.reset(new (std::nothrow) QVRListPtrQVRTqmMeshEdge());
    if (!m_boundaryEdges) return QVRDylDiag_NoMemory;
  }
  // Edges listed by the regions extracted before this one; the edges found now are new to them.
  const int known = m_boundaryEdges->Size();
  QVRTqmRegionEdgeWalk walk(*this);
  return walk.ForEachBorderEdge([&](const QVRTqmRegionEdgeWalk::Side& side) {
    // Sides with no region across get no edge. The search stops at the entries known before the
    // walk: with 4 known and 3 added since, only the first 4 are compared.
    if (!side.across || ExistsBoundaryEdge(side.a, side.b, known)) return QVRDylDiag_OK;
    QVRTqmMeshEdge* edge = new (std::nothrow) QVRTqmMeshEdge(side.a, side.b);
    if (!edge) return QVRDylDiag_NoMemory;
    m_boundaryEdges->Append(edge);
    if (QVRDylDiag diag = side.across->AppendBoundaryEdge(edge)) {
      // Not listed by the other region: the edge would be lost to both sides.
      m_boundaryEdges->RemoveLast();
      delete edge;
      return diag;
    }
    if (created) created->Append(edge);
    return QVRDylDiag_OK;
  });
}

unsigned char QVRTqmMeshRegionImpl::IsOpenCBE(QVRTqmMeshEdge* edge) {
  if (!edge || !m_boundaryEdges) return 0;
  for (const QVRTqmMeshEdge* other : m_boundaryEdges->Vector()) {
    if (!other) return 0;
    // The edge itself and the correct edges are passed over, so the answer is 1 only if another,
    // incorrect edge shares an extremity with it.
    if (other == edge || other->IsCorrectBoundary()) continue;
    if (other->GetFirstExtremity() == edge->GetFirstExtremity() || other->GetFirstExtremity() == edge->GetSecondExtremity() ||
        other->GetSecondExtremity() == edge->GetFirstExtremity() || other->GetSecondExtremity() == edge->GetSecondExtremity())
      return 1;
  }
  return 0;
}

QVRDylDiag QVRTqmMeshRegionImpl::DetectOpenCBE(QVRListPtrQVRTqmMeshEdge& openEdges) {
  if (!m_boundaryEdges) return QVRDylDiag_NoMemory;
  bool allCorrect = true;
  for (const QVRTqmMeshEdge* edge : m_boundaryEdges->Vector()) {
    // This first pass also rules out null entries, which the second loop relies on when it
    // dereferences without a test.
    if (!edge) return QVRDylDiag_NoMemory;
    allCorrect = allCorrect && edge->IsCorrectBoundary();
  }
  if (allCorrect) return QVRDylDiag_OK;
  for (QVRTqmMeshEdge* edge : m_boundaryEdges->Vector()) {
    // An edge already flagged, perhaps through the region on its other side, is not appended a
    // second time.
    if (!edge->IsCorrectBoundary() || edge->IsOpenCBE() || !IsOpenCBE(edge)) continue;
    openEdges.Append(edge);
    edge->SetOpenCBE(1);
  }
  return QVRDylDiag_OK;
}
