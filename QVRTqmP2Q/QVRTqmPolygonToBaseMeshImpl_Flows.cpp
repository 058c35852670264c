// Flow run of the operator.

#include "QVRTqmPolygonToBaseMeshImpl.h"

// The flow run and the count runs drive engines that are not part of the library yet: the runs
// miss what they need and the getters have nothing to give.

int QVRTqmPolygonToBaseMeshImpl::Run_ComputeFlowLines() { return 1; }

void QVRTqmPolygonToBaseMeshImpl::GetFlowVertexList(QVRRawCollint&) {}

int QVRTqmPolygonToBaseMeshImpl::RunGrd() { return 1; }

int QVRTqmPolygonToBaseMeshImpl::RunIso() { return 1; }

int QVRTqmPolygonToBaseMeshImpl::Run_Intersection() { return 1; }

void QVRTqmPolygonToBaseMeshImpl::GetGrdFlows(int&, int*&, QVRMathPoint***&) {}

void QVRTqmPolygonToBaseMeshImpl::GetIsoFlows(int&, int*&, QVRMathPoint***&) {}

void QVRTqmPolygonToBaseMeshImpl::GetInitialFlows(int&, int*&, QVRMathPoint***&) {}
