/*
 * Cuts a mesh along the collected polylines with a QVRPolyCurveCutter and keeps the domains and
 * intersections for the getters. m_ran guards those results: Run clears it first and sets it only
 * after the cutter succeeds, so the getters never answer from an earlier run.
 */
#include "QVRPolyTrimOper.h"

#include <utility>

#include "QVRIPolyMesh.h"
#include "QVRMathSetOfPoints.h"
#include "QVRPolyAttributeDomains.h"
#include "QVRPolyCurveCutter.h"
#include "QVRPolyMeshCopyOper.h"
#include "QVRPolyMeshImpl.h"
#include "QVRTolerance.h"

QVRPolyTrimOper::QVRPolyTrimOper(QVRIPolyMesh* mesh, const QVRTolerance* tolerance)
    : m_mesh(QVRRefHolder<QVRIPolyMesh>::Share(mesh)) {
  const QVRTolerance* tol = tolerance ? tolerance : QVRGetDefaultTolerance();
  m_snap = 1e-3 * tol->GetLength();
}

QVRPolyTrimOper::~QVRPolyTrimOper() = default;

int QVRPolyTrimOper::AddTrimPoints(const QVRMathSetOfPoints* sets, int count) {
  if (count < 0 || (count > 0 && !sets)) return 1;
  // Curves add up over calls and Run does not clear them, so a second Run cuts along all of them
  // again.
  for (int k = 0; k < count; ++k) m_curves.push_back(sets[k].Vector());
  return 0;
}

int QVRPolyTrimOper::Run() {
  m_ran = false;
  m_domains.Reset();
  m_intersections.RemoveAll();
  QVRPolyCurveCutter cutter(m_mesh.Get(), m_snap);
  if (int code = cutter.Run(m_curves)) return code;
  m_domains = QVRRefHolder<QVRPolyAttributeDomains>::Adopt(cutter.NewDomains());
  m_intersections = cutter.GetIntersections();
  m_ran = true;
  return 0;
}

QVRPolyAttributeDomains* QVRPolyTrimOper::GetAllDomains() const {
  if (!m_ran || !m_domains) return nullptr;
  // Detach gives the added reference to the caller, while m_domains keeps its own.
  return QVRRefHolder<QVRPolyAttributeDomains>::Share(m_domains.Get()).Detach();
}

const QVRRawCollint* QVRPolyTrimOper::GetCurvesIntersections() const {
  // The switch is tested here, not in Run, which stores the intersections either way.
  return m_ran && m_extractIntersections ? &m_intersections : nullptr;
}

void QVRPolyTrimOper::GetComponents(int& count, QVRIPolyMesh**& meshes) const {
  count = 0;
  meshes = nullptr;
  if (!m_ran || !m_domains || m_domains->GetNbDomains() < 1) return;
  const int n = m_domains->GetNbDomains();
  meshes = new QVRIPolyMesh*[n];
  for (int d = 1; d <= n; ++d) {
    QVRIPolyMesh* component = QVRPolyMeshImpl::New();
    QVRPolyMeshCopyOper copy;
    copy.Run(m_mesh.Get(), m_domains->GetTrianglesFromDomain(d), component);
    meshes[count++] = component;
  }
}
