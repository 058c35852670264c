/*
 * Tells a point on a vertex from one on an edge by bit 0 of m_flags, which the setters write and
 * the getters test before giving out numbers. Constructors draw the serial from an atomic counter,
 * so points built in parallel threads get different ones, while a copied point keeps its source's.
 */
#include "QVRTqmPointOnGeodesic.h"

#include <atomic>

namespace {
// Shared by every caller's thread.
std::atomic<int> g_nextSerial{0};
}  // namespace

QVRTqmPointOnGeodesic::QVRTqmPointOnGeodesic() : m_xyz{0.0, 0.0, 0.0}, m_serial(g_nextSerial++) {}

QVRTqmPointOnGeodesic::QVRTqmPointOnGeodesic(const double xyz[3])
    : m_xyz{xyz[0], xyz[1], xyz[2]}, m_serial(g_nextSerial++) {}

void QVRTqmPointOnGeodesic::SetOnVertex(int vertex) {
  m_vertex1 = vertex;
  m_vertex2 = -1;
  m_flags |= 1;
}

void QVRTqmPointOnGeodesic::SetOnEdge(int vertex1, int vertex2) {
  m_vertex1 = vertex1;
  m_vertex2 = vertex2;
  m_flags &= static_cast<unsigned char>(~1u);
}

void QVRTqmPointOnGeodesic::SetCoordinates(const double* xyz) {
  if (!xyz) return;
  for (int k = 0; k < 3; ++k) m_xyz[k] = xyz[k];
}

bool QVRTqmPointOnGeodesic::GetVertex(int& vertex) const {
  vertex = IsOnVertex() ? m_vertex1 : -1;
  return IsOnVertex();
}

bool QVRTqmPointOnGeodesic::GetEdge(int& vertex1, int& vertex2) const {
  // A new point has bit 0 clear, so it answers as an edge point with -1 and -1 until a setter
  // runs.
  vertex1 = IsOnEdge() ? m_vertex1 : -1;
  vertex2 = IsOnEdge() ? m_vertex2 : -1;
  return IsOnEdge();
}
