/*
 * Cuts the working mesh by turning the selected flows into polylines, running a curve network over
 * them and merging the network's meshes into one mesh. SplitPolyMesh runs as a step of RunSteps,
 * after the working mesh exists, and replaces that mesh, its domains and the domain count
 * together. The merge operator outlives the step because the next one asks it for the intersection
 * points.
 */
#include "QVRTqmP2QSubdivFacesSupportExtractorImpl2.h"

#include "QVRTqmP2QDebugFactory.h"
#include "QVRTqmP2QPrint.h"

#include "QVRDylHighResTimer.h"
#include "QVRIPolyMesh.h"
#include "QVRMathSetOfPoints.h"
#include "QVRParamOperator.h"
#include "QVRPolyAttributeDomains.h"
#include "QVRPolyMCurveNetworkOperator.h"
#include "QVRPolyMergeNetworkMeshesOperator.h"
#include "QVRSoftwareConfiguration.h"

#include <new>

QVRTqmP2QSubdivFacesSupportExtractorImpl2::QVRTqmP2QSubdivFacesSupportExtractorImpl2(
    QVRSoftwareConfiguration* configuration, QVRDylMesh* baseMesh, QVRIPolyMesh* polyMesh, Family gradient,
    Family iso, Family constraint)
    : QVRTqmP2QSubdivFacesSupportExtractorPrivate(configuration, baseMesh, polyMesh, gradient, iso, constraint) {}

QVRTqmP2QSubdivFacesSupportExtractorImpl2::~QVRTqmP2QSubdivFacesSupportExtractorImpl2() = default;

// The network is cut on its own copy of the working mesh; the merged result becomes the working
// mesh.
QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorImpl2::SplitPolyMesh() {
  QVRPWXOutput& out = QVRTqmP2QAlwaysOut();
  // Both meshes are preconditions of the step: CreateWorkingPolyMesh must have succeeded before,
  // since the network is built on its result.
  if (!m_baseMesh) return QVRDylDiag_NoMesh;
  if (!m_workingMesh) return QVRDylDiag_NoMemory;
  std::vector<QVRMathSetOfPoints> sets;
  // Any diagnostic other than OK ends the step here, including the one for a selection that yields
  // no polyline at all, so the network is never given an empty set list.
  if (QVRDylDiag diag = CollectTrimPolylines(sets)) return diag;
  m_debugFactory.reset(new (std::nothrow) QVRTqmP2QDebugFactory(m_factory));

  QVRTqmRefHolder<QVRPolyMCurveNetworkOperator> network =
      QVRTqmRefHolder<QVRPolyMCurveNetworkOperator>::Adopt(QVRPolyCreateMCurveNetworkOperator(m_workingMesh.Get()));
  if (!network) return QVRDylDiag_OperatorNotCreated;
  network->SetDebugFactory(m_debugFactory.get());
  network->SetDisableAutoInsertBorderCurve();
  network->SetExtractCurvesIntersections();
  const QVRDylHighResTimer timer;
  const int added = network->AddPolyCurves(sets.data(), static_cast<int>(sets.size()));
  out << "Temps pour QVRPolyCreateMCurveNetworkOperator::AddPolyCurves(...): " << timer.GetElapsedMs() << " ms\n";
  sets.clear();
  if (added != 0) {
    out << "@@@@ Erreur dans QVRPolyCreateMCurveNetworkOperator::AddPolyCurves(...)\n";
    return QVRDylDiag_OperationFailed;
  }
  if (network->Run() != 0) {
    out << "@@@@ Erreur dans QVRPolyMCurveNetworkOperator::Run()\n";
    return QVRDylDiag_OperationFailed;
  }
  m_merge.reset(new (std::nothrow) QVRPolyMergeNetworkMeshesOperator(network.Get()));
  network.Reset();
  if (!m_merge) return QVRDylDiag_OperatorNotCreated;
  if (m_merge->Run() != 0) {
    out << "@@@@ Erreur dans QVRPolyMergeNetworkMeshesOperator::Run()\n";
    return QVRDylDiag_OperationFailed;
  }
  QVRTqmRefHolder<QVRIPolyMesh> result = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(m_merge->GetResultMesh());
  QVRTqmRefHolder<QVRPolyAttributeDomains> domains =
      QVRTqmRefHolder<QVRPolyAttributeDomains>::Adopt(m_merge->GetAllDomains());
  // Both results are tested before either is stored, so a failure leaves the old working mesh in
  // place and never pairs a new mesh with missing domains.
  if (!result || !domains) return QVRDylDiag_NoMemory;
  m_workingMesh = std::move(result);
  m_domains = std::move(domains);
  m_domainCount = m_domains->GetNbDomains();
  out << "Nbre de domaines après le trim: " << m_domainCount << "\n";
  return QVRDylDiag_OK;
}

// Null until a merge operator exists. The list is obtained from that operator, so read it before
// DeleteSplitOperator; its entries are used as vertex numbers of the merged working mesh.
const QVRRawCollint* QVRTqmP2QSubdivFacesSupportExtractorImpl2::GetIntersectionPoints() const {
  return m_merge ? m_merge->GetIntersectionPoints() : nullptr;
}

void QVRTqmP2QSubdivFacesSupportExtractorImpl2::DeleteSplitOperator() { m_merge.reset(); }

std::unique_ptr<QVRParamOperator> QVRTqmP2QSubdivFacesSupportExtractorImpl2::NewParamOperator(
    const int* triangles, const int* neighbours, const double* coordinates, int triangleCount, int vertexCount) const {
  QVRSoftwareConfiguration* configuration = m_configuration.Get();
  // Below the V13 level the operator is built with a null configuration, exactly as when the
  // extractor has none. The null test comes first, so the level is only queried on a real
  // configuration.
  if (configuration &&
      GetPWXLevel(configuration, "QVRTqmP2QSubdivFacesSupportExtractorImpl2::MapDylFaceOnSharedPolyDomains()") <
          QVRPWXVersionLevel_AllPWX_DeploySoftwareConfigurationV13)
    configuration = nullptr;
  return std::unique_ptr<QVRParamOperator>(new (std::nothrow) QVRParamOperator(
      triangles, neighbours, coordinates, triangleCount, vertexCount, 2, configuration));
}
