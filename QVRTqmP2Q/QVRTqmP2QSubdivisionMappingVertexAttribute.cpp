/*
 * Holds a copy of three coordinates as a vertex attribute; a null pointer leaves the member's
 * default values in place.
 */
#include "QVRTqmP2QSubdivisionMappingVertexAttribute.h"

#include "QVRTqmP2QAttributeIds.h"

QVRTqmP2QSubdivisionMappingVertexAttribute::QVRTqmP2QSubdivisionMappingVertexAttribute(const double* point)
    : QVRDylAttributes(QVRTqmP2QVertexAttributeId, 0) {
  if (point)
    for (int k = 0; k < 3; ++k) m_point[k] = point[k];
}

QVRTqmP2QSubdivisionMappingVertexAttribute::~QVRTqmP2QSubdivisionMappingVertexAttribute() = default;
