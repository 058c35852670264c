/*
 * Holds the number, normal, centre, area and edge lengths of one triangle, copying the arrays it
 * is given.
 */
#include "QVRTqmMeshTriangleAttribute.h"

#include <algorithm>

QVRTqmMeshTriangleAttribute::QVRTqmMeshTriangleAttribute() = default;

QVRTqmMeshTriangleAttribute::QVRTqmMeshTriangleAttribute(const QVRTqmMeshTriangleAttribute& other) = default;

QVRTqmMeshTriangleAttribute& QVRTqmMeshTriangleAttribute::operator=(const QVRTqmMeshTriangleAttribute& other) = default;

QVRTqmMeshTriangleAttribute::~QVRTqmMeshTriangleAttribute() {
  // The links are cleared but not deleted: the cluster and region belong to others.
  m_cluster = nullptr;
  m_region = nullptr;
}

void QVRTqmMeshTriangleAttribute::SetData(int num, const double* normal, const double* center, double area,
                                          const double* edgeLengths) {
  m_num = num;
  m_area = area;
  SetNormal(normal);
  // A null array leaves the stored values as they were.
  if (center) std::copy(center, center + 3, m_center);
  if (edgeLengths) std::copy(edgeLengths, edgeLengths + 3, m_edgeLengths);
}

void QVRTqmMeshTriangleAttribute::SetNormal(const double* normal) {
  if (normal) std::copy(normal, normal + 3, m_normal);
}

double QVRTqmMeshTriangleAttribute::GetPerimeter() const {
  return m_edgeLengths[0] + m_edgeLengths[1] + m_edgeLengths[2];
}
