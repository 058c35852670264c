/*
 * Holds the state of two flow families, coded 1 and 2, and moves it in and out: callers hand in
 * field vectors, borders, flow sets and a spacing mode, then read back kept flow numbers, masks or
 * point arrays. Storing a flow set resets whatever was indexed by the old flow numbers, and
 * choosing a spacing mode drops the kept list and the built result. Point arrays are rebuilt from
 * the kept list and the masks on each request. Flow numbers start at 0, while triangles, points,
 * segments and list positions start at 1, so the checked accessors at the end do the index shifts
 * and answer out-of-range requests with empty values.
 */
#include "QVRTqmImposeNbFlows.h"

#include "QVRTqmConfigurationRule.h"

#include "QVRGeoFactory.h"
#include "QVRSoftwareConfiguration.h"
#include "QVRTolerance.h"

#include <algorithm>

namespace {
// Returned by reference from the accessors when an index is out of range, so they must outlive the
// call; a local empty list would leave the reference dangling.
const QVRRawColldouble kNoPoints;
const QVRRawCollint kNoInts;
}  // namespace

// The four vectors go together: entries holds addresses inside slots, and slots holds addresses
// inside points. Pointers handed out earlier by HandOutResult are invalid after this.
void QVRTqmImposeNbFlows::ResultFlows::Clear() {
  counts.clear();
  entries.clear();
  slots.clear();
  points.clear();
}

QVRTqmImposeNbFlows::QVRTqmImposeNbFlows(QVRGeoFactory* factory, QVRFyrPolygon* polygon) {
  Init(factory, polygon);
  m_configuration = QVRTqmDefaultConfiguration(m_ownedConfiguration);
}

QVRTqmImposeNbFlows::QVRTqmImposeNbFlows(QVRGeoFactory* factory, QVRFyrPolygon* polygon,
                                         QVRSoftwareConfiguration* configuration) {
  Init(factory, polygon);
  m_configuration = QVRTqmSettleConfiguration(configuration, m_ownedConfiguration);
}

QVRTqmImposeNbFlows::~QVRTqmImposeNbFlows() = default;

void QVRTqmImposeNbFlows::Init(QVRGeoFactory* factory, QVRFyrPolygon* polygon) {
  m_factory = factory;
  m_polygon = polygon;
  m_families[0].code = 1;
  m_families[1].code = 2;
  // Each family starts with an empty set instead of a null pointer, since AddFlowToTables
  // dereferences it without a test.
  for (Family& family : m_families) family.flows = std::make_shared<QVRTqmFlowSet>();
  m_borderFlows = std::make_shared<QVRTqmFlowSet>();
  if (!factory) return;
  const QVRTolerance* tolerance = factory->GetToleranceObject();
  if (!tolerance || !tolerance->IsValid()) {
    QVRToleranceError(tolerance);
  } else {
    m_tolerance = tolerance->GetLength();
    // Default spacing until SetDistance replaces it: a tolerance of 0.001 gives 0.002.
    for (Family& family : m_families) family.distance = 2.0 * m_tolerance;
  }
  m_resolution = factory->GetResolution(0);
  // Kept squared so that coincidence tests can compare SquareDistanceTo results without a square
  // root.
  m_squareResolution = m_resolution * m_resolution;
}

// ---------------------------------------------------------------------------------------------
// Inputs.

void QVRTqmImposeNbFlows::SetTriangleFieldVectors(int triangleCount, const QVRMathVector* gradients,
                                                  const QVRMathVector* isoVectors, const QVRMathPoint* centroids) {
  m_triangleCount = std::max(triangleCount, 0);
  // The three arrays are kept as bare pointers, not copied, so the caller must keep them alive
  // while this object uses them.
  m_gradients = gradients;
  m_isoVectors = isoVectors;
  m_centroids = centroids;
  // Sizes and clears the flags that SetHoleFillElements fills, so that call has to come after this
  // one; made earlier, its marks are lost. SetTriangleMarks likewise relies on the triangle count
  // set here.
  m_holeFillFlags.assign(m_triangleCount, 0);
}

void QVRTqmImposeNbFlows::SetBoundaryData(const QVRRawCollint& interiorExtrema, int borderLoopCount,
                                          const QVRRawCollint& initialLoops, int closedBorderCount,
                                          const QVRRawCollint* closedBorders) {
  m_interiorExtrema = interiorExtrema;
  m_borderLoopCount = borderLoopCount;
  m_initialLoops = initialLoops;
  // A null array forces the count to 0, so a loop bounded by the count cannot read through the
  // null pointer.
  m_closedBorderCount = closedBorders ? std::max(closedBorderCount, 0) : 0;
  m_closedBorders = closedBorders;
  IndexBorderLoops();
}

void QVRTqmImposeNbFlows::SetHoleFillElements(const QVRRawCollint& triangles, const QVRRawCollint& vertices) {
  m_holeFillTriangles = triangles;
  m_holeFillVertices = vertices;
  // Flags are only raised here: a second call replaces the lists but leaves the flags of the first
  // one set. Triangle numbers outside the flag table are ignored.
  for (int t : m_holeFillTriangles.Vector())
    if (t >= 1 && t <= static_cast<int>(m_holeFillFlags.size())) m_holeFillFlags[t - 1] = 1;
}

// Replaces the family's flow set and resets the kept list, masks, caches, ordered list and
// snapshot, because their entries refer to flow numbers of the previous set.
void QVRTqmImposeNbFlows::StoreFlows(Family& family, const QVRTqmFlowSetPtr& flows) {
  // The set is shared with the caller, not copied, so flows added later through AddFlowToTables
  // show up in the caller's set too. A null pointer becomes an empty set.
  family.flows = flows ? flows : std::make_shared<QVRTqmFlowSet>();
  family.seeds = family.flows->firstList;
  family.spare = family.flows->secondList;
  family.closedFlows = family.code == 1 ? QVRRawCollint() : family.flows->closedFlows;
  // Must follow the assignment of the flows, as the mask sizes are read from the new set.
  family.masks = ZeroMasks(family);
  family.hasMasks = true;
  family.sampleTrees.clear();
  family.flowGaps.clear();
  family.keptFlowGaps.clear();
  ClearResults(family);
  family.ordered.RemoveAll();
  family.snapshotList.RemoveAll();
  family.snapshotMasks.clear();
  family.snapshotCount = 0;
}

void QVRTqmImposeNbFlows::ReturnFlows(const Family& family, QVRTqmFlowSetPtr& flows, QVRTqmSegmentMasks* masks) const {
  flows = family.flows;
  if (masks) *masks = family.masks;
}

// Mode 1 stores the given flows and leaves the masks argument unread; any other mode returns the
// current flows and, if asked for, a copy of the masks.
void QVRTqmImposeNbFlows::ExchangeGrdFlows(int mode, QVRTqmFlowSetPtr& flows, QVRTqmSegmentMasks* masks) {
  if (mode == 1)
    StoreFlows(m_families[0], flows);
  else
    ReturnFlows(m_families[0], flows, masks);
}

void QVRTqmImposeNbFlows::ExchangeIsoFlows(int mode, QVRTqmFlowSetPtr& flows, QVRTqmSegmentMasks* masks) {
  if (mode == 1)
    StoreFlows(m_families[1], flows);
  else
    ReturnFlows(m_families[1], flows, masks);
}

void QVRTqmImposeNbFlows::SetInitialFlows(const QVRTqmFlowSetPtr& borderFlows) {
  m_borderFlows = borderFlows ? borderFlows : std::make_shared<QVRTqmFlowSet>();
  m_borderFlowIndices.RemoveAll();
  // Lists every border flow by its 0-based number: three flows give 0, 1, 2.
  for (int f = 0; f < m_borderFlows->count; ++f) m_borderFlowIndices.Append(f);
}

void QVRTqmImposeNbFlows::SetP2QConstraints(QVRListPtrQVRTqmP2QConstraint* constraints) {
  m_constraints = constraints;
}

void QVRTqmImposeNbFlows::SetLocalisationPass(unsigned char pass) { m_localisationPass = pass; }

void QVRTqmImposeNbFlows::SetSkipLocalisationPass(unsigned char skip) { m_skipLocalisationPass = skip; }

void QVRTqmImposeNbFlows::SetFittingMode(unsigned char fitting) { m_fittingMode = fitting; }

void QVRTqmImposeNbFlows::SetExternalData(QVRListPtrQVRTqmP2QFlowImposedPoint* points) {
  m_externalData = 1;
  m_externalPoints = points;
}

void QVRTqmImposeNbFlows::SetFittingThreshold(int code, double threshold) {
  FamilyOf(code).fittingThreshold = threshold;
}

// Results go first because they were made under the former mode. The callers raise at most one
// flag: both are 0 for a distance, numberMode is 1 for an imposed number, valuesMode is 1 for a
// number with values.
void QVRTqmImposeNbFlows::SetCountMode(Family& family, unsigned char valuesMode, unsigned char numberMode) {
  ClearResults(family);
  family.valuesMode = valuesMode;
  family.numberMode = numberMode;
}

void QVRTqmImposeNbFlows::SetDistance(int code, double distance) {
  Family& family = FamilyOf(code);
  SetCountMode(family, 0, 0);
  family.distance = distance;
}

void QVRTqmImposeNbFlows::SetNbFlows(int code, int number) {
  Family& family = FamilyOf(code);
  SetCountMode(family, 0, 1);
  family.imposedNumber = number;
}

void QVRTqmImposeNbFlows::SetNbFlowsAndValues(int code, int number, double* values) {
  Family& family = FamilyOf(code);
  SetCountMode(family, 1, 0);
  family.nbWithValues = number;
  // Only the pointer is stored, so the caller's array has to stay alive as long as the values are
  // needed.
  family.values = values;
}

void QVRTqmImposeNbFlows::SetTriangleMarks(int code, int triangleCount, const int* marks) {
  // Marks whose count differs from the stored triangle count are dropped silently and the earlier
  // marks stay.
  if (!marks || triangleCount != m_triangleCount) return;
  FamilyOf(code).triangleMarks.assign(marks, marks + triangleCount);
}

// ---------------------------------------------------------------------------------------------
// Results.

double QVRTqmImposeNbFlows::GetDistance(int code) const { return FamilyOf(code).distance; }

void QVRTqmImposeNbFlows::GetGrdFlows(int& count, int*& pointCounts, QVRMathPoint***& points) {
  HandOutResult(m_families[0], count, pointCounts, points);
}

void QVRTqmImposeNbFlows::GetIsoFlows(int& count, int*& pointCounts, QVRMathPoint***& points) {
  HandOutResult(m_families[1], count, pointCounts, points);
}

// The returned pointers lead into the family's own storage: the caller must not free them, and
// they hold only until the result is next rebuilt or cleared. With no kept flow both are null.
void QVRTqmImposeNbFlows::HandOutResult(Family& family, int& count, int*& pointCounts, QVRMathPoint***& points) {
  BuildResultFlows(family);
  ResultFlows& result = family.result;
  count = static_cast<int>(result.counts.size());
  pointCounts = count ? result.counts.data() : nullptr;
  points = count ? result.entries.data() : nullptr;
}

void QVRTqmImposeNbFlows::GetGrdFlowList(QVRRawCollint& list, QVRTqmSegmentMasks* masks) const {
  list = m_families[0].kept;
  if (masks) *masks = m_families[0].masks;
}

void QVRTqmImposeNbFlows::GetIsoFlowList(QVRRawCollint& list, QVRTqmSegmentMasks* masks) const {
  list = m_families[1].kept;
  if (masks) *masks = m_families[1].masks;
}

void QVRTqmImposeNbFlows::GetFlowIndices(QVRRawCollint& list) const { list = m_borderFlowIndices; }

void QVRTqmImposeNbFlows::GetGrdResult(QVRRawCollint& list, QVRTqmSegmentMasks* masks) const {
  list = m_families[0].snapshotList;
  if (masks) *masks = m_families[0].snapshotMasks;
}

void QVRTqmImposeNbFlows::GetIsoResult(QVRRawCollint& list, QVRTqmSegmentMasks* masks) const {
  list = m_families[1].snapshotList;
  if (masks) *masks = m_families[1].snapshotMasks;
}

// Unlike HandOutResult, this allocates the counts, the arrays and each point with new, and nothing
// here keeps track of them, so releasing them falls to the caller.
void QVRTqmImposeNbFlows::GetInitialFlows(int& count, int*& pointCounts, QVRMathPoint***& points) const {
  count = m_borderFlows->count;
  pointCounts = nullptr;
  points = nullptr;
  if (count <= 0) {
    count = 0;
    return;
  }
  pointCounts = new int[count];
  points = new QVRMathPoint**[count];
  for (int f = 0; f < count; ++f) {
    const QVRRawColldouble& list = m_borderFlows->HasFlowSlot(f) ? m_borderFlows->points[f] : kNoPoints;
    // Three coordinates make a point, and the list is read from position 1: point 2 takes entries
    // 4, 5 and 6.
    int n = list.Size() / 3;
    pointCounts[f] = n;
    points[f] = n ? new QVRMathPoint*[n] : nullptr;
    for (int u = 1; u <= n; ++u)
      points[f][u - 1] = new QVRMathPoint(list[3 * u - 2], list[3 * u - 1], list[3 * u]);
  }
}

void QVRTqmImposeNbFlows::ClearResults(Family& family) {
  family.result.Clear();
  family.kept.RemoveAll();
}

// The kept pieces of each kept flow, in order. Two null slots stand before the first point of a
// segment that does not start where the last written point lies (a masked-out gap).
void QVRTqmImposeNbFlows::BuildResultFlows(Family& family) {
  ResultFlows& result = family.result;
  result.Clear();
  int entries = family.kept.Size();
  if (entries == 0) return;
  // One entry per kept flow, filled in advance, so a flow skipped below keeps its place with a
  // count of 0 and a null pointer.
  result.counts.assign(entries, 0);
  result.entries.assign(entries, nullptr);
  result.slots.resize(entries);
  result.points.resize(entries);
  for (int i = 1; i <= entries; ++i) {
    int f = family.kept[i];
    if (!IsFlow(family, f)) continue;
    int n = NbPoints(family, f);
    if (n == 0) continue;
    int jumps = 0;
    // Points come in pairs, one pair per segment. u = 2 compares point 3, the start of segment 2,
    // with point 2, the end of segment 1.
    for (int u = 2; u < n; u += 2)
      if (PointOf(family, f, u + 1).SquareDistanceTo(PointOf(family, f, u)) > m_squareResolution) ++jumps;
    // Room for every segment, masked out or not: 6 points with one jump give 8 slots. A masked-out
    // segment frees two slots, which covers the gap it may open.
    int size = n + 2 * jumps;
    std::vector<QVRMathPoint>& store = result.points[i - 1];
    std::vector<QVRMathPoint*>& slots = result.slots[i - 1];
    // The slots store addresses of elements of this vector, so it must not reallocate during the
    // push_back calls below.
    store.reserve(size);
    slots.assign(size, nullptr);
    int written = 0;
    for (int u = 0; u < n && written < size; ++u) {
      // Both points of a pair map to the same segment: u = 0 and 1 give segment 1, u = 2 and 3
      // give segment 2.
      if (!QVRTqmIsSegmentKept(family.masks, f, u / 2 + 1)) continue;
      QVRMathPoint p = PointOf(family, f, u + 1);
      if (u % 2 == 0 && u > 0 && !store.empty() && p.SquareDistanceTo(store.back()) > m_squareResolution) written += 2;
      if (written >= size) break;
      store.push_back(p);
      slots[written++] = &store.back();
    }
    // The count includes null slots, both those in gaps and those left at the end by masked-out
    // segments, so a reader has to test each pointer.
    result.counts[i - 1] = size;
    result.entries[i - 1] = slots.data();
  }
}

// Saves what ResetFlows goes back to. The flow count is stored as well, so that flows added
// afterwards do not get masks from the snapshot.
void QVRTqmImposeNbFlows::TakeSnapshot(Family& family) {
  family.snapshotList = family.kept;
  family.snapshotCount = FlowCount(family);
  family.snapshotMasks = family.masks;
}

// One mask entry per triangle listed for the flow, hence per segment. ResetFlows restores a saved
// mask only if its size matches this one.
QVRTqmSegmentMasks QVRTqmImposeNbFlows::ZeroMasks(const Family& family) const {
  int n = FlowCount(family);
  QVRTqmSegmentMasks masks(n);
  for (int f = 0; f < n; ++f) masks[f].SetSize(Triangles(family, f).Size());
  return masks;
}

// ---------------------------------------------------------------------------------------------
// Checked access to the flow sets.

int QVRTqmImposeNbFlows::FlowCount(const Family& family) const { return family.flows ? family.flows->count : 0; }

const QVRRawColldouble& QVRTqmImposeNbFlows::Points(const Family& family, int f) const {
  if (!IsFlow(family, f) || !family.flows->HasFlowSlot(f)) return kNoPoints;
  return family.flows->points[f];
}

const QVRRawCollint& QVRTqmImposeNbFlows::Triangles(const Family& family, int f) const {
  if (!IsFlow(family, f) || f >= static_cast<int>(family.flows->triangles.size())) return kNoInts;
  return family.flows->triangles[f];
}

const QVRRawCollint& QVRTqmImposeNbFlows::SegmentFlows(const Family& family, int t) const {
  if (!family.flows || !family.flows->HasTriangle(t)) return kNoInts;
  return family.flows->segmentFlows[t - 1];
}

const QVRRawColldouble& QVRTqmImposeNbFlows::Segments(const Family& family, int t) const {
  if (!family.flows || t < 1 || t > static_cast<int>(family.flows->segments.size())) return kNoPoints;
  return family.flows->segments[t - 1];
}

QVRMathPoint QVRTqmImposeNbFlows::PointOf(const Family& family, int f, int u) const {
  const QVRRawColldouble& list = Points(family, f);
  // An out-of-range point number yields a default point, not an error: with 6 coordinates, point 3
  // would need entry 9.
  if (u < 1 || 3 * u > list.Size()) return QVRMathPoint();
  return QVRMathPoint(list[3 * u - 2], list[3 * u - 1], list[3 * u]);
}

bool QVRTqmImposeNbFlows::SegmentInTriangle(const Family& family, int f, int t, QVRMathPoint& a,
                                            QVRMathPoint& b) const {
  // The flow's position in the triangle's flow list also locates its six coordinates: position 2
  // reads entries 7 to 12. Both lists must therefore grow in step, as RegisterAddedFlow does. On
  // failure a and b are left untouched.
  int p = SegmentFlows(family, t).Locate(f);
  const QVRRawColldouble& segments = Segments(family, t);
  if (p == 0 || 6 * p > segments.Size()) return false;
  a.SetCoord(segments[6 * p - 5], segments[6 * p - 4], segments[6 * p - 3]);
  b.SetCoord(segments[6 * p - 2], segments[6 * p - 1], segments[6 * p]);
  return true;
}

bool QVRTqmImposeNbFlows::IsMarked(int t) const {
  // Without a current mark table no triangle counts as marked, and only the value 1 marks one.
  return m_currentMarks && t >= 1 && t <= static_cast<int>(m_currentMarks->size()) && (*m_currentMarks)[t - 1] == 1;
}

bool QVRTqmImposeNbFlows::IsHoleFill(int t) const {
  return t >= 1 && t <= static_cast<int>(m_holeFillFlags.size()) && m_holeFillFlags[t - 1] == 1;
}

void QVRTqmImposeNbFlows::SetMask(Family& family, int f, int value) {
  if (f < 0 || f >= static_cast<int>(family.masks.size())) return;
  for (int& entry : family.masks[f].Vector()) entry = value;
}
