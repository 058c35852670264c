#include "QVRPolyMergeNetworkMeshesOperator.h"

#include <utility>

#include "QVRIPolyMesh.h"
#include "QVRPolyAttributeDomains.h"
#include "QVRPolyMCurveNetworkOperator.h"
#include "QVRPolyMeshCopyOper.h"
#include "QVRPolyMeshImpl.h"

QVRPolyMergeNetworkMeshesOperator::QVRPolyMergeNetworkMeshesOperator(QVRPolyMCurveNetworkOperator* network)
    : m_network(network) {
  if (m_network) m_network->AddRef();
}

QVRPolyMergeNetworkMeshesOperator::~QVRPolyMergeNetworkMeshesOperator() {
  if (m_domains) m_domains->Release();
  if (m_result) m_result->Release();
  if (m_network) m_network->Release();
}

int QVRPolyMergeNetworkMeshesOperator::Run() {
  if (m_domains) std::exchange(m_domains, nullptr)->Release();
  if (m_result) std::exchange(m_result, nullptr)->Release();
  m_hasIntersections = false;
  QVRIPolyMesh* cut = m_network ? m_network->GetNetworkMesh() : nullptr;
  QVRPolyAttributeDomains* domains = m_network ? m_network->GetNetworkDomains() : nullptr;
  if (!cut || !domains) return 1;
  // The cut mesh has no numbering gaps: a whole copy into an empty mesh keeps every number, so
  // the domains and intersections carry over as they are.
  m_result = QVRPolyMeshImpl::New();
  QVRPolyMeshCopyOper copy;
  if (!m_result || !copy.Run(cut, m_result)) return 1;
  domains->AddRef();
  m_domains = domains;
  if (const QVRRawCollint* points = m_network->GetNetworkIntersections()) {
    m_intersections = *points;
    m_hasIntersections = true;
  }
  return 0;
}

QVRIPolyMesh* QVRPolyMergeNetworkMeshesOperator::GetResultMesh() const {
  if (m_result && m_domains) m_result->AddRef();
  return m_domains ? m_result : nullptr;
}

QVRPolyAttributeDomains* QVRPolyMergeNetworkMeshesOperator::GetAllDomains() const {
  if (!m_domains) return nullptr;
  m_domains->AddRef();
  return m_domains;
}

const QVRRawCollint* QVRPolyMergeNetworkMeshesOperator::GetIntersectionPoints() const {
  return m_hasIntersections ? &m_intersections : nullptr;
}
