// Inserted, removed and imposed flows.

#include "QVRTqmPolygonToBaseMeshImpl.h"

namespace {

bool IsFlowType(QVRTqmTypeOfFlow type) { return type == QVRTqmIsoFlow || type == QVRTqmGradientFlow; }

}  // namespace

void QVRTqmPolygonToBaseMeshImpl::AddInsertionPoint(QVRTqmP2QFlowInsertionPoint* point) {
  if (!point || !IsFlowType(point->GetType())) return;
  point->AddRef();
  m_insertionPoints.Append(point);
  // No single-flow tracer drives the insertion yet: no flow is added.
}

void QVRTqmPolygonToBaseMeshImpl::AddRemovingPoint(QVRTqmP2QFlowRemovingPoint*) {
  // Removing points are ignored until a flow run has made the flow-count engine.
}

int QVRTqmPolygonToBaseMeshImpl::ComputeFlowThroughPoint(const double[3], int, int& count, QVRMathPoint*& points) {
  count = 0;
  points = nullptr;
  return 1;
}

int QVRTqmPolygonToBaseMeshImpl::RunImposedFlows(QVRListPtrQVRTqmP2QFlowImposedPoint*, bool) { return 1; }

int QVRTqmPolygonToBaseMeshImpl::Run_ComputeFlowLinesWithImposedPoints(QVRListPtrQVRTqmP2QFlowImposedPoint* points,
                                                                        bool flag) {
  m_imposedPointMode = points && points->Size() >= 4;
  m_imposedPoints = m_imposedPointMode ? points : nullptr;
  if (flag) m_imposedKeptByte = 1;
  return Run_ComputeFlowLines();
}
