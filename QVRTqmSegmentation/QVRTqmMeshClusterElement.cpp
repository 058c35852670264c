/*
 * Carries the clustering data of one mesh vertex: its curvatures, optional principal directions,
 * its cluster and three lists of edges. Directions and lists are allocated on first use, so a null
 * pointer means that nothing was ever set. The static list helpers accept such missing lists,
 * which spares their callers the test.
 */
#include "QVRTqmMeshClusterElement.h"

QVRTqmMeshClusterElement::QVRTqmMeshClusterElement() = default;

QVRTqmMeshClusterElement::QVRTqmMeshClusterElement(int vertexNum, double k1, double k2)
    : m_vertexNum(vertexNum), m_k1(k1), m_k2(k2) {}

// The bases are copied here, the remaining members by the assignment.
QVRTqmMeshClusterElement::QVRTqmMeshClusterElement(const QVRTqmMeshClusterElement& other)
    : QVRFyrAttribute(other), QVRTqmPolyMeshAttribute(other) {
  *this = other;
}

QVRTqmMeshClusterElement& QVRTqmMeshClusterElement::operator=(const QVRTqmMeshClusterElement& other) {
  if (this == &other) return *this;
  m_vertexNum = other.m_vertexNum;
  m_k1 = other.m_k1;
  m_k2 = other.m_k2;
  // Directions are duplicated, so the two elements can change theirs independently.
  m_firstDirection.reset(other.m_firstDirection ? new QVRMathVector(*other.m_firstDirection) : nullptr);
  m_secondDirection.reset(other.m_secondDirection ? new QVRMathVector(*other.m_secondDirection) : nullptr);
  // The copy names the same cluster but is not entered in that cluster's element list.
  m_cluster = other.m_cluster;
  // Each list is new, but its entries point to the same edges as the original's.
  m_cbe = CopyList(other.m_cbe);
  m_openCbe = CopyList(other.m_openCbe);
  m_pe = CopyList(other.m_pe);
  m_cbeRefCount = other.m_cbeRefCount;
  m_flags = other.m_flags;
  return *this;
}

QVRTqmMeshClusterElement::~QVRTqmMeshClusterElement() = default;

void QVRTqmMeshClusterElement::SetCurvatureValues(double k1, double k2) {
  m_k1 = k1;
  m_k2 = k2;
}

void QVRTqmMeshClusterElement::GetData(double& k1, double& k2) const {
  k1 = m_k1;
  k2 = m_k2;
}

void QVRTqmMeshClusterElement::SetCurvatureDirections(const QVRMathVector& first, const QVRMathVector& second) {
  if (!m_firstDirection) m_firstDirection = std::make_unique<QVRMathVector>();
  if (!m_secondDirection) m_secondDirection = std::make_unique<QVRMathVector>();
  *m_firstDirection = first;
  *m_secondDirection = second;
  SetBit(kHasDirections, 1);
}

void QVRTqmMeshClusterElement::GetCurvatureDirections(const QVRMathVector*& first,
                                                      const QVRMathVector*& second) const {
  // Both are null until SetCurvatureDirections has run; the element keeps ownership.
  first = m_firstDirection.get();
  second = m_secondDirection.get();
}

QVRTqmMeshEdge* QVRTqmMeshClusterElement::ExistsEdge(int vertexNum) const {
  // Searches m_cbe first, then m_openCbe; edges held only in m_pe are not found. A match on either
  // extremity is enough.
  for (const EdgeList* list : {&m_cbe, &m_openCbe}) {
    if (!*list) continue;
    for (QVRTqmMeshEdge* edge : (*list)->Vector())
      if (edge && (edge->GetFirstExtremity() == vertexNum || edge->GetSecondExtremity() == vertexNum)) return edge;
  }
  return nullptr;
}

void QVRTqmMeshClusterElement::Append(EdgeList& list, QVRTqmMeshEdge* edge) {
  if (!list) list = std::make_unique<QVRListPtrQVRTqmMeshEdge>();
  list->Append(edge);
}

void QVRTqmMeshClusterElement::Remove(EdgeList& list, QVRTqmMeshEdge* edge) {
  // The list stays allocated when its last edge goes, so Get can return a non-null list with a
  // count of 0.
  if (edge && list) list->RemoveValue(edge);
}

int QVRTqmMeshClusterElement::Get(const EdgeList& list, QVRListPtrQVRTqmMeshEdge*& out) {
  out = list.get();
  return list ? list->Size() : 0;
}

QVRTqmMeshEdge* QVRTqmMeshClusterElement::First(const EdgeList& list) {
  // Positions in the list start at 1.
  return (list && list->Size() > 0) ? (*list)[1] : nullptr;
}

QVRTqmMeshEdge* QVRTqmMeshClusterElement::Another(const EdgeList& list, const QVRTqmMeshEdge* edge) {
  if (!list) return nullptr;
  // Takes the first entry that differs, so with more than two edges the list order decides.
  for (QVRTqmMeshEdge* other : list->Vector())
    if (other != edge) return other;
  return nullptr;
}

QVRTqmMeshClusterElement::EdgeList QVRTqmMeshClusterElement::CopyList(const EdgeList& list) {
  return list ? std::make_unique<QVRListPtrQVRTqmMeshEdge>(*list) : nullptr;
}
