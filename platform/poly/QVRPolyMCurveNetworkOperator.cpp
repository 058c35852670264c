#include "QVRPolyMCurveNetworkOperator.h"

#include <utility>

#include "QVRIPolyMesh.h"
#include "QVRMathBox.h"
#include "QVRMathSetOfPoints.h"
#include "QVRPolyAttributeDomains.h"
#include "QVRPolyCurveCutter.h"
#include "QVRPolyMeshCopyOper.h"
#include "QVRPolyMeshImpl.h"

QVRPolyMCurveNetworkOperator* QVRPolyCreateMCurveNetworkOperator(QVRIPolyMesh* mesh) {
  return mesh ? new QVRPolyMCurveNetworkOperator(mesh) : nullptr;
}

QVRPolyMCurveNetworkOperator::QVRPolyMCurveNetworkOperator(QVRIPolyMesh* mesh) : m_mesh(mesh) { m_mesh->AddRef(); }

QVRPolyMCurveNetworkOperator::~QVRPolyMCurveNetworkOperator() {
  if (m_domains) m_domains->Release();
  if (m_cut) m_cut->Release();
  m_mesh->Release();
}

long QVRPolyMCurveNetworkOperator::Release() {
  long left = --m_refs;
  if (left <= 0) delete this;
  return left;
}

int QVRPolyMCurveNetworkOperator::AddPolyCurves(const QVRMathSetOfPoints* sets, int count) {
  if (count < 0 || (count > 0 && !sets)) return 1;
  for (int k = 0; k < count; ++k) m_curves.push_back(sets[k].Vector());
  return 0;
}

int QVRPolyMCurveNetworkOperator::Run() {
  m_ran = false;
  if (m_domains) std::exchange(m_domains, nullptr)->Release();
  if (m_cut) std::exchange(m_cut, nullptr)->Release();
  m_cut = QVRPolyMeshImpl::New();
  QVRPolyMeshCopyOper copy;
  if (!m_cut || !copy.Run(m_mesh, m_cut)) return 1;
  QVRMathBox box;
  double snap = 0.0;
  if (m_cut->GetBoundingBox(box)) snap = 1e-9 * box.GetDiagonal();
  QVRPolyCurveCutter cutter(m_cut, snap);
  if (int code = cutter.Run(m_curves)) return code;
  m_domains = cutter.NewDomains();
  m_intersections = cutter.GetIntersections();
  m_ran = true;
  return 0;
}
