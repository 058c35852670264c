/*
 * Pairs a vertex number with a tolerance: SetData writes both together, the two getters read them
 * back unchanged, and construction, copying and destruction are the defaulted member-wise ones.
 */
#include "QVRTqmTolVertexAttribute.h"

QVRTqmTolVertexAttribute::QVRTqmTolVertexAttribute() = default;

QVRTqmTolVertexAttribute::QVRTqmTolVertexAttribute(const QVRTqmTolVertexAttribute& other) = default;

QVRTqmTolVertexAttribute& QVRTqmTolVertexAttribute::operator=(const QVRTqmTolVertexAttribute& other) = default;

QVRTqmTolVertexAttribute::~QVRTqmTolVertexAttribute() = default;

void QVRTqmTolVertexAttribute::SetData(int vertexNum, double tolerance) {
  m_vertexNum = vertexNum;
  m_tolerance = tolerance;
}

int QVRTqmTolVertexAttribute::GetNum() const { return m_vertexNum; }

double QVRTqmTolVertexAttribute::GetTol() const { return m_tolerance; }
