/*
 * Fills one hole of a mesh, given the list of its border vertices. Run picks one of three ways:
 * small meshes are filled directly, a hole of fewer than five edges gets a single face, and the
 * rest go through a banded fill. That last way copies two rows of faces round the hole, fills the
 * copy, collects the faces that are new there and rebuilds them in the host on the host's own
 * border vertices. Vertices made by the direct or banded fill are gathered in m_newVertices, which
 * Run empties before it starts.
 */
#include "QVRTqmPerformFillOneHoleImp.h"

#include <algorithm>
#include <new>
#include <unordered_map>
#include <vector>

#include "QVRTqmBaseMeshBorderWalk.h"
#include "QVRTqmBaseMeshServices.h"
#include "QVRTqmBaseMeshServices2.h"
#include "QVRTqmHoleFillSteps.h"
#include "QVRTqmPointGrid.h"
#include "QVRTqmRefHolder.h"

#include "QVRDylMesh.h"
#include "QVRMathBox.h"
#include "QVRTolerance.h"

namespace {

// A mesh with fewer faces than this, or with a box diagonal below kDirectFillDiagonal, is filled
// directly: 127 faces at any size, or 5000 faces with a diagonal of 9.9.
constexpr int kDirectFillFaces = 128;
constexpr double kDirectFillDiagonal = 10.0;
constexpr int kBandRows = 2;

// What the banded fill added to the host mesh so far, so that a refused step can take it back.
struct HostAdditions {
  std::vector<QVRDylFace*> faces;
  std::vector<QVRDylEdge*> edges;
  std::vector<QVRDylVertex*> vertices;

  // Faces go before the edges they use, and edges before their vertices, so that nothing is
  // removed while another addition still refers to it.
  void TakeBack(QVRDylMesh* mesh) {
    for (auto it = faces.rbegin(); it != faces.rend(); ++it) mesh->RemoveFace(*it);
    for (auto it = edges.rbegin(); it != edges.rend(); ++it) mesh->RemoveEdge(*it);
    for (auto it = vertices.rbegin(); it != vertices.rend(); ++it) mesh->RemoveVertex(*it);
  }
};

// Tries both vertex orders, so the caller need not know which end is the edge's start.
QVRDylEdge* EdgeBetween(const QVRDylMesh* mesh, const QVRDylVertex* a, const QVRDylVertex* b) {
  if (QVRDylEdge* e = mesh->FindEdge(a, b)) return e;
  return mesh->FindEdge(b, a);
}

}  // namespace

QVRTqmPerformFillOneHole* QVRCreatePerformFillOneHole(QVRSoftwareConfiguration* configuration,
                                                      QVRTolerance* tolerance, QVRDylMesh* mesh,
                                                      QVRListPtrQVRDylVertex& border) {
  return new (std::nothrow) QVRTqmPerformFillOneHoleImp(configuration, tolerance, mesh, border);
}

// Without a tolerance the confusion length stays at 0.001. The border list is copied, so later
// changes to the caller's list have no effect here, but the vertices in it must still exist when
// Run is called.
QVRTqmPerformFillOneHoleImp::QVRTqmPerformFillOneHoleImp(QVRSoftwareConfiguration* configuration,
                                                         QVRTolerance* tolerance, QVRDylMesh* mesh,
                                                         QVRListPtrQVRDylVertex& border)
    : m_configuration(configuration), m_tolerance(tolerance), m_mesh(mesh), m_border(border), m_confusion(0.001) {
  if (tolerance) {
    if (!tolerance->IsValid()) QVRToleranceError(tolerance);
    m_confusion = tolerance->GetLength();
  }
}

QVRTqmPerformFillOneHoleImp::~QVRTqmPerformFillOneHoleImp() {
  m_newVertices.RemoveAll();
  m_configuration = nullptr;
  m_tolerance = nullptr;
  m_mesh = nullptr;
}

// Replaces the contents of out with the vertices of the last Run; a banded fill that was taken
// back leaves none.
void QVRTqmPerformFillOneHoleImp::GetListOfNewVertex(QVRListPtrQVRDylVertex& out) {
  out.RemoveAll();
  out.Append(m_newVertices);
}

int QVRTqmPerformFillOneHoleImp::bounding_box_basemesh(QVRDylMesh* mesh, QVRMathBox& box, QVRMathPoint& low,
                                                       QVRMathPoint& high) {
  box = QVRMathBox();
  low = high = QVRMathPoint();
  QVRListPtrQVRDylVertex* vertices = nullptr;
  if (!mesh || mesh->GetVertices(vertices) == 0 || !vertices) return 1;
  bool first = true;
  for (const QVRDylVertex* v : vertices->Vector()) {
    if (!v) continue;
    const QVRMathPoint& p = v->GetPoint();
    for (int d = 0; d < 3; ++d) {
      // The first vertex sets both corners, so the origin they start from does not widen the box:
      // a single vertex at (5, 6, 7) gives low = high = (5, 6, 7).
      low[d] = first ? p[d] : std::min(low[d], p[d]);
      high[d] = first ? p[d] : std::max(high[d], p[d]);
    }
    first = false;
    box.AddInside(p);
  }
  return 0;
}

QVRDylDiag QVRTqmPerformFillOneHoleImp::Run() {
  if (!m_mesh) return QVRDylDiag_MissingMesh;
  m_newVertices.RemoveAll();
  QVRMathBox box;
  QVRMathPoint low, high;
  // The return value can be ignored: on failure both corners sit at the origin, the diagonal is 0
  // and the direct fill is taken.
  bounding_box_basemesh(m_mesh, box, low, high);
  if (m_mesh->GetNbFaces() < kDirectFillFaces || low.DistanceTo(high) < kDirectFillDiagonal)
    return FillInPlace(m_mesh, m_border);
  QVRListPtrQVRDylEdge edges;
  FindHoleEdges(edges);
  // An empty list, left when no border edge was found, takes this branch too. Nothing is put in
  // m_newVertices here.
  if (edges.Size() < 5) {
    if (!QVRTqmCreateFaceOnLoop(m_mesh, edges)) return QVRDylDiag_FaceRefused;
    return m_mesh->Check() != QVRDylDiag_OK ? QVRDylDiag_NoMesh : QVRDylDiag_OK;
  }
  return BandedFill();
}

// The single-hole services on the mesh itself. A hole they leave open is a failure of the run.
QVRDylDiag QVRTqmPerformFillOneHoleImp::FillInPlace(QVRDylMesh* mesh, QVRListPtrQVRDylVertex& border) {
  unsigned char filled = 0;
  const QVRDylDiag d =
      m_sharp ? QVRTqmBaseMeshServices2::FillOneHole_2(m_tolerance, border, mesh, filled, m_newVertices, m_configuration)
              : QVRTqmBaseMeshServices::FillOneHole(m_tolerance, border, mesh, filled, m_newVertices, m_configuration);
  if (d == QVRDylDiag_OK && !filled) return QVRDylDiag_OperationFailed;
  return d;
}

// The border loop through the first consecutive pair of border vertices joined by an edge.
void QVRTqmPerformFillOneHoleImp::FindHoleEdges(QVRListPtrQVRDylEdge& edges) const {
  // With fewer than three vertices, or no joined pair, edges is left as it came in, which is empty
  // when Run calls.
  if (m_border.Size() < 3) return;
  for (int i = 1; i < m_border.Size(); ++i) {
    if (!m_border[i] || !m_border[i + 1]) continue;
    if (QVRDylEdge* e = EdgeBetween(m_mesh, m_border[i], m_border[i + 1])) {
      QVRListPtrQVRDylVertex vertices;
      QVRTqmBaseMeshServices::ComputeBorderOfEdges(e, edges, vertices);
      return;
    }
  }
}

// Fills the hole on a copy of the two rows of faces round it and carries the new faces into the
// host mesh. The host is changed only once the copy holds the patch.
QVRDylDiag QVRTqmPerformFillOneHoleImp::BandedFill() {
  QVRListPtrQVRDylVertex rowVertices;
  QVRListPtrQVRDylFace rowFaces;
  QVRTqmBorderRows rows(rowVertices, rowFaces);
  std::vector<QVRDylVertex*> border;
  for (QVRDylVertex* v : m_border.Vector())
    if (v) border.push_back(v);
  // The first vertex is dereferenced below to find the hole, so a list holding only nulls ends
  // here.
  if (border.empty()) return QVRDylDiag_OperationFailed;
  rows.Grow(border, kBandRows);
  const auto copy = QVRTqmRefHolder<QVRDylMesh>::Adopt(QVRDylCreateMesh());
  if (!copy || copy->CopyFaces(rowFaces) != QVRDylDiag_OK) return QVRDylDiag_OperationFailed;
  QVRListPtrQVRDylVertex matched;
  // Cutting out the band can open loops of its own, such as its outer rim, so the hole has to be
  // picked out by position. The fill then needs the copy's vertices, which are not the host's
  // objects.
  if (!MatchBandHole(copy.Get(), *border.front(), matched)) return QVRDylDiag_OperationFailed;
  QVRListPtrQVRDylFace* before = nullptr;
  if (!copy->GetFaces(before) || !before) return QVRDylDiag_OperationFailed;
  // Recorded before the fill, since afterwards the list holds old and new faces together and this
  // map tells them apart.
  QVRMapOfPtrToInt old;
  for (int k = 1; k <= before->Size(); ++k) old.Insert((*before)[k], k);
  unsigned char filled = 0;
  QVRListPtrQVRDylVertex created;
  if (m_sharp)
    QVRTqmBaseMeshServices2::FillOneHole_2(m_tolerance, matched, copy.Get(), filled, created, m_configuration);
  else
    QVRTqmBaseMeshServices::FillOneHole(m_tolerance, matched, copy.Get(), filled, created, m_configuration);
  QVRListPtrQVRDylFace* after = nullptr;
  if (!copy->GetFaces(after) || !after) return QVRDylDiag_OperationFailed;
  QVRListPtrQVRDylFace patch;
  for (QVRDylFace* f : after->Vector())
    if (f && !old.Locate(f)) patch.Append(f);
  // Success is judged by whether new faces appeared, not by the fill's return value or flag.
  if (patch.IsEmpty()) return QVRDylDiag_OperationFailed;
  // The patch faces belong to the copy, which must stay alive until this call returns.
  return CarryPatch(patch);
}

// The loop of the band copy that has a vertex within the confusion length of `first`, the first
// in the order of the copy's seeds.
bool QVRTqmPerformFillOneHoleImp::MatchBandHole(QVRDylMesh* copy, QVRDylVertex& first,
                                                QVRListPtrQVRDylVertex& matched) const {
  QVRListPtrQVRDylEdge seeds;
  int longest = 0;
  if (QVRTqmBaseMeshServices::DetectSeedHolesOfBaseMesh(copy, seeds, longest) != QVRDylDiag_OK) return false;
  for (int k = 1; k <= seeds.Size(); ++k) {
    QVRListPtrQVRDylEdge loopEdges;
    QVRListPtrQVRDylVertex loopVertices;
    // A loop that cannot be traced is passed over, as another seed may still give the hole.
    if (QVRTqmBaseMeshServices::ComputeBorderOfEdges(seeds[k], loopEdges, loopVertices) != QVRDylDiag_OK) continue;
    QVRDylVertex* found = nullptr;
    QVRTqmBaseMeshServices::FindCorrespondingVertexInListOfVertex(m_confusion, first, loopVertices, found);
    if (found) {
      matched = loopVertices;
      return true;
    }
  }
  return false;
}

// Carries the patch's vertices, edges and faces into the host: a copy vertex on the border is the
// host's border vertex (the first of the border list within the confusion length), any other is
// made anew, and so are the edges the host lacks. A face the host refuses takes back everything
// carried.
QVRDylDiag QVRTqmPerformFillOneHoleImp::CarryPatch(QVRListPtrQVRDylFace& patch) {
  HostAdditions added;
  QVRTqmPointGrid grid(m_confusion);
  for (int k = 1; k <= m_border.Size(); ++k)
    if (m_border[k]) grid.Insert(m_border[k]->GetPoint(), k);
  // Squared to compare with SquareDistanceTo: at 0.001 the limit is 1e-6, so a gap of 0.0005
  // (2.5e-7) matches, while a gap equal to the confusion length does not.
  const double limit = m_confusion * m_confusion;
  std::unordered_map<const QVRDylVertex*, QVRDylVertex*> hostVertex;
  QVRListPtrQVRDylVertex patchVertices;
  QVRTqmBaseMeshServices::SearchListOFVerticesInListOfFaces(patch, patchVertices);
  std::vector<int> near;
  for (QVRDylVertex* v : patchVertices.Vector()) {
    near.clear();
    grid.Candidates(v->GetPoint(), m_confusion, near);
    // Ascending border positions make the first hit the earliest in the border list, whatever
    // order the grid gives.
    std::sort(near.begin(), near.end());
    QVRDylVertex* partner = nullptr;
    for (int k : near)
      if (v->GetPoint().SquareDistanceTo(m_border[k]->GetPoint()) < limit) {
        partner = m_border[k];
        break;
      }
    if (!partner && (partner = m_mesh->CreateVertex(v->GetPoint()))) {
      added.vertices.push_back(partner);
      m_newVertices.Append(partner);
    }
    if (partner) hostVertex[v] = partner;
  }
  std::unordered_map<const QVRDylEdge*, QVRDylEdge*> hostEdge;
  QVRListPtrQVRDylEdge patchEdges;
  QVRTqmBaseMeshServices::SearchListOFEdgesInListOfFaces(patch, patchEdges);
  for (QVRDylEdge* e : patchEdges.Vector()) {
    auto a = hostVertex.find(e->GetStartVertex()), b = hostVertex.find(e->GetEndVertex());
    // An end without a host vertex leaves the edge out of the map, and a face that uses it is then
    // offered to the host with fewer sides.
    if (a == hostVertex.end() || b == hostVertex.end()) continue;
    // Reusing the host's border edges is what joins the patch to the surrounding faces.
    QVRDylEdge* h = EdgeBetween(m_mesh, a->second, b->second);
    if (!h && (h = m_mesh->CreateEdge(a->second, b->second))) added.edges.push_back(h);
    if (h) hostEdge[e] = h;
  }
  for (const QVRDylFace* f : patch.Vector()) {
    QVRListPtrQVRDylEdge sides;
    for (int i = 1; i <= f->GetNbEdges(); ++i) {
      auto h = hostEdge.find(f->GetEdge(i));
      if (h != hostEdge.end()) sides.Append(h->second);
    }
    QVRDylFace* made = m_mesh->CreateFace(sides);
    if (!made) {
      added.TakeBack(m_mesh);
      // The vertices listed here have just been removed from the host, so the list must not keep
      // pointing at them.
      m_newVertices.RemoveAll();
      return QVRDylDiag_OperationFailed;
    }
    added.faces.push_back(made);
  }
  m_mesh->Check();
  return QVRDylDiag_OK;
}
