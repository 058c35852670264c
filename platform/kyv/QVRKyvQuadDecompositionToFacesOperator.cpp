/*
 * Fills a loop of mesh vertices with the triangles and quads of a decomposition, turned to agree
 * with the loop. Run checks the inputs, then has OrientRecords work on positions alone, and only
 * when every record has an orientation does Build touch the mesh. OrientRecords takes directions
 * from the loop sides and spreads them over the inner edges. Build makes edges and faces record by
 * record and takes them back when one is refused.
 */
#include "QVRKyvQuadDecompositionToFacesOperator.h"

#include "QVRDylMesh.h"

#include <algorithm>
#include <map>
#include <utility>

namespace {

using Edge = std::pair<int, int>;

// Gives both directions of an edge the same map key: 3 to 1 and 1 to 3 both become (1, 3).
Edge Undirected(int a, int b) { return {std::min(a, b), std::max(a, b)}; }

// One use of an edge: the record and whether it runs the edge from its smaller end.
struct Use {
  int record;
  bool fromSmaller;
};

// The mesh's edge between two vertices that still has a free side, or null; `taken` tells
// whether there are edges between them, all with two faces.
QVRDylEdge* FreeEdgeBetween(QVRDylVertex* a, QVRDylVertex* b, bool& taken) {
  taken = false;
  QVRListPtrQVRDylEdge* ring = nullptr;
  if (a->GetEdges(ring) <= 0 || !ring) return nullptr;
  for (QVRDylEdge* e : ring->Vector()) {
    if (!e) continue;
    QVRDylVertex *s = nullptr, *t = nullptr;
    e->GetVertices(s, t);
    if (!((s == a && t == b) || (s == b && t == a))) continue;
    if (e->GetNbFaces() < 2) return e;
    // A full edge does not end the search, since another edge may join the same two vertices and
    // still have room.
    taken = true;
  }
  return nullptr;
}

}  // namespace

QVRKyvQuadDecompositionToFacesOperator::QVRKyvQuadDecompositionToFacesOperator(
    QVRDylMesh* mesh, const QVRListPtrQVRDylVertex& vertices, const QVRListValQVRKyvQDOQuadrangle& records)
    : m_mesh(mesh), m_vertices(vertices), m_records(records) {}

QVRDylDiag QVRKyvQuadDecompositionToFacesOperator::Run() {
  // Cleared first, so that a failed run leaves no faces of an earlier one.
  m_newFaces.RemoveAll();
  if (!m_mesh) return QVRDylDiag_NoMesh;
  if (m_vertices.Size() < 3) return QVRDylDiag_MissingVertex;
  for (QVRDylVertex* v : m_vertices.Vector())
    if (!v || v->IsRemoved() || v->GetMesh() != m_mesh) return QVRDylDiag_MissingVertex;
  if (m_records.IsEmpty()) return QVRDylDiag_MissingArgument;
  std::vector<bool> reversed;
  const QVRDylDiag diag = OrientRecords(reversed);
  if (diag != QVRDylDiag_OK) return diag;
  return Build(reversed);
}

// Each loop side fixes the orientation of its record; an inner edge makes its two records run it
// in opposite directions.
QVRDylDiag QVRKyvQuadDecompositionToFacesOperator::OrientRecords(std::vector<bool>& reversed) const {
  const int n = m_vertices.Size(), nRecords = m_records.Size();
  std::map<Edge, std::vector<Use>> uses;
  for (int r = 0; r < nRecords; ++r) {
    const QVRKyvQDOQuadrangle& q = m_records.Vector()[r];
    const int k = q.GetNbCorners();
    for (int i = 0; i < k; ++i) {
      if (q.corners[i] < 1 || q.corners[i] > n) return QVRDylDiag_UnexpectedConfiguration;
      for (int j = 0; j < i; ++j)
        if (q.corners[j] == q.corners[i]) return QVRDylDiag_UnexpectedConfiguration;
    }
    for (int i = 0; i < k; ++i) {
      const int a = q.corners[i], b = q.corners[(i + 1) % k];
      uses[Undirected(a, b)].push_back({r, a < b});
    }
  }
  std::vector<int> orientation(nRecords, 0);  // 1 as given, -1 reversed, 0 not known yet
  std::vector<std::vector<std::pair<int, bool>>> links(nRecords);  // neighbour, same direction
  for (const auto& [edge, list] : uses) {
    // Neighbouring positions, or the first and the last, form a loop side. With n = 4, (2, 3) and
    // (1, 4) are sides and (1, 3) is an inner edge.
    const bool loopSide = edge.second - edge.first == 1 || (edge.first == 1 && edge.second == n);
    if (loopSide) {
      if (list.size() != 1) return QVRDylDiag_UnexpectedConfiguration;
      // The loop runs from the smaller position to the larger one, except from n back to 1.
      const bool loopFromSmaller = !(edge.first == 1 && edge.second == n);
      // With n = 4, record (1, 4, 3) runs 1 to 4 and 4 to 3, both against the loop, so both sides
      // want -1.
      const int wanted = list[0].fromSmaller == loopFromSmaller ? 1 : -1;
      int& o = orientation[list[0].record];
      if (o != 0 && o != wanted) return QVRDylDiag_UnexpectedConfiguration;
      o = wanted;
      continue;
    }
    if (list.size() != 2 || list[0].record == list[1].record) return QVRDylDiag_UnexpectedConfiguration;
    const bool same = list[0].fromSmaller == list[1].fromSmaller;
    links[list[0].record].push_back({list[1].record, same});
    links[list[1].record].push_back({list[0].record, same});
  }
  // The records on the loop are the seeds; a record enters the stack once, when its orientation
  // becomes known, so the walk ends.
  std::vector<int> front;
  for (int r = 0; r < nRecords; ++r)
    if (orientation[r] != 0) front.push_back(r);
  while (!front.empty()) {
    const int r = front.back();
    front.pop_back();
    for (const auto& [other, same] : links[r]) {
      // Records running an inner edge the same way need opposite orientations.
      const int wanted = same ? -orientation[r] : orientation[r];
      if (orientation[other] == 0) orientation[other] = wanted, front.push_back(other);
      else if (orientation[other] != wanted) return QVRDylDiag_UnexpectedConfiguration;
    }
  }
  reversed.assign(nRecords, false);
  for (int r = 0; r < nRecords; ++r) {
    // A group of records linked to each other but not to the loop is never reached, and is
    // refused.
    if (orientation[r] == 0) return QVRDylDiag_UnexpectedConfiguration;
    reversed[r] = orientation[r] < 0;
  }
  return QVRDylDiag_OK;
}

QVRDylDiag QVRKyvQuadDecompositionToFacesOperator::Build(const std::vector<bool>& reversed) {
  const int n = m_vertices.Size();
  std::map<Edge, QVRDylEdge*> inner;
  std::vector<QVRDylEdge*> madeEdges;
  QVRListPtrQVRDylFace faces;
  QVRDylDiag diag = QVRDylDiag_OK;
  for (int r = 0; r < m_records.Size() && diag == QVRDylDiag_OK; ++r) {
    const QVRKyvQDOQuadrangle& q = m_records.Vector()[r];
    const int k = q.GetNbCorners();
    int corners[4];
    // Reversed, (1, 4, 3) becomes (3, 4, 1), which runs along the loop.
    for (int i = 0; i < k; ++i) corners[i] = reversed[r] ? q.corners[k - 1 - i] : q.corners[i];
    QVRListPtrQVRDylEdge loop;
    for (int i = 0; i < k && diag == QVRDylDiag_OK; ++i) {
      const int a = corners[i], b = corners[(i + 1) % k];
      QVRDylVertex *va = m_vertices[a], *vb = m_vertices[b];
      const Edge key = Undirected(a, b);
      const bool loopSide = key.second - key.first == 1 || (key.first == 1 && key.second == n);
      QVRDylEdge* e = nullptr;
      if (loopSide) {
        bool taken = false;
        e = FreeEdgeBetween(va, vb, taken);
        if (taken && !e) {
          diag = QVRDylDiag_UnexpectedConfiguration;
          break;
        }
      } else {
        // Inner edges are looked up among those of this run only, so an edge the mesh already has
        // between the two vertices is not used.
        auto found = inner.find(key);
        if (found != inner.end()) e = found->second;
      }
      if (!e) {
        e = m_mesh->CreateEdge(va, vb);
        if (!e) {
          // A null edge must give a result other than OK, or a face would be asked for with an
          // incomplete loop.
          diag = m_mesh->GetLastDiag() != QVRDylDiag_OK ? m_mesh->GetLastDiag() : QVRDylDiag_NullEdge;
          break;
        }
        // Edges found in the mesh are not recorded, so the undo below leaves them in place.
        madeEdges.push_back(e);
        if (!loopSide) inner.insert({key, e});
      }
      loop.Append(e);
    }
    if (diag != QVRDylDiag_OK) break;
    QVRDylFace* face = m_mesh->CreateFace(loop);
    if (!face) diag = m_mesh->GetLastDiag() != QVRDylDiag_OK ? m_mesh->GetLastDiag() : QVRDylDiag_FaceRefused;
    else faces.Append(face);
  }
  if (diag == QVRDylDiag_OK) {
    m_newFaces = faces;
    return QVRDylDiag_OK;
  }
  // Faces go before the edges they are built on; both are taken back newest first.
  for (int i = faces.Size(); i >= 1; --i) m_mesh->RemoveFace(faces[i]);
  for (auto it = madeEdges.rbegin(); it != madeEdges.rend(); ++it) m_mesh->RemoveEdge(*it);
  return diag;
}
