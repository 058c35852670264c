/*
 * Completes the boundaries between mesh regions by prolonging open chains along mesh edges until
 * they meet another chain or no candidate is left. Run removes rejected boundary edges, collects
 * the open CBEs, offers PEs at their free ends, accepts the lowest-scored PE again and again, then
 * adds the free borders and ties up what stayed open. The mesh elements carry per-vertex lists of
 * PEs, open CBEs and CBEs that must agree with m_pes and m_openCBEs. PEs belong to the operator
 * until accepted, when they pass to the boundary edge list.
 */
#include "QVRTqmContourTrackingOperatorImpl.h"

#include "QVRTqmCurvatureOperator.h"
#include "QVRTqmMeshRegionImpl.h"
#include "QVRTqmSegmentationMeshAccess.h"
#include "QVRTqmSegmentationPrint.h"

#include "QVRMathVector.h"

#include <algorithm>
#include <new>
#include <unordered_set>
#include <vector>

namespace {

int OtherEnd(const QVRTqmMeshEdge* edge, int v) {
  return edge->GetFirstExtremity() == v ? edge->GetSecondExtremity() : edge->GetFirstExtremity();
}

bool HasEnd(const QVRTqmMeshEdge* edge, int v) {
  return edge->GetFirstExtremity() == v || edge->GetSecondExtremity() == v;
}

// Sets `neighbour` as the edge's link at vertex v: previous on the side of its first extremity,
// next on the side of its second.
void LinkAt(QVRTqmMeshEdge* edge, int v, QVRTqmMeshEdge* neighbour) {
  // An edge 5-8 gets its link at 5 as previous and its link at 8 as next. A vertex that is not an
  // end would be taken for the second one, so callers must pass an end.
  if (edge->GetFirstExtremity() == v) edge->SetPreviousCBE(neighbour);
  else edge->SetNextCBE(neighbour);
}

bool LinkedOnBothSides(const QVRTqmMeshEdge* edge) { return edge->GetPreviousCBE() && edge->GetNextCBE(); }

// The open CBE leaves the open lists of its ends for their CBE lists.
void MoveToCBE(QVRTqmMeshEdge* edge, QVRTqmMeshClusterElement* a, QVRTqmMeshClusterElement* b) {
  // Changes the lists of both ends and the flag only; the caller still has to take the edge out of
  // m_openCBEs.
  for (QVRTqmMeshClusterElement* element : {a, b}) {
    element->RemoveOpenCBE(edge);
    element->AppendCBE(edge);
  }
  edge->SetOpenCBE(0);
}

}  // namespace

template <class Mesh>
QVRTqmContourTrackingOperatorImpl<Mesh>::QVRTqmContourTrackingOperatorImpl(const Mesh& mesh, QVRRawCollPV* regions,
                                                                           QVRListPtrQVRTqmMeshEdge* boundaryEdges)
    : m_mesh(mesh), m_regions(regions), m_boundaryEdges(boundaryEdges) {}

template <class Mesh>
QVRTqmContourTrackingOperatorImpl<Mesh>::~QVRTqmContourTrackingOperatorImpl() {
  // Deleting PEs left by a failed run looks up their vertex elements, so the mesh must outlive the
  // operator.
  ReleaseEdges();
}

// After a successful Run the list is empty, because ReleaseEdges has run. After a failure it may
// have null slots, which the count includes.
template <class Mesh>
int QVRTqmContourTrackingOperatorImpl<Mesh>::GetResult(QVRListPtrQVRTqmMeshEdge*& edges) {
  edges = &m_pes;
  return m_pes.Size();
}

// A failure is remembered and returned by later calls without any work. The PEs are dropped here
// only on success; otherwise the destructor frees them.
template <class Mesh>
QVRDylDiag QVRTqmContourTrackingOperatorImpl<Mesh>::Run() {
  if (m_diag) return static_cast<QVRDylDiag>(m_diag);
  QVRDylDiag diag = RemoveUncorrectedBoundaryEdges();
  if (!diag) diag = CreateOpenCBEList();
  if (!diag) diag = CreateInitialPEs();
  if (!diag) diag = TrackContours();
  if (!diag) diag = ConvertFreeBordersToCBE();
  if (!diag) diag = CorrectOpenCBE();
  if (!diag) ReleaseEdges();
  m_diag = diag;
  return diag;
}

template <class Mesh>
void QVRTqmContourTrackingOperatorImpl<Mesh>::AppendPE(QVRTqmMeshEdge* pe) {
  m_pes.Append(pe);
  m_pePosition[pe] = m_pes.Size();
}

template <class Mesh>
void QVRTqmContourTrackingOperatorImpl<Mesh>::DeletePE(QVRTqmMeshEdge* pe) {
  auto it = m_pePosition.find(pe);
  if (it != m_pePosition.end()) {
    // The slot is emptied instead of removed so that the 1-based positions stored for other PEs
    // stay right; readers of m_pes have to skip nulls.
    m_pes[it->second] = nullptr;
    m_pePosition.erase(it);
  }
  // No element keeps a pointer to a deleted PE.
  for (int v : {pe->GetFirstExtremity(), pe->GetSecondExtremity()})
    if (QVRTqmMeshClusterElement* element = m_mesh.Element(v)) element->RemovePE(pe);
  delete pe;
}

template <class Mesh>
void QVRTqmContourTrackingOperatorImpl<Mesh>::ReleaseEdges() {
  const std::vector<QVRTqmMeshEdge*> pes = m_pes.Vector();
  for (QVRTqmMeshEdge* pe : pes)
    if (pe) DeletePE(pe);
  m_pes.RemoveAll();
  m_pePosition.clear();
  m_openCBEs.RemoveAll();
}

template <class Mesh>
QVRDylDiag QVRTqmContourTrackingOperatorImpl<Mesh>::RemoveUncorrectedBoundaryEdges() {
  if (!m_boundaryEdges) return QVRDylDiag_MissingList;
  if (!m_mesh.HasTriangles()) return Mesh::kIsPolygon ? QVRDylDiag_NoMemory : QVRDylDiag_MissingList;
  std::vector<QVRTqmMeshEdge*>& edges = m_boundaryEdges->Vector();
  for (QVRTqmMeshEdge*& edge : edges) {
    if (!edge || edge->IsCorrectBoundary()) continue;
    int t[2] = {0, 0};
    m_mesh.EdgeTriangles(edge->GetFirstExtremity(), edge->GetSecondExtremity(), t[0], t[1]);
    // The region on either side drops the edge before it is deleted, or its list would keep a
    // dangling pointer. A triangle number of 0 means that side has none.
    for (int triangle : t) {
      if (triangle <= 0) continue;
      QVRTqmMeshTriangleAttribute* record = m_mesh.TriangleRecord(triangle);
      if (!record) return QVRDylDiag_NoMemory;
      if (auto* region = static_cast<QVRTqmMeshRegionImpl*>(record->GetContainingRegion())) region->RemoveBoundaryEdge(edge);
    }
    delete edge;
    edge = nullptr;
  }
  // Slots are only nulled in the loop and squeezed out in one go here, since erasing inside it
  // would invalidate the iteration.
  edges.erase(std::remove(edges.begin(), edges.end(), nullptr), edges.end());
  return QVRDylDiag_OK;
}

template <class Mesh>
QVRDylDiag QVRTqmContourTrackingOperatorImpl<Mesh>::CreateOpenCBEList() {
  if (!m_regions) return QVRDylDiag_NoMemory;
  if (!m_boundaryEdges) return QVRDylDiag_MissingList;
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  out << "Création de la liste des Open CBE....";
  // An edge between two regions can be in both their lists; the set lets it into m_openCBEs once.
  std::unordered_set<const QVRTqmMeshEdge*> listed(m_openCBEs.Vector().begin(), m_openCBEs.Vector().end());
  for (void* p : m_regions->Vector()) {
    auto* region = static_cast<QVRTqmMeshRegionImpl*>(p);
    QVRListPtrQVRTqmMeshEdge* edges = nullptr;
    if (!region || (region->GetBoundaryEdges(edges), !edges)) return QVRDylDiag_NoMemory;
    for (QVRTqmMeshEdge* edge : edges->Vector()) {
      if (!edge) return QVRDylDiag_NoMemory;
      if (!edge->IsCorrectBoundary()) continue;
      edge->SetOpenCBE(1);
      if (listed.insert(edge).second) m_openCBEs.Append(edge);
    }
  }
  out << "OK\n";
  // LinkOpenCBEs counts the open CBEs at a vertex, so each edge has to be registered at both ends
  // before the call. It also relies on the null test made here.
  for (QVRTqmMeshEdge* edge : m_openCBEs.Vector()) {
    QVRTqmMeshClusterElement* a = m_mesh.Element(edge->GetFirstExtremity());
    QVRTqmMeshClusterElement* b = m_mesh.Element(edge->GetSecondExtremity());
    if (!a || !b) return QVRDylDiag_NoMemory;
    a->AppendOpenCBE(edge);
    b->AppendOpenCBE(edge);
  }
  return LinkOpenCBEs();
}

// Linking is finished for all edges before any is closed, because MoveToCBE takes edges out of the
// lists that the count is based on. For a chain 1-2-3-4, edge 2-3 is linked on both sides and
// closes, while 1-2 and 3-4 stay open with one open vertex each.
template <class Mesh>
QVRDylDiag QVRTqmContourTrackingOperatorImpl<Mesh>::LinkOpenCBEs() {
  // Two open CBEs meeting at a vertex continue each other there.
  for (QVRTqmMeshEdge* edge : m_openCBEs.Vector()) {
    for (int v : {edge->GetFirstExtremity(), edge->GetSecondExtremity()}) {
      QVRTqmMeshClusterElement* element = m_mesh.Element(v);
      if (element->HasOpenCBE() < 2) continue;
      QVRTqmMeshEdge* other = element->GetAnotherOpenCBE(edge);
      LinkAt(edge, v, other);
      LinkAt(other, v, edge);
    }
  }
  int closed = 0, openVertices = 0;
  std::vector<QVRTqmMeshEdge*> kept;
  for (QVRTqmMeshEdge* edge : m_openCBEs.Vector()) {
    QVRTqmMeshClusterElement* a = m_mesh.Element(edge->GetFirstExtremity());
    QVRTqmMeshClusterElement* b = m_mesh.Element(edge->GetSecondExtremity());
    if (LinkedOnBothSides(edge)) {
      MoveToCBE(edge, a, b);
      a->AddCBERef();
      b->AddCBERef();
      ++closed;
      continue;
    }
    openVertices += (edge->GetPreviousCBE() ? 0 : 1) + (edge->GetNextCBE() ? 0 : 1);
    kept.push_back(edge);
  }
  m_openCBEs.Vector() = kept;
  QVRTqmSegmentationAlwaysOut() << "Nbre de CBE fermées: " << closed << "\n"
                                << "Nbre d'open CBE: " << m_openCBEs.Size() << "\n"
                                << "Nbre de vertex ouverts: " << openVertices << "\n";
  return QVRDylDiag_OK;
}

template <class Mesh>
QVRDylDiag QVRTqmContourTrackingOperatorImpl<Mesh>::CreateInitialPEs() {
  if (!m_curvature) return QVRDylDiag_OperatorNotCreated;
  if (!m_mesh.HasVertices()) return Mesh::kIsPolygon ? QVRDylDiag_NoMemory : QVRDylDiag_OperatorNotCreated;
  const std::vector<QVRTqmMeshEdge*> open = m_openCBEs.Vector();
  for (QVRTqmMeshEdge* edge : open) {
    if (!edge) return QVRDylDiag_NoMemory;
    if (!edge->GetPreviousCBE())
      if (QVRDylDiag diag = CreatePEsOfVertex(m_mesh.Element(edge->GetFirstExtremity()), edge)) return diag;
    if (!edge->GetNextCBE())
      if (QVRDylDiag diag = CreatePEsOfVertex(m_mesh.Element(edge->GetSecondExtremity()), edge)) return diag;
  }
  if (!open.empty()) QVRTqmSegmentationAlwaysOut() << "Nbre de PE: " << static_cast<int>(m_pePosition.size()) << "\n";
  return QVRDylDiag_OK;
}

template <class Mesh>
QVRDylDiag QVRTqmContourTrackingOperatorImpl<Mesh>::EnsureDirections(QVRTqmMeshClusterElement* element) {
  if (element->HasCurvatureDirections()) return QVRDylDiag_OK;
  double k1 = 0.0, k2 = 0.0, d1[3] = {0.0, 0.0, 0.0}, d2[3] = {0.0, 0.0, 0.0}, n[3] = {0.0, 0.0, 0.0};
  m_curvature->GetCurvatures(element->GetVertexNum(), k1, k2, d1, d2, n, 1);
  element->SetCurvatureDirections(QVRMathVector(d1), QVRMathVector(d2));
  return QVRDylDiag_OK;
}

// Offers a PE from the vertex to each neighbour it has no edge to yet, evaluated against openCBE.
// A vertex whose element reports IsCBEClosed or IsOpenVertex gets none, and the result is still
// OK.
template <class Mesh>
QVRDylDiag QVRTqmContourTrackingOperatorImpl<Mesh>::CreatePEsOfVertex(QVRTqmMeshClusterElement* element,
                                                                      QVRTqmMeshEdge* openCBE) {
  if (!element || !m_curvature || !m_mesh.HasVertices()) {
    m_diag = QVRDylDiag_MissingArgument;
    return QVRDylDiag_MissingArgument;
  }
  if (element->IsCBEClosed() || element->IsOpenVertex()) return QVRDylDiag_OK;
  const int v = element->GetVertexNum();
  std::vector<int> neighbours;
  m_mesh.Neighbours(v, neighbours);
  for (int w : neighbours) {
    if (element->ExistsEdge(w)) continue;
    QVRTqmMeshEdge* pe = new (std::nothrow) QVRTqmMeshEdge(v, w);
    if (!pe) return QVRDylDiag_NoMemory;
    // Put in m_pes first thing, so that ReleaseEdges can free it if a later step fails.
    AppendPE(pe);
    // Registered at its start vertex only; the far vertex may offer the same edge in the other
    // direction, and JoinChain looks for that twin.
    element->AppendPE(pe);
    QVRTqmMeshClusterElement* other = m_mesh.Element(w);
    if (!other) return QVRDylDiag_NoMemory;
    EnsureDirections(element);
    EnsureDirections(other);
    if (QVRDylDiag diag = m_mesh.EvalPE(pe, openCBE)) {
      QVRTqmSegmentationAlwaysOut() << "@@@@@@@@ Erreur dans QVRTqmMeshEdge::EvalPE(...)\n";
      return diag;
    }
  }
  return QVRDylDiag_OK;
}

// The first PE with the lowest score wins. Scores of 1e9 or more are never chosen, so a null
// result with anyPE set means that PEs are left but none can be used, which TrackContours treats
// as a failure; without anyPE it just stops.
template <class Mesh>
QVRTqmMeshEdge* QVRTqmContourTrackingOperatorImpl<Mesh>::FindCheapestPE(bool& anyPE) const {
  QVRTqmMeshEdge* best = nullptr;
  double score = 1e9;
  anyPE = false;
  for (QVRTqmMeshEdge* pe : m_pes.Vector()) {
    if (!pe) continue;
    anyPE = true;
    if (pe->GetPEScore() < score) {
      best = pe;
      score = pe->GetPEScore();
    }
  }
  return best;
}

template <class Mesh>
void QVRTqmContourTrackingOperatorImpl<Mesh>::PrintPasses() const {
  QVRTqmSegmentationAlwaysOut() << "\nNbre de boucles pour l'étape de ContourTracking: " << m_passes << "\n";
}

template <class Mesh>
QVRDylDiag QVRTqmContourTrackingOperatorImpl<Mesh>::TrackContours() {
  if (!m_boundaryEdges) return QVRDylDiag_MissingList;
  if (!m_mesh.HasVertices()) return Mesh::kIsPolygon ? QVRDylDiag_NoMemory : QVRDylDiag_MissingList;
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  while (!m_openCBEs.IsEmpty()) {
    if (m_passes > 10000) {
      out << "@@@@@@@@@@@ Nbre max de boucles atteint, c'est fini\n";
      return QVRDylDiag_OperationFailed;
    }
    bool anyPE = false;
    QVRTqmMeshEdge* p = FindCheapestPE(anyPE);
    if (!anyPE) {
      out << "Plus de PE, on sort de la boucle\n";
      break;
    }
    if (!p) return QVRDylDiag_OperationFailed;
    ++m_passes;
    bool stop = false;
    if (QVRDylDiag diag = AcceptPE(p, stop)) return diag;
    if (stop) return QVRDylDiag_OK;
    // JoinChain clears the flag of p but leaves it in m_openCBEs, where AcceptPE put it.
    if (!p->IsOpenCBE()) m_openCBEs.RemoveValue(p);
    if (m_verbose) out << "A la fin de la boucle: NbOpenCBE = " << m_openCBEs.Size() << "\n";
  }
  PrintPasses();
  return QVRDylDiag_OK;
}

// Deletes the PEs offered at the vertex except kept, then empties the vertex's list, kept
// included. A vertex without PEs is reported as a missing list.
template <class Mesh>
QVRDylDiag QVRTqmContourTrackingOperatorImpl<Mesh>::WithdrawPEs(QVRTqmMeshClusterElement* element,
                                                                const QVRTqmMeshEdge* kept) {
  QVRListPtrQVRTqmMeshEdge* list = nullptr;
  if (!element->GetPEList(list)) return QVRDylDiag_MissingList;
  const std::vector<QVRTqmMeshEdge*> pes = list->Vector();
  for (QVRTqmMeshEdge* q : pes) {
    if (!q) return QVRDylDiag_NoMemory;
    if (q == kept) continue;
    if (!m_mesh.Element(OtherEnd(q, element->GetVertexNum()))) return QVRDylDiag_NoMemory;
    DeletePE(q);
  }
  element->RemoveAllPE();
  return QVRDylDiag_OK;
}

// Does nothing unless both sides are linked and the edge is still open, so it can be called after
// any new link. Vertex lists, flag and m_openCBEs change together.
template <class Mesh>
QVRDylDiag QVRTqmContourTrackingOperatorImpl<Mesh>::CloseIfLinked(QVRTqmMeshEdge* edge) {
  if (!LinkedOnBothSides(edge) || !edge->IsOpenCBE()) return QVRDylDiag_OK;
  QVRTqmMeshClusterElement* a = m_mesh.Element(edge->GetFirstExtremity());
  QVRTqmMeshClusterElement* b = m_mesh.Element(edge->GetSecondExtremity());
  if (!a || !b) return QVRDylDiag_NoMemory;
  MoveToCBE(edge, a, b);
  m_openCBEs.RemoveValue(edge);
  return QVRDylDiag_OK;
}

// Turns the PE into part of the boundary and decides by its far vertex X how the chain goes on: an
// unused vertex prolongs it with new PEs, one with PEs is the free end of another chain, and any
// other already lies on a chain.
template <class Mesh>
QVRDylDiag QVRTqmContourTrackingOperatorImpl<Mesh>::AcceptPE(QVRTqmMeshEdge* p, bool& stop) {
  const int a = p->GetFirstExtremity(), b = p->GetSecondExtremity();
  if (m_verbose)
    QVRTqmSegmentationAlwaysOut() << "Score de la plus petite PE: " << p->GetPEScore() << ", " << a << " -> " << b << "\n";
  QVRTqmMeshEdge* c = p->GetOpenCBERef();
  if (!c) return QVRDylDiag_NoMemory;
  // S is the vertex shared with the prolonged CBE, X the new one. With c = 3-7 and p = 7-12, S is
  // 7, X is 12 and the far end of c is 3.
  const int s = HasEnd(c, a) ? a : b, x = (s == a) ? b : a;
  QVRTqmMeshClusterElement* es = m_mesh.Element(s);
  QVRTqmMeshClusterElement* eo = m_mesh.Element(OtherEnd(c, s));
  if (!es || !eo) return QVRDylDiag_NoMemory;
  // A free end gets one continuation, so the rival PEs go before p changes lists.
  if (QVRDylDiag diag = WithdrawPEs(es, p)) return diag;

  // p is accepted: it prolongs c from S.
  p->SetCorrectBoundary();
  p->SetOpenCBE(1);
  es->AppendOpenCBE(p);
  es->AddCBERef();
  // Taken out of m_pes without a delete, since m_boundaryEdges gets p below; left in, ReleaseEdges
  // would delete it too.
  m_pes[m_pePosition[p]] = nullptr;
  m_pePosition.erase(p);
  m_openCBEs.Append(p);
  m_boundaryEdges->Append(p);
  LinkAt(c, s, p);
  if (QVRDylDiag diag = CloseIfLinked(c)) return diag;
  LinkAt(p, s, c);

  QVRTqmMeshClusterElement* ex = m_mesh.Element(x);
  if (!ex) return QVRDylDiag_NoMemory;
  ex->AddCBERef();
  if (!ex->HasOpenCBE() && !ex->HasCBE()) {
    ex->RemoveAllPE();
    ex->AppendOpenCBE(p);
    return CreatePEsOfVertex(ex, p);
  }
  QVRListPtrQVRTqmMeshEdge* exPEs = nullptr;
  if (ex->GetPEList(exPEs) > 0) return JoinChain(p, x, es, ex, stop);
  return MeetEnd(p, x, es, ex);
}

// Ties p to f, the open CBE recorded on the twin, in both directions, so p goes straight to the
// CBE lists. The PEs at X then have no more use and are deleted, twin included, which is why f is
// read from the twin first.
template <class Mesh>
QVRDylDiag QVRTqmContourTrackingOperatorImpl<Mesh>::JoinChain(QVRTqmMeshEdge* p, int x, QVRTqmMeshClusterElement* es,
                                                              QVRTqmMeshClusterElement* ex, bool& stop) {
  // The chain meets the free end of another one at X: the PE offered the other way is its twin.
  QVRListPtrQVRTqmMeshEdge* exPEs = nullptr;
  ex->GetPEList(exPEs);
  QVRTqmMeshEdge* d = nullptr;
  for (QVRTqmMeshEdge* q : exPEs->Vector())
    if (q && q->HasSameExtremities(p)) {
      d = q;
      break;
    }
  if (!d) {
    const QVRMathPoint px = m_mesh.Position(x);
    QVRTqmSegmentationAlwaysOut() << "@@@@@@ DuplicatedPE est NULL pour le vertex " << x << ", (" << px.x() << ", " << px.y()
                                  << ", " << px.z() << ")\n";
    // Ends TrackContours with OK and not as a failure, so Run goes on to the free borders and the
    // corrections.
    stop = true;
    return QVRDylDiag_OK;
  }
  QVRTqmMeshEdge* f = d->GetOpenCBERef();
  if (!f) return QVRDylDiag_NoMemory;
  LinkAt(p, x, f);
  LinkAt(f, x, p);
  ex->AppendCBE(p);
  p->SetOpenCBE(0);
  es->RemoveOpenCBE(p);
  es->AppendCBE(p);
  const std::vector<QVRTqmMeshEdge*> pes = exPEs->Vector();
  for (QVRTqmMeshEdge* q : pes)
    if (q && q != p) DeletePE(q);
  ex->RemoveAllPE();
  return CloseIfLinked(f);
}

// p is linked to an edge g at X but g keeps its own links, so the junction is recorded on p's side
// only.
template <class Mesh>
QVRDylDiag QVRTqmContourTrackingOperatorImpl<Mesh>::MeetEnd(QVRTqmMeshEdge* p, int x, QVRTqmMeshClusterElement* es,
                                                            QVRTqmMeshClusterElement* ex) {
  // The chain reaches a vertex that already lies on a chain without free end there.
  ex->RemoveAllPE();
  p->SetOpenCBE(0);
  QVRTqmMeshEdge* g = nullptr;
  if (ex->HasOpenCBE()) {
    g = ex->GetFirstOpenCBE();
  } else if (ex->HasCBE()) {
    g = ex->GetFirstCBE();
  } else {
    QVRTqmSegmentationAlwaysOut() << "@@@@@@@@@ Erreur dans le cas 2\n";
    return QVRDylDiag_NoMemory;
  }
  if (!g) return QVRDylDiag_NoMemory;
  LinkAt(p, x, g);
  ex->AppendCBE(p);
  es->AppendCBE(p);
  es->RemoveOpenCBE(p);
  m_openCBEs.RemoveValue(p);
  return QVRDylDiag_OK;
}

// Makes a chain of edges out of each border loop. It runs after tracking, so these edges take no
// part in it, but their entries in the CBE lists are there for CorrectOpenCBE to link to.
template <class Mesh>
QVRDylDiag QVRTqmContourTrackingOperatorImpl<Mesh>::ConvertFreeBordersToCBE() {
  if (!m_boundaryEdges) return Mesh::kIsPolygon ? QVRDylDiag_MissingList : QVRDylDiag_NoMemory;
  if (!m_mesh.HasVertices()) return QVRDylDiag_NoMemory;
  std::vector<QVRTqmBorderLoop> loops;
  if (QVRDylDiag diag = m_mesh.BorderLoops(loops)) return diag;
  for (const QVRTqmBorderLoop& loop : loops) {
    if (loop.vertices.empty()) continue;
    // The loop below marks the end vertex of each edge only, so the first vertex is marked here.
    if (QVRTqmMeshClusterElement* first = m_mesh.Element(loop.vertices.front())) first->SetOnFinalCBE(1);
    QVRTqmMeshEdge* firstEdge = nullptr;
    QVRTqmMeshEdge* previous = nullptr;
    for (size_t k = 1; k < loop.vertices.size(); ++k) {
      const int from = loop.vertices[k - 1], to = loop.vertices[k];
      QVRTqmMeshEdge* edge = new (std::nothrow) QVRTqmMeshEdge(from, to);
      if (!edge) return QVRDylDiag_NoMemory;
      edge->SetCorrectBoundary();
      m_boundaryEdges->Append(edge);
      QVRTqmMeshClusterElement* a = m_mesh.Element(from);
      QVRTqmMeshClusterElement* b = m_mesh.Element(to);
      if (a) a->AppendCBE(edge);
      if (b) {
        b->AppendCBE(edge);
        b->SetOnFinalCBE(1);
      }
      if (previous) {
        LinkAt(previous, from, edge);
        LinkAt(edge, from, previous);
      }
      if (!firstEdge) firstEdge = edge;
      previous = edge;
    }
    // The loop 4, 7, 9, 4 gives edges 4-7, 7-9 and 9-4, and the last is tied to the first at 4. A
    // loop with a single edge is left out, or it would become its own neighbour.
    if (loop.closed && firstEdge && previous && firstEdge != previous) {
      LinkAt(previous, loop.vertices.back(), firstEdge);
      LinkAt(firstEdge, loop.vertices.front(), previous);
    }
  }
  return QVRDylDiag_OK;
}

template <class Mesh>
QVRDylDiag QVRTqmContourTrackingOperatorImpl<Mesh>::CorrectOpenCBE() {
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  const int before = m_openCBEs.Size();
  out << "Correction des openCBE qui n'ont pas été converties en CBE\n"
      << "Nbre d'openCBE avant correction: " << before << "\n";
  int trueCBEs = 0;
  for (QVRTqmMeshEdge* e : m_openCBEs.Vector()) {
    if (!e->IsOpenCBE()) {
      ++trueCBEs;
      continue;
    }
    QVRTqmMeshClusterElement* a = m_mesh.Element(e->GetFirstExtremity());
    QVRTqmMeshClusterElement* b = m_mesh.Element(e->GetSecondExtremity());
    if (!a || !b) return QVRDylDiag_NoMemory;
    if (!a->IsOpenVertex() && !b->IsOpenVertex()) {
      out << "@@@@ ???? Pb d'openCBE\n";
      continue;
    }
    for (QVRTqmMeshClusterElement* end : {a, b}) {
      // Only an end that still lists e as open is tied, to the first CBE at that vertex. e takes a
      // free side of that CBE, previous before next; if both are taken, only e holds the link.
      if (!end->LocateOpenCBE(e)) continue;
      QVRTqmMeshEdge* g = end->GetFirstCBE();
      if (!g) return QVRDylDiag_NoMemory;
      const int v = end->GetVertexNum();
      LinkAt(e, v, g);
      end->RemoveOpenCBE(e);
      end->AppendCBE(e);
      if (!g->GetPreviousCBE()) g->SetPreviousCBE(e);
      else if (!g->GetNextCBE()) g->SetNextCBE(e);
    }
    e->SetOpenCBE(0);
  }
  out << "Nbre d'openCBE qui sont de vraies CBE: " << trueCBEs << "\n"
      << "Nbre d'openCBE après correction: " << before << "\n";
  return QVRDylDiag_OK;
}

// The template bodies are in this source file, so another mesh access type needs its own
// instantiation here.
template class QVRTqmContourTrackingOperatorImpl<QVRTqmFyrMeshAccess>;
template class QVRTqmContourTrackingOperatorImpl<QVRTqmPolyMeshAccess>;

// Returns null for a null polygon or when memory runs out. The operator keeps the region and edge
// lists by pointer, so they must still exist when Run is called.
QVRTqmContourTrackingOperator* QVRTqmCreateContourTrackingOperator(QVRFyrPolygon* polygon, QVRRawCollPV* regions,
                                                                   QVRListPtrQVRTqmMeshEdge* boundaryEdges) {
  if (!polygon) return nullptr;
  QVRTqmFyrMeshAccess mesh;
  mesh.polygon = polygon;
  return new (std::nothrow) QVRTqmContourTrackingOperatorImpl<QVRTqmFyrMeshAccess>(mesh, regions, boundaryEdges);
}

QVRTqmContourTrackingOperator* QVRTqmCreateContourTrackingOperator(QVRIPolyMesh* mesh,
                                                                   QVRTqmPolyMeshVertexPAttributeLayer* vertexLayer,
                                                                   QVRTqmPolyMeshTrianglePAttributeLayer* triangleLayer,
                                                                   QVRRawCollPV* regions,
                                                                   QVRListPtrQVRTqmMeshEdge* boundaryEdges) {
  if (!mesh) return nullptr;
  QVRTqmPolyMeshAccess access;
  access.mesh = mesh;
  access.vertexLayer = vertexLayer;
  access.triangleLayer = triangleLayer;
  return new (std::nothrow) QVRTqmContourTrackingOperatorImpl<QVRTqmPolyMeshAccess>(access, regions, boundaryEdges);
}
