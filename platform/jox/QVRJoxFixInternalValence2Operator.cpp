/*
 * Takes inner vertices with two edges out of a mesh, joining their two neighbours by one edge in
 * both adjacent faces. Run picks the candidates and counts the successes; Repair handles one
 * vertex by reading both face loops, building the shortened ones and swapping the faces. The old
 * loops are kept until both new faces exist, so that a refusal can be rolled back.
 */
#include "QVRJoxFixInternalValence2Operator.h"

#include "QVRDylMesh.h"

#include <new>
#include <vector>

namespace {

// The face's loop with the consecutive edges e1 and e2 (in either order, wrapping) replaced by
// `joined`; empty when they are not consecutive in the loop.
QVRListPtrQVRDylEdge ReplacedLoop(const QVRDylFace* face, QVRDylEdge* e1, QVRDylEdge* e2, QVRDylEdge* joined) {
  QVRListPtrQVRDylEdge loop;
  const int n = face->GetNbEdges();
  for (int k = 1; k <= n; ++k) {
    QVRDylEdge* here = face->GetEdge(k);
    QVRDylEdge* next = face->GetEdge(k % n + 1);
    if ((here == e1 && next == e2) || (here == e2 && next == e1)) {
      // Rotate so that the pair comes first, then put the joined edge in its place.
      loop.Append(joined);
      // The pair sits at k and k + 1, so the walk starts two places on and takes the other n - 2
      // edges: with n = 4 and k = 4 the pair is 4 and 1, and edges 2 and 3 follow the joined one.
      for (int j = 2; j < n; ++j) loop.Append(face->GetEdge((k + j - 1) % n + 1));
      return loop;
    }
  }
  return QVRListPtrQVRDylEdge();
}

QVRListPtrQVRDylEdge LoopOf(const QVRDylFace* face) {
  QVRListPtrQVRDylEdge loop;
  for (int k = 1; k <= face->GetNbEdges(); ++k) loop.Append(face->GetEdge(k));
  return loop;
}

QVRDylVertex* OtherEnd(const QVRDylEdge* edge, const QVRDylVertex* vertex) {
  QVRDylVertex* start = edge->GetStartVertex();
  return start == vertex ? edge->GetEndVertex() : start;
}

}  // namespace

QVRDylDiag QVRJoxFixInternalValence2Operator::Run() {
  m_removed = 0;
  QVRDylMesh* mesh = GetMesh();
  if (!mesh) return QVRDylDiag_NoMesh;
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  if (!vertices) return QVRDylDiag_MissingList;
  bool left = false;
  // A copy, because Repair removes vertices from the mesh while the loop below runs.
  const std::vector<QVRDylVertex*> candidates = vertices->Vector();
  for (QVRDylVertex* v : candidates) {
    if (!v || v->IsRemoved() || v->GetValence() != 2 || !v->IsInner()) continue;
    if (Repair(v))
      ++m_removed;
    else
      left = true;
  }
  return left ? QVRDylDiag_InvalidValenceTwoVertex : QVRDylDiag_OK;
}

bool QVRJoxFixInternalValence2Operator::Repair(QVRDylVertex* v) {
  QVRDylMesh* mesh = GetMesh();
  QVRListPtrQVRDylEdge* ring = nullptr;
  v->GetEdges(ring);
  if (!ring || ring->Size() != 2) return false;
  QVRDylEdge* e1 = (*ring)[1];
  QVRDylEdge* e2 = (*ring)[2];
  QVRDylFace* f1 = e1->GetFirstFace();
  QVRDylFace* f2 = e1->GetSecondFace();
  QVRDylVertex* a = OtherEnd(e1, v);
  QVRDylVertex* b = OtherEnd(e2, v);
  // Equal neighbours would give an edge from a vertex to itself; each face loses one edge, so four
  // is the least that leaves a triangle.
  if (!f1 || !f2 || a == b || f1->GetNbEdges() < 4 || f2->GetNbEdges() < 4) return false;
  const QVRListPtrQVRDylEdge old1 = LoopOf(f1), old2 = LoopOf(f2);
  QVRDylEdge* joined = mesh->CreateEdge(a, b);
  if (!joined) return false;
  QVRListPtrQVRDylEdge new1 = ReplacedLoop(f1, e1, e2, joined), new2 = ReplacedLoop(f2, e1, e2, joined);
  if (new1.IsEmpty() || new2.IsEmpty()) {
    mesh->RemoveEdge(joined);
    return false;
  }
  // Both old faces go first, so that no edge of the loops is held by an old face and a new one
  // together.
  mesh->RemoveFace(f1);
  mesh->RemoveFace(f2);
  QVRDylFace* g1 = mesh->CreateFace(new1);
  QVRDylFace* g2 = g1 ? mesh->CreateFace(new2) : nullptr;
  if (!g2) {
    // Put the mesh back as it was.
    if (g1) mesh->RemoveFace(g1);
    mesh->RemoveEdge(joined);
    mesh->CreateFace(old1);
    mesh->CreateFace(old2);
    return false;
  }
  mesh->RemoveVertex(v);
  return true;
}

QVRJoxFixInternalValence2Operator* QVRJoxCreateFixInternalValence2Operator(QVRDylMesh* mesh,
                                                                          QVRJoxMeshTopoModifOperator*) {
  if (!mesh) return nullptr;
  return new (std::nothrow) QVRJoxFixInternalValence2Operator(mesh);
}
