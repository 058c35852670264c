/*
 * Closes a hole in a mesh in two stages, first computing a patch apart from the mesh, then
 * building it in. Run gets the border loop by walking from a seed edge or chaining a given list,
 * turns it against the surrounding faces and rejects degenerate loops. MakePatch then works on
 * points and indices, and BuildIntoMesh creates the cells. Nothing is created in the mesh before
 * that last step, so earlier failures need no undoing, while a refusal during it goes through
 * RollBack. Loop and patch share one numbering: patch point k is loop vertex k for the first n
 * points, and inner points follow.
 */
#include "QVRKyvFillSubdivisionMeshOperator.h"

#include <map>
#include <new>
#include <unordered_set>
#include <utility>

#include "QVRDylMesh.h"
#include "QVRJoxOrdonneEdges.h"
#include "QVRKyvHolePatch.h"
#include "QVRMathBox.h"
#include "QVRTolerance.h"

namespace {

// Cosine below which the patch face on a border edge is folded against the mesh face across it.
constexpr double kSmoothBorderCosine = -0.5;
// As angles between normals, -0.5 is 120 degrees and -0.95 about 162, so a crease may bend much
// further before it counts as folded.
constexpr double kSharpBorderCosine = -0.95;
constexpr int kCreaseValue = 100;

bool IsBorderEdgeOf(const QVRDylEdge* e, const QVRDylMesh* mesh) {
  return e && e->GetMesh() == mesh && !e->IsRemoved() && e->GetNbFaces() == 1;
}

// Does not check that v is on the edge: for a foreign vertex the start vertex comes back, so
// callers pass an edge taken from v's own ring.
QVRDylVertex* OtherEnd(const QVRDylEdge* e, const QVRDylVertex* v) {
  return e->GetStartVertex() == v ? e->GetEndVertex() : e->GetStartVertex();
}

QVRDylVertex* CommonVertex(const QVRDylEdge* e, const QVRDylEdge* f) {
  if (e->GetStartVertex() == f->GetStartVertex() || e->GetStartVertex() == f->GetEndVertex()) return e->GetStartVertex();
  if (e->GetEndVertex() == f->GetStartVertex() || e->GetEndVertex() == f->GetEndVertex()) return e->GetEndVertex();
  return nullptr;
}

// Corners are numbered from 1, and missing ones are skipped. The result is not normalized; for a
// flat face its length is twice the area.
QVRMathVector FaceNormal(const QVRDylFace* f) {
  std::vector<QVRMathPoint> corners;
  for (int k = 1; k <= f->GetNbEdges(); ++k)
    if (const QVRDylVertex* v = f->GetVertex(k)) corners.push_back(v->GetPoint());
  return QVRKyvPolygonNormal(corners);
}

}  // namespace

/// The hole's loop: edges[k] joins vertices[k] and vertices[k + 1] (the last back to the first).
struct QVRKyvFillSubdivisionMeshOperator::Loop {
  std::vector<QVRDylVertex*> vertices;
  std::vector<QVRDylEdge*> edges;
};

QVRKyvFillSubdivisionMeshOperator* QVRKyvCreateFillSubdivisionMeshOperator(QVRDylMesh* mesh,
                                                                           QVRJoxMeshTopoModifOperator*) {
  return new (std::nothrow) QVRKyvFillSubdivisionMeshOperator(mesh);
}

QVRKyvFillSubdivisionMeshOperator::~QVRKyvFillSubdivisionMeshOperator() = default;

void QVRKyvFillSubdivisionMeshOperator::SetHoleToFill(QVRDylEdge* seed, const QVRListPtrQVRDylEdge& edges, int mode) {
  m_seed = seed;
  m_edges = edges;
  m_mode = mode;
}

void QVRKyvFillSubdivisionMeshOperator::GetNewVertices(QVRListPtrQVRDylVertex& out) const {
  out.RemoveAll();
  out.Append(m_newVertices);
}

int QVRKyvFillSubdivisionMeshOperator::Run() {
  // Emptied before any check, so a failed run does not leave the vertices of an earlier one in the
  // list.
  m_newVertices.RemoveAll();
  if (!GetMesh()) return QVRDylDiag_NoMesh;
  Loop loop;
  int d = FindLoop(loop);
  if (d == 0) d = OrientLoop(loop);
  if (d != 0) return d;
  if (LoopIsDegenerate(loop)) return QVRDylDiag_OperationFailed;
  QVRKyvHolePatch patch;
  if (!MakePatch(loop, patch)) return QVRDylDiag_OperationFailed;
  return BuildIntoMesh(loop, patch);
}

int QVRKyvFillSubdivisionMeshOperator::FindLoop(Loop& loop) const {
  return (m_mode == 1 && !m_edges.IsEmpty()) ? ChainListedEdges(loop) : WalkFromSeed(loop);
}

namespace {

// The border edge at v other than `incoming` when v has exactly two border edges, else null (a
// pinched vertex, where several holes meet, or a dead end).
QVRDylEdge* OtherBorderEdge(const QVRDylVertex* v, const QVRDylEdge* incoming) {
  QVRListPtrQVRDylEdge* ring = nullptr;
  v->GetEdges(ring);
  QVRDylEdge* other = nullptr;
  int border = 0;
  for (QVRDylEdge* e : ring->Vector()) {
    if (e->GetNbFaces() != 1) continue;
    ++border;
    if (e != incoming) other = e;
  }
  // With exactly two border edges, one of them `incoming`, `other` is unambiguous. With three or
  // more it merely holds the last one seen, so it is discarded.
  return border == 2 ? other : nullptr;
}

}  // namespace

// Walks from the seed along border edges; every vertex on the way must have exactly two.
int QVRKyvFillSubdivisionMeshOperator::WalkFromSeed(Loop& loop) const {
  if (!m_seed) return QVRDylDiag_NullEdge;
  if (!IsBorderEdgeOf(m_seed, GetMesh())) return QVRDylDiag_BorderWalkBlocked;
  QVRDylVertex* start = m_seed->GetStartVertex();
  QVRDylVertex* current = m_seed->GetEndVertex();
  if (!start || !current) return QVRDylDiag_MissingVertex;
  // The walk stops on reaching the start and does not look at that vertex's edges again, so a
  // pinch or dead end there has to be caught here.
  if (!OtherBorderEdge(start, m_seed)) return QVRDylDiag_BorderWalkBlocked;
  loop.vertices = {start};
  loop.edges = {m_seed};
  // A loop cannot use more edges than the mesh has, so this bounds the walk even if it never gets
  // back to the start.
  const int most = GetMesh()->GetNbEdges();
  // From seed A-B the loop holds A and AB; the passes add B with BC, then C with CA, and the walk
  // ends at A. The start is thus listed once, and edge k leaves vertex k.
  while (current != start) {
    QVRDylEdge* next = OtherBorderEdge(current, loop.edges.back());
    if (!next || static_cast<int>(loop.edges.size()) > most) return QVRDylDiag_BorderWalkBlocked;
    if (!next->GetStartVertex() || !next->GetEndVertex()) return QVRDylDiag_MissingVertex;
    loop.vertices.push_back(current);
    loop.edges.push_back(next);
    current = OtherEnd(next, current);
  }
  return 0;
}

int QVRKyvFillSubdivisionMeshOperator::ChainListedEdges(Loop& loop) const {
  for (const QVRDylEdge* e : m_edges.Vector()) {
    if (!e) return QVRDylDiag_NullEdge;
    if (!IsBorderEdgeOf(e, GetMesh())) return QVRDylDiag_BorderWalkBlocked;
  }
  QVRListPtrQVRDylEdge chain;
  int closed = 0;
  const int d = OrdonneEdges(m_edges, chain, closed, 0.0);
  // A list that does not form a single chain is reported like a walk that gets stuck, so both ways
  // of giving the hole fail alike.
  if (d != 0) return d == QVRDylDiag_OpenEdgeChain ? QVRDylDiag_BorderWalkBlocked : d;
  if (!closed || chain.Size() < 3) return QVRDylDiag_BorderWalkBlocked;
  const int n = chain.Size();
  for (int k = 0; k < n; ++k) {
    // Vertex k is where the previous edge meets edge k. The chain counts from 1: with n = 4, k = 0
    // compares chain[4] with chain[1], which closes the loop.
    QVRDylVertex* v = CommonVertex(chain[(k + n - 1) % n + 1], chain[k + 1]);
    // The chaining also joins ends that merely coincide in position, so neighbours in the chain
    // may share no vertex; such a border is not connected.
    if (!v) return QVRDylDiag_BorderWalkBlocked;
    loop.vertices.push_back(v);
    loop.edges.push_back(chain[k + 1]);
  }
  return 0;
}

// The patch must run every border edge against the mesh face on it; the loop is turned so that
// the patch's faces follow its order.
int QVRKyvFillSubdivisionMeshOperator::OrientLoop(Loop& loop) const {
  const std::size_t n = loop.edges.size();
  int along = 0;
  for (std::size_t k = 0; k < n; ++k) {
    const QVRDylEdge* e = loop.edges[k];
    // Counts the edges that their mesh face runs in the loop's direction. A mixed count means the
    // faces round the hole disagree in orientation, and no direction of the patch would suit them
    // all.
    if (e->GetStartVertex(e->GetFirstFace()) == loop.vertices[k]) ++along;
  }
  if (along != 0 && along != static_cast<int>(n)) return QVRDylDiag_OperationFailed;
  if (along == 0) return 0;
  Loop turned;
  turned.vertices.push_back(loop.vertices[0]);
  for (std::size_t k = n - 1; k >= 1; --k) turned.vertices.push_back(loop.vertices[k]);
  // Vertex 0 stays first while the rest reverse, so the edges start from the last one: vertices 0
  // 1 2 3 become 0 3 2 1 and edges become 3 2 1 0, where edge 3 still joins vertices 0 and 3.
  for (std::size_t k = n; k-- > 0;) turned.edges.push_back(loop.edges[k]);
  loop = std::move(turned);
  return 0;
}

bool QVRKyvFillSubdivisionMeshOperator::LoopIsDegenerate(const Loop& loop) const {
  if (loop.vertices.size() < 3) return true;
  std::unordered_set<const QVRDylVertex*> seen;
  QVRMathBox box;
  for (const QVRDylVertex* v : loop.vertices) {
    if (!seen.insert(v).second) return true;  // a pinched loop
    box.AddInside(v->GetPoint());
  }
  // Without a tolerance the length is zero, and the box test then refuses just a loop whose points
  // all coincide.
  const double confusion = m_tolerance ? m_tolerance->GetLength() : 0.0;
  return box.GetDiagonal() <= confusion;
}

// Builds the patch and tries its fairings, smoothest first, keeping the first that folds nothing.
bool QVRKyvFillSubdivisionMeshOperator::MakePatch(const Loop& loop, QVRKyvHolePatch& patch) const {
  const int n = static_cast<int>(loop.vertices.size());
  std::vector<QVRMathPoint> points;
  std::unordered_set<const QVRDylVertex*> onLoop(loop.vertices.begin(), loop.vertices.end());
  std::vector<std::vector<QVRMathPoint>> ring(n);
  std::vector<QVRMathVector> borderNormals;
  for (int k = 0; k < n; ++k) {
    points.push_back(loop.vertices[k]->GetPoint());
    QVRListPtrQVRDylEdge* edges = nullptr;
    loop.vertices[k]->GetEdges(edges);
    for (const QVRDylEdge* e : edges->Vector()) {
      const QVRDylVertex* w = OtherEnd(e, loop.vertices[k]);
      // Keeps the neighbours off the loop, which describe the surface round the hole; neighbours
      // along the border are already patch points.
      if (w && !onLoop.count(w)) ring[k].push_back(w->GetPoint());
    }
    borderNormals.push_back(FaceNormal(loop.edges[k]->GetFirstFace()));
  }
  const QVRDylMesh* mesh = GetMesh();
  // Lets the patch builder avoid a one-segment chord between two loop vertices that the mesh
  // already joins, which would need a second edge between them. Both vertex orders are tried, so
  // the edge's direction does not matter.
  auto joined = [&](int i, int j) {
    return mesh->FindEdge(loop.vertices[i], loop.vertices[j]) || mesh->FindEdge(loop.vertices[j], loop.vertices[i]);
  };
  QVRKyvHolePatch built;
  if (!QVRKyvBuildHolePatch(points, joined, built)) return false;
  const double minCosine = m_sharp ? kSharpBorderCosine : kSmoothBorderCosine;
  // 2 also uses the ring round the hole, 1 fairs without it, and 0 keeps the inner points where
  // the chord splitting put them. Sharp mode leaves out 2, since a crease need not continue the
  // surface.
  std::vector<int> fairings = m_sharp ? std::vector<int>{1, 0} : std::vector<int>{2, 1, 0};
  for (int fairing : fairings) {
    // Each attempt restarts from the unfaired patch, so a failed or folded fairing does not
    // influence the next.
    patch = built;
    if (fairing > 0 && !QVRKyvFairHolePatch(patch, ring, fairing == 2)) continue;
    if (QVRKyvPatchIsUnfolded(patch, borderNormals, minCosine)) return true;
  }
  return false;
}

int QVRKyvFillSubdivisionMeshOperator::BuildIntoMesh(const Loop& loop, const QVRKyvHolePatch& patch) {
  QVRDylMesh* mesh = GetMesh();
  const int n = patch.loopSize;
  // Indexed like the patch points: loop vertices first, then new vertices in creation order, so
  // face indices can be used directly.
  std::vector<QVRDylVertex*> vertex(loop.vertices.begin(), loop.vertices.end());
  std::vector<QVRDylFace*> newFaces;
  std::vector<QVRDylEdge*> newEdges;
  std::vector<QVRDylVertex*> newVertices;
  for (std::size_t p = n; p < patch.points.size(); ++p) {
    QVRDylVertex* v = mesh->CreateVertex(patch.points[p]);
    if (!v) {
      // Read before the rollback, whose removals could otherwise replace the reason for the
      // refusal.
      const int why = mesh->GetLastDiag();
      RollBack(newFaces, newEdges, newVertices);
      return why;
    }
    newVertices.push_back(v);
    vertex.push_back(v);
  }
  // Maps a side, as a sorted pair of point indices, to its mesh edge, so two faces running it in
  // opposite directions find the same one. Entering the loop's edges first sews the patch to the
  // border instead of duplicating it; with n = 6 the closing edge has key (0, 5).
  std::map<std::pair<int, int>, QVRDylEdge*> side;
  for (int k = 0; k < n; ++k) side[std::minmax(k, (k + 1) % n)] = loop.edges[k];
  for (const std::vector<int>& face : patch.faces) {
    QVRListPtrQVRDylEdge edges;
    for (std::size_t k = 0; k < face.size(); ++k) {
      // A reference into the map: an edge created here is stored at once for the next face on that
      // side. Just the edges made here enter newEdges, so the rollback spares the border.
      QVRDylEdge*& e = side[std::minmax(face[k], face[(k + 1) % face.size()])];
      if (!e && (e = mesh->CreateEdge(vertex[face[k]], vertex[face[(k + 1) % face.size()]]))) newEdges.push_back(e);
      edges.Append(e);
    }
    QVRDylFace* f = mesh->CreateFace(edges);
    if (!f) {
      // A refusal without a diagnostic still has to return nonzero, because 0 means the hole is
      // filled.
      const int why = mesh->GetLastDiag() ? mesh->GetLastDiag() : QVRDylDiag_FaceRefused;
      RollBack(newFaces, newEdges, newVertices);
      return why;
    }
    newFaces.push_back(f);
  }
  // Done once every face exists, so a rollback has no edge values to restore.
  if (m_sharp)
    for (QVRDylEdge* e : loop.edges) e->SetValue(kCreaseValue);
  for (QVRDylVertex* v : newVertices) m_newVertices.Append(v);
  return 0;
}

void QVRKyvFillSubdivisionMeshOperator::RollBack(std::vector<QVRDylFace*>& faces, std::vector<QVRDylEdge*>& edges,
                                                 std::vector<QVRDylVertex*>& vertices) {
  QVRDylMesh* mesh = GetMesh();
  // Undoes creation backwards, faces before edges and edges before vertices, so a cell goes after
  // the new cells built on it.
  for (auto it = faces.rbegin(); it != faces.rend(); ++it) mesh->RemoveFace(*it);
  for (auto it = edges.rbegin(); it != edges.rend(); ++it) mesh->RemoveEdge(*it);
  for (auto it = vertices.rbegin(); it != vertices.rend(); ++it) mesh->RemoveVertex(*it);
}
