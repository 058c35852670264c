// Edge collapse: the end vertex b of edge a-b merges into its start vertex a.
//
//        c                       c
//       / \                      |
//      a---b      becomes        a      (triangle a-b-c gone, a-c and b-c now one edge)
//       \ /                      |
//        d                       d

#include "QVRDylMesh.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

const QVRDylVertex* OtherEnd(const QVRDylEdge* e, const QVRDylVertex* v) {
  return e->GetStartVertex() == v ? e->GetEndVertex() : e->GetStartVertex();
}

bool HasRepeatedCorner(const QVRDylFace* f) {
  for (int i = 1; i <= f->GetNbEdges(); ++i)
    if (f->GetVertexRank(f->GetVertex(i)) != i) return true;
  return false;
}

bool HasFaces(const std::vector<QVRDylEdge*>& edges) {
  for (const QVRDylEdge* e : edges)
    if (e->GetNbFaces() > 0) return true;
  return false;
}

// Number of edges from v to each neighbour, `skip` left out; false when another edge joins v to
// `forbidden` or to itself.
bool CountNeighbours(const QVRDylVertex* v, const std::vector<QVRDylEdge*>& edges, const QVRDylEdge* skip,
                     const QVRDylVertex* forbidden, std::unordered_map<const QVRDylVertex*, int>& count) {
  for (const QVRDylEdge* g : edges) {
    if (g == skip) continue;
    const QVRDylVertex* o = OtherEnd(g, v);
    if (o == forbidden || o == v) return false;
    ++count[o];
  }
  return true;
}

}  // namespace

int QVRDylMesh::CollapseEdge(int position, int /*flag*/) {
  const QVRListPtrQVRDylEdge& list = m_edges.list;
  if (position < 1 || position > list.Size() || !Owns(list[position]))
    return Refuse("CollapseEdge", QVRDylDiag_CellNotInMesh);
  QVRDylEdge* edge = list[position];
  QVRDylDiag d = CanCollapse(edge);
  if (d != QVRDylDiag_OK) return Refuse("CollapseEdge", d);
  DoCollapse(edge);
  m_lastDiag = QVRDylDiag_OK;
  return 0;
}

QVRDylDiag QVRDylMesh::CanCollapse(const QVRDylEdge* edge) const {
  const QVRDylVertex* a = edge->m_start;
  const QVRDylVertex* b = edge->m_end;
  if (!Owns(a) || !Owns(b)) return QVRDylDiag_MissingVertex;
  if (a == b) return QVRDylDiag_DegenerateEdge;
  // Two triangles on the edge with one apex would vanish together into a lone edge.
  std::unordered_set<const QVRDylVertex*> apexes;
  for (const QVRDylFace* f : edge->m_faces) {
    if (!f) continue;
    if (HasRepeatedCorner(f)) return QVRDylDiag_CollapseRefused;
    if (f->GetNbEdges() == 3 && !apexes.insert(f->CornerAt(f->Next(f->Next(f->IndexOf(edge))))).second)
      return QVRDylDiag_CollapseRefused;
  }
  // A face of b that also holds a, other than the edge's faces, would pass through a twice.
  for (const QVRDylEdge* g : b->m_edges)
    for (const QVRDylFace* h : g->m_faces)
      if (h && h != edge->m_faces[0] && h != edge->m_faces[1] && h->GetVertexRank(a)) return QVRDylDiag_CollapseRefused;
  // Link condition: the common neighbours of a and b are exactly the apexes of the edge's
  // triangles, each joined to a and to b by one edge.
  std::unordered_map<const QVRDylVertex*, int> na, nb;
  if (!CountNeighbours(a, a->m_edges, edge, b, na) || !CountNeighbours(b, b->m_edges, edge, a, nb))
    return QVRDylDiag_CollapseRefused;
  for (const auto& [c, n] : na) {
    auto it = nb.find(c);
    if (it == nb.end()) continue;
    if (!apexes.count(c) || n > 1 || it->second > 1) return QVRDylDiag_CollapseRefused;
  }
  // Joining two border vertices across the inside, or two faced vertices along a lone edge,
  // would pinch the surface.
  const int nbFaces = edge->GetNbFaces();
  if (nbFaces == 2 && a->IsOnBorder() && b->IsOnBorder()) return QVRDylDiag_CollapseRefused;
  if (nbFaces == 0 && HasFaces(a->m_edges) && HasFaces(b->m_edges)) return QVRDylDiag_CollapseRefused;
  return QVRDylDiag_OK;
}

void QVRDylMesh::DoCollapse(QVRDylEdge* edge) {
  QVRDylVertex* a = edge->m_start;
  QVRDylVertex* b = edge->m_end;
  const QVRMathPoint middle = (a->m_point + b->m_point) * 0.5;
  QVRDylFace* faces[2] = {edge->m_faces[0], edge->m_faces[1]};
  for (QVRDylFace* f : faces) {
    if (!f) continue;
    if (f->GetNbEdges() != 3) {
      DropEdgeFromFace(f, edge);
      continue;
    }
    const int i = f->IndexOf(edge);
    QVRDylEdge* e1 = f->m_edges.Vector()[f->Next(i)];
    QVRDylEdge* e2 = f->m_edges.Vector()[f->Prev(i)];
    const bool e1AtA = e1->m_start == a || e1->m_end == a;
    DetachFace(f);
    MergeEdgeInto(e1AtA ? e2 : e1, e1AtA ? e1 : e2, b, a);
  }
  DetachEdge(edge);
  for (QVRDylEdge* g : b->m_edges) {
    if (g->m_start == b) g->m_start = a;
    if (g->m_end == b) g->m_end = a;
    a->m_edges.push_back(g);
  }
  b->m_edges.clear();
  b->m_removed = true;
  m_vertices.NoteRemoved();
  a->m_point = middle;
  TouchTopology();
}

// `from` (at the vertex that goes) gives its face, if any, to `into` (at the vertex that stays)
// and is removed. The face keeps its orientation.
void QVRDylMesh::MergeEdgeInto(QVRDylEdge* from, QVRDylEdge* into, QVRDylVertex* gone, QVRDylVertex* kept) {
  if (QVRDylFace* h = from->GetFirstFace()) {
    const int i = h->IndexOf(from);
    QVRDylVertex* start = from->GetStartVertex(h);
    if (start == gone) start = kept;
    from->DetachFace(h);
    h->m_edges.Vector()[i] = into;
    h->m_forward[i] = into->m_start == start ? 1 : 0;
    into->AttachFace(h);
  }
  if (into->m_tag == 0) into->m_tag = from->m_tag;
  DetachEdge(from);
}

void QVRDylMesh::DropEdgeFromFace(QVRDylFace* face, QVRDylEdge* edge) {
  const int i = face->IndexOf(edge);
  face->m_edges.RemovePosition(i + 1);
  face->m_forward.erase(face->m_forward.begin() + i);
  edge->DetachFace(face);
}
