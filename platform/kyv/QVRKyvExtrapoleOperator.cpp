#include "QVRKyvExtrapoleOperator.h"

#include "QVRDylEdge.h"
#include "QVRDylFace.h"
#include "QVRDylMesh.h"
#include "QVRDylNormalFace.h"
#include "QVRDylVertex.h"

#include <algorithm>
#include <new>
#include <unordered_map>
#include <vector>

namespace {

struct BorderVertex {
  QVRMathVector outward;  // sum of the unit outward directions of its border edges
  double length = 0.0;    // summed length of its border edges
  int edges = 0;
  QVRDylVertex* image = nullptr;
};

// Unit direction away from the edge's face, in the face's plane; zero for a face without area.
QVRMathVector Outward(const QVRDylEdge* e) {
  const QVRDylFace* face = e->GetFirstFace() ? e->GetFirstFace() : e->GetSecondFace();
  const QVRMathVector along = e->GetEndVertex(face)->GetPoint() - e->GetStartVertex(face)->GetPoint();
  // The face lies on the left of its edges when seen against its normal.
  QVRMathVector out = along.Cross(NormalFace(face));
  out.Normalize();
  return out;
}

}  // namespace

QVRKyvExtrapoleOperator* QVRKyvCreateExtrapole(QVRDylMesh* mesh, QVRJoxMeshTopoModifOperator*) {
  return new (std::nothrow) QVRKyvExtrapoleOperator(mesh);
}

int QVRKyvExtrapoleOperator::Run() {
  m_nbNewFaces = 0;
  QVRDylMesh* mesh = GetMesh();
  if (!mesh) return QVRDylDiag_NoMesh;
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  std::vector<QVRDylEdge*> border;
  std::unordered_map<QVRDylVertex*, BorderVertex> ends;
  std::vector<QVRDylVertex*> order;
  for (QVRDylEdge* e : edges ? edges->Vector() : std::vector<QVRDylEdge*>()) {
    if (!e || e->IsRemoved() || !e->IsOnBorder()) continue;
    if (!e->GetStartVertex() || !e->GetEndVertex()) return QVRDylDiag_MissingVertex;
    border.push_back(e);
    const QVRMathVector out = Outward(e);
    const double length = (e->GetEndVertex()->GetPoint() - e->GetStartVertex()->GetPoint()).Norm();
    for (QVRDylVertex* v : {e->GetStartVertex(), e->GetEndVertex()}) {
      if (!ends.count(v)) order.push_back(v);
      BorderVertex& b = ends[v];
      b.outward = b.outward + out;
      b.length += length;
      if (++b.edges > 2) return QVRDylDiag_BorderWalkBlocked;
    }
  }
  std::vector<QVRDylVertex*> made;
  auto rollBack = [&](int diag) {
    for (QVRDylVertex* v : made) mesh->RemoveVertex(v);
    return diag;
  };
  for (QVRDylVertex* v : order) {
    BorderVertex& b = ends[v];
    QVRMathVector step = b.outward;
    // The row keeps its width at a corner of the border: the step grows as the two outward
    // directions part, up to twice the width.
    const double spread = step.Normalize() / b.edges;
    const double width = b.length / b.edges / std::max(spread, 0.5);
    b.image = mesh->CreateVertex(v->GetPoint() + step * width);
    if (!b.image) return rollBack(mesh->GetLastDiag());
    made.push_back(b.image);
  }
  std::unordered_map<QVRDylVertex*, QVRDylEdge*> spokes;
  auto spoke = [&](QVRDylVertex* v) {
    QVRDylEdge*& s = spokes[v];
    if (!s) s = mesh->CreateEdge(v, ends[v].image);
    return s;
  };
  for (QVRDylEdge* e : border) {
    // The new face runs along the border edge against the face already there.
    const QVRDylFace* face = e->GetFirstFace() ? e->GetFirstFace() : e->GetSecondFace();
    QVRDylVertex* a = e->GetStartVertex(face);
    QVRDylVertex* b = e->GetEndVertex(face);
    QVRDylEdge* sa = spoke(a);
    QVRDylEdge* sb = spoke(b);
    QVRDylEdge* rim = mesh->CreateEdge(ends[a].image, ends[b].image);
    if (!sa || !sb || !rim) return rollBack(mesh->GetLastDiag());
    QVRListPtrQVRDylEdge loop;
    for (QVRDylEdge* c : {e, sa, rim, sb}) loop.Append(c);
    if (!mesh->CreateFace(loop)) return rollBack(mesh->GetLastDiag());
    ++m_nbNewFaces;
  }
  return QVRDylDiag_OK;
}
