// Structural and quality checks of a base mesh.

#include "QVRDylMesh.h"

#include <algorithm>

namespace {

bool Lists(const std::vector<QVRDylEdge*>& edges, const QVRDylEdge* e) {
  return std::find(edges.begin(), edges.end(), e) != edges.end();
}

}  // namespace

QVRDylDiag QVRDylMesh::Check() const {
  for (const QVRDylEdge* e : m_edges.all) {
    if (e->IsRemoved()) continue;
    // Both ends must be proven live before the next line reads their edge lists.
    if (!Owns(e->m_start) || !Owns(e->m_end)) return QVRDylDiag_MissingVertex;
    if (!Lists(e->m_start->m_edges, e) || !Lists(e->m_end->m_edges, e)) return QVRDylDiag_DanglingReference;
    // Passing this loop guarantees that IndexOf(e) is not negative for either face, which the
    // m_forward lookups below rely on.
    for (const QVRDylFace* f : e->m_faces)
      if (f && (!Owns(f) || f->IndexOf(e) < 0)) return QVRDylDiag_DanglingReference;
    const QVRDylFace* f1 = e->m_faces[0];
    const QVRDylFace* f2 = e->m_faces[1];
    // Equal flags mean both faces run along e the same way; neighbours that agree give 1 and 0.
    if (f1 && f2 && f1->m_forward[f1->IndexOf(e)] == f2->m_forward[f2->IndexOf(e)])
      return QVRDylDiag_InconsistentOrientation;
  }
  for (const QVRDylFace* f : m_faces.all) {
    if (f->IsRemoved()) continue;
    const int n = f->GetNbEdges();
    std::vector<const QVRDylVertex*> corners;
    for (int i = 0; i < n; ++i) {
      const QVRDylEdge* e = f->m_edges.Vector()[i];
      if (!Owns(e) || (e->m_faces[0] != f && e->m_faces[1] != f)) return QVRDylDiag_DanglingReference;
      // Edge i must end where edge i+1 starts, in the face's orientation.
      const QVRDylVertex* end = f->m_forward[i] ? e->m_end : e->m_start;
      if (end != f->CornerAt(f->Next(i))) return QVRDylDiag_DanglingReference;
      corners.push_back(f->CornerAt(i));
    }
    // Sorting by address brings equal corners together, so comparing neighbours finds a repeat:
    // corners p, q, p, r become p, p, q, r in some address order. The sorted order has no other
    // meaning.
    std::sort(corners.begin(), corners.end());
    if (std::adjacent_find(corners.begin(), corners.end()) != corners.end()) return QVRDylDiag_RepeatedVertexInFace;
  }
  return QVRDylDiag_OK;
}

QVRDylDiag QVRDylMesh::CheckValidity() const {
  for (const QVRDylVertex* v : m_vertices.all)
    if (!v->IsRemoved() && v->IsInner() && v->GetValence() == 2) return QVRDylDiag_InvalidValenceTwoVertex;
  // Squared lengths are compared, which avoids a square root per edge: the limit 1e-9 becomes
  // 1e-18.
  const double minSquare = kMinEdgeLength * kMinEdgeLength;
  for (const QVRDylEdge* e : m_edges.all) {
    if (e->IsRemoved() || !e->m_start || !e->m_end) continue;
    if (e->m_start->m_point.SquareDistanceTo(e->m_end->m_point) < minSquare) return QVRDylDiag_EdgeLenghtMin;
  }
  return QVRDylDiag_OK;
}
