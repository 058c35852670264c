/*
 * Turns the marked boundary edges into final regions and the boundaries between them.
 * RunExtractFinalRegions drives the steps: triangles are flooded up to the marked edges, small
 * leftovers are flagged and can be merged, and what remains becomes the final regions. Edges with
 * one region on both sides are then deleted, the others are linked into chains, and the chains are
 * walked to make the boundaries given to the connexity. The steps share the triangle records, the
 * CBE lists of the vertex elements and the visited marks of the edges.
 */
#include "QVRTqmMeshSegmentationOperatorImpl.h"

#include "QVRTqmMeshBoundaryVertexImpl.h"
#include "QVRTqmMeshClusterElement.h"
#include "QVRTqmMeshRegionBoundaryImpl.h"
#include "QVRTqmMeshRegionImpl.h"
#include "QVRTqmMeshRegionsConnexity.h"
#include "QVRTqmMeshTriangleAttribute.h"
#include "QVRTqmSegmentationPrint.h"

#include <algorithm>
#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// The index is 1-based, as in the loops that call it.
QVRTqmMeshRegionImpl* RegionAt(const QVRRawCollPV& regions, int i) {
  return static_cast<QVRTqmMeshRegionImpl*>(regions[i]);
}

bool HasEnd(const QVRTqmMeshEdge* edge, int v) {
  return edge->GetFirstExtremity() == v || edge->GetSecondExtremity() == v;
}

// `v` must be one of the two ends: for any other number the first extremity comes back, which is
// why the walks test HasEnd first.
int OtherEnd(const QVRTqmMeshEdge* edge, int v) {
  return edge->GetFirstExtremity() == v ? edge->GetSecondExtremity() : edge->GetFirstExtremity();
}

// The edge's link at vertex v: its previous CBE on the side of its first extremity, its next CBE
// on the side of its second.
QVRTqmMeshEdge* LinkOf(const QVRTqmMeshEdge* edge, int v) {
  return edge->GetFirstExtremity() == v ? edge->GetPreviousCBE() : edge->GetNextCBE();
}

// Writes the same slot that LinkOf reads. For an edge from 4 to 9, vertex 4 selects the previous
// CBE and any other number the next one.
void SetLink(QVRTqmMeshEdge* edge, int v, QVRTqmMeshEdge* neighbour) {
  if (edge->GetFirstExtremity() == v) edge->SetPreviousCBE(neighbour);
  else edge->SetNextCBE(neighbour);
}

// Owner of the two lists handed to the connexity, until it takes them over.
struct BoundaryLists {
  QVRRawCollPV* boundaries = nullptr;
  QVRRawCollPV* vertices = nullptr;
  // Covers the early returns: the entries are released and the lists deleted unless the caller has
  // set both pointers to null.
  ~BoundaryLists() {
    for (QVRRawCollPV* list : {boundaries, vertices}) {
      if (!list) continue;
      for (void* p : list->Vector()) {
        if (list == boundaries) static_cast<QVRTqmMeshRegionBoundary*>(p)->Release();
        else static_cast<QVRTqmMeshBoundaryVertex*>(p)->Release();
      }
      delete list;
    }
  }
};

}  // namespace

// Needs the records to name the regions of the earlier steps when it starts, and leaves them
// naming the final ones. The steps cannot be reordered, since each reads what an earlier one
// wrote.
QVRDylDiag QVRTqmMeshSegmentationOperatorImpl::RunExtractFinalRegions() {
  if (!HasMesh() || !m_triangleRecords) return QVRDylDiag_NoMemory;
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  out << "\n-----> Début de l'extraction des régions finales\n";
  if (QVRDylDiag diag = MarkFinalEdges()) return diag;
  // The new regions belong to this list until they become final regions.
  QVRRawCollPV regions;
  // Declared after `regions`, so it is destroyed first and the list still exists when its entries
  // are released. After AdoptFinalRegions has emptied the list there is nothing left to release.
  struct Releaser {
    QVRRawCollPV& list;
    ~Releaser() {
      for (void* p : list.Vector())
        if (p) static_cast<QVRTqmMeshRegion*>(p)->Release();
    }
  } releaser{regions};
  if (QVRDylDiag diag = FloodFill(regions)) return diag;
  // Artefacts are judged by the old region of each triangle, so this must come before the records
  // are pointed at the new regions.
  if (QVRDylDiag diag = DetectArtefacts(regions)) return diag;
  if (m_artefactElimination)
    if (QVRDylDiag diag = EliminateArtefacts(regions)) return diag;
  if (QVRDylDiag diag = AdoptFinalRegions(regions)) return diag;
  if (QVRDylDiag diag = MakeSubPolygons()) return diag;
  // Dropping comes before linking because it changes how many edges meet at a vertex: one with
  // three edges that loses one is no longer a boundary vertex but an ordinary link in a chain.
  if (QVRDylDiag diag = DropInnerEdges()) return diag;
  LinkChainsAtVertices();
  BoundaryLists lists;
  if (QVRDylDiag diag = RunExtractBoundariesBetweenFinalRegions(lists.boundaries, lists.vertices)) {
    out << "@@@@ Erreur dans " << ClassName() << "::RunExtractBoundariesBetweenFinalRegions(...)\n";
    return diag;
  }
  QVRDylDiag runDiag = QVRDylDiag_OK;
  m_connexity =
      QVRTqmRefHolder<QVRTqmMeshRegionsConnexity>::Adopt(NewConnexity(lists.boundaries, lists.vertices, runDiag));
  // On this return the lists still belong to `lists`, whose destructor frees them.
  if (!m_connexity) return QVRDylDiag_NoMemory;
  // The connexity took both lists over.
  lists.boundaries = lists.vertices = nullptr;
  // The connexity stays held after a failed run, but GetRegionsConnexity will not give it out,
  // because the failure becomes the operator's diag.
  if (runDiag) {
    out << "@@@@ Erreur dans QVRTqmMeshRegionsConnexity::Run()\n";
    return runDiag;
  }
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmMeshSegmentationOperatorImpl::MarkFinalEdges() {
  for (QVRTqmMeshEdge* edge : m_boundaryEdges.Vector()) {
    if (!edge) continue;
    edge->SetCorrectBoundary();
    for (int v : {edge->GetFirstExtremity(), edge->GetSecondExtremity()}) {
      QVRTqmMeshClusterElement* element = ElementOf(v);
      if (!element) return QVRDylDiag_NoMemory;
      element->SetOnFinalCBE(1);
      // An edge listed twice would raise the count of edges at the vertex and could turn a plain
      // chain vertex into a boundary vertex.
      if (!element->LocateCBE(edge)) element->AppendCBE(edge);
    }
  }
  return QVRDylDiag_OK;
}

// Grows one region from each triangle not yet reached, breadth first, without crossing a wall.
// Labels follow the order of discovery and start at 1.
QVRDylDiag QVRTqmMeshSegmentationOperatorImpl::FloodFill(QVRRawCollPV& regions) {
  const int n = TriangleBound();
  std::vector<unsigned char> visited(n, 0);
  // Two marked vertices are not enough to make a wall: they can face each other across a triangle
  // with no boundary edge between them, so one of the two elements must also know the edge.
  auto isWall = [this](int x, int y) {
    const QVRTqmMeshClusterElement *ex = ElementOf(x), *ey = ElementOf(y);
    return ex && ey && ex->IsOnFinalCBE() && ey->IsOnFinalCBE() && (ex->ExistsEdge(y) || ey->ExistsEdge(x));
  };
  for (int t = 1; t <= n; ++t) {
    int v[3], m[3];
    if (!IsTriangle(t) || visited[t - 1] || !TriangleNeighbours(t, v, m)) continue;
    QVRTqmMeshRegionImpl* region = NewRegion(static_cast<unsigned int>(regions.Size() + 1));
    if (!region) return QVRDylDiag_NoMemory;
    regions.Append(region);
    region->AppendTriangle(t);
    visited[t - 1] = 1;
    RecordOf(t)->SetInsideFinalRegion(1);
    QVRRawCollint queue;
    queue.Append(t);
    // The queue grows while it is being read, so its size is taken again at each turn. Triangles
    // are marked when queued, not when read, which keeps a triangle reached from two sides from
    // entering the region twice.
    for (int head = 1; head <= queue.Size(); ++head) {
      int w[3], k[3];
      TriangleNeighbours(queue[head], w, k);
      for (int s = 0; s < 3; ++s) {
        const int neighbour = k[s];
        // Side s runs from corner s to corner (s + 1) % 3, matching the order in which the
        // neighbours are given; 0 means there is no triangle across.
        if (neighbour <= 0 || visited[neighbour - 1] || isWall(w[s], w[(s + 1) % 3])) continue;
        visited[neighbour - 1] = 1;
        queue.Append(neighbour);
        region->AppendTriangle(neighbour);
      }
    }
  }
  QVRTqmSegmentationAlwaysOut() << "Nbre de régions après ContourTracking: " << regions.Size() << "\n";
  return regions.IsEmpty() ? QVRDylDiag_OperationFailed : QVRDylDiag_OK;
}

// Counts the distinct corners and those lying on an outer side. A single triangle has 3 and 3, so
// no inner vertex; six triangles around a common vertex have 7 and 6, so one.
bool QVRTqmMeshSegmentationOperatorImpl::HasInnerVertex(const QVRRawCollint& triangles) const {
  const std::unordered_set<int> inside(triangles.Vector().begin(), triangles.Vector().end());
  std::unordered_set<int> corners, border;
  for (int t : triangles.Vector()) {
    int v[3], n[3];
    if (!TriangleNeighbours(t, v, n)) continue;
    for (int s = 0; s < 3; ++s) {
      corners.insert(v[s]);
      if (n[s] <= 0 || !inside.count(n[s])) {
        border.insert(v[s]);
        border.insert(v[(s + 1) % 3]);
      }
    }
  }
  return corners.size() > border.size();
}

// Flags the regions that look like leftovers by comparing each with the old regions its triangles
// came from. It just sets the mark; the merging is done in EliminateArtefacts.
QVRDylDiag QVRTqmMeshSegmentationOperatorImpl::DetectArtefacts(const QVRRawCollPV& regions) {
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  int artefacts = 0;
  for (int i = 1; i <= regions.Size(); ++i) {
    QVRTqmMeshRegionImpl* region = RegionAt(regions, i);
    if (!region) return QVRDylDiag_NoMemory;
    QVRRawCollint* triangles = nullptr;
    const int m = region->GetAllTriangles(triangles);
    if (!triangles || m < 1) return QVRDylDiag_OperationFailed;
    // Old regions of the piece in order of first appearance, with their triangle counts.
    std::vector<QVRTqmMeshRegionImpl*> old;
    std::vector<int> counts;
    std::unordered_map<const QVRTqmMeshRegion*, size_t> place;
    double area = 0.0;
    for (int t : triangles->Vector()) {
      const QVRTqmMeshTriangleAttribute* record = RecordOf(t);
      QVRTqmMeshRegion* owner = record ? record->GetContainingRegion() : nullptr;
      if (!owner) return QVRDylDiag_NoMemory;
      // When the owner is already known, emplace keeps the first place and returns it, so `it`
      // leads to the right counter in both cases.
      auto [it, added] = place.emplace(owner, old.size());
      if (added) {
        old.push_back(static_cast<QVRTqmMeshRegionImpl*>(owner));
        counts.push_back(0);
      }
      ++counts[it->second];
      area += TriangleArea(t);
    }
    if (old.empty()) {
      out << "@@@@ Erreur dans la détection des anciennes régions\n";
      return QVRDylDiag_OperationFailed;
    }
    // The strict comparison below lets the old region met first win a tie.
    size_t best = 0;
    for (size_t k = 1; k < counts.size(); ++k)
      if (counts[k] > counts[best]) best = k;
    // p is the share of this region that came from its main old region, q the share of that old
    // region found here. With 30 of 40 triangles from an old region of 1000, p is 75 and q is 3,
    // which flags a piece whatever its area. With an old region of 100, q is 30 and the area has
    // to be below m_minRegionArea as well.
    const double p = counts[best] * 100.0 / m;
    const double q = counts[best] * 100.0 / old[best]->GetSize();
    // A region lying within a single old region is not tested for percentages unless it has at
    // most three triangles.
    const bool piece = old.size() > 1 || m <= 3;
    // A region whose every vertex lies on its border carries no field of its own: it cannot be
    // converted, whatever it was cut from.
    if (!(piece && ((p > 50.0 && q < 10.0) || ((p > 50.0 || q < 10.0) && area < m_minRegionArea))) &&
        HasInnerVertex(*triangles))
      continue;
    out << "Il faut merger la région " << region->GetLabel() << ", \tOldRegionMaxPercentage = " << p
        << " \tPartOfOldRegion = " << q << " \tRegionArea = " << area << "\n";
    region->SetArtefact(1);
    ++artefacts;
  }
  out << "Nbre de régions artefacts détectées: " << artefacts << "\n";
  return QVRDylDiag_OK;
}

// Moves the records over to the new regions and gives those regions curvature values, which have
// to be in place before the merging in artefact mode is run on them.
QVRDylDiag QVRTqmMeshSegmentationOperatorImpl::EliminateArtefacts(QVRRawCollPV& regions) {
  for (void* p : regions.Vector()) {
    auto* region = static_cast<QVRTqmMeshRegionImpl*>(p);
    QVRRawCollint* triangles = nullptr;
    if (!region || (region->GetAllTriangles(triangles), !triangles)) return QVRDylDiag_MissingList;
    // Area-weighted mean of the vertex curvatures, each triangle weighing its mean vertex value.
    double sum1 = 0.0, sum2 = 0.0, total = 0.0, plain1 = 0.0, plain2 = 0.0;
    for (int t : triangles->Vector()) {
      QVRTqmMeshTriangleAttribute* record = RecordOf(t);
      record->SetTrianglePosition(QVRTqmMeshTrianglePosition_Default);
      record->SetContainingRegion(region);
      int v[3], n[3];
      TriangleNeighbours(t, v, n);
      double k1 = 0.0, k2 = 0.0;
      for (int c : v) {
        double a = 0.0, b = 0.0;
        if (const QVRTqmMeshClusterElement* element = ElementOf(c)) element->GetData(a, b);
        // Each corner counts for a third: corner values 3, 6 and 9 give the triangle 6. A corner
        // without element adds 0.
        k1 += a / 3.0;
        k2 += b / 3.0;
      }
      const double area = TriangleArea(t);
      sum1 += area * k1;
      sum2 += area * k2;
      total += area;
      plain1 += k1;
      plain2 += k2;
    }
    // With no area to weigh by, the division would fail, so the plain mean over the triangles is
    // used instead.
    if (total > 0.0) region->SetCurvatureValues(sum1 / total, sum2 / total);
    else if (triangles->Size() > 0) region->SetCurvatureValues(plain1 / triangles->Size(), plain2 / triangles->Size());
  }
  if (QVRDylDiag diag = RunRegionMerging(regions, true)) {
    QVRTqmSegmentationAlwaysOut() << "@@@@ Erreur dans " << ClassName() << "::RunRegionMerging(...)\n";
    return diag;
  }
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmMeshSegmentationOperatorImpl::AdoptFinalRegions(QVRRawCollPV& regions) {
  m_finalRegions.Append(regions);
  // The references have moved to m_finalRegions, which Clear releases; leaving them here too would
  // release them twice.
  regions.RemoveAll();
  QVRTqmSegmentationAlwaysOut() << "Nbre de régions finales: " << m_finalRegions.Size() << "\n";
  for (void* p : m_finalRegions.Vector()) {
    auto* region = static_cast<QVRTqmMeshRegionImpl*>(p);
    QVRRawCollint* triangles = nullptr;
    if (!region || (region->GetAllTriangles(triangles), !triangles)) return QVRDylDiag_MissingList;
    for (int t : triangles->Vector()) {
      QVRTqmMeshTriangleAttribute* record = RecordOf(t);
      // Done again after the merging, and for the first time when artefact elimination is switched
      // off. From here on the containing region of a record is the final one, which SideRegions
      // depends on.
      record->SetContainingRegion(region);
      // The marks of the old regions do not hold for the final ones.
      record->SetTrianglePosition(QVRTqmMeshTrianglePosition_Default);
    }
  }
  return QVRDylDiag_OK;
}

// Gives null when there is no triangle, so the outer side of a free border differs from any
// region.
QVRTqmMeshRegion* QVRTqmMeshSegmentationOperatorImpl::FinalRegionAcross(int t) const {
  const QVRTqmMeshTriangleAttribute* record = t > 0 ? RecordOf(t) : nullptr;
  return record ? record->GetContainingRegion() : nullptr;
}

void QVRTqmMeshSegmentationOperatorImpl::SideRegions(const QVRTqmMeshEdge* edge, QVRTqmMeshRegion*& first,
                                                     QVRTqmMeshRegion*& second) const {
  int t1 = 0, t2 = 0;
  EdgeTriangles(edge->GetFirstExtremity(), edge->GetSecondExtremity(), t1, t2);
  first = FinalRegionAcross(t1);
  second = FinalRegionAcross(t2);
}

// Removes the edges that no longer separate anything, for instance after a merge. An edge on a
// free border has a region on one side and null on the other, so it stays.
QVRDylDiag QVRTqmMeshSegmentationOperatorImpl::DropInnerEdges() {
  std::unordered_set<const QVRTqmMeshEdge*> dropped;
  for (QVRTqmMeshEdge*& e : m_boundaryEdges.Vector()) {
    if (!e) continue;
    QVRTqmMeshRegion *first = nullptr, *second = nullptr;
    SideRegions(e, first, second);
    if (first != second) continue;
    for (int v : {e->GetFirstExtremity(), e->GetSecondExtremity()}) {
      QVRTqmMeshClusterElement* element = ElementOf(v);
      if (!element) return QVRDylDiag_NoMemory;
      // Every reference held at the two ends has to go before the delete: the element's lists
      // first, then the links of the edges that remain.
      element->RemoveCBE(e);
      element->RemoveOpenCBE(e);
      element->RemovePE(e);
      QVRListPtrQVRTqmMeshEdge* cbes = nullptr;
      element->GetCBEList(cbes);
      if (cbes)
        for (QVRTqmMeshEdge* other : cbes->Vector()) {
          if (other->GetPreviousCBE() == e) other->SetPreviousCBE(nullptr);
          if (other->GetNextCBE() == e) other->SetNextCBE(nullptr);
        }
      // The neighbour is asked for its link at the same vertex, so its link at the other end is
      // kept.
      if (QVRTqmMeshEdge* neighbour = LinkOf(e, v))
        if (LinkOf(neighbour, v) == e) SetLink(neighbour, v, nullptr);
    }
    dropped.insert(e);
    delete e;
    // `e` refers to the list entry itself; the null marks it for the compaction below, which waits
    // until the loop has ended so as not to shift entries under it.
    e = nullptr;
  }
  std::vector<QVRTqmMeshEdge*>& edges = m_boundaryEdges.Vector();
  edges.erase(std::remove(edges.begin(), edges.end(), nullptr), edges.end());
  // The regions of the growing step no longer list the edges deleted here.
  if (!dropped.empty())
    for (void* p : m_regions.Vector()) {
      QVRListPtrQVRTqmMeshEdge* own = nullptr;
      if (!p || !static_cast<QVRTqmMeshRegionImpl*>(p)->GetBoundaryEdges(own)) continue;
      std::vector<QVRTqmMeshEdge*>& list = own->Vector();
      // The set serves to compare addresses; the deleted edges are not read through it.
      list.erase(std::remove_if(list.begin(), list.end(), [&](const QVRTqmMeshEdge* x) { return dropped.count(x) > 0; }),
                 list.end());
    }
  return QVRDylDiag_OK;
}

// Rebuilds the links between edges from the CBE lists, and the list of boundary vertices, which
// are those where three or more edges meet.
void QVRTqmMeshSegmentationOperatorImpl::LinkChainsAtVertices() {
  m_boundaryVertices.RemoveAll();
  for (QVRTqmMeshClusterElement* element : m_elementPointers) {
    if (!element || !element->IsOnFinalCBE()) continue;
    QVRListPtrQVRTqmMeshEdge* cbes = nullptr;
    const int n = element->GetCBEList(cbes);
    // With fewer than two edges there is nothing to link at this vertex.
    if (n < 2) continue;
    const int v = element->GetVertexNum();
    if (n >= 3) m_boundaryVertices.Append(v);
    QVRTqmMeshEdge* e1 = (*cbes)[1];
    // With two edges they point at each other, which forms the chain. With three, the second and
    // third point at the first and the first at the second; that is not a path, but the walks stop
    // at such a vertex.
    for (int j = 2; j <= n; ++j) SetLink((*cbes)[j], v, e1);
    SetLink(e1, v, (*cbes)[2]);
  }
  QVRTqmSegmentationAlwaysOut() << "Nbre de boundary vertex: " << m_boundaryVertices.Size() << "\n";
}

// Allocates both lists for the caller, who owns them even on failure and finds in them what was
// made so far.
QVRDylDiag QVRTqmMeshSegmentationOperatorImpl::RunExtractBoundariesBetweenFinalRegions(QVRRawCollPV*& boundaries,
                                                                                      QVRRawCollPV*& vertices) {
  if (!HasMesh()) return QVRDylDiag_NoMemory;
  boundaries = new (std::nothrow) QVRRawCollPV();
  vertices = new (std::nothrow) QVRRawCollPV();
  if (!boundaries || !vertices) return QVRDylDiag_NoMemory;
  // One entry is made per boundary vertex in the same order as m_boundaryVertices, so a position
  // in one list is valid in the other.
  for (int v : m_boundaryVertices.Vector()) {
    QVRTqmMeshBoundaryVertexImpl* vertex = new (std::nothrow) QVRTqmMeshBoundaryVertexImpl(BoundaryIndex(v));
    if (!vertex) return QVRDylDiag_NoMemory;
    vertices->Append(vertex);
  }
  // The visited marks are shared by both extractions. Open chains are taken first; an edge still
  // unmarked after that belongs to a loop without boundary vertex.
  for (QVRTqmMeshEdge* edge : m_boundaryEdges.Vector()) edge->SetVisited(0);
  if (QVRDylDiag diag = ExtractOpenBoundaries(*boundaries, *vertices)) return diag;
  const int open = boundaries->Size();
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  out << "Nbre de frontières entre deux boundary vertex: " << open << "\n";
  if (QVRDylDiag diag = ExtractClosedBoundaries(*boundaries)) return diag;
  out << "Nbre de frontières non comprises entre deux boundary vertex: " << boundaries->Size() - open << "\n"
      << "Nbre de frontières finales: " << boundaries->Size() << "\n";
  return QVRDylDiag_OK;
}

// Starts at each boundary vertex and follows each edge not yet visited until the next boundary
// vertex. If 10 and 12 are boundary vertices joined through 11, the indexes kept are those of 10,
// 11 and 12; from 12 the chain is skipped, as its edges are marked by then.
QVRDylDiag QVRTqmMeshSegmentationOperatorImpl::ExtractOpenBoundaries(QVRRawCollPV& boundaries,
                                                                     const QVRRawCollPV& vertices) {
  std::unordered_map<int, int> entry;  // boundary vertex number -> 1-based entry
  for (int i = 1; i <= m_boundaryVertices.Size(); ++i) entry.emplace(m_boundaryVertices[i], i);
  const size_t limit = m_boundaryEdges.Vector().size();
  for (int i = 1; i <= m_boundaryVertices.Size(); ++i) {
    const int v = m_boundaryVertices[i];
    QVRListPtrQVRTqmMeshEdge* cbes = nullptr;
    if (!ElementOf(v) || !ElementOf(v)->GetCBEList(cbes)) return QVRDylDiag_MissingList;
    const std::vector<QVRTqmMeshEdge*> start = cbes->Vector();
    for (QVRTqmMeshEdge* e : start) {
      if (!e) return QVRDylDiag_NoMemory;
      if (e->HasBeenVisited()) continue;
      QVRTqmMeshRegion *first = nullptr, *second = nullptr;
      SideRegions(e, first, second);
      auto* boundary = new (std::nothrow) QVRTqmMeshRegionBoundaryImpl(first, second);
      if (!boundary) return QVRDylDiag_NoMemory;
      // Appended before it is filled, so a failure further on leaves it in the list and it is
      // released with the others.
      boundaries.Append(boundary);
      boundary->AppendIndex(BoundaryIndex(v));
      e->SetVisited(1);
      int w = OtherEnd(e, v);
      boundary->AppendIndex(BoundaryIndex(w));
      for (size_t steps = 0;; ++steps) {
        const QVRTqmMeshClusterElement* at = ElementOf(w);
        if (!at) return QVRDylDiag_NoMemory;
        // The same threshold as in LinkChainsAtVertices: three edges or more end the chain.
        if (at->HasCBE() > 2) break;
        // Neighbouring edges may run in opposite directions, so the way on can be either link; the
        // one touching w is taken.
        QVRTqmMeshEdge* next = (e->GetNextCBE() && HasEnd(e->GetNextCBE(), w)) ? e->GetNextCBE() : e->GetPreviousCBE();
        // A chain that never reaches a boundary vertex cannot be followed.
        if (!next || next->HasBeenVisited() || !HasEnd(next, w) || steps > limit) return QVRDylDiag_NoMemory;
        next->SetVisited(1);
        w = OtherEnd(next, w);
        boundary->AppendIndex(BoundaryIndex(w));
        e = next;
      }
      auto found = entry.find(w);
      if (found == entry.end()) return QVRDylDiag_NoMemory;
      // Both ends are the same vertex when a chain comes back to where it started.
      boundary->SetBoundaryVertices(static_cast<QVRTqmMeshBoundaryVertex*>(vertices[i]),
                                    static_cast<QVRTqmMeshBoundaryVertex*>(vertices[found->second]));
    }
  }
  return QVRDylDiag_OK;
}

// Makes one boundary from each remaining loop. The first index is repeated at the end: a loop over
// vertices 5, 6 and 7 gives the indexes of 5, 6, 7 and 5. No boundary vertices are set on it.
QVRDylDiag QVRTqmMeshSegmentationOperatorImpl::ExtractClosedBoundaries(QVRRawCollPV& boundaries) {
  const size_t limit = m_boundaryEdges.Vector().size();
  for (QVRTqmMeshEdge* start : m_boundaryEdges.Vector()) {
    if (start->HasBeenVisited()) continue;
    QVRTqmMeshRegion *first = nullptr, *second = nullptr;
    SideRegions(start, first, second);
    auto* boundary = new (std::nothrow) QVRTqmMeshRegionBoundaryImpl(first, second);
    if (!boundary) return QVRDylDiag_NoMemory;
    boundaries.Append(boundary);
    const int a = start->GetFirstExtremity();
    // The walk leaves by the second extremity because that is where the next CBE of the starting
    // edge is attached.
    int current = start->GetSecondExtremity();
    boundary->AppendIndex(BoundaryIndex(a));
    start->SetVisited(1);
    boundary->AppendIndex(BoundaryIndex(current));
    QVRTqmMeshEdge* e = start;
    for (size_t steps = 0; current != a; ++steps) {
      // The edge just left is already marked, so the unvisited link is the way forward whichever
      // direction the edge runs. A missing or visited link before the loop has closed ends the
      // extraction with an error.
      QVRTqmMeshEdge* next = (e->GetNextCBE() && !e->GetNextCBE()->HasBeenVisited()) ? e->GetNextCBE() : e->GetPreviousCBE();
      if (!next || next->HasBeenVisited() || !HasEnd(next, current) || steps > limit) return QVRDylDiag_NoMemory;
      next->SetVisited(1);
      current = OtherEnd(next, current);
      boundary->AppendIndex(BoundaryIndex(current));
      e = next;
    }
  }
  return QVRDylDiag_OK;
}
