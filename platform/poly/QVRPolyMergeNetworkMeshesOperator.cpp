/*
 * Packages the outcome of a network that has already run; it does not run the network itself. The
 * cut mesh is copied, while the domains object is shared with the network. The network's reference
 * is held for the operator's lifetime, so Run can be repeated after the network has run again.
 */
#include "QVRPolyMergeNetworkMeshesOperator.h"

#include "QVRIPolyMesh.h"
#include "QVRPolyAttributeDomains.h"
#include "QVRPolyMCurveNetworkOperator.h"
#include "QVRPolyMeshCopyOper.h"
#include "QVRPolyMeshImpl.h"

QVRPolyMergeNetworkMeshesOperator::QVRPolyMergeNetworkMeshesOperator(QVRPolyMCurveNetworkOperator* network)
    : m_network(QVRRefHolder<QVRPolyMCurveNetworkOperator>::Share(network)) {}

QVRPolyMergeNetworkMeshesOperator::~QVRPolyMergeNetworkMeshesOperator() = default;

int QVRPolyMergeNetworkMeshesOperator::Run() {
  m_domains.Reset();
  m_result.Reset();
  m_hasIntersections = false;
  QVRIPolyMesh* cut = m_network ? m_network->GetNetworkMesh() : nullptr;
  QVRPolyAttributeDomains* domains = m_network ? m_network->GetNetworkDomains() : nullptr;
  if (!cut || !domains) return 1;
  // The cut mesh has no numbering gaps: a whole copy into an empty mesh keeps every number, so
  // the domains and intersections carry over as they are.
  m_result = QVRRefHolder<QVRIPolyMesh>::Adopt(QVRPolyMeshImpl::New());
  QVRPolyMeshCopyOper copy;
  if (!m_result || !copy.Run(cut, m_result.Get())) return 1;
  // Taken only after the copy succeeded, because GetResultMesh uses the domains as its sign of
  // success.
  m_domains = QVRRefHolder<QVRPolyAttributeDomains>::Share(domains);
  if (const QVRRawCollint* points = m_network->GetNetworkIntersections()) {
    // Kept in a member of its own, since the network overwrites its list on its next Run.
    m_intersections = *points;
    m_hasIntersections = true;
  }
  return 0;
}

QVRIPolyMesh* QVRPolyMergeNetworkMeshesOperator::GetResultMesh() const {
  // Tests the domains and not the mesh: after a failed copy m_result can still hold an incomplete
  // mesh. Detach passes the added reference to the caller, who must release it.
  return m_domains ? QVRRefHolder<QVRIPolyMesh>::Share(m_result.Get()).Detach() : nullptr;
}

QVRPolyAttributeDomains* QVRPolyMergeNetworkMeshesOperator::GetAllDomains() const {
  return QVRRefHolder<QVRPolyAttributeDomains>::Share(m_domains.Get()).Detach();
}

const QVRRawCollint* QVRPolyMergeNetworkMeshesOperator::GetIntersectionPoints() const {
  return m_hasIntersections ? &m_intersections : nullptr;
}
