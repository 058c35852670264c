#include "QVRJoxBasicJoinMeshesOperator.h"

#include "QVRDylMesh.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// A border loop in the orientation of its faces: edge k runs from vertex k to vertex k + 1 (the
// last one back to vertex 0) in the orientation of its one face.
struct BorderLoop {
  std::vector<QVRDylEdge*> edges;
  std::vector<QVRDylVertex*> vertices;
};

QVRDylDiag CheckBorderEdges(const QVRListPtrQVRDylEdge& list, const QVRDylMesh* mesh) {
  if (list.IsEmpty()) return QVRDylDiag_NullEdge;
  for (const QVRDylEdge* e : list.Vector()) {
    if (!e) return QVRDylDiag_NullEdge;
    if (e->GetMesh() != mesh || e->IsRemoved() || e->GetNbFaces() != 1) return QVRDylDiag_CellNotInMesh;
  }
  return QVRDylDiag_OK;
}

// Chains the listed border edges head to tail in the orientation of their faces.
QVRDylDiag OrderLoop(const QVRListPtrQVRDylEdge& list, BorderLoop& loop) {
  const int n = list.Size();
  std::unordered_map<const QVRDylVertex*, int> leaving;
  for (int k = 0; k < n; ++k) {
    const QVRDylEdge* e = list.Vector()[k];
    const QVRDylVertex* start = e->GetStartVertex(e->GetFirstFace());
    if (!start || !e->GetEndVertex(e->GetFirstFace())) return QVRDylDiag_MissingVertex;
    if (!leaving.emplace(start, k).second) return QVRDylDiag_OpenEdgeChain;
  }
  int k = 0;
  for (int step = 0; step < n; ++step) {
    QVRDylEdge* e = list.Vector()[k];
    loop.edges.push_back(e);
    loop.vertices.push_back(e->GetStartVertex(e->GetFirstFace()));
    auto next = leaving.find(e->GetEndVertex(e->GetFirstFace()));
    if (next == leaving.end()) return QVRDylDiag_OpenEdgeChain;
    k = next->second;
    if (k == 0 && step + 1 < n) return QVRDylDiag_OpenEdgeChain;
  }
  return k == 0 ? QVRDylDiag_OK : QVRDylDiag_OpenEdgeChain;
}

double SquareDistance(const QVRDylVertex* a, const QVRDylVertex* b) {
  return (a->GetPoint() - b->GetPoint()).SquareNorm();
}

// Both loops checked and chained; loops of one mesh must not share a vertex.
QVRDylDiag ReadLoops(const QVRDylMesh* mesh, const QVRListPtrQVRDylEdge& first, const QVRDylMesh* other,
                     const QVRListPtrQVRDylEdge& second, BorderLoop& a, BorderLoop& b) {
  QVRDylDiag diag = CheckBorderEdges(first, mesh);
  if (diag == QVRDylDiag_OK) diag = CheckBorderEdges(second, other ? other : mesh);
  if (diag == QVRDylDiag_OK) diag = OrderLoop(first, a);
  if (diag == QVRDylDiag_OK) diag = OrderLoop(second, b);
  if (diag != QVRDylDiag_OK) return diag;
  if (b.edges.size() != a.edges.size()) return QVRDylDiag_CountMismatch;
  if (!other) {
    std::unordered_set<const QVRDylVertex*> firstVertices(a.vertices.begin(), a.vertices.end());
    for (const QVRDylVertex* v : b.vertices)
      if (firstVertices.count(v)) return QVRDylDiag_OperationFailed;
  }
  return QVRDylDiag_OK;
}

// Which vertex of the second loop faces vertex i of the first: from the one nearest to the first
// loop's first vertex, forwards or backwards, whichever brings facing vertices nearer.
struct Pairing {
  int n = 0;
  int shift = 0;
  bool forward = true;
  int Facing(int i) const { return forward ? (shift + i) % n : ((shift - i) % n + n) % n; }
};

Pairing PairLoops(const BorderLoop& a, const BorderLoop& b) {
  Pairing p;
  p.n = static_cast<int>(a.vertices.size());
  for (int j = 1; j < p.n; ++j)
    if (SquareDistance(a.vertices[0], b.vertices[j]) < SquareDistance(a.vertices[0], b.vertices[p.shift])) p.shift = j;
  double forwardCost = 0.0, backwardCost = 0.0;
  for (int i = 0; i < p.n; ++i) {
    p.forward = true;
    forwardCost += SquareDistance(a.vertices[i], b.vertices[p.Facing(i)]);
    p.forward = false;
    backwardCost += SquareDistance(a.vertices[i], b.vertices[p.Facing(i)]);
  }
  p.forward = forwardCost <= backwardCost;
  return p;
}

// Cells made by a join, removed again when it fails.
struct MadeCells {
  QVRDylMesh* mesh;
  std::vector<QVRDylVertex*> vertices;
  std::vector<QVRDylEdge*> edges;

  void Undo() {
    for (QVRDylEdge*& e : edges)
      if (e && !e->IsRemoved()) mesh->RemoveEdge(e);
    for (QVRDylVertex*& v : vertices)
      if (v && !v->IsRemoved()) mesh->RemoveVertex(v);
  }
};

// Copies every live cell of `source` into `target`, each face reversed when asked; the copies of
// the source's vertices and edges go to the maps.
QVRDylDiag CopyMesh(QVRDylMesh* source, QVRDylMesh* target, bool reversed, MadeCells& made,
                    std::unordered_map<const QVRDylVertex*, QVRDylVertex*>& vertexCopy,
                    std::unordered_map<const QVRDylEdge*, QVRDylEdge*>& edgeCopy) {
  QVRListPtrQVRDylVertex* vertices = nullptr;
  QVRListPtrQVRDylEdge* edges = nullptr;
  QVRListPtrQVRDylFace* faces = nullptr;
  source->GetVertices(vertices);
  source->GetEdges(edges);
  source->GetFaces(faces);
  if (!vertices || !edges || !faces) return QVRDylDiag_MissingList;
  for (QVRDylVertex* v : vertices->Vector()) {
    if (!v || v->IsRemoved()) continue;
    QVRDylVertex* c = target->CreateVertex(v->GetPoint());
    if (!c) return target->GetLastDiag();
    c->SetValue(v->GetValue());
    made.vertices.push_back(c);
    vertexCopy[v] = c;
  }
  for (QVRDylEdge* e : edges->Vector()) {
    if (!e || e->IsRemoved()) continue;
    QVRDylVertex *start = nullptr, *end = nullptr;
    e->GetVertices(start, end);
    QVRDylEdge* c = target->CreateEdge(vertexCopy[start], vertexCopy[end]);
    if (!c) return target->GetLastDiag();
    if (e->GetNbFaces() != 1) c->SetTag(e->GetTag());
    c->SetValue(e->GetValue());
    edgeCopy[e] = c;
  }
  for (QVRDylFace* f : faces->Vector()) {
    if (!f || f->IsRemoved()) continue;
    QVRListPtrQVRDylEdge loop;
    for (int k = 1; k <= f->GetNbEdges(); ++k) loop.Append(edgeCopy[f->GetEdge(k)]);
    if (reversed) loop.Reverse();
    if (!target->CreateFace(loop)) return QVRDylDiag_FaceRefused;
  }
  return QVRDylDiag_OK;
}

}  // namespace

void QVRJoxBasicJoinMeshesOperator::SetBoundaries(QVRDylMesh* mesh, const QVRListPtrQVRDylEdge& first,
                                                  QVRDylMesh* other, const QVRListPtrQVRDylEdge& second) {
  m_mesh = mesh;
  m_other = other == mesh ? nullptr : other;
  m_first = first;
  m_second = second;
}

void QVRJoxBasicJoinMeshesOperator::SetBoundaries(QVRDylMesh* mesh, const QVRListPtrQVRDylEdge& first,
                                                  const QVRListPtrQVRDylEdge& second) {
  SetBoundaries(mesh, first, nullptr, second);
}

void QVRJoxBasicJoinMeshesOperator::SetBoundaries(QVRDylMesh* mesh, QVRDylVertex* firstStart,
                                                  const QVRListPtrQVRDylEdge& first, QVRDylVertex* firstEnd,
                                                  QVRDylVertex* secondStart, const QVRListPtrQVRDylEdge& second,
                                                  QVRDylVertex* secondEnd) {
  SetBoundaries(mesh, first, nullptr, second);
  m_open = true;
  m_ends[0] = firstStart;
  m_ends[1] = firstEnd;
  m_ends[2] = secondStart;
  m_ends[3] = secondEnd;
}

QVRDylDiag QVRJoxBasicJoinMeshesOperator::Run() {
  if (!m_mesh) return QVRDylDiag_NoMesh;
  if (m_merge) return RunMerge();
  BorderLoop a, b;
  QVRDylDiag diag = ReadLoops(m_mesh, m_first, m_other, m_second, a, b);
  if (diag != QVRDylDiag_OK) return diag;
  const Pairing pairing = PairLoops(a, b);
  // The strip runs the first loop against its faces and the second one in the pairing's
  // direction, so the second loop's faces must run against that direction: a forward pairing
  // needs them reversed, which only a copy allows.
  if (pairing.forward && !m_other) return QVRDylDiag_OperationFailed;

  MadeCells made{m_mesh, {}, {}};
  std::unordered_map<const QVRDylVertex*, QVRDylVertex*> vertexCopy;
  std::unordered_map<const QVRDylEdge*, QVRDylEdge*> edgeCopy;
  if (m_other && (diag = CopyMesh(m_other, m_mesh, pairing.forward, made, vertexCopy, edgeCopy)) != QVRDylDiag_OK) {
    made.Undo();
    return diag;
  }
  const int n = static_cast<int>(a.edges.size());
  auto facingVertex = [&](int i) {
    QVRDylVertex* v = b.vertices[static_cast<size_t>(pairing.Facing(i))];
    return m_other ? vertexCopy[v] : v;
  };
  auto facingEdge = [&](int i) {  // the second loop's edge between c_i and c_{i+1}
    QVRDylEdge* e = b.edges[static_cast<size_t>(pairing.forward ? pairing.Facing(i) : pairing.Facing(i + 1))];
    return m_other ? edgeCopy[e] : e;
  };
  std::vector<QVRDylEdge*> rungs(static_cast<size_t>(n), nullptr);
  for (int i = 0; i < n; ++i) {
    rungs[static_cast<size_t>(i)] = m_mesh->CreateEdge(a.vertices[static_cast<size_t>(i)], facingVertex(i));
    if (!rungs[static_cast<size_t>(i)]) {
      diag = m_mesh->GetLastDiag();
      made.Undo();
      return diag;
    }
    made.edges.push_back(rungs[static_cast<size_t>(i)]);
  }
  for (int i = 0; i < n; ++i) {
    QVRListPtrQVRDylEdge quad;
    quad.Append(a.edges[static_cast<size_t>(i)]);
    quad.Append(rungs[static_cast<size_t>(i)]);
    quad.Append(facingEdge(i));
    quad.Append(rungs[static_cast<size_t>((i + 1) % n)]);
    if (!m_mesh->CreateFace(quad)) {
      made.Undo();
      return QVRDylDiag_FaceRefused;
    }
  }
  return QVRDylDiag_OK;
}
