// Mapping step of the base-mesh generation engine.

#include "QVRTqmBaseMeshGeneration.h"

#include "QVRTqmSwitches.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRIPolyMesh.h"
#include "QVRPWXOutput.h"

// No faces-support extractor is part of the library yet: the mapping cannot be made, so the step
// reports that the extractor could not be created and no mapping operator is ever kept.

int QVRTqmBaseMeshGeneration::ComputeP2QMapping() {
  if (!m_polygon || !m_baseMesh) return QVRDylDiag_NoMemory;
  ReleaseMappingOperator();
  if (QVRTqmPrintActive()) {
    QVRPWXOutput::GetOut() << "Calcul du mapping pour P2Q à partir du QVRFyrPolygon #" << m_polygon->GetIdentifier()
                           << "\n";
    QVRPWXOutput::GetOut() << "Nbre de faces du base mesh à mapper: " << m_baseMesh->GetNbFaces() << "\n";
  }
  QVRIPolyMesh* polyMesh = nullptr;
  if (!m_polygon->GetPolyMesh(polyMesh, 0) || !polyMesh) return QVRDylDiag_NoMemory;
  polyMesh->Release();
  return QVRDylDiag_OperatorNotCreated;
}

QVRKyvSubdivisionMappingOperator* QVRTqmBaseMeshGeneration::GetMappingOperator() { return m_mappingOperator; }

void QVRTqmBaseMeshGeneration::ReleaseMappingOperator() { m_mappingOperator = nullptr; }
