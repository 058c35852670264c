// Base-mesh and mapping runs of the operator.

#include "QVRTqmPolygonToBaseMeshImpl.h"

// The base-mesh generation engine is not part of the library yet: the runs miss what they need
// and the getters have nothing to give.

int QVRTqmPolygonToBaseMeshImpl::Run_CreateBaseMesh(bool) { return 1; }

void QVRTqmPolygonToBaseMeshImpl::GetNodeCoordinates(QVRRawCollfloat&) {}

QVRDylMesh* QVRTqmPolygonToBaseMeshImpl::GetBaseMesh() { return nullptr; }

int QVRTqmPolygonToBaseMeshImpl::GetNbHoles() { return 0; }
