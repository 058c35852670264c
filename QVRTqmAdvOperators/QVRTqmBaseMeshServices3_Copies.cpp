/*
 * Copies a whole base mesh, or a chosen list of its faces, into a new mesh. Vertices are copied
 * first, then edges, then faces, because each kind is built from the copies of the one before,
 * looked up in maps from source cell to copy. The finished mesh reaches the caller only if it
 * passes both mesh checks; otherwise the caller gets null.
 */
#include "QVRTqmBaseMeshServices3.h"

#include "QVRTqmRefHolder.h"

#include "QVRDylMesh.h"

#include <unordered_map>

namespace {

using BaseMeshHolder = QVRTqmRefHolder<QVRDylMesh>;

// Builds a mesh from cells of another, keeping the correspondence between source and copy cells.
class CellCopier {
public:
  explicit CellCopier(QVRDylMesh* target) : m_target(target) {}

  // A vertex met again is skipped, so cells that share a vertex in the source share its copy too.
  void Vertex(QVRDylVertex* v) {
    if (!v || m_vertices.count(v)) return;
    if (QVRDylVertex* copy = m_target->CreateVertex(v->GetPoint())) m_vertices.emplace(v, copy);
  }
  // Needs the copies of both end vertices; an edge lacking one of them is left out.
  void Edge(QVRDylEdge* e) {
    if (!e || m_edges.count(e)) return;
    QVRDylVertex* a = Find(m_vertices, e->GetStartVertex(nullptr));
    QVRDylVertex* b = Find(m_vertices, e->GetEndVertex(nullptr));
    if (!a || !b) return;
    if (QVRDylEdge* copy = m_target->CreateEdge(a, b)) m_edges.emplace(e, copy);
  }
  // The face from the copies of its sides in side order; sides without copy are skipped.
  void Face(QVRDylFace* f) {
    if (!f) return;
    QVRListPtrQVRDylEdge loop;
    for (int i = 1; i <= f->GetNbEdges(); ++i)
      if (QVRDylEdge* copy = Find(m_edges, f->GetEdge(i))) loop.Append(copy);
    m_target->CreateFace(loop);
  }

private:
  // A null cell and a cell without a copy both give null, which lets callers chain lookups without
  // tests.
  template <class T>
  static T* Find(const std::unordered_map<const T*, T*>& map, const T* cell) {
    auto it = cell ? map.find(cell) : map.end();
    return it == map.end() ? nullptr : it->second;
  }

  QVRDylMesh* m_target;
  std::unordered_map<const QVRDylVertex*, QVRDylVertex*> m_vertices;
  std::unordered_map<const QVRDylEdge*, QVRDylEdge*> m_edges;
};

// The copy when it passes both checks; null otherwise (the copy is released).
QVRDylMesh* Checked(BaseMeshHolder copy) {
  // The holder is passed by value, so a refused mesh is released on return. Both callers have
  // already made sure that it is not null.
  if (copy->Check() != QVRDylDiag_OK || copy->CheckValidity() != QVRDylDiag_OK) return nullptr;
  return copy.Detach();
}

}  // namespace

void QVRTqmBaseMeshServices3::GenerateCopyOfBaseMesh(QVRDylMesh* source, QVRDylMesh*& copy) {
  copy = nullptr;
  QVRListPtrQVRDylVertex* vertices = nullptr;
  QVRListPtrQVRDylEdge* edges = nullptr;
  QVRListPtrQVRDylFace* faces = nullptr;
  if (!source) return;
  source->GetVertices(vertices);
  source->GetEdges(edges);
  source->GetFaces(faces);
  if (!vertices || !edges || !faces) return;
  BaseMeshHolder mesh = BaseMeshHolder::Adopt(QVRDylCreateMesh());
  if (!mesh) return;
  CellCopier copier(mesh.Get());
  for (QVRDylVertex* v : vertices->Vector()) copier.Vertex(v);
  for (QVRDylEdge* e : edges->Vector()) copier.Edge(e);
  for (QVRDylFace* f : faces->Vector()) copier.Face(f);
  copy = Checked(std::move(mesh));
}

void QVRTqmBaseMeshServices3::GenerateCopyOfBaseMesh(QVRDylMesh* source, QVRListPtrQVRDylFace& faces,
                                                     QVRDylMesh*& copy) {
  copy = nullptr;
  if (!source) return;
  BaseMeshHolder mesh = BaseMeshHolder::Adopt(QVRDylCreateMesh());
  if (!mesh) return;
  CellCopier copier(mesh.Get());
  // Only cells reached from the listed faces are copied. A side shared by two listed faces is
  // copied once and keeps them joined; a side whose other face is not listed becomes a border of
  // the copy.
  for (QVRDylFace* f : faces.Vector())
    if (f)
      for (int i = 1; i <= f->GetNbEdges(); ++i) copier.Vertex(f->GetVertex(i));
  for (QVRDylFace* f : faces.Vector())
    if (f)
      for (int i = 1; i <= f->GetNbEdges(); ++i) copier.Edge(f->GetEdge(i));
  for (QVRDylFace* f : faces.Vector()) copier.Face(f);
  copy = Checked(std::move(mesh));
}
