// Mapping step of the base-mesh generation engine.

#include "QVRTqmBaseMeshGeneration.h"

#include "QVRTqmP2QPrint.h"
#include "QVRTqmP2QSubdivFacesSupportExtractor.h"
#include "QVRTqmSwitches.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRIPolyMesh.h"
#include "QVRKyvSubdivisionMappingOperator.h"

#include <memory>

namespace {

const std::vector<QVRRawColldouble>* FlowPoints(const QVRTqmFlowSetPtr& set) { return set ? &set->points : nullptr; }

}  // namespace

// A failed extraction is the step's failure: no mapping operator is kept and its diagnostic is the
// result, so that the runs that ask for the mapping do not report success without one.
int QVRTqmBaseMeshGeneration::ComputeP2QMapping() {
  if (!m_polygon || !m_baseMesh) return QVRDylDiag_NoMemory;
  ReleaseMappingOperator();
  if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut()) {
    *out << "Calcul du mapping pour P2Q à partir du QVRFyrPolygon #" << m_polygon->GetIdentifier()
         << "\n";
    *out << "Nbre de faces du base mesh à mapper: " << m_baseMesh->GetNbFaces() << "\n";
  }
  QVRGeoFactory* factory = m_polygon->GetFactory(1, 8);
  QVRIPolyMesh* view = nullptr;
  const bool viewed = m_polygon->GetPolyMesh(view, 0);
  const auto polyMesh = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(view);
  if (!viewed || !polyMesh) return QVRDylDiag_NoMemory;
  std::unique_ptr<QVRTqmP2QSubdivFacesSupportExtractor> extractor(QVRTqmCreateP2QSubdivFacesSupportExtractor(
      m_configuration, m_baseMesh.Get(), polyMesh.Get(), FlowPoints(m_grdFlows), &m_grdKept, FlowPoints(m_isoFlows),
      &m_isoKept, FlowPoints(m_constraintFlows), &m_constraintKept));
  if (!extractor) return QVRDylDiag_OperatorNotCreated;
  extractor->SetFactory(factory);
  QVRDylDiag diag = extractor->Run();
  if (diag == QVRDylDiag_OK)
    m_mappingOperator = QVRTqmRefHolder<QVRKyvSubdivisionMappingOperator>::Adopt(extractor->GetMappingOperator());
  if (diag == QVRDylDiag_OK && !m_mappingOperator) diag = QVRDylDiag_OperatorNotCreated;
  extractor.reset();
  return diag;
}

QVRKyvSubdivisionMappingOperator* QVRTqmBaseMeshGeneration::GetMappingOperator() {
  return QVRTqmRefHolder<QVRKyvSubdivisionMappingOperator>::Share(m_mappingOperator.Get()).Detach();
}

void QVRTqmBaseMeshGeneration::ReleaseMappingOperator() {
  m_mappingOperator.Reset();
}
