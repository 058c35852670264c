// Base-mesh engine of the operator: its creation by the flow run, the base-mesh run and the getters
// of what it made.

#include "QVRTqmPolygonToBaseMeshImpl.h"

#include "QVRTqmBaseMeshUnfold.h"
#include "QVRTqmP2QPrint.h"
#include "QVRTqmPlatformGuard.h"
#include "QVRTqmRefHolder.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRMeshValidity.h"

#include <new>

namespace {

bool OnlyFolds(const QVRMeshValidity& report) {
  return report.GetNbFaces() > 0 && report.GetNbFoldedEdges() > 0 && report.GetNbNonManifoldEdges() == 0 &&
         report.GetNbPinchedVertices() == 0 && report.GetNbRepeatedCornerFaces() == 0 &&
         report.GetNbZeroAreaFaces() == 0;
}

}  // namespace

void QVRTqmPolygonToBaseMeshImpl::DiscardBaseMeshEngine() {
  m_baseMeshEngine.reset();
  m_baseMeshRefused = false;
}

int QVRTqmPolygonToBaseMeshImpl::CreateBaseMeshEngine() {
  m_baseMeshEngine.reset(m_engineConfiguration == 1
                             ? new (std::nothrow) QVRTqmBaseMeshGeneration(m_factory, m_polygon, m_configuration)
                             : new (std::nothrow) QVRTqmBaseMeshGeneration(m_factory, m_polygon));
  if (!m_baseMeshEngine) return 1;
  QVRTqmBaseMeshGeneration& engine = *m_baseMeshEngine;
  const QVRTqmFieldMeshData& mesh = m_meshData;
  if (m_computeP2QMapping) engine.SetComputeP2QMapping();
  engine.SetVertexIndices(mesh.m_vertexCount, mesh.m_vertexNumbers);
  engine.SetBoundaryLoops(mesh.m_initialLoops);
  engine.SetInteriorExtrema(m_interiorExtrema);
  engine.SetTriangleFields(m_fieldVectors.m_triangleCount, m_fieldVectors.m_gradients, m_fieldVectors.m_isoVectors,
                           m_fieldVectors.m_centroids);
  engine.SetMarkedTriangles(mesh.m_fillTriangles, mesh.m_fillVertices);
  engine.SetGradientFlows(m_grdFlows);
  engine.SetIsoFlows(m_isoFlows);
  engine.SetConstraintFlows(m_borderFlows);
  engine.SetSplitOptions(m_faceSplit, QVRPI * 0.25, 0.0);
  if (m_faceSplit && m_fittingMode) engine.SetSplitOptions(true, QVRPI / 6.0, m_borderSnapDistance);
  if (m_scanSet) engine.SetScanSet(m_scanSet);
  if (m_repairOption) engine.SetRepairOption();
  return 0;
}

int QVRTqmPolygonToBaseMeshImpl::Run_CreateBaseMesh(bool withMapping) {
  if (!m_intersectionDone || !m_baseMeshEngine) return 1;
  QVRTqmBaseMeshGeneration& engine = *m_baseMeshEngine;
  engine.SetP2QConstraints(&m_constraints);
  if (m_fillOneHoleMode) engine.SetFillOneHoleMode(1);
  m_baseMeshRefused = false;
  const int result = QVRTqmGuardedCall(1, [&engine, withMapping] { return engine.RunCreateBaseMesh(withMapping); });
  if (result == 0 && RefuseInvalidBaseMesh(withMapping && m_computeP2QMapping)) return -1;
  if (withMapping && m_computeP2QMapping) KeepMappingOperator();
  return result;
}

// A base mesh handed out passes the validity report; one that does not is no result of the run.
// Folds alone are first relaxed out onto the polygon, unless a mapping was made from the mesh as
// it stands.
bool QVRTqmPolygonToBaseMeshImpl::RefuseInvalidBaseMesh(bool mapped) {
  QVRTqmRefHolder<QVRDylMesh> mesh = QVRTqmRefHolder<QVRDylMesh>::Adopt(m_baseMeshEngine->GetBaseMesh());
  if (!mesh) return false;
  QVRMeshValidity report(mesh.Get());
  if (!report.IsValid() && !mapped && OnlyFolds(report)) {
    QVRIPolyMesh* view = nullptr;
    const bool viewed = m_polygon && m_polygon->GetPolyMesh(view);
    if (const auto surface = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(view); viewed && surface) {
      QVRTqmBaseMeshUnfold::Run(mesh.Get(), surface.Get());
      report = QVRMeshValidity(mesh.Get());
    }
  }
  if (report.IsValid()) return false;
  QVRTqmP2QAlwaysOut() << " Run_CreateBaseMesh : the base mesh is refused: " << report.Failure() << "\n";
  m_baseMeshRefused = true;
  return true;
}

void QVRTqmPolygonToBaseMeshImpl::GetNodeCoordinates(QVRRawCollfloat& coordinates) {
  if (m_baseMeshEngine) m_baseMeshEngine->GetNodeCoordinates(coordinates);
}

QVRDylMesh* QVRTqmPolygonToBaseMeshImpl::GetBaseMesh() {
  return m_baseMeshEngine && !m_baseMeshRefused ? m_baseMeshEngine->GetBaseMesh() : nullptr;
}

int QVRTqmPolygonToBaseMeshImpl::GetNbHoles() { return m_baseMeshEngine ? m_baseMeshEngine->GetNbHoles() : 0; }
