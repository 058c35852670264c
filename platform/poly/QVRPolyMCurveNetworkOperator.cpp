/*
 * Cuts a private copy of the input mesh along the curves gathered by AddPolyCurves. Every Run
 * starts from a fresh copy and uses all curves added so far, so a repeated Run does not cut an
 * already cut mesh. The results can be read only once Run has succeeded.
 */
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

QVRPolyMCurveNetworkOperator::QVRPolyMCurveNetworkOperator(QVRIPolyMesh* mesh)
    : m_mesh(QVRRefHolder<QVRIPolyMesh>::Share(mesh)) {}

QVRPolyMCurveNetworkOperator::~QVRPolyMCurveNetworkOperator() = default;

long QVRPolyMCurveNetworkOperator::Release() {
  // The count is kept in a local because no member may be read after the delete.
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
  m_domains.Reset();
  m_cut.Reset();
  m_cut = QVRRefHolder<QVRIPolyMesh>::Adopt(QVRPolyMeshImpl::New());
  QVRPolyMeshCopyOper copy;
  if (!m_cut || !copy.Run(m_mesh.Get(), m_cut.Get())) return 1;
  QVRMathBox box;
  double snap = 0.0;
  // The snap distance follows the model size: a diagonal of 1000 gives 1e-6.
  if (m_cut->GetBoundingBox(box)) snap = 1e-9 * box.GetDiagonal();
  QVRPolyCurveCutter cutter(m_cut.Get(), snap);
  if (int code = cutter.Run(m_curves)) return code;
  m_domains = QVRRefHolder<QVRPolyAttributeDomains>::Adopt(cutter.NewDomains());
  m_intersections = cutter.GetIntersections();
  // Set last, so that after a failure the getters return null rather than a half-cut mesh or an
  // older intersection list.
  m_ran = true;
  return 0;
}
