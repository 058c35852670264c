/*
 * Reads a face as a loop of corners, none of which is stored: CornerAt derives each from the edge
 * and its m_forward flag. The public methods count from 1, the private ones from 0.
 */
#include "QVRDylFace.h"

#include "QVRDylEdge.h"
#include "QVRDylVertex.h"

QVRDylEdge* QVRDylFace::GetEdge(int k) const {
  if (k < 1 || k > m_edges.Size()) return nullptr;
  return m_edges[k];
}

int QVRDylFace::GetEdges(QVRListPtrQVRDylEdge*& out) const {
  out = &m_edges;
  return m_edges.Size();
}

QVRDylVertex* QVRDylFace::GetVertex(int k) const {
  if (k < 1 || k > m_edges.Size()) return nullptr;
  return CornerAt(k - 1);
}

QVRMathVector QVRDylFace::AreaVector() const {
  QVRMathVector area(0.0, 0.0, 0.0);
  const int n = m_edges.Size();
  if (n < 3) return area;
  const QVRMathPoint& first = CornerAt(0)->GetPoint();
  // Each step adds the cross product of one fan triangle, twice its area. A unit square has two
  // such triangles, each giving length 1, so the sum has length 2.
  for (int i = 1; i + 1 < n; ++i) area += (CornerAt(i)->GetPoint() - first) ^ (CornerAt(i + 1)->GetPoint() - first);
  return area;
}

int QVRDylFace::GetVertexRank(const QVRDylVertex* vertex) const {
  if (!vertex) return 0;
  for (int i = 0; i < m_edges.Size(); ++i)
    if (CornerAt(i) == vertex) return i + 1;
  return 0;
}

QVRDylFace* QVRDylFace::GetNeighbourFace(int k) const {
  QVRDylEdge* e = GetEdge(k);
  return e ? e->OtherFace(this) : nullptr;
}

int QVRDylFace::IndexOf(const QVRDylEdge* edge) const {
  const auto& v = m_edges.Vector();
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i] == edge) return static_cast<int>(i);
  return -1;
}

QVRDylVertex* QVRDylFace::CornerAt(int i) const {
  const QVRDylEdge* e = m_edges.Vector()[i];
  // The flags run parallel to the edges: entry i of m_forward belongs to edge i.
  return m_forward[i] ? e->GetStartVertex() : e->GetEndVertex();
}
