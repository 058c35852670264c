/*
 * Files each boundary under the regions on its sides and answers neighbourhood queries from that
 * table. AdoptRegions fills m_regions, then Run builds m_perRegion with the same places, measures
 * the boundaries and numbers them. Region queries turn a region into its place with Locate and
 * read the list found there, so they give nothing before Run. Places are zero-based, while the
 * pointer collections and boundary numbers count from one.
 */
#include "QVRTqmRegionsConnexityCore.h"

#include "QVRTqmMeshBoundaryVertex.h"
#include "QVRTqmMeshRegion.h"
#include "QVRTqmMeshRegionBoundaryImpl.h"
#include "QVRTqmSegmentationPrint.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

QVRTqmMeshRegionBoundary* BoundaryAt(const QVRRawCollPV& list, int i) {
  return static_cast<QVRTqmMeshRegionBoundary*>(list[i]);
}

void Ends(const QVRTqmMeshRegionBoundary* boundary, int& a, int& z) { boundary->GetBoundaryVertices(a, z); }

}  // namespace

QVRTqmRegionsConnexityCore::QVRTqmRegionsConnexityCore(QVRRawCollPV* boundaries, QVRRawCollPV* boundaryVertices)
    : m_boundaries(boundaries), m_boundaryVertices(boundaryVertices) {}

// Releases the regions referenced by AdoptRegions, and also one reference per boundary and
// boundary vertex, which this object therefore takes over with the two lists it is constructed
// with.
QVRTqmRegionsConnexityCore::~QVRTqmRegionsConnexityCore() {
  for (QVRTqmMeshRegion* region : m_regions)
    if (region) region->Release();
  m_regions.clear();
  m_perRegion.clear();
  if (m_boundaries)
    for (void* p : m_boundaries->Vector())
      if (p) static_cast<QVRTqmMeshRegionBoundary*>(p)->Release();
  if (m_boundaryVertices)
    for (void* p : m_boundaryVertices->Vector())
      if (p) static_cast<QVRTqmMeshBoundaryVertex*>(p)->Release();
}

void QVRTqmRegionsConnexityCore::AdoptRegions(const QVRRawCollPV& regions,
                                             const std::function<QVRDylDiag(QVRTqmMeshRegion*)>& accept) {
  if (regions.Size() < 1) {
    SetDiag(QVRDylDiag_NoRegion);
    return;
  }
  try {
    // Filling with null first keeps a partial adoption consistent: if the third of five regions is
    // refused, places 0 and 1 hold references, places 2 to 4 stay null, and the destructor skips
    // those.
    m_regions.assign(regions.Size(), nullptr);
  } catch (const std::bad_alloc&) {
    SetDiag(QVRDylDiag_MissingArgument);
    return;
  }
  if (!m_boundaries) {
    SetDiag(QVRDylDiag_MissingArgument);
    return;
  }
  for (int i = 1; i <= regions.Size(); ++i) {
    auto* region = static_cast<QVRTqmMeshRegion*>(regions[i]);
    // The caller's check runs before AddRef, so a refused region keeps its reference count.
    const QVRDylDiag refused = region ? accept(region) : QVRDylDiag_NoMemory;
    if (refused) {
      SetDiag(refused);
      return;
    }
    region->AddRef();
    m_regions[i - 1] = region;
  }
}

int QVRTqmRegionsConnexityCore::Locate(const QVRTqmMeshRegion* region) const {
  if (!region) return -1;
  auto it = std::find(m_regions.begin(), m_regions.end(), region);
  return it == m_regions.end() ? -1 : static_cast<int>(it - m_regions.begin());
}

// Sums the straight distances between consecutive vertices of the list: (0,0,0), (3,4,0), (3,4,2)
// gives 5 + 2 = 7. A boundary of another implementation type, or without a vertex list, is left
// unmeasured and raises no error.
void QVRTqmRegionsConnexityCore::MeasureLength(QVRTqmMeshRegionBoundary* boundary, const ReadPoint& read) const {
  auto* impl = dynamic_cast<QVRTqmMeshRegionBoundaryImpl*>(boundary);
  const QVRRawCollint* indexes = nullptr;
  if (!impl || !boundary->GetVerticesIndexes(indexes) || !indexes) return;
  double length = 0.0;
  QVRMathPoint previous;
  read((*indexes)[1], previous);
  for (int i = 2; i <= indexes->Size(); ++i) {
    QVRMathPoint p;
    read((*indexes)[i], p);
    const double dx = p.x() - previous.x(), dy = p.y() - previous.y(), dz = p.z() - previous.z();
    length += std::sqrt(dx * dx + dy * dy + dz * dz);
    previous = p;
  }
  impl->SetLength(length);
}

// Builds the table once; later calls return at once, with the earlier diagnostic if there was one.
// `locate` must return a place inside m_regions, -2 to leave that side out, or another negative
// value to report an unknown region, which ends the run.
QVRDylDiag QVRTqmRegionsConnexityCore::Run(const LocateSide& locate, const ReadPoint& read) {
  if (m_diag) return m_diag;
  if (m_computed) return QVRDylDiag_OK;
  QVRTqmSegmentationAlwaysOut() << "Calcul de la connexité entre les régions...\n";
  try {
    m_perRegion.assign(m_regions.size(), QVRRawCollPV());
  } catch (const std::bad_alloc&) {
    return SetDiag(QVRDylDiag_NoMemory);
  }
  if (!m_boundaries) return SetDiag(QVRDylDiag_MissingList);
  for (void* p : m_boundaries->Vector()) {
    auto* boundary = static_cast<QVRTqmMeshRegionBoundary*>(p);
    if (!boundary) return SetDiag(QVRDylDiag_NoMemory);
    MeasureLength(boundary, read);
    QVRTqmMeshRegion *first = nullptr, *second = nullptr;
    boundary->GetSideRegions(first, second);
    // A boundary between two regions is filed under both, and one with a null side only under the
    // region it has.
    for (QVRTqmMeshRegion* side : {first, second}) {
      if (!side) continue;
      const int place = locate(side);
      if (place == -2) continue;
      if (place < 0) return SetDiag(QVRDylDiag_CellNotFound);
      m_perRegion[place].Append(boundary);
    }
  }
  // The longest list sets the size of the buffer that the two-region GetBoundary allocates.
  m_maxBoundaries = 0;
  for (const QVRRawCollPV& list : m_perRegion) m_maxBoundaries = std::max(m_maxBoundaries, list.Size());
  // The number given here is the one GetBoundary(int) accepts.
  for (int i = 1; i <= m_boundaries->Size(); ++i) {
    auto* impl = dynamic_cast<QVRTqmMeshRegionBoundaryImpl*>(BoundaryAt(*m_boundaries, i));
    if (!impl) return SetDiag(QVRDylDiag_NoMemory);
    impl->SetIndex(i);
  }
  m_computed = true;
  return QVRDylDiag_OK;
}

// The caller receives a malloc array to free; the region pointers in it carry no added reference.
int QVRTqmRegionsConnexityCore::GetAllRegions(QVRTqmMeshRegion**& regions) const {
  regions = nullptr;
  if (m_diag || m_regions.empty()) return 0;
  regions = static_cast<QVRTqmMeshRegion**>(std::malloc(m_regions.size() * sizeof(QVRTqmMeshRegion*)));
  if (!regions) return 0;
  std::copy(m_regions.begin(), m_regions.end(), regions);
  return static_cast<int>(m_regions.size());
}

int QVRTqmRegionsConnexityCore::GetBoundaries(QVRTqmMeshRegion* region,
                                             const QVRTqmMeshRegionBoundary**& boundaries, int capacity) const {
  const int place = Locate(region);
  if (place < 0 || place >= static_cast<int>(m_perRegion.size())) return 0;
  const QVRRawCollPV& list = m_perRegion[place];
  if (list.IsEmpty()) return 0;
  // A null array is allocated here with malloc, for the caller to free, and the given capacity is
  // then ignored. A supplied array is filled up to its capacity: 5 boundaries with capacity 3 give
  // 3, and a negative capacity gives none.
  if (!boundaries) {
    boundaries = static_cast<const QVRTqmMeshRegionBoundary**>(std::malloc(list.Size() * sizeof(void*)));
    if (!boundaries) return 0;
    capacity = list.Size();
  }
  const int n = std::min(list.Size(), std::max(capacity, 0));
  for (int i = 1; i <= n; ++i) boundaries[i - 1] = BoundaryAt(list, i);
  return n;
}

int QVRTqmRegionsConnexityCore::GetAllBoundaries(QVRRawCollPV*& boundaries) const {
  const bool any = m_boundaries && !m_boundaries->IsEmpty();
  // This is the object's own collection, not a copy, so the caller must not delete it.
  boundaries = any ? m_boundaries.get() : nullptr;
  return any ? m_boundaries->Size() : 0;
}

int QVRTqmRegionsConnexityCore::GetAllBoundaryVertices(const QVRRawCollPV*& vertices) const {
  const bool any = m_boundaryVertices && !m_boundaryVertices->IsEmpty();
  vertices = any ? m_boundaryVertices.get() : nullptr;
  return any ? m_boundaryVertices->Size() : 0;
}

const QVRTqmMeshRegionBoundary* QVRTqmRegionsConnexityCore::GetBoundary(int index) const {
  if (!m_computed || m_diag || !m_boundaries || index < 1 || index > m_boundaries->Size()) return nullptr;
  return BoundaryAt(*m_boundaries, index);
}

// Finds the boundaries shared by two regions, where one null argument stands for a side without
// region. With (null, R) the roles are exchanged, so R's list is searched for boundaries having a
// null side, just as for (R, null).
int QVRTqmRegionsConnexityCore::GetBoundary(QVRTqmMeshRegion* first, QVRTqmMeshRegion* second,
                                           const QVRTqmMeshRegionBoundary**& boundaries, int capacity) const {
  if (!first && !second) return 0;
  QVRTqmMeshRegion* filed = first ? first : second;
  QVRTqmMeshRegion* other = first ? second : nullptr;
  const int place = Locate(filed);
  if (place < 0 || place >= static_cast<int>(m_perRegion.size()) || m_maxBoundaries < 1) return 0;
  if (!boundaries) {
    // No region has more than m_maxBoundaries boundaries, so this buffer cannot be too short, and
    // its unused entries stay null. It belongs to the caller even when the count returned is 0.
    boundaries = static_cast<const QVRTqmMeshRegionBoundary**>(std::calloc(m_maxBoundaries, sizeof(void*)));
    if (!boundaries) return 0;
    capacity = m_maxBoundaries;
  }
  int count = 0;
  for (void* p : m_perRegion[place].Vector()) {
    auto* boundary = static_cast<const QVRTqmMeshRegionBoundary*>(p);
    QVRTqmMeshRegion *a = nullptr, *b = nullptr;
    boundary->GetSideRegions(a, b);
    // A supplied array that is full drops further matches without any sign in the count.
    if ((a == other || b == other) && count < capacity) boundaries[count++] = boundary;
  }
  return count;
}

// Reorders the list in place so that each boundary shares an end vertex with the one before it.
// With ends (1,2), (3,4), (2,3), the third matches the first and is swapped into second place,
// giving (1,2), (2,3), (3,4). A return of -1 for a gap or a null entry can leave the list partly
// reordered.
int QVRTqmRegionsConnexityCore::SortBoundaries(QVRRawCollPV* boundaries, const char* className) {
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  if (!boundaries) {
    out << "@@@@Error in " << className << "::SortBoundaries : Input is NULL => Nothing to sort.\n";
    return -1;
  }
  const int n = boundaries->Size();
  if (n < 3) return 0;
  std::vector<void*>& list = boundaries->Vector();
  // Stops two short of the end: the last boundary takes the only place left and is not compared.
  for (int i = 0; i < n - 2; ++i) {
    if (!list[i]) return -1;
    int a = 0, z = 0;
    Ends(static_cast<QVRTqmMeshRegionBoundary*>(list[i]), a, z);
    int found = -1;
    for (int j = i + 1; j < n && found < 0; ++j) {
      if (!list[j]) return -1;
      int a2 = 0, z2 = 0;
      Ends(static_cast<QVRTqmMeshRegionBoundary*>(list[j]), a2, z2);
      if (a2 == a || z2 == z || z2 == a || a2 == z) found = j;
    }
    if (found < 0) {
      out << "@@@@Error in " << className
          << "::SortBoundaries : Echec de la recherche de contour. La frontiere semble ne pas etre connexe!\n";
      return -1;
    }
    std::swap(list[i + 1], list[found]);
  }
  return 0;
}

// Groups a region's boundaries into chains joined at their end vertices. The result depends on
// list order: (1,2), (2,3), (3,1) gives one component, but (1,2), (3,1), (2,3) gives two, since
// (3,1) is passed over before the chain reaches vertex 3. On failure the count is 0 and
// `components` is null.
QVRDylDiag QVRTqmRegionsConnexityCore::GetConnexComponentsOfRegionBoundary(QVRTqmMeshRegion* region, int& count,
                                                                          QVRRawCollPV*& components) {
  count = 0;
  components = nullptr;
  if (!region) return QVRDylDiag_MissingArgument;
  const int place = Locate(region);
  if (place < 0 || place >= static_cast<int>(m_perRegion.size())) return QVRDylDiag_CellNotFound;
  const std::vector<void*>& list = m_perRegion[place].Vector();
  if (list.empty()) return QVRDylDiag_CountMismatch;
  std::vector<std::vector<void*>> chains;
  std::vector<bool> taken(list.size(), false);
  size_t placed = 0;
  for (size_t k = 0; k < list.size(); ++k) {
    if (!list[k]) return QVRDylDiag_NoMemory;
    if (taken[k]) continue;
    taken[k] = true;
    ++placed;
    chains.push_back({list[k]});
    auto* boundary = static_cast<QVRTqmMeshRegionBoundary*>(list[k]);
    // A closed boundary is a component by itself.
    if (boundary->IsClosed()) continue;
    int start = 0, end = 0;
    Ends(boundary, start, end);
    // One forward scan: a chain comes out whole only when it is listed in chain order.
    for (size_t j = k + 1; j < list.size(); ++j) {
      if (!list[j]) return QVRDylDiag_NoMemory;
      if (taken[j]) continue;
      int a = 0, z = 0;
      Ends(static_cast<QVRTqmMeshRegionBoundary*>(list[j]), a, z);
      if (a != end && z != end) continue;
      // A boundary may be listed in either direction, so the end that did not match becomes the
      // new chain end. With (1,2), (3,2), (3,1) the end goes 2, 3, 1 and stops on meeting the
      // start.
      end = (a == end) ? z : a;
      taken[j] = true;
      ++placed;
      chains.back().push_back(list[j]);
      if (end == start) break;
    }
  }
  if (placed != list.size()) {
    QVRTqmSegmentationAlwaysOut() << "@@@@ Erreur: pb lors de l'extraction des composantes connexes d'une région\n";
    return QVRDylDiag_OperationFailed;
  }
  // One collection per chain, allocated with new[], so the caller must free it with delete[]. The
  // boundaries inside gain no reference.
  QVRRawCollPV* out = new (std::nothrow) QVRRawCollPV[chains.size()];
  if (!out) return QVRDylDiag_NoMemory;
  for (size_t c = 0; c < chains.size(); ++c) out[c].Vector() = chains[c];
  components = out;
  count = static_cast<int>(chains.size());
  return count ? QVRDylDiag_OK : QVRDylDiag_CountMismatch;
}
