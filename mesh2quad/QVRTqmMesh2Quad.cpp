/*
 * Defines the operator base's destructor out of line, in one place.
 */
#include "QVRTqmMesh2Quad.h"

QVRTqmMesh2Quad::~QVRTqmMesh2Quad() = default;
