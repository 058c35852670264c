/*
 * Creates, removes and copies the cells of a base mesh and keeps their links consistent in both
 * directions. Public edits check their input first and go through Refuse on failure; the New,
 * Detach and Clone helpers do the linking without checks. Removal only unlinks and flags a cell,
 * whose memory is freed by PurgeRemovedCells or the destructor. Each kind of cell has its store,
 * from which the handed-out lists are refreshed on request.
 */
#include "QVRDylMesh.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "QVRPWXOutput.h"

namespace {

// Erases the first match and keeps the order of the rest. An absent item is ignored, which
// DetachEdge relies on for an edge from a vertex to itself.
template <class T>
void RemoveFrom(std::vector<T*>& v, const T* item) {
  auto it = std::find(v.begin(), v.end(), item);
  if (it != v.end()) v.erase(it);
}

}  // namespace

QVRDylMesh::QVRDylMesh() = default;

QVRDylMesh::QVRDylMesh(const QVRDylMesh& source) : QVRDylMeshBase() { CopyFrom(source); }

// The stores still hold removed cells that were not purged, so these are freed here too.
QVRDylMesh::~QVRDylMesh() {
  for (QVRDylFace* f : m_faces.all) delete f;
  for (QVRDylEdge* e : m_edges.all) delete e;
  for (QVRDylVertex* v : m_vertices.all) delete v;
}

// Returns the diagnostic it was given, so a caller can record, print and return it in one
// statement.
QVRDylDiag QVRDylMesh::Refuse(const char* operation, QVRDylDiag diag) {
  m_lastDiag = diag;
  QVRPWXOutput::GetOut() << "QVRDylMesh::" << operation << " refused: " << ToString(diag) << "\n";
  return diag;
}

// ---------------------------------------------------------------------------------------------
// Creation

QVRDylVertex* QVRDylMesh::CreateVertex(const QVRMathPoint& point) {
  if (!point.IsFinite()) {
    Refuse("CreateVertex", QVRDylDiag_InvalidPoint);
    return nullptr;
  }
  m_lastDiag = QVRDylDiag_OK;
  return NewVertex(point);
}

QVRDylVertex* QVRDylMesh::NewVertex(const QVRMathPoint& point) {
  // The counter is raised before use, so the first vertex gets number 1.
  auto* v = new QVRDylVertex(this, ++m_vertices.lastIdentifier, point);
  m_vertices.Add(v);
  return v;
}

QVRDylEdge* QVRDylMesh::CreateEdge(QVRDylVertex* start, QVRDylVertex* end) {
  if (!start || !end) {
    Refuse("CreateEdge", QVRDylDiag_MissingVertex);
    return nullptr;
  }
  if (!Owns(start) || !Owns(end)) {
    Refuse("CreateEdge", QVRDylDiag_CellNotInMesh);
    return nullptr;
  }
  m_lastDiag = QVRDylDiag_OK;
  return NewEdge(start, end);
}

QVRDylEdge* QVRDylMesh::NewEdge(QVRDylVertex* start, QVRDylVertex* end) {
  auto* e = new QVRDylEdge(this, ++m_edges.lastIdentifier, start, end);
  m_edges.Add(e);
  start->m_edges.push_back(e);
  // An edge from a vertex to itself is listed once in that vertex.
  if (end != start) end->m_edges.push_back(e);
  TouchTopology();
  return e;
}

// Every check runs before the first change, so a refused loop leaves the mesh as it was. The first
// failing check decides the diagnostic and skips the later ones.
QVRDylFace* QVRDylMesh::CreateFace(const QVRListPtrQVRDylEdge& loop) {
  QVRDylDiag d = CheckLoopEdges(loop);
  std::vector<unsigned char> forward;
  if (d == QVRDylDiag_OK) d = OrientLoop(loop, forward);
  // NewFace does not look at the result of AttachFace, so an edge without a free slot has to be
  // caught here.
  for (int k = 1; d == QVRDylDiag_OK && k <= loop.Size(); ++k)
    if (loop[k]->GetNbFaces() == 2) d = QVRDylDiag_EdgeHasTwoFaces;
  for (int k = 1; d == QVRDylDiag_OK && k <= loop.Size(); ++k) {
    const QVRDylEdge* e = loop[k];
    // Edges with two faces are already refused, so the first face is the only possible neighbour.
    // If its flag for this edge is 1, the new face must have 0.
    const QVRDylFace* g = e->GetFirstFace();
    // The neighbour must run along the shared edge the other way.
    if (g && g->m_forward[g->IndexOf(e)] == forward[k - 1]) d = QVRDylDiag_OrientationClash;
  }
  if (d != QVRDylDiag_OK) {
    Refuse("CreateFace", d);
    return nullptr;
  }
  m_lastDiag = QVRDylDiag_OK;
  return NewFace(loop.Vector(), forward);
}

QVRDylDiag QVRDylMesh::CheckLoopEdges(const QVRListPtrQVRDylEdge& loop) const {
  if (loop.Size() < 3) return QVRDylDiag_TooFewEdges;
  std::unordered_set<const QVRDylEdge*> seen;
  for (int k = 1; k <= loop.Size(); ++k) {
    const QVRDylEdge* e = loop[k];
    if (!e) return QVRDylDiag_NullEdge;
    if (!Owns(e)) return QVRDylDiag_CellNotInMesh;
    // An edge whose ends are the same vertex gives OrientLoop no direction to tell.
    if (e->m_start == e->m_end) return QVRDylDiag_DegenerateEdge;
    if (!seen.insert(e).second) return QVRDylDiag_RepeatedEdge;
  }
  return QVRDylDiag_OK;
}

// Sets one flag per edge while following the loop from vertex to vertex. For edges A to B, C to B
// and C to A, the walk from A passes B and C and returns to A, giving flags 1, 0, 1. The loop must
// not be empty, which CheckLoopEdges ensures beforehand.
QVRDylDiag QVRDylMesh::OrientLoop(const QVRListPtrQVRDylEdge& loop, std::vector<unsigned char>& forward) const {
  const auto& edges = loop.Vector();
  forward.assign(edges.size(), 0);
  // Walk the loop in list order from one end of the first edge, then from the other.
  auto walkFrom = [&](const QVRDylVertex* start) {
    const QVRDylVertex* cur = start;
    for (std::size_t k = 0; k < edges.size(); ++k) {
      const QVRDylEdge* e = edges[k];
      if (e->m_start == cur) {
        forward[k] = 1;
        cur = e->m_end;
      } else if (e->m_end == cur) {
        forward[k] = 0;
        cur = e->m_start;
      } else {
        return false;
      }
    }
    return cur == start;
  };
  // The first edge may be walked either way. A failed first walk can leave flags behind, but a
  // successful second one overwrites them all.
  if (walkFrom(edges[0]->m_start) || walkFrom(edges[0]->m_end)) return QVRDylDiag_OK;
  return QVRDylDiag_OpenLoop;
}

// The flags must match the edges by position. Callers either checked the loop in CreateFace or
// copy a face that already exists.
QVRDylFace* QVRDylMesh::NewFace(const std::vector<QVRDylEdge*>& edges, const std::vector<unsigned char>& forward) {
  auto* f = new QVRDylFace(this, ++m_faces.lastIdentifier);
  f->m_edges.Reserve(static_cast<int>(edges.size()));
  for (QVRDylEdge* e : edges) {
    f->m_edges.Append(e);
    e->AttachFace(f);
  }
  f->m_forward = forward;
  m_faces.Add(f);
  TouchTopology();
  return f;
}

// ---------------------------------------------------------------------------------------------
// Lists and queries

int QVRDylMesh::GetVertices(QVRListPtrQVRDylVertex*& out) {
  // The caller gets the store's own list, not a copy: a later refresh changes it in place, while a
  // removal alone does not.
  out = &m_vertices.Refresh();
  return out->Size();
}

int QVRDylMesh::GetEdges(QVRListPtrQVRDylEdge*& out) {
  out = &m_edges.Refresh();
  return out->Size();
}

int QVRDylMesh::GetFaces(QVRListPtrQVRDylFace*& out) {
  out = &m_faces.Refresh();
  return out->Size();
}

// Lone edges do not count as a border, and a mesh without edges is closed.
int QVRDylMesh::IsClosed() const {
  for (const QVRDylEdge* e : m_edges.all)
    if (!e->IsRemoved() && e->GetNbFaces() == 1) return 0;
  return 1;
}

// The direction matters: an edge from B to A is not found when asked for A to B. Among parallel
// edges the one listed first wins.
QVRDylEdge* QVRDylMesh::FindEdge(const QVRDylVertex* start, const QVRDylVertex* end) const {
  if (!Owns(start) || !end) return nullptr;
  for (QVRDylEdge* e : start->m_edges)
    if (e->m_start == start && e->m_end == end) return e;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Removal

void QVRDylMesh::DetachFace(QVRDylFace* face) {
  // Only the edges forget the face. The face keeps its own edge list, so it can still be read
  // until it is purged.
  for (QVRDylEdge* e : face->m_edges.Vector()) e->DetachFace(face);
  face->m_removed = true;
  m_faces.NoteRemoved();
  TouchTopology();
}

// Takes the faces with it, since a face cannot keep a loop with a missing edge. Each DetachFace
// empties a slot of this edge and moves the other face to the front, so the loop ends.
void QVRDylMesh::DetachEdge(QVRDylEdge* edge) {
  while (QVRDylFace* f = edge->GetFirstFace()) DetachFace(f);
  RemoveFrom(edge->m_start->m_edges, edge);
  RemoveFrom(edge->m_end->m_edges, edge);
  edge->m_removed = true;
  m_edges.NoteRemoved();
  TouchTopology();
}

// DetachEdge shortens the vertex's edge list, so the last entry is taken anew each time. Removing
// the centre of a grid of 3 by 3 points removes 4 edges and 4 faces; the 8 outer edges stay as
// lone edges.
void QVRDylMesh::DetachVertex(QVRDylVertex* vertex) {
  while (!vertex->m_edges.empty()) DetachEdge(vertex->m_edges.back());
  vertex->m_removed = true;
  m_vertices.NoteRemoved();
}

// On success the caller's pointer is set to null; on refusal it is left as it was. The edges of
// the face stay in the mesh.
QVRDylDiag QVRDylMesh::RemoveFace(QVRDylFace*& face) {
  if (!face) return Refuse("RemoveFace", QVRDylDiag_FaceRefused);
  if (!Owns(face)) return Refuse("RemoveFace", QVRDylDiag_CellNotInMesh);
  DetachFace(face);
  face = nullptr;
  return m_lastDiag = QVRDylDiag_OK;
}

QVRDylDiag QVRDylMesh::RemoveEdge(QVRDylEdge*& edge) {
  if (!edge) return Refuse("RemoveEdge", QVRDylDiag_NullEdge);
  if (!Owns(edge)) return Refuse("RemoveEdge", QVRDylDiag_CellNotInMesh);
  DetachEdge(edge);
  edge = nullptr;
  return m_lastDiag = QVRDylDiag_OK;
}

QVRDylDiag QVRDylMesh::RemoveVertex(QVRDylVertex*& vertex) {
  if (!vertex) return Refuse("RemoveVertex", QVRDylDiag_MissingVertex);
  if (!Owns(vertex)) return Refuse("RemoveVertex", QVRDylDiag_CellNotInMesh);
  DetachVertex(vertex);
  vertex = nullptr;
  return m_lastDiag = QVRDylDiag_OK;
}

void QVRDylMesh::PurgeRemovedCells() {
  auto purge = [](auto& store) {
    // TakeRemoved rebuilds the handed-out list before returning, so that list names no freed cell
    // once the deletions start.
    for (auto* c : store.TakeRemoved()) delete c;
  };
  purge(m_faces);
  purge(m_edges);
  purge(m_vertices);
  // Fan lists handed out before may name freed edges and faces.
  for (QVRDylVertex* v : m_vertices.all) {
    v->m_ring.RemoveAll();
    v->m_ringFaces.RemoveAll();
  }
  TouchTopology();
}

// ---------------------------------------------------------------------------------------------
// Copies

QVRDylVertex* QVRDylMesh::CloneVertex(const QVRDylVertex* source) {
  // Goes past the check in CreateVertex, as the point comes from an existing vertex. Ranks and
  // attributes are not copied.
  QVRDylVertex* v = NewVertex(source->m_point);
  v->m_value = source->m_value;
  return v;
}

QVRDylEdge* QVRDylMesh::CloneEdge(const QVRDylEdge* source, QVRDylVertex* start, QVRDylVertex* end) {
  QVRDylEdge* e = NewEdge(start, end);
  // Copies the stored tag, not the result of GetTag: a border edge that stores 5 reads as 999, and
  // its copy must still store 5.
  e->m_tag = source->m_tag;
  e->m_value = source->m_value;
  return e;
}

QVRDylDiag QVRDylMesh::CopyFaces(const QVRListPtrQVRDylFace& faces) {
  QVRListPtrQVRDylVertex fromVertices, toVertices;
  QVRListPtrQVRDylEdge fromEdges, toEdges;
  return AdvancedAddFaces(faces, 2, fromVertices, toVertices, fromEdges, toEdges);
}

// Copies the faces with the edges and vertices they use, each once, so two quads sharing an edge
// give 6 vertices, 7 edges and 2 faces. Entry k of a "from" list corresponds to entry k of its
// "to" list.
QVRDylDiag QVRDylMesh::AdvancedAddFaces(const QVRListPtrQVRDylFace& faces, int mode,
                                        QVRListPtrQVRDylVertex& fromVertices, QVRListPtrQVRDylVertex& toVertices,
                                        QVRListPtrQVRDylEdge& fromEdges, QVRListPtrQVRDylEdge& toEdges) {
  if (mode != 2) return Refuse("AdvancedAddFaces", QVRDylDiag_UnexpectedConfiguration);
  // Tested before the lists are emptied, so a refusal leaves the caller's lists unchanged.
  for (const QVRDylFace* f : faces.Vector())
    if (f && f->GetMesh() == this) return Refuse("CopyFaces", QVRDylDiag_SameMesh);
  fromVertices.RemoveAll();
  toVertices.RemoveAll();
  fromEdges.RemoveAll();
  toEdges.RemoveAll();
  std::unordered_map<const QVRDylVertex*, QVRDylVertex*> vertexCopy;
  std::unordered_map<const QVRDylEdge*, QVRDylEdge*> edgeCopy;
  std::unordered_set<const QVRDylFace*> done;
  auto copyVertex = [&](QVRDylVertex* v) {
    // A vertex met for the first time gets a null entry, which is filled through the reference.
    QVRDylVertex*& c = vertexCopy[v];
    if (!c) {
      c = CloneVertex(v);
      fromVertices.Append(v);
      toVertices.Append(c);
    }
    return c;
  };
  for (const QVRDylFace* f : faces.Vector()) {
    // Null and removed faces are skipped, and a face listed twice is copied once.
    if (!f || f->IsRemoved() || !done.insert(f).second) continue;
    std::vector<QVRDylEdge*> edges;
    for (QVRDylEdge* e : f->m_edges.Vector()) {
      QVRDylEdge*& c = edgeCopy[e];
      if (!c) {
        // The start is copied in its own statement because the order in which arguments are
        // evaluated is not fixed; this way it precedes the end in the lists.
        QVRDylVertex* start = copyVertex(e->m_start);
        c = CloneEdge(e, start, copyVertex(e->m_end));
        fromEdges.Append(e);
        toEdges.Append(c);
      }
      edges.push_back(c);
    }
    NewFace(edges, f->m_forward);
  }
  return m_lastDiag = QVRDylDiag_OK;
}

// Vertices come first, then edges, then faces, because each step looks up copies made by the one
// before. Lone vertices and edges are copied too. Numbering starts afresh, so live source vertices
// 1, 2 and 4 become 1, 2 and 3.
void QVRDylMesh::CopyFrom(const QVRDylMesh& source) {
  std::unordered_map<const QVRDylVertex*, QVRDylVertex*> vertexCopy;
  std::unordered_map<const QVRDylEdge*, QVRDylEdge*> edgeCopy;
  for (const QVRDylVertex* v : source.m_vertices.all)
    if (!v->IsRemoved()) vertexCopy[v] = CloneVertex(v);
  for (const QVRDylEdge* e : source.m_edges.all)
    if (!e->IsRemoved()) edgeCopy[e] = CloneEdge(e, vertexCopy[e->m_start], vertexCopy[e->m_end]);
  for (const QVRDylFace* f : source.m_faces.all) {
    if (f->IsRemoved()) continue;
    std::vector<QVRDylEdge*> edges;
    for (const QVRDylEdge* e : f->m_edges.Vector()) edges.push_back(edgeCopy[e]);
    // The copied edges keep their direction, so the source's flags hold for the new face.
    NewFace(edges, f->m_forward);
  }
}

QVRDylMesh* QVRDylCreateMesh() { return new QVRDylMesh; }

// The second argument has no effect.
QVRDylMesh* QVRDylCreateMesh(const QVRDylMesh* source, int /*flag*/) {
  if (!source) {
    QVRPWXOutput::GetOut() << "QVRDylCreateMesh: no source mesh to copy\n";
    return nullptr;
  }
  return new QVRDylMesh(*source);
}
