// Base-mesh generation engine: state, configuration, setters, getters and step entry points.

#include "QVRTqmBaseMeshGeneration.h"

#include "QVRTqmConfigurationRule.h"
#include "QVRTqmFlowGeometry.h"
#include "QVRTqmP2QPrint.h"
#include "QVRTqmSwitches.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRFyrScan.h"
#include "QVRFyrSetOfScans.h"
#include "QVRGeoFactory.h"
#include "QVRKyvSubdivisionMappingOperator.h"
#include "QVRMathConstants.h"
#include "QVRTimes.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

namespace {

// Timer slot that RunCreateBaseMesh resets before the build and reads after it.
constexpr int kCreationTimer = 10;
constexpr const char kImproveFillContext[] = "QVRTqmMesh2QuadImp::Improve_Performance_In_Generate_Shape()";

// One byte per flow index, set for the listed flows.
void MarkFlows(const QVRRawCollint& flows, std::vector<unsigned char>& marks) {
  // The marks grow to the largest listed flow plus one: flows {2, 5} give six bytes with 2 and 5
  // set. An empty list leaves no bytes, and IsMarked then answers false whatever the index.
  marks.clear();
  for (int f : flows.Vector()) {
    if (f < 0) continue;
    if (f >= static_cast<int>(marks.size())) marks.resize(f + 1, 0);
    marks[f] = 1;
  }
}

bool IsMarked(const std::vector<unsigned char>& marks, int f) {
  return f >= 0 && f < static_cast<int>(marks.size()) && marks[f];
}

// First and last kept segment (1-based) of a mask; {0, 0} when none is kept.
std::pair<int, int> KeptRange(const QVRRawCollint& mask) {
  // Gaps inside the kept part are not reported: the mask 0 1 0 1 0 gives {2, 4}.
  int first = 0, last = 0;
  for (int k = 1; k <= mask.Size(); ++k)
    if (mask[k] != 0) {
      if (first == 0) first = k;
      last = k;
    }
  return {first, last};
}

// The segments to add to a flow's kept part so that it runs on through the nearest run of its
// segments lying in `triangles`, on either side of the kept part (the shorter way); {0, 0} when
// the flow has no such segment outside its kept part.
std::pair<int, int> ExtensionTo(const QVRRawCollint& segmentTriangles, const std::unordered_set<int>& triangles,
                                const QVRRawCollint& mask) {
  const auto [first, last] = KeptRange(mask);
  if (first == 0) return {0, 0};
  // The mask and the triangle list may differ in length; the forward search stops at the shorter
  // one.
  const int n = std::min(mask.Size(), segmentTriangles.Size());
  int after = 0, before = 0;
  for (int k = last + 1; k <= n && !after; ++k)
    if (triangles.count(segmentTriangles[k])) after = k;
  // Both sides are searched from the kept part outwards, so each search stops at the nearest hit.
  // With 4..6 kept and hits at 9 and 2, the ways are 3 and 2 segments long and the backward one
  // wins; a tie goes forward.
  for (int k = first - 1; k >= 1 && !before; --k)
    if (triangles.count(segmentTriangles[k])) before = k;
  // The crossing with the border iso flow may lie in any segment of the run inside the triangles.
  if (after && (!before || after - last <= first - before)) {
    while (after < n && triangles.count(segmentTriangles[after + 1])) ++after;
    // The segments between the kept part and the run are included, so the kept part stays in one
    // piece: with 3..5 kept and the run 7..8, the result is {6, 8}.
    return {last + 1, after};
  }
  if (!before) return {0, 0};
  while (before > 1 && triangles.count(segmentTriangles[before - 1])) --before;
  // The mirrored case: with 4..6 kept and the run 1..2, the result is {1, 3}.
  return {before, first - 1};
}

// Midpoint of segment k (1-based) of a flow.
QVRMathPoint SegmentMiddle(const QVRRawColldouble& points, int k) {
  // Each segment takes six doubles, its start point and then its end point, in a 1-based array:
  // segment k fills 6k-5 to 6k, so segment 2 fills 7 to 12.
  return QVRMathPoint((points[6 * k - 5] + points[6 * k - 2]) * 0.5, (points[6 * k - 4] + points[6 * k - 1]) * 0.5,
                      (points[6 * k - 3] + points[6 * k]) * 0.5);
}

// Whether a point lies on the polyline of a flow, within `distance`.
bool IsOnFlow(double scale, const QVRRawColldouble& points, const QVRMathPoint& p, double distance) {
  // The bound on 6k leaves out a trailing segment with fewer than six coordinates; a flow without
  // points gives false.
  for (int k = 1; 6 * k <= points.Size(); ++k) {
    const QVRMathPoint a(points[6 * k - 5], points[6 * k - 4], points[6 * k - 3]);
    const QVRMathPoint b(points[6 * k - 2], points[6 * k - 1], points[6 * k]);
    if (PointSegmentSquareDistance(scale, p, a, b) <= distance * distance) return true;
  }
  return false;
}

}  // namespace

QVRTqmBaseMeshGeneration::QVRTqmBaseMeshGeneration(QVRGeoFactory* factory, QVRFyrPolygon* polygon)
    : m_factory(factory), m_polygon(polygon) {
  Init();
  ChooseConfiguration(nullptr, false);
}

QVRTqmBaseMeshGeneration::QVRTqmBaseMeshGeneration(QVRGeoFactory* factory, QVRFyrPolygon* polygon,
                                                   QVRSoftwareConfiguration* configuration)
    : m_factory(factory), m_polygon(polygon) {
  Init();
  // True is passed even for a null configuration, which leaves that case to
  // QVRTqmSettleConfiguration rather than to the default branch.
  ChooseConfiguration(configuration, true);
}

QVRTqmBaseMeshGeneration::~QVRTqmBaseMeshGeneration() {
  // The configuration goes last (member order): nothing that may keep it outlives it.
  ClearConstraintScans();
  ReleaseMappingOperator();
}

void QVRTqmBaseMeshGeneration::Init() {
  m_nodes.recordWidth = 4;
  m_faceSplit = true;
  // 45 degrees in radians, until SetSplitOptions replaces it.
  m_splitAngle = QVRPI * 0.25;
  m_snapDistance = 0.0;
  // Stays zero without a factory or a tolerance object; ReachClosedBorderIsoFlow then uses a scale
  // of 1.
  m_tolerance = 0.0;
  if (m_factory) {
    const QVRTolerance* tolerance = m_factory->GetToleranceObject();
    if (tolerance && !tolerance->IsValid()) QVRToleranceError(tolerance);
    if (tolerance) m_tolerance = tolerance->GetLength();
  }
}

void QVRTqmBaseMeshGeneration::ChooseConfiguration(QVRSoftwareConfiguration* configuration, bool given) {
  m_configuration = given ? QVRTqmSettleConfiguration(configuration, m_ownedConfiguration)
                          : QVRTqmDefaultConfiguration(m_ownedConfiguration);
  // The switch or a high enough configuration level is sufficient on its own, so leaving the
  // switch unset does not turn the improved fill off.
  const int level = GetPWXLevel(m_configuration, kImproveFillContext);
  m_improvedFill = QVRTqmSwitchIsSet(QVRTqmSwitchNames::kImprovePerformanceInGenerateShape) ||
                           level >= QVRPWXVersionLevel_Improve_Performance_In_Generate_Shape
                       ? 1
                       : 0;
}

// Setters.

void QVRTqmBaseMeshGeneration::SetVertexIndices(int vertexCount, const int* vertexNumbers) {
  // Only the pointer to the numbers is kept, so the caller's array has to stay alive as long as
  // this object reads it.
  m_vertexCount = vertexCount;
  m_vertexNumbers = vertexNumbers;
  int largest = 0;
  if (vertexNumbers)
    for (int i = 0; i < vertexCount; ++i) largest = std::max(largest, vertexNumbers[i]);
  // Indexed directly by vertex number: the numbers 3, 7, 5 give eight flags. This clears earlier
  // flags, and SetScanSet skips vertices beyond the size, so SetScanSet has to come after this
  // call.
  m_scanFlags.assign(largest + 1, 0);
}

void QVRTqmBaseMeshGeneration::SetBoundaryLoops(const QVRRawCollint& loops) {
  m_boundaryLoops = loops;
  // What was derived from the former loops no longer holds and has to be built again.
  m_sidesReady = false;
  m_boundaryTreeReady = false;
}

void QVRTqmBaseMeshGeneration::SetInteriorExtrema(const QVRRawCollint& extrema) { m_interiorExtrema = extrema; }

void QVRTqmBaseMeshGeneration::SetTriangleFields(int triangleCount, const QVRMathVector* gradients,
                                                 const QVRMathVector* isoVectors, const QVRMathPoint* centroids) {
  // A negative count becomes zero, since assign would turn it into a huge size.
  m_triangleCount = std::max(triangleCount, 0);
  m_gradients = gradients;
  m_isoVectors = isoVectors;
  m_centroids = centroids;
  // Both flag arrays restart at zero here, so SetMarkedTriangles has to be called afterwards or
  // its marks are lost.
  m_holeFillFlags.assign(m_triangleCount, 0);
  m_nodeFlags.assign(m_triangleCount, 0);
}

void QVRTqmBaseMeshGeneration::SetMarkedTriangles(const QVRRawCollint& triangles, const QVRRawCollint& vertices) {
  m_holeFillTriangles = triangles;
  m_holeFillVertices = vertices;
  // Triangle numbers are 1-based, so triangle t uses slot t - 1, and numbers out of range are
  // skipped. Flags from an earlier call are not cleared here; they add up until SetTriangleFields
  // resets them.
  for (int t : triangles.Vector())
    if (t >= 1 && t <= static_cast<int>(m_holeFillFlags.size())) m_holeFillFlags[t - 1] = 1;
}

void QVRTqmBaseMeshGeneration::SetGradientFlows(const QVRTqmFlowSetPtr& flows) {
  // A null set becomes an empty one, so the next line can read its lists. The set itself is shared
  // with the caller, not copied.
  m_grdFlows = flows ? flows : std::make_shared<QVRTqmFlowSet>();
  m_grdBorderSeeded = m_grdFlows->firstList;
  MarkFlows(m_grdBorderSeeded, m_grdBorderSeededMark);
}

void QVRTqmBaseMeshGeneration::SetIsoFlows(const QVRTqmFlowSetPtr& flows) {
  m_isoFlows = flows ? flows : std::make_shared<QVRTqmFlowSet>();
  m_isoBorderSeeded = m_isoFlows->firstList;
  m_isoClosedFlows = m_isoFlows->closedFlows;
  MarkFlows(m_isoBorderSeeded, m_isoBorderSeededMark);
  MarkFlows(m_isoClosedFlows, m_isoClosedMark);
}

void QVRTqmBaseMeshGeneration::SetConstraintFlows(const QVRTqmFlowSetPtr& flows) {
  m_constraintFlows = flows ? flows : std::make_shared<QVRTqmFlowSet>();
}

void QVRTqmBaseMeshGeneration::SetSplitOptions(bool split, double angle, double snapDistance) {
  m_faceSplit = split;
  m_splitAngle = angle;
  m_snapDistance = snapDistance;
}

void QVRTqmBaseMeshGeneration::SetScanSet(QVRFyrSetOfScans* scans) {
  m_scanSet = scans;
  // Without scans or a polygon the flags keep their present values.
  if (!scans || !m_polygon) return;
  for (int i = 1; i <= scans->GetNbScans(); ++i) {
    QVRFyrScan* scan = scans->GetScan(i);
    int count = 0;
    int* points = nullptr;
    if (!scan || !scan->GetPoints(count, points)) continue;
    for (int k = 0; k < count; ++k) {
      // The vertex number is the flag index itself, without the shift by one used for triangles.
      int v = m_polygon->GetVertexOfPoint(points[k]);
      if (v >= 0 && v < static_cast<int>(m_scanFlags.size())) m_scanFlags[v] = 1;
    }
    // The point array is owned here once GetPoints has handed it over, and each scan brings its
    // own.
    delete[] points;
  }
}

void QVRTqmBaseMeshGeneration::SetGradientFlowSelection(const QVRRawCollint& kept, const QVRTqmSegmentMasks& masks) {
  m_grdKept = kept;
  // RunIntersection may set further segments in this copy; the caller's masks stay as given.
  m_grdMasks = masks;
}

void QVRTqmBaseMeshGeneration::SetIsoFlowSelection(const QVRRawCollint& kept, const QVRTqmSegmentMasks& masks) {
  m_isoKept = kept;
  m_isoMasks = masks;
}

void QVRTqmBaseMeshGeneration::SetConstraintFlowSelection(const QVRRawCollint& kept) { m_constraintKept = kept; }

// Getters.

QVRDylMesh* QVRTqmBaseMeshGeneration::GetBaseMesh() {
  // The caller receives its own reference and has to release it; null when there is no base mesh.
  QVRDylMesh* mesh = m_baseMesh.Get();
  if (mesh) mesh->AddRef();
  return mesh;
}

void QVRTqmBaseMeshGeneration::GetNodeCoordinates(QVRRawCollfloat& coordinates) const {
  coordinates = m_nodes.coordinates;
}

bool QVRTqmBaseMeshGeneration::IsGradientBorderSeeded(int flow) const { return IsMarked(m_grdBorderSeededMark, flow); }

bool QVRTqmBaseMeshGeneration::IsIsoBorderSeeded(int flow) const { return IsMarked(m_isoBorderSeededMark, flow); }

bool QVRTqmBaseMeshGeneration::IsIsoClosedConstraint(int flow) const { return IsMarked(m_isoClosedMark, flow); }

// Steps.

// A closed border iso flow (a hole of the polygon) crossed by fewer than two kept gradient flows
// bounds no face: the intersection drops it and the hole is closed over. Kept gradient flows whose
// traces run on into the hole are then kept up to it, the ones meeting it farthest from the flows
// that already end on it first, until four reach it. True when a flow was lengthened.
bool QVRTqmBaseMeshGeneration::ReachClosedBorderIsoFlow(int iso, const QVRRawCollint& gradients) {
  constexpr int kReachingFlows = 4;
  // Without masks the kept flows already count in full, so there is nothing to lengthen.
  if (m_grdMasks.empty() || !m_grdFlows || !m_isoFlows || !m_isoFlows->HasFlowSlot(iso)) return false;
  const double scale = m_tolerance > 0.0 ? m_tolerance : 1.0;
  const QVRRawColldouble& hole = m_isoFlows->points[iso];
  const QVRRawCollint& along = m_isoFlows->triangles[iso];
  const std::unordered_set<int> triangles(along.Vector().begin(), along.Vector().end());
  struct Candidate {
    int flow;
    std::pair<int, int> segments;
    QVRMathPoint end;
  };
  std::vector<QVRMathPoint> reached;
  std::vector<Candidate> candidates;
  // These are the flows as selected before the intersection, so flows it has dropped can be
  // lengthened too.
  for (int g : gradients.Vector()) {
    if (!m_grdFlows->HasFlowSlot(g) || g >= static_cast<int>(m_grdMasks.size())) continue;
    const QVRRawColldouble& points = m_grdFlows->points[g];
    // Only segments that have both a triangle and all six coordinates are used; a flow whose kept
    // part runs past them is skipped.
    const int n = std::min(m_grdFlows->triangles[g].Size(), points.Size() / 6);
    const auto [first, last] = KeptRange(m_grdMasks[g]);
    if (first == 0 || last > n) continue;
    // A kept part ending on the hole, within half its end segment.
    bool ends = false;
    for (const auto& [k, p] : {std::make_pair(first, QVRMathPoint(points[6 * first - 5], points[6 * first - 4],
                                                                  points[6 * first - 3])),
                               std::make_pair(last, QVRMathPoint(points[6 * last - 2], points[6 * last - 1],
                                                                 points[6 * last]))}) {
      // The distance from the segment's middle to its end is half its length: an end segment of
      // length 2 with a tolerance of 0.01 allows 1.01.
      const double segment = std::sqrt(SegmentMiddle(points, k).SquareDistanceTo(p)) + m_tolerance;
      // One point per flow is recorded even if both ends lie on the hole, so a flow counts once
      // towards the four.
      if (!ends && IsOnFlow(scale, hole, p, segment)) {
        reached.push_back(p);
        ends = true;
      }
    }
    if (ends) continue;
    const std::pair<int, int> extension = ExtensionTo(m_grdFlows->triangles[g], triangles, m_grdMasks[g]);
    // The end away from the kept part is the second number of a forward extension and the first of
    // a backward one: with 4..6 kept, {7, 9} gives 9 and {2, 3} gives 2. {0, 0} is rejected on the
    // next line.
    const int end = extension.first > last ? extension.second : extension.first;
    if (extension.first > 0 && end <= n) candidates.push_back({g, extension, SegmentMiddle(points, end)});
  }
  bool lengthened = false;
  while (static_cast<int>(reached.size()) < kReachingFlows && !candidates.empty()) {
    // Each round takes the candidate whose nearest reached point is farthest away: nearest squared
    // distances of 4, 25 and 9 pick the second. While nothing is reached yet, all distances are
    // infinite and the strict comparison keeps the first candidate.
    size_t best = 0;
    double farthest = -1.0;
    for (size_t c = 0; c < candidates.size(); ++c) {
      double nearest = std::numeric_limits<double>::infinity();
      for (const QVRMathPoint& p : reached) nearest = std::min(nearest, p.SquareDistanceTo(candidates[c].end));
      if (nearest > farthest) {
        farthest = nearest;
        best = c;
      }
    }
    // This reference points into the candidates, so its segments and end have to be used before
    // the erase below.
    const Candidate& chosen = candidates[best];
    for (int k = chosen.segments.first; k <= chosen.segments.second; ++k) m_grdMasks[chosen.flow][k] = 1;
    reached.push_back(chosen.end);
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(best));
    lengthened = true;
  }
  return lengthened;
}

int QVRTqmBaseMeshGeneration::RunIntersection() {
  // The selection as handed in: the intersection drops the flows it finds fewer than two nodes on.
  const QVRRawCollint gradients = m_grdKept, isos = m_isoKept, constraints = m_constraintKept;
  // The intersection works on the node flags through a pointer, so a second run needs them as they
  // were before the first.
  const std::vector<int> nodeFlags = m_nodeFlags;
  const int result = IntersectKeptFlows();
  if (result != 0 || !m_factory || !m_isoFlows) return result;
  const double res = m_factory->GetResolution(0);
  // Taken before any lengthening, for the fallback at the end.
  const QVRTqmSegmentMasks masks = m_grdMasks;
  bool lengthened = false;
  for (int h : isos.Vector()) {
    // Looks for closed border flows that were handed in but are no longer in the kept list, which
    // means the intersection dropped them.
    if (!IsIsoBorderSeeded(h) || m_isoKept.Locate(h) || !m_isoFlows->HasFlowSlot(h) ||
        !IsFlowClosed(res, h, *m_isoFlows))
      continue;
    if (ReachClosedBorderIsoFlow(h, gradients)) lengthened = true;
  }
  if (!lengthened) return result;
  // The gradient masks are left out on purpose: the second run needs the lengthened ones, and only
  // the fallback puts the old ones back.
  auto restore = [&] {
    m_grdKept = gradients;
    m_isoKept = isos;
    m_constraintKept = constraints;
    m_nodeFlags = nodeFlags;
  };
  restore();
  if (IntersectKeptFlows() == 0) return 0;
  // The lengthened flows do not cross: the selection as handed in stands.
  m_grdMasks = masks;
  restore();
  // The failed attempt has worked on the kept lists and node flags, so the first result is
  // produced again by a third run instead of being returned from memory.
  return IntersectKeptFlows();
}

int QVRTqmBaseMeshGeneration::IntersectKeptFlows() {
  // The input points to the member lists and flags, so flows dropped by the intersection disappear
  // from the kept lists of this object.
  QVRTqmIntersectionInput input;
  input.factory = m_factory;
  input.polygon = m_polygon;
  input.tolerance = m_tolerance;
  input.triangleCount = m_triangleCount;
  // Without masks every segment of a kept flow counts.
  input.families[QVRTqmIntersectGradient] = {m_grdFlows, &m_grdKept, m_grdMasks.empty() ? nullptr : &m_grdMasks};
  input.families[QVRTqmIntersectIso] = {m_isoFlows, &m_isoKept, m_isoMasks.empty() ? nullptr : &m_isoMasks};
  // Constraint flows have no masks, so each kept one counts over its whole length.
  input.families[QVRTqmIntersectConstraint] = {m_constraintFlows, &m_constraintKept, nullptr};
  input.holeFillFlags = &m_holeFillFlags;
  input.nodeFlags = &m_nodeFlags;
  input.scanFlags = &m_scanFlags;
  QVRTqmFlowIntersection intersection(input, m_nodes);
  return intersection.RunIntersection();
}

int QVRTqmBaseMeshGeneration::RunCreateBaseMesh(bool withMapping) {
  QVRStartLibServices();
  QVRResetTimes(kCreationTimer);
  const int created = BuildBaseMesh();
  if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut()) {
    double wall = 0.0, cpu = 0.0;
    QVRGetTimes(kCreationTimer, wall, cpu);
    *out << "\n" << " Time for Creation BaseMesh  = " << wall / 1000.0 << "\n" << "\n";
  }
  // With the mapping step, the returned code is that of the mapping, not that of the build.
  if (withMapping && m_mappingEnabled) return ComputeP2QMapping();
  return created;
}

int QVRTqmBaseMeshGeneration::RunComputeP2QMappingOperator() {
  // Disabled mapping returns 0, the same as success. A failure is reduced to 1, and the actual
  // diagnostic appears only in the printed message.
  if (!m_mappingEnabled) return 0;
  const int diag = ComputeP2QMapping();
  if (diag == 0) return 0;
  QVRTqmP2QAlwaysOut() << "@@@@ Erreur dans QVRTqmBaseMeshGeneration::RunComputeP2QMappingOperator(), Diag = "
                       << ToString(static_cast<QVRDylDiag>(diag)) << "\n";
  return 1;
}
