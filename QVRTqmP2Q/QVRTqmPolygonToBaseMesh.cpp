#include "QVRTqmPolygonToBaseMesh.h"

QVRTqmPolygonToBaseMesh::~QVRTqmPolygonToBaseMesh() = default;
