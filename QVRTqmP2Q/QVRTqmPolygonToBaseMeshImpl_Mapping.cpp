// Mapping run of the operator and the mapping operator it keeps.

#include "QVRTqmPolygonToBaseMeshImpl.h"

#include "QVRTqmPlatformGuard.h"

#include "QVRKyvSubdivisionMappingOperator.h"

// Returns 1 without a base mesh engine and 0 when no mapping is asked for. The engine's operator
// is kept whatever code the run gives.
int QVRTqmPolygonToBaseMeshImpl::Run_ComputeMapping() {
  if (!m_baseMeshEngine) return 1;
  if (!m_computeP2QMapping) return 0;
  QVRTqmBaseMeshGeneration& engine = *m_baseMeshEngine;
  const int result = QVRTqmGuardedCall(1, [&engine] { return engine.RunComputeP2QMappingOperator(); });
  KeepMappingOperator();
  return result;
}

void QVRTqmPolygonToBaseMeshImpl::KeepMappingOperator() {
  m_mappingOperator = QVRTqmRefHolder<QVRKyvSubdivisionMappingOperator>::Adopt(
      m_baseMeshEngine ? m_baseMeshEngine->GetMappingOperator() : nullptr);
}

QVRKyvSubdivisionMappingOperator* QVRTqmPolygonToBaseMeshImpl::GetMappingOperator() {
  // The caller gets a reference of its own and releases it when done; without an operator the
  // result is null.
  if (m_mappingOperator) m_mappingOperator->AddRef();
  return m_mappingOperator.Get();
}
