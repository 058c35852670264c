/*
 * Merges neighbouring mesh regions two by two along the lightest link, until a count or distance
 * limit is met or, in partial mode, until the artefact regions are used up. Links and limits are
 * set before Run, which fits a quadric per region unless that is deactivated, weighs the links,
 * then alternates FindSmallest and MergeRegions. A merge nulls the entries of the absorbed region
 * and of dropped links instead of erasing them, so positions stay valid and the loops over both
 * lists test for null. The first error stays in m_diag and blocks later AddLink and Run calls.
 */
#include "QVRTqmRegionAdjacencyGraphImpl.h"

#include "QVRTqmImplicitQuadricSurface.h"
#include "QVRTqmLinkBetweenRegions.h"
#include "QVRTqmMeshRegionImpl.h"
#include "QVRTqmRefHolder.h"
#include "QVRTqmRegionVertexData.h"
#include "QVRTqmSegmentationPrint.h"

#include "QVRFyrPolygon.h"
#include "QVRIPolyMesh.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// Looks only at the links filed on `region`. That is enough because AddLink files a link on both
// of its regions, and MoveLinks keeps both sides in step.
bool Linked(QVRTqmMeshRegionImpl* region, const QVRTqmMeshRegionImpl* other) {
  QVRRawCollPV* links = nullptr;
  region->GetAllLinks(links);
  if (!links) return false;
  for (void* p : links->Vector())
    if (static_cast<QVRTqmLinkBetweenRegions*>(p)->Links(other)) return true;
  return false;
}

// The type of the mesh pointer selects the overload at compile time, which lets FitRegion stay one
// template: a polygon failure names the region, a poly-mesh failure prints nothing.
void ReportRegion(QVRFyrPolygon*, unsigned int label) {
  QVRTqmSegmentationAlwaysOut() << "@@@@@@@@@@ Erreur: impossible de créer le FyrPolygon associé à la région #" << label
                                << "\n";
}

void ReportRegion(QVRIPolyMesh*, unsigned int) {}

const char* GraphClassName(const QVRFyrPolygon*) { return "QVRTqmRegionAdjacencyGraphImpl_FyrPoly"; }
const char* GraphClassName(const QVRIPolyMesh*) { return "QVRTqmRegionAdjacencyGraphImpl_PolyMesh"; }

}  // namespace

// Keeps the mesh as a plain pointer and takes no reference on the regions here, so both must stay
// alive while the graph uses them; the destructor still calls into the regions. m_currentRegions
// drops by one per merge, while m_inputRegions stays fixed and bounds the loops.
template <class Mesh>
QVRTqmRegionAdjacencyGraphImpl<Mesh>::QVRTqmRegionAdjacencyGraphImpl(Mesh* mesh, const QVRRawCollPV& regions,
                                                                     double minRegionArea, double sharpAngle)
    : m_mesh(mesh),
      m_regions(regions),
      m_inputRegions(regions.Size()),
      m_currentRegions(regions.Size()),
      m_minRegionArea(minRegionArea),
      m_sharpAngle(sharpAngle) {}

template <class Mesh>
QVRTqmRegionAdjacencyGraphImpl<Mesh>::~QVRTqmRegionAdjacencyGraphImpl() {
  for (void* p : m_regions.Vector())
    if (p) static_cast<QVRTqmMeshRegionImpl*>(p)->RemoveVerticesCoordinates();
  // Gives back the reference the graph holds on each link that survived the merges; dropped links
  // were nulled when theirs was given back, so none is released twice.
  for (void* p : m_links.Vector())
    if (p) static_cast<QVRTqmLinkBetweenRegions*>(p)->Release();
  m_links.RemoveAll();
  for (void* p : m_regions.Vector())
    if (p) static_cast<QVRTqmMeshRegionImpl*>(p)->RemoveAllLinks();
  m_mesh = nullptr;
}

template <class Mesh>
const char* QVRTqmRegionAdjacencyGraphImpl<Mesh>::ClassName() const {
  // Only the static type of m_mesh matters here; the pointer is not dereferenced.
  return GraphClassName(m_mesh);
}

// In normal mode a value of zero or less switches off the limit concerned; with both off, merging
// goes on until one region is left.
template <class Mesh>
void QVRTqmRegionAdjacencyGraphImpl<Mesh>::SetMaxRegionsAndDistance(int wanted, double maxDistance) {
  m_wantedRegions = wanted;
  m_maxDistance = maxDistance;
}

template <class Mesh>
void QVRTqmRegionAdjacencyGraphImpl<Mesh>::AddLink(QVRTqmMeshRegionImpl* first, QVRTqmMeshRegionImpl* second) {
  // A pair already linked is ignored in either order, so two regions share at most one link;
  // MoveLinks keeps that rule when links change hands.
  if (m_diag || !first || !second || first == second || Linked(first, second)) return;
  QVRTqmLinkBetweenRegions* link = new (std::nothrow) QVRTqmLinkBetweenRegions(first, second);
  if (!link) {
    m_diag = QVRDylDiag_NoMemory;
    return;
  }
  first->AddLink(link);
  second->AddLink(link);
  m_links.Append(link);
  // The index is the one-based position just filled: the third link gets 3. ForgetLink uses it to
  // find the entry without a search, which works because m_links is never compacted.
  link->SetIndex(m_links.Size());
}

template <class Mesh>
int QVRTqmRegionAdjacencyGraphImpl<Mesh>::GetRegions(QVRRawCollPV& regions) {
  std::vector<void*>& own = m_regions.Vector();
  // Closing the gaps shifts positions away from labels: once region 2 of 5 is merged away, the
  // region labelled 3 sits at position 2. ForgetRegion therefore checks the entry before trusting
  // a label. The caller's list receives the same pointers, with no reference added here.
  own.erase(std::remove(own.begin(), own.end(), nullptr), own.end());
  regions.RemoveAll();
  regions.Append(m_regions);
  return regions.Size();
}

template <class Mesh>
QVRDylDiag QVRTqmRegionAdjacencyGraphImpl<Mesh>::Run() {
  if (m_diag) return static_cast<QVRDylDiag>(m_diag);
  QVRTqmSegmentationAlwaysOut() << "Nbre de liens au début du Run: " << m_links.Size() << "\n";
  m_diag = m_partialMode ? RunPartialMode() : RunNormalMode();
  // After a failure the coordinates stay on the regions until the destructor removes them.
  if (!m_diag)
    for (void* p : m_regions.Vector())
      if (p) static_cast<QVRTqmMeshRegionImpl*>(p)->RemoveVerticesCoordinates();
  return static_cast<QVRDylDiag>(m_diag);
}

template <class Mesh>
QVRDylDiag QVRTqmRegionAdjacencyGraphImpl<Mesh>::FitRegion(QVRTqmMeshRegionImpl* region) {
  QVRRawCollint* triangles = nullptr;
  if (region->GetAllTriangles(triangles) < 1) return QVRDylDiag_MissingList;
  int count = 0;
  double *xyz = nullptr, *normals = nullptr;
  if (QVRDylDiag diag = QVRTqmRegionVertexData::ReadWithNormals(m_mesh, *triangles, count, xyz, normals)) {
    ReportRegion(m_mesh, region->GetLabel());
    return diag;
  }
  // The array passes to the region and is not freed here, yet the fit below still reads it, so it
  // must remain valid after this call. The normals serve the fit alone and are freed before its
  // result is tested, so both outcomes release them.
  region->SetVerticesCoordinates(xyz, count);
  QVRTqmImplicitQuadricSurface* quadric =
      QVRTqmRegionVertexData::Fit(count, xyz, normals, m_coefficient, "QVRTqmQuadricFittingOperato");
  std::free(normals);
  if (!quadric) return QVRDylDiag_NoMemory;
  region->SetQuadricSurface(quadric);
  return QVRDylDiag_OK;
}

template <class Mesh>
QVRDylDiag QVRTqmRegionAdjacencyGraphImpl<Mesh>::ComputeWeight(QVRTqmLinkBetweenRegions* link) {
  if (m_quadricMode) return link->ComputeQuadricWeight(m_mesh, m_minRegionArea, m_coefficient, m_sharpAngle);
  return link->ComputeWeight(m_minRegionArea, m_coefficient, m_sharpAngle);
}

// Fits every remaining region before weighing the first link, since a link's weight concerns two
// regions. The first failure ends the work and leaves the later links unweighed.
template <class Mesh>
QVRDylDiag QVRTqmRegionAdjacencyGraphImpl<Mesh>::ComputeLinkWeights() {
  if (!m_mesh) return QVRDylDiag_NoMemory;
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  if (m_quadricMode) {
    out << "Fitting des régions par des quadriques...";
    // Regions merged away by an earlier run left null entries.
    for (void* p : m_regions.Vector())
      if (p)
        if (QVRDylDiag diag = FitRegion(static_cast<QVRTqmMeshRegionImpl*>(p))) return diag;
    out << "...Fin\n";
  }
  out << "Début du calcul des distances entre régions connexes....";
  for (void* p : m_links.Vector())
    if (p)
      if (QVRDylDiag diag = ComputeWeight(static_cast<QVRTqmLinkBetweenRegions*>(p))) return diag;
  out << "...Fin\n";
  return QVRDylDiag_OK;
}

template <class Mesh>
template <class Accept>
QVRTqmLinkBetweenRegions* QVRTqmRegionAdjacencyGraphImpl<Mesh>::FindSmallest(Accept accept) const {
  QVRTqmLinkBetweenRegions* best = nullptr;
  float weight = FLT_MAX;
  for (void* p : m_links.Vector()) {
    auto* link = static_cast<QVRTqmLinkBetweenRegions*>(p);
    // The strict comparison keeps the earliest of equal weights: 0.3, 0.1, 0.1 gives the second
    // link. A weight of FLT_MAX or NaN is never chosen.
    if (link && accept(link) && link->GetWeight() < weight) {
      best = link;
      weight = link->GetWeight();
    }
  }
  return best;
}

template <class Mesh>
void QVRTqmRegionAdjacencyGraphImpl<Mesh>::ForgetLink(QVRTqmLinkBetweenRegions* link) {
  const int i = link->GetIndex();
  if (i >= 1 && i <= m_links.Size() && m_links[i] == link) {
    m_links[i] = nullptr;
  } else if (int j = m_links.Locate(link)) {
    m_links[j] = nullptr;
  }
}

template <class Mesh>
void QVRTqmRegionAdjacencyGraphImpl<Mesh>::ForgetRegion(QVRTqmMeshRegionImpl* region) {
  const int label = static_cast<int>(region->GetLabel());
  // The label serves as a one-based position, but only if that entry really holds this region;
  // otherwise the list is searched.
  if (label >= 1 && label <= m_regions.Size() && m_regions[label] == region) {
    m_regions[label] = nullptr;
  } else if (int i = m_regions.Locate(region)) {
    m_regions[i] = nullptr;
  }
}

// Hands the links of the absorbed region to the survivor without creating a double. If A is
// absorbed by B and both touch C, the A-C link is dropped; an A-D link becomes B-D when B did not
// touch D. The merged link must already be off both regions, or the survivor would show up here as
// its own neighbour. Moved links keep their old weight until MergeRegions weighs them again.
template <class Mesh>
QVRDylDiag QVRTqmRegionAdjacencyGraphImpl<Mesh>::MoveLinks(QVRTqmMeshRegionImpl* absorbed,
                                                           QVRTqmMeshRegionImpl* survivor) {
  QVRRawCollPV* list = nullptr;
  absorbed->GetAllLinks(list);
  if (!list) return QVRDylDiag_OK;
  // A copy is walked because RemoveLink changes the absorbed region's own list during the loop.
  const std::vector<void*> links = list->Vector();
  for (auto it = links.rbegin(); it != links.rend(); ++it) {
    auto* m = static_cast<QVRTqmLinkBetweenRegions*>(*it);
    QVRTqmMeshRegionImpl* r = m->GetOtherRegion(absorbed);
    const auto kept = QVRTqmRefHolder<QVRTqmLinkBetweenRegions>::Share(m);  // alive while it changes hands
    absorbed->RemoveLink(m);
    if (!r || Linked(survivor, r)) {
      ForgetLink(m);
      if (r) r->RemoveLink(m);
      // Gives back the reference of the graph, whose entry was nulled just above.
      m->Release();
    } else {
      if (m->GetFirstRegion() == absorbed) m->SetFirstRegion(survivor);
      else m->SetSecondRegion(survivor);
      survivor->AddLink(m);
    }
  }
  return QVRDylDiag_OK;
}

// Absorbs the first region of the link into the second. The order matters: the link leaves the
// graph and both regions before the others are moved, and the absorbed region is released only
// after its triangles and links have passed on.
template <class Mesh>
QVRDylDiag QVRTqmRegionAdjacencyGraphImpl<Mesh>::MergeRegions(QVRTqmLinkBetweenRegions* link, bool partial) {
  if (!link) return QVRDylDiag_MissingArgument;
  QVRTqmMeshRegionImpl* a = link->GetFirstRegion();
  QVRTqmMeshRegionImpl* b = link->GetSecondRegion();
  if (!a || !b) return QVRDylDiag_NoMemory;
  // Read now, because the first region may be gone by the time the flag is needed.
  const bool bothArtefacts = a->IsArtefact() && b->IsArtefact();
  // Computed while the two regions are still separate and before any list is touched, so a failure
  // here returns with the graph's lists unchanged.
  if (m_quadricMode)
    if (QVRDylDiag diag = link->ComputeMergedQuadric(m_mesh, m_coefficient)) return diag;
  ForgetLink(link);
  // The graph's reference on the merged link, given back once the merge is done.
  auto forgotten = QVRTqmRefHolder<QVRTqmLinkBetweenRegions>::Adopt(link);
  a->RemoveLink(link);
  b->RemoveLink(link);
  MoveLinks(a, b);
  if (QVRDylDiag diag = b->Merge(a)) return diag;
  ForgetRegion(a);
  a->Release();
  --m_currentRegions;
  if (m_quadricMode) {
    QVRTqmImplicitQuadricSurface* merged = link->GetQuadricSurface();
    if (!merged) {
      QVRTqmSegmentationAlwaysOut() << "@@@@ Erreur: une surface est nulle\n";
      return QVRDylDiag_NoMemory;
    }
    b->SetQuadricSurface(merged);
    // The stored points came from the triangles the survivor had before the merge, so they no
    // longer describe it.
    b->RemoveVerticesCoordinates();
  }
  // Must come after the merged quadric has been read from the link, as this may be the last
  // reference to it.
  forgotten.Reset();
  // The survivor has changed, so all of its links need a new weight, moved or not, before the next
  // FindSmallest.
  QVRRawCollPV* links = nullptr;
  b->GetAllLinks(links);
  if (links)
    for (void* p : links->Vector())
      if (QVRDylDiag diag = ComputeWeight(static_cast<QVRTqmLinkBetweenRegions*>(p))) return diag;
  // One artefact fewer in both cases: two merged artefacts leave one that is still flagged (2 to
  // 1), while an artefact merged with a normal region leaves none (1 to 0). This relies on at
  // least one of the two being an artefact, which the filters of RunPartialMode ensure.
  if (partial) {
    b->SetArtefact(bothArtefacts ? 1 : 0);
    --m_artefacts;
  }
  return QVRDylDiag_OK;
}

template <class Mesh>
void QVRTqmRegionAdjacencyGraphImpl<Mesh>::PrintLimits() const {
  QVRTqmSegmentationAlwaysOut() << "NbInputRegions = " << m_inputRegions << ", NbWantedRegions = " << m_wantedRegions
                                << "\n"
                                << "Distance max entre deux régions: " << m_maxDistance << "\n\n";
}

template <class Mesh>
QVRDylDiag QVRTqmRegionAdjacencyGraphImpl<Mesh>::RunNormalMode() {
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  out << "Run de l'algo en mode normal: ";
  PrintLimits();
  if (m_wantedRegions >= m_inputRegions) {
    out << "--> Rien à faire\n";
    return QVRDylDiag_OK;
  }
  if (QVRDylDiag diag = ComputeLinkWeights()) return diag;
  int passes = 0;
  float weight = 0.0f;
  // Each pass removes one region, so m_inputRegions passes are more than enough. With the defaults
  // and 23 regions, three merges reach the wanted 20, unless the smallest weight gets to 0.5
  // first.
  while (passes < m_inputRegions) {
    ++passes;
    QVRTqmLinkBetweenRegions* link = FindSmallest([](const QVRTqmLinkBetweenRegions*) { return true; });
    // Also reached when the regions form groups with no link between them and each group has
    // shrunk to one region before a limit was met. The merges already made stay in place.
    if (!link) {
      out << "@@@@@@@@ Erreur: Impossible de déterminer la plus petite edge\n"
          << "@@@@ Erreur dans " << ClassName() << "::FindSmallestLink(...)\n";
      return QVRDylDiag_OperationFailed;
    }
    weight = link->GetWeight();
    if (m_verbose) out << "Poids de l'edge à éliminer: " << weight << "\n";
    // Tested before merging: a link whose weight equals the limit is not merged.
    if (m_maxDistance > 0.0 && weight >= m_maxDistance) {
      if (!m_verbose) out << "Poids de l'edge à éliminer: " << weight << " > " << m_maxDistance << " -> on sort\n";
      break;
    }
    if (QVRDylDiag diag = MergeRegions(link, false)) return diag;
    if ((m_wantedRegions > 0 && m_currentRegions <= m_wantedRegions) || m_currentRegions == 1) {
      out << "Critère atteint, Nbre de régions = " << m_currentRegions << " -> on sort\n";
      break;
    }
  }
  out << "\nObjectif atteint, NbLoops = " << passes << "\n"
      << "Nbre de régions après RegionMerging: " << m_currentRegions << "\n"
      << "Distance minimale entre deux régions: " << weight << "\n";
  return QVRDylDiag_OK;
}

// Merges artefacts with each other first, then into their normal neighbours. Neither the wanted
// count nor the maximum distance stops this loop, although PrintLimits shows them.
template <class Mesh>
QVRDylDiag QVRTqmRegionAdjacencyGraphImpl<Mesh>::RunPartialMode() {
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  out << "Run de l'algo en mode partiel (élimination des artefacts): ";
  m_artefacts = 0;
  for (void* p : m_regions.Vector())
    if (p && static_cast<QVRTqmMeshRegionImpl*>(p)->IsArtefact()) ++m_artefacts;
  out << m_artefacts << " artefacts\n";
  if (m_artefacts == 0) {
    out << "----> Rien à faire\n";
    return QVRDylDiag_OK;
  }
  PrintLimits();
  if (QVRDylDiag diag = ComputeLinkWeights()) return diag;
  auto both = [](const QVRTqmLinkBetweenRegions* l) {
    return l->GetFirstRegion()->IsArtefact() && l->GetSecondRegion()->IsArtefact();
  };
  auto either = [](const QVRTqmLinkBetweenRegions* l) {
    return l->GetFirstRegion()->IsArtefact() || l->GetSecondRegion()->IsArtefact();
  };
  bool bothRequired = true;
  int passes = 0;
  while (passes < m_inputRegions && m_artefacts > 0) {
    ++passes;
    QVRTqmLinkBetweenRegions* link = bothRequired ? FindSmallest(both) : FindSmallest(either);
    // The switch is made once and not undone: merging an artefact into a normal region gives a
    // normal region, so no new pair of artefacts arises.
    if (!link && bothRequired) {
      bothRequired = false;
      out << "----> Changement de mode: on ne considère plus que les deux régions doivent être des artefacts\n";
      link = FindSmallest(either);
    }
    if (!link) {
      out << "@@@@@@@@ Erreur: Impossible de déterminer la plus petite edge\n"
          << "@@@@ Erreur dans " << ClassName() << "::FindSmallestLinkInArtefactsRegions(...)\n";
      return QVRDylDiag_OperationFailed;
    }
    if (m_verbose) out << "Poids de l'edge à éliminer: " << link->GetWeight() << "\n";
    if (QVRDylDiag diag = MergeRegions(link, true)) return diag;
  }
  out << "\nObjectif atteint, NbLoops = " << passes << "\n"
      << "Nbre de régions après RegionMerging: " << m_currentRegions << "\n";
  // Clears flags that outlast the loop, so no region leaves a completed partial run marked as an
  // artefact.
  int left = 0;
  for (void* p : m_regions.Vector()) {
    auto* region = static_cast<QVRTqmMeshRegionImpl*>(p);
    if (!region || !region->IsArtefact()) continue;
    region->SetArtefact(0);
    ++left;
  }
  if (left) out << "WARNING: il reste " << left << " régions flaggées 'artefact'\n";
  return QVRDylDiag_OK;
}

// The member bodies live in this source file, so each mesh type needs its instantiation here to
// link elsewhere.
template class QVRTqmRegionAdjacencyGraphImpl<QVRFyrPolygon>;
template class QVRTqmRegionAdjacencyGraphImpl<QVRIPolyMesh>;

// The caller owns the new graph; null means a null mesh or a failed allocation.
QVRTqmRegionAdjacencyGraph* QVRTqmCreateRegionAdjacencyGraph(QVRFyrPolygon* polygon, const QVRRawCollPV& regions,
                                                             double minRegionArea, double sharpAngle) {
  if (!polygon) return nullptr;
  return new (std::nothrow) QVRTqmRegionAdjacencyGraphImpl_FyrPoly(polygon, regions, minRegionArea, sharpAngle);
}

QVRTqmRegionAdjacencyGraph* QVRTqmCreateRegionAdjacencyGraph(QVRIPolyMesh* mesh, const QVRRawCollPV& regions,
                                                             double minRegionArea, double sharpAngle) {
  if (!mesh) return nullptr;
  return new (std::nothrow) QVRTqmRegionAdjacencyGraphImpl_PolyMesh(mesh, regions, minRegionArea, sharpAngle);
}
