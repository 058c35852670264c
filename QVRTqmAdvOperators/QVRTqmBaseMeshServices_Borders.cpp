#include "QVRTqmBaseMeshServices.h"

#include "QVRTqmBaseMeshBorders.h"
#include "QVRTqmBaseMeshBorderWalk.h"
#include "QVRTqmServicesPrint.h"

#include "QVRDylMesh.h"
#include "QVRIPolyMesh.h"
#include "QVRPolyGetHolesOper.h"
#include "QVRResult.h"

#include <memory>

namespace {

bool IsBorderEdge(const QVRDylEdge* edge) { return edge->GetTag() == QVRDylEdge::kBorderTag; }

// The edge that continues the border at b after `incoming`: a border edge beside it in b's edge
// ring, taken on the side of the gap that the border runs along. The ring turns fan by fan, each
// fan from the edge its face leaves b along to the edge its face enters b along; so when the face
// of `incoming` leaves b along it, the gap lies before it in the ring, otherwise after it. The
// other side is taken when that edge is not on a border. On a plain border vertex this is the edge
// before `incoming` when that one is on the border, else the one after it; where borders touch and
// a fan holds a single face, it keeps the walk on its own border instead of crossing the face.
QVRDylDiag NextBorderEdge(QVRDylVertex* b, QVRDylEdge* incoming, QVRDylEdge*& next) {
  QVRListPtrQVRDylEdge* ring = nullptr;
  int n = b->GetEdges(ring);
  if (!ring) return QVRDylDiag_MissingList;
  int i = ring->Locate(incoming);
  if (i == 0 || n < 1) return QVRDylDiag_BorderWalkBlocked;
  QVRDylFace* face = incoming->GetFirstFace();
  bool gapBefore = !IsBorderEdge(incoming) || !face || incoming->GetStartVertex(face) == b;
  QVRDylEdge* before = (*ring)[(i + n - 2) % n + 1];
  QVRDylEdge* after = (*ring)[i % n + 1];
  next = gapBefore ? before : after;
  if (!next) return QVRDylDiag_NullEdge;
  if (IsBorderEdge(next)) return QVRDylDiag_OK;
  next = gapBefore ? after : before;
  if (!next) return QVRDylDiag_NullEdge;
  return IsBorderEdge(next) ? QVRDylDiag_OK : QVRDylDiag_BorderWalkBlocked;
}

QVRDylDiag Walk(QVRDylEdge* start, QVRTqmBorderLoop& loop) {
  if (!start) return QVRDylDiag_NullEdge;
  QVRDylVertex* a = start->GetStartVertex(nullptr);
  QVRDylVertex* b = start->GetEndVertex(nullptr);
  if (!a || !b) return QVRDylDiag_MissingVertex;
  loop.edges.assign(1, start);
  loop.vertices.assign(1, a);
  if (b == a) return QVRDylDiag_OK;
  QVRMapOfPtrToInt position;  // 1-based position of each walked vertex
  position.Insert(a, 1);
  QVRDylEdge* e = start;
  for (;;) {
    if (!b) return QVRDylDiag_MissingVertex;
    loop.vertices.push_back(b);
    position.Insert(b, static_cast<int>(loop.vertices.size()));
    QVRDylEdge* f = nullptr;
    QVRDylDiag diag = NextBorderEdge(b, e, f);
    if (diag != QVRDylDiag_OK) return diag;
    loop.edges.push_back(f);
    QVRDylVertex* w = f->GetStartVertex(nullptr);
    if (w == b) w = f->GetEndVertex(nullptr);
    if (int p = position.Locate(w)) {
      // A walk that comes back to a later vertex than its start (a pinched border) keeps the
      // closed loop from that vertex's first visit.
      loop.edges.erase(loop.edges.begin(), loop.edges.begin() + (p - 1));
      loop.vertices.erase(loop.vertices.begin(), loop.vertices.begin() + (p - 1));
      return QVRDylDiag_OK;
    }
    b = w;
    e = f;
  }
}

template <class T>
void AppendNew(const std::vector<T*>& cells, QVRListPtr<T>& out, QVRMapOfPtrToInt& taken) {
  for (T* cell : cells) {
    if (!cell || taken.Locate(cell)) continue;
    out.Append(cell);
    taken.Insert(cell, out.Size());
  }
}

// Seeds of the holes; false when the detection failed or found none.
bool HoleSeeds(QVRDylMesh* mesh, QVRListPtrQVRDylEdge& seeds) {
  int longest = 0;
  return QVRTqmBaseMeshServices::DetectSeedHolesOfBaseMesh(mesh, seeds, longest) == QVRDylDiag_OK &&
         !seeds.IsEmpty();
}

}  // namespace

QVRDylDiag QVRTqmWalkBorderLoop(QVRDylEdge* start, QVRTqmBorderLoop& loop) {
  QVRDylDiag diag = Walk(start, loop);
  if (diag != QVRDylDiag_OK) {
    QVRTqmReportBadInput("ComputeBorderOfEdges", start ? ToString(diag) : "no start edge");
    loop.edges.clear();
    loop.vertices.clear();
  }
  return diag;
}

QVRDylDiag QVRTqmBaseMeshServices::ComputeBorderOfEdges(QVRDylEdge* start, QVRListPtrQVRDylEdge& edges,
                                                        QVRListPtrQVRDylVertex& vertices) {
  edges.RemoveAll(1);
  vertices.RemoveAll(1);
  QVRTqmBorderLoop loop;
  QVRDylDiag diag = QVRTqmWalkBorderLoop(start, loop);
  edges.Vector() = loop.edges;
  vertices.Vector() = loop.vertices;
  return diag;
}

QVRDylDiag ComputeBorderOfEdges_(QVRDylEdge* start, QVRListPtrQVRDylEdge& edges, QVRDylMesh* /*mesh*/) {
  if (!start) {
    QVRTqmReportBadInput("ComputeBorderOfEdges_", "no start edge");
    return QVRDylDiag_NullEdge;
  }
  edges.RemoveAll(1);
  QVRTqmBorderLoop loop;
  QVRDylDiag diag = QVRTqmWalkBorderLoop(start, loop);
  edges.Vector() = loop.edges;
  return diag;
}

QVRDylDiag QVRTqmBaseMeshServices::DetectSeedHolesOfBaseMesh(QVRDylMesh* mesh, QVRListPtrQVRDylEdge& seeds,
                                                             int& longestHole) {
  longestHole = 0;
  if (!mesh) {
    QVRTqmReportBadInput("DetectSeedHolesOfBaseMesh", "no mesh");
    return QVRDylDiag_NoMesh;
  }
  if (mesh->IsClosed()) return QVRDylDiag_OK;
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  if (!edges) return QVRDylDiag_MissingList;
  QVRMapOfPtrToInt visited;
  int counter = 1;
  size_t longest = 0;
  // Every edge before the last seed is either not on a border or already visited, so each pass
  // goes on from there rather than from the first edge: the same seeds come out.
  size_t resume = 0;
  const std::vector<QVRDylEdge*>& list = edges->Vector();
  for (;;) {
    QVRDylEdge* seed = nullptr;
    for (; resume < list.size(); ++resume) {
      QVRDylEdge* e = list[resume];
      if (!e) return QVRDylDiag_NullEdge;
      if (IsBorderEdge(e) && !visited.Locate(e)) {
        seed = e;
        break;
      }
    }
    if (!seed) return QVRDylDiag_OK;
    seeds.Append(seed);
    visited.Insert(seed, counter++);
    QVRTqmBorderLoop loop;
    QVRDylDiag diag = QVRTqmWalkBorderLoop(seed, loop);
    if (diag != QVRDylDiag_OK) return diag;
    if (loop.edges.size() > longest) {
      longest = loop.edges.size();
      longestHole = seeds.Size();
    }
    for (QVRDylEdge* e : loop.edges)
      if (!visited.Locate(e)) visited.Insert(e, counter++);
  }
}

void QVRTqmBaseMeshServices::ComputeBorderFacesByVertices(QVRListPtrQVRDylVertex& vertices,
                                                          QVRListPtrQVRDylFace& faces) {
  QVRListPtrQVRDylFace out;
  QVRMapOfPtrToInt taken;
  QVRListPtrQVRDylFace around;
  for (QVRDylVertex* v : vertices.Vector()) {
    if (!v) continue;
    v->GetFaces(around);
    AppendNew(around.Vector(), out, taken);
  }
  faces.Swap(out);
}

void QVRTqmBaseMeshServices::ComputeAllBorderFaces(QVRDylMesh* mesh, QVRListPtrQVRDylFace& faces,
                                                   QVRMapOfPtrToInt*& taken) {
  QVRListPtrQVRDylEdge seeds;
  if (!mesh) QVRTqmReportBadInput("ComputeAllBorderFaces", "no mesh");
  if (!mesh || mesh->IsClosed() || !HoleSeeds(mesh, seeds)) return;
  if (!taken) taken = new QVRMapOfPtrToInt;
  QVRListPtrQVRDylFace around;
  for (QVRDylEdge* seed : seeds.Vector()) {
    QVRTqmBorderLoop loop;
    if (!seed || QVRTqmWalkBorderLoop(seed, loop) != QVRDylDiag_OK) continue;
    for (QVRDylVertex* v : loop.vertices) {
      v->GetFaces(around);
      AppendNew(around.Vector(), faces, *taken);
    }
  }
}

int QVRTqmBaseMeshServices::compute_all_border_edges(QVRDylMesh* mesh, QVRListPtrQVRDylEdge& edges) {
  edges.RemoveAll(1);
  if (!mesh) {
    QVRTqmReportBadInput("compute_all_border_edges", "no mesh");
    return 1;
  }
  QVRListPtrQVRDylEdge seeds;
  if (!HoleSeeds(mesh, seeds)) return 0;
  QVRMapOfPtrToInt taken;
  for (QVRDylEdge* seed : seeds.Vector()) {
    QVRTqmBorderLoop loop;
    if (seed && QVRTqmWalkBorderLoop(seed, loop) == QVRDylDiag_OK) AppendNew(loop.edges, edges, taken);
  }
  return 0;
}

int QVRTqmBaseMeshServices::compute_all_border_vertices(QVRDylMesh* mesh, QVRListPtrQVRDylVertex& vertices) {
  vertices.RemoveAll(1);
  if (!mesh) {
    QVRTqmReportBadInput("compute_all_border_vertices", "no mesh");
    return 1;
  }
  QVRListPtrQVRDylEdge seeds;
  if (!HoleSeeds(mesh, seeds)) return 0;
  QVRMapOfPtrToInt taken;
  for (QVRDylEdge* seed : seeds.Vector()) {
    QVRTqmBorderLoop loop;
    if (seed && QVRTqmWalkBorderLoop(seed, loop) == QVRDylDiag_OK) AppendNew(loop.vertices, vertices, taken);
  }
  return 0;
}

int QVRTqmBaseMeshServices::compute_all_border_faces(QVRDylMesh* mesh, QVRListPtrQVRDylFace& faces) {
  faces.RemoveAll(1);
  if (!mesh) {
    QVRTqmReportBadInput("compute_all_border_faces", "no mesh");
    return 1;
  }
  QVRMapOfPtrToInt* taken = nullptr;
  ComputeAllBorderFaces(mesh, faces, taken);
  delete taken;
  return 0;
}

void QVRTqmBorderRows::Meet(QVRDylVertex* v, QVRListPtrQVRDylVertex& front) {
  m_vertices.Append(v);
  m_metVertices.Insert(v, m_vertices.Size());
  front.Append(v);
}

void QVRTqmBorderRows::Grow(const std::vector<QVRDylVertex*>& loop, int rows) {
  QVRListPtrQVRDylVertex front;
  for (QVRDylVertex* v : loop) Meet(v, front);
  QVRListPtrQVRDylFace around;
  QVRListPtrQVRDylVertex corners;
  for (int r = 0; r < rows; ++r) {
    QVRTqmBaseMeshServices::ComputeBorderFacesByVertices(front, around);
    AppendNew(around.Vector(), m_faces, m_metFaces);
    QVRTqmBaseMeshServices::SearchListOFVerticesInListOfFaces(around, corners);
    front.RemoveAll(1);
    for (QVRDylVertex* v : corners.Vector())
      if (!m_metVertices.Locate(v)) Meet(v, front);
  }
}

void QVRTqmBaseMeshServices::GetNrowsAroundBorders(int rows, QVRDylMesh* mesh, QVRListPtrQVRDylVertex& vertices,
                                                   QVRListPtrQVRDylFace& faces) {
  vertices.RemoveAll(1);
  faces.RemoveAll(1);
  QVRListPtrQVRDylEdge seeds;
  if (!mesh) QVRTqmReportBadInput("GetNrowsAroundBorders", "no mesh");
  if (!mesh || !HoleSeeds(mesh, seeds)) return;
  QVRTqmBorderRows growth(vertices, faces);
  for (QVRDylEdge* seed : seeds.Vector()) {
    QVRTqmBorderLoop loop;
    if (seed && QVRTqmWalkBorderLoop(seed, loop) == QVRDylDiag_OK) growth.Grow(loop.vertices, rows);
  }
}

void QVRTqmBaseMeshServices::GetVerticesCloseToBorders(int rings, QVRIPolyMesh* mesh, QVRRawCollint& vertices) {
  vertices.RemoveAll(1);
  if (!mesh) {
    QVRTqmReportBadInput("GetVerticesCloseToBorders", "no mesh");
    return;
  }
  QVRPolyGetHolesOper holes(mesh);
  if (holes.Run() < 0 || holes.GetNbHoles() < 1) return;
  QVRRawCollint found;
  QVRMapOfIntToInt met;
  for (int h = 1; h <= holes.GetNbHoles(); ++h) {
    for (int v : holes.GetHole(h).Vector()) {
      if (met.Locate(v)) continue;
      found.Append(v);
      met.Insert(v, found.Size());
    }
  }
  const int border = found.Size();
  // Older entries have no unmet neighbour left after their own pass: each pass reads the newest ring.
  int ringStart = 1;
  QVRRawCollint neighbours, pass;
  for (int r = 0; r < rings; ++r) {
    const int ringEnd = found.Size();
    pass.RemoveAll(1);
    for (int k = ringStart; k <= ringEnd; ++k) {
      mesh->GetVertexNeighbours(found[k], neighbours);
      for (int w : neighbours.Vector())
        if (!met.Locate(w)) pass.Append(w);
    }
    for (int w : pass.Vector()) {
      if (met.Locate(w)) continue;
      found.Append(w);
      met.Insert(w, found.Size());
    }
    ringStart = ringEnd + 1;
  }
  for (int k = border + 1; k <= found.Size(); ++k) vertices.Append(found[k]);
}
