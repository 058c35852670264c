#pragma once

#include <vector>

#include "QVRMathPoint2D.h"

/// Planar polygon of the 2D polygon operators: a list of vertices numbered from 1 in the order
/// they are added.
class QVRPolyPolygon2D {
public:
  /// Appends a vertex; its number.
  int AddVertex(const QVRMathPoint2D& p) {
    m_vertices.push_back(p);
    return static_cast<int>(m_vertices.size());
  }
  int AddVertex(double u, double v) { return AddVertex(QVRMathPoint2D(u, v)); }
  int GetNbVertices() const { return static_cast<int>(m_vertices.size()); }
  /// Vertex k (1-based); false (p untouched) outside 1..GetNbVertices().
  bool GetVertex(int k, QVRMathPoint2D& p) const {
    if (k < 1 || k > GetNbVertices()) return false;
    p = m_vertices[k - 1];
    return true;
  }
  void RemoveAll() { m_vertices.clear(); }
  const std::vector<QVRMathPoint2D>& Vertices() const { return m_vertices; }

private:
  std::vector<QVRMathPoint2D> m_vertices;
};
