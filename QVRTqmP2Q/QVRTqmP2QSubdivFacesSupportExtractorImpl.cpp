/*
 * Splits the working mesh into domains along trim polylines. SplitPolyMesh creates the trim
 * operator, feeds it, runs it and keeps the resulting domains; the operator then stays alive so
 * that GetIntersectionPoints can query it, until DeleteSplitOperator drops it.
 */
#include "QVRTqmP2QSubdivFacesSupportExtractorImpl.h"

#include "QVRTqmP2QPrint.h"

#include "QVRDylHighResTimer.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathSetOfPoints.h"
#include "QVRParamOperator.h"
#include "QVRPolyAttributeDomains.h"
#include "QVRPolyTrimOper.h"

#include <new>

QVRTqmP2QSubdivFacesSupportExtractorImpl::QVRTqmP2QSubdivFacesSupportExtractorImpl(
    QVRSoftwareConfiguration* configuration, QVRDylMesh* baseMesh, QVRIPolyMesh* polyMesh, Family gradient,
    Family iso, Family constraint)
    : QVRTqmP2QSubdivFacesSupportExtractorPrivate(configuration, baseMesh, polyMesh, gradient, iso, constraint) {}

QVRTqmP2QSubdivFacesSupportExtractorImpl::~QVRTqmP2QSubdivFacesSupportExtractorImpl() = default;

QVRDylDiag QVRTqmP2QSubdivFacesSupportExtractorImpl::SplitPolyMesh() {
  QVRPWXOutput& out = QVRTqmP2QAlwaysOut();
  if (!m_baseMesh) return QVRDylDiag_NoMesh;
  if (!m_workingMesh) return QVRDylDiag_NoMemory;
  if (!m_factory) {
    out << " Pas de Factory ?????????????? " << "\n";
    return QVRDylDiag_NoMemory;
  }
  m_trim.reset(new (std::nothrow) QVRPolyTrimOper(m_workingMesh.Get(), m_factory->GetToleranceObject()));
  if (!m_trim) return QVRDylDiag_OperatorNotCreated;
  // Requested before the run so that GetIntersectionPoints has curve intersections to return.
  m_trim->SetExtractCurvesIntersections();
  std::vector<QVRMathSetOfPoints> sets;
  // Any nonzero diagnostic ends the split here, before the operator has received any points.
  if (QVRDylDiag diag = CollectTrimPolylines(sets)) return diag;

  const QVRDylHighResTimer timer;
  const int added = m_trim->AddTrimPoints(sets.data(), static_cast<int>(sets.size()));
  out << "Temps pour QVRPolyTrimOper::AddTrimPoints(...): " << timer.GetElapsedMs() << " ms\n";
  sets.clear();
  if (added != 0) {
    out << "@@@@ Erreur dans QVRPolyTrimOper::AddTrimPoints(...)\n";
    return QVRDylDiag_OperationFailed;
  }
  // Domains are asked for only after a run that returned 0; a failed run and a missing result
  // share the same error path.
  QVRPolyAttributeDomains* domains = m_trim->Run() == 0 ? m_trim->GetAllDomains() : nullptr;
  if (!domains) {
    out << "@@@@ Erreur dans QVRPolyTrimOper::Run()\n";
    return QVRDylDiag_OperationFailed;
  }
  // The holder takes over the reference, so the raw pointer stays usable below without a release.
  m_domains = QVRTqmRefHolder<QVRPolyAttributeDomains>::Adopt(domains);
  m_domainCount = domains->GetNbDomains();
  out << "Nbre de domaines après le trim: " << m_domainCount << "\n";
  m_workingMesh->Compact();
  return QVRDylDiag_OK;
}

const QVRRawCollint* QVRTqmP2QSubdivFacesSupportExtractorImpl::GetIntersectionPoints() const {
  // Null before the operator exists and after DeleteSplitOperator, so the points must be fetched
  // between the two.
  return m_trim ? m_trim->GetCurvesIntersections() : nullptr;
}

void QVRTqmP2QSubdivFacesSupportExtractorImpl::DeleteSplitOperator() { m_trim.reset(); }

std::unique_ptr<QVRParamOperator> QVRTqmP2QSubdivFacesSupportExtractorImpl::NewParamOperator(
    const int* triangles, const int* neighbours, const double* coordinates, int triangleCount, int vertexCount) const {
  // The pointer is null when allocation fails, so callers must test it.
  return std::unique_ptr<QVRParamOperator>(
      new (std::nothrow) QVRParamOperator(triangles, neighbours, coordinates, triangleCount, vertexCount, 2));
}
