// Repairs of vertices of valence two: a quad beside such a vertex is split along its diagonal
// through the vertex, which gains one edge.

#include "QVRTqmBaseMeshGeneration.h"

#include "QVRTqmP2QPrint.h"

#include "QVRDylMesh.h"

#include <vector>

namespace {

// The quad (v, next, opposite, previous) becomes the triangles (v, next, opposite) and
// (opposite, previous, v) sharing the diagonal v-opposite:
//
//   prev ---- opp        prev ---- opp
//    |         |   ->     |      /  |
//    v  ---- next         v  /---- next
//
// A refused triangle puts the quad back as it was. QVRDylDiag value: 0, 55 without the opposite
// vertex, 54 for a refused diagonal, 53 for a refused triangle.
QVRDylDiag SplitQuadAtVertex(QVRDylMesh* mesh, QVRDylFace*& quad, QVRDylVertex* v) {
  const int r = quad->GetVertexRank(v);
  QVRDylVertex* opposite = quad->GetVertex((r + 1) % 4 + 1);
  if (r == 0 || !opposite) return QVRDylDiag_MissingVertex;
  QVRListPtrQVRDylEdge loop;
  for (int k = 1; k <= 4; ++k) loop.Append(quad->GetEdge(k));
  QVRDylEdge* diagonal = mesh->CreateEdge(opposite, v);
  if (!diagonal) return QVRDylDiag_NullEdge;
  QVRListPtrQVRDylEdge first, second;
  first.Append(loop[r]);
  first.Append(loop[r % 4 + 1]);
  first.Append(diagonal);
  second.Append(diagonal);
  second.Append(loop[(r + 1) % 4 + 1]);
  second.Append(loop[(r + 2) % 4 + 1]);
  mesh->RemoveFace(quad);
  QVRDylFace* a = mesh->CreateFace(first);
  QVRDylFace* b = a ? mesh->CreateFace(second) : nullptr;
  if (b) return QVRDylDiag_OK;
  if (a) mesh->RemoveFace(a);
  mesh->RemoveEdge(diagonal);
  quad = mesh->CreateFace(loop);
  return QVRDylDiag_FaceRefused;
}

}  // namespace

QVRDylDiag QVRTqmBaseMeshGeneration::CheckMesh(const QVRDylMesh* mesh) {
  QVRDylDiag d = mesh->Check();
  if (d == QVRDylDiag_OK) d = mesh->CheckValidity();
  return d;
}

QVRDylDiag QVRTqmBaseMeshGeneration::DetectAndRepairInternalValenceTwoVertices(QVRDylMesh* mesh) {
  if (!mesh) return QVRDylDiag_MissingMesh;
  QVRTqmP2QAlwaysOut() << "Des vertex de valence 2 interne ont été détectés -> Correction...\n";
  QVRListPtrQVRDylVertex* list = nullptr;
  mesh->GetVertices(list);
  if (!list) return QVRDylDiag_MissingList;
  const std::vector<QVRDylVertex*> vertices = list->Vector();
  for (QVRDylVertex* v : vertices) {
    if (!v || v->IsRemoved() || v->GetValence() > 2 || v->GetValence() == 0) continue;
    QVRListPtrQVRDylEdge* edges = nullptr;
    v->GetEdgeList(edges);
    if (!edges) return QVRDylDiag_MissingList;
    QVRDylEdge* e = edges->IsEmpty() ? nullptr : (*edges)[1];
    if (!e) return QVRDylDiag_NullEdge;
    if (!e->GetSecondFace()) continue;
    QVRDylFace* f1 = e->GetFirstFace();
    QVRDylFace* f2 = e->GetSecondFace();
    if (!f1 || !f2) return QVRDylDiag_FaceRefused;
    if (!f1->IsQuad() && !f2->IsQuad()) {
      QVRTqmP2QAlwaysOut()
          << "@@@@@@@ KO: Config étrange (Tri/Tri) dans DetectAndRepairInternalValenceTwoVertices\n";
      return QVRDylDiag_UnexpectedConfiguration;
    }
    for (QVRDylFace* face : {f1, f2}) {
      if (!face->IsQuad()) continue;
      const QVRDylDiag d = SplitQuadAtVertex(mesh, face, v);
      if (d != QVRDylDiag_OK) return d;
    }
  }
  const QVRDylDiag d = CheckMesh(mesh);
  QVRTqmP2QAlwaysOut() << (d == QVRDylDiag_OK ? "OK\n" : "@@@@ KO\n");
  return d;
}

int QVRTqmBaseMeshGeneration::CheckInternalValenceTwoVertex(QVRDylVertex* vertex, QVRDylMesh* mesh) {
  if (!vertex) return 5;
  if (!mesh) return QVRDylDiag_MissingMesh;
  if (vertex->GetValence() > 2) return 0;
  QVRListPtrQVRDylEdge* edges = nullptr;
  vertex->GetEdgeList(edges);
  if (!edges) return QVRDylDiag_MissingList;
  QVRDylEdge* e = edges->IsEmpty() ? nullptr : (*edges)[1];
  if (!e) return QVRDylDiag_NullEdge;
  QVRDylFace* face = e->GetFirstFace();
  if (!face) return QVRDylDiag_FaceRefused;
  if (face->GetNbEdges() == 3) {
    QVRTqmP2QAlwaysOut() << "@@@@@@@ La face est de degré 3\n";
    return 0;
  }
  if (!face->IsQuad()) {
    // Another hole face, not remeshed yet: it is left whole and the hole is filled otherwise.
    QVRTqmP2QAlwaysOut() << "@@@@@@@ La face est de degré " << face->GetNbEdges() << "\n";
    return QVRDylDiag_UnexpectedConfiguration;
  }
  return SplitQuadAtVertex(mesh, face, vertex);
}
