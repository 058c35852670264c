#include "QVRTqmImposeNbFlows.h"

#include "QVRTqmFlowGeometry.h"
#include "QVRTqmP2QPrint.h"
#include "QVRTqmSwitches.h"

#include "QVRFyrPolygon.h"
#include "QVRIPolyMesh.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace {

bool Contains(const QVRRawCollint& list, int value) { return list.Locate(value) != 0; }

// Holds the polygon's poly-mesh view for one add or remove.
class PolyMeshScope {
public:
  PolyMeshScope(QVRFyrPolygon* polygon, QVRIPolyMesh*& view) : m_view(view) {
    m_view = nullptr;
    if (polygon && !polygon->GetPolyMesh(m_view)) m_view = nullptr;
  }
  ~PolyMeshScope() {
    if (m_view) m_view->Release();
    m_view = nullptr;
  }
  PolyMeshScope(const PolyMeshScope&) = delete;
  PolyMeshScope& operator=(const PolyMeshScope&) = delete;

private:
  QVRIPolyMesh*& m_view;
};

}  // namespace

void QVRTqmImposeNbFlows::AddFlow(int code, const QVRTqmFlowSet& added, int hint) {
  AddFlowToTables(FamilyOf(code), added, hint);
}

void QVRTqmImposeNbFlows::RemoveFlow(int code, const double point[3]) {
  if (point) RemoveFlowFromTables(FamilyOf(code), point);
}

void QVRTqmImposeNbFlows::SetTypeValues(int code, const QVRRawColldouble& points, unsigned char flag) {
  Family& family = FamilyOf(code);
  family.typeValues = points;
  family.typeValuesFlag = flag;
}

// Back to the snapshots of the count runs. Flows added since stay in the set under their numbers
// (the per-triangle lists name them), unlisted and with empty masks, so that later additions
// never reuse their numbers.
void QVRTqmImposeNbFlows::ResetFlows() {
  for (Family& family : m_families) {
    ClearResults(family);
    family.kept = family.snapshotList;
    family.masks = ZeroMasks(family);
    int copied = std::min(family.snapshotCount, static_cast<int>(family.snapshotMasks.size()));
    for (int f = 0; f < copied && f < static_cast<int>(family.masks.size()); ++f)
      if (family.snapshotMasks[f].Size() == family.masks[f].Size()) family.masks[f] = family.snapshotMasks[f];
  }
}

void QVRTqmImposeNbFlows::RemoveFlows(int code, const QVRRawCollint& flows) {
  Family& family = FamilyOf(code);
  for (int f : flows.Vector())
    if (!Contains(family.seeds, f)) family.kept.RemoveValue(f);
  if (family.typeValuesFlag) MergeFlowsAtTypeValues(family);
  // An iso family left with a single flow gets back the middle flow of the list.
  if (family.code != 1 && family.kept.Size() == 1 && flows.Size() >= 2) {
    int middle = flows[flows.Size() / 2];
    if (middle >= 0) family.kept.Append(middle);
  }
}

// ---------------------------------------------------------------------------------------------
// Adding flows.

void QVRTqmImposeNbFlows::AddFlowToTables(Family& family, const QVRTqmFlowSet& added, int hint) {
  QVRTqmFlowSet& set = *family.flows;
  const int n = FlowCount(family);
  const int m = std::min(added.count, std::min(added.GetNbFlowSlots(), static_cast<int>(added.triangles.size())));
  if (m <= 0) return;
  QVRTqmSegmentMasks masks = family.masks;
  masks.resize(n + m);
  for (int k = 0; k < m; ++k) {
    masks[n + k].SetSize(added.triangles[k].Size());
    for (int& entry : masks[n + k].Vector()) entry = 1;
  }
  PolyMeshScope polyMesh(m_polygon, m_polyMesh);
  std::vector<std::pair<int, int>> orientation;
  for (int k = 0; k < m; ++k) {
    if (added.triangles[k].IsEmpty()) continue;
    int p = OrderedPlace(family, added.triangles[k], n, hint);
    if (p < 0) {
      if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut()) *out << " AddFlow : On n'a pas trouve le flux " << "\n";
      continue;
    }
    int neighbour = -1;
    if (!PlaceInKeptList(family, n + k, p, neighbour)) continue;
    orientation.emplace_back(neighbour, n + k);
    RegisterAddedFlow(set, added, k, n + k);
  }
  set.EnsureFlowSlot(n + m - 1);
  for (int k = 0; k < m; ++k) {
    set.points[n + k] = added.points[k];
    set.triangles[n + k] = added.triangles[k];
  }
  set.count = n + m;
  family.masks.swap(masks);
  family.sampleTrees.resize(n + m);
  for (const auto& [neighbour, e] : orientation)
    if (AreFlowsOpposed(family, neighbour, e)) ReverseFamilyFlow(family, e);
}

// The position of the ordered list next to which a new flow goes: that of the hint when one is
// given (0 when it is not listed), else that of the first old flow met along the new flow's
// triangles, else, in the fitting mode, the nearest one by a breadth-first search; -1 for none.
int QVRTqmImposeNbFlows::OrderedPlace(const Family& family, const QVRRawCollint& triangles, int oldCount,
                                      int hint) const {
  const QVRRawCollint& ordered = family.ordered;
  if (hint >= 0) return ordered.Locate(hint);
  std::unordered_map<int, int> firstPosition;
  for (int i = ordered.Size(); i >= 1; --i)
    if (ordered[i] >= 0 && ordered[i] < oldCount) firstPosition[ordered[i]] = i;
  for (int i = 1; i <= triangles.Size(); ++i) {
    int p = -1;
    for (int g : SegmentFlows(family, triangles[i]).Vector()) {
      auto it = firstPosition.find(g);
      if (it != firstPosition.end() && (p < 0 || it->second < p)) p = it->second;
    }
    if (p >= 0) return p;
  }
  if (!m_fittingMode) return -1;
  int start = std::max(static_cast<int>(triangles.Size() * 0.5), 1);
  int found = PlaceByBreadthFirst(family, triangles[start], oldCount, ordered);
  return found > 0 ? found : -1;
}

// Inserts flow e into the ordered list after position p and into the kept list before the first
// kept flow that follows it there (else after the last kept flow before it), never before a
// first seed flow nor after a last one. `neighbour` gets the kept flow next to which it went.
// False when the kept list has no place for it.
bool QVRTqmImposeNbFlows::PlaceInKeptList(Family& family, int e, int p, int& neighbour) {
  QVRRawCollint& ordered = family.ordered;
  QVRRawCollint& kept = family.kept;
  int v = -1;
  for (int i = p + 1; i <= ordered.Size() && v < 0; ++i)
    if (ordered[i] >= 0)
      if (int s = kept.Locate(ordered[i])) v = s - 1;
  int s = 0;
  if (v < 0) {
    for (int i = std::min(p - 1, ordered.Size()); i >= 1 && !s; --i)
      if (ordered[i] >= 0) s = kept.Locate(ordered[i]);
    if (!s) {
      if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut()) *out << " PROBLEME DE LOCALISATION " << "\n";
      return false;
    }
  }
  ordered.InsertAt(std::clamp(p + 1, 1, ordered.Size() + 1), e);
  if (v < 0) {
    if (s == 1 && kept.Size() > 1) return false;
    v = s == kept.Size() ? s - 1 : s;
  }
  int next = v == 0 ? kept[1] : (v == kept.Size() ? kept[v] : kept[v + 1]);
  if (v == 0 && Contains(family.seeds, next)) {
    if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut())
      *out << " num_1 non definie : " << 0 << "         " << kept.Size() << "\n";
    v = 1;
  } else if (v == kept.Size() - 1 && Contains(family.seeds, next)) {
    if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut())
      *out << " num_1 non definie : " << v << "         " << kept.Size() << "\n";
    --v;
  }
  int ins = v + 1;
  if (ins < 1 || ins > kept.Size()) {
    if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut()) *out << " Taille depassee " << "\n";
    ins = std::clamp(ins, 1, kept.Size() + 1);
  }
  neighbour = kept[std::min(ins, kept.Size())];
  kept.InsertAt(ins, e);
  return true;
}

// Registers new flow k of `added` as flow e of the set: its own entries of the per-triangle lists
// of each of its triangles, with their segments.
void QVRTqmImposeNbFlows::RegisterAddedFlow(QVRTqmFlowSet& set, const QVRTqmFlowSet& added, int k, int e) const {
  std::unordered_set<int> done;
  for (int t : added.triangles[k].Vector()) {
    if (!done.insert(t).second || !set.HasTriangle(t) || t > static_cast<int>(added.segmentFlows.size())) continue;
    const QVRRawCollint& first = added.segmentFlows[t - 1];
    const QVRRawColldouble& segments = added.segments[t - 1];
    for (int j = 1; j <= first.Size(); ++j) {
      if (first[j] != k || 6 * j > segments.Size()) continue;
      set.segmentFlows[t - 1].Append(e);
      for (int c = 6 * j - 5; c <= 6 * j; ++c) set.segments[t - 1].Append(segments[c]);
    }
    if (t <= static_cast<int>(added.flowsPerTriangle.size()))
      for (int g : added.flowsPerTriangle[t - 1].Vector())
        if (g == k) set.flowsPerTriangle[t - 1].Append(e);
  }
}

// Breadth-first search over edge neighbours from `start`: the smallest position of the ordered
// list held by an old flow (number below `oldCount`) crossing a triangle reached first. 0 when
// none is found.
int QVRTqmImposeNbFlows::PlaceByBreadthFirst(const Family& family, int start, int oldCount,
                                             const QVRRawCollint& ordered) const {
  if (!m_polyMesh || start < 1) return 0;
  std::unordered_map<int, int> firstPosition;
  for (int i = ordered.Size(); i >= 1; --i)
    if (ordered[i] >= 0 && ordered[i] < oldCount) firstPosition[ordered[i]] = i;
  int triangleBound = m_polygon ? m_polygon->GetNbTriangles(true) : 0;
  int best = 0;
  std::unordered_set<int> visited{start};
  std::deque<int> queue{start};
  while (!queue.empty()) {
    int t = queue.front();
    queue.pop_front();
    int candidate = 0;
    for (int g : SegmentFlows(family, t).Vector()) {
      auto it = firstPosition.find(g);
      if (it != firstPosition.end() && (!candidate || it->second < candidate)) candidate = it->second;
    }
    if (candidate) {
      if (candidate <= triangleBound && (!best || candidate < best)) best = candidate;
      continue;
    }
    int v[3], nb[3] = {0, 0, 0};
    if (!m_polyMesh->GetTriangleNeighbours(t, v, nb)) continue;
    for (int u : nb)
      if (u != 0 && visited.insert(u).second) queue.push_back(u);
  }
  return best;
}

// ---------------------------------------------------------------------------------------------
// Removing flows.

void QVRTqmImposeNbFlows::RemoveFlowFromTables(Family& family, const double point[3]) {
  if (!m_polygon) return;
  PolyMeshScope polyMesh(m_polygon, m_polyMesh);
  QVRMathPoint x(point), y;
  int kind = -1, first = -1, second = -1;
  if (m_polygon->ProjectPoint(y, x, kind, first, second, 0.0) < 0 || kind < 0) return;
  QVRRawCollint candidates;
  if (kind == 0) {
    m_polygon->GetTrianglesAroundVertex(first, candidates);
  } else if (kind == 1) {
    int t1 = 0, t2 = 0;
    m_polygon->GetTrianglesAroundEdge(first, second, t1, t2);
    for (int t : {t1, t2})
      if (t) candidates.Append(t);
  } else {
    candidates.Append(first);
  }
  QVRRawCollint& kept = family.kept;
  double scale = m_tolerance > 0.0 ? m_tolerance : 1.0;
  double best = std::numeric_limits<double>::infinity();
  int target = -1;
  for (int t : candidates.Vector()) {
    for (int g : kept.Vector()) {
      int position = g >= 0 ? Triangles(family, g).Locate(t) : 0;
      if (!position) continue;
      double d = PointSegmentSquareDistance(scale, y, PointOf(family, g, 2 * position - 1), PointOf(family, g, 2 * position));
      if (d < best) {
        best = d;
        target = g;
      }
      break;
    }
  }
  if (target < 0 && m_fittingMode) {
    for (int t : candidates.Vector()) {
      int position = PlaceByBreadthFirst(family, t, FlowCount(family), family.ordered);
      if (position < 1 || position > family.ordered.Size()) continue;
      if (family.ordered[position] < 0) break;
      target = family.ordered[position];
      break;
    }
  }
  if (target < 0 || !kept.RemoveValue(target))
    if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut()) *out << " RemoveFlow : On n'a pas trouve le flux " << "\n";
}

// Joins consecutive kept flows whose ends lie on the imposed points (type values): the pair's
// ends are made to meet and the first flow of the pair is dropped from the kept list.
void QVRTqmImposeNbFlows::MergeFlowsAtTypeValues(Family& family) {
  QVRRawCollint& kept = family.kept;
  if (kept.Size() <= 1 || family.seeds.Size() != 2) return;
  double limit = 10.0 * m_resolution;
  auto setPoint = [&](int f, int u, const QVRMathPoint& p) {
    QVRRawColldouble& list = family.flows->points[f];
    for (int c = 0; c < 3; ++c) list[3 * u - 2 + c] = p[c];
    DropSampleTree(family, f);
  };
  QVRRawCollint recorded;
  for (int i = 1; i < kept.Size(); ++i) {
    int a = kept[i], b = kept[i + 1];
    if (a < 0 || b < 0 || Contains(family.seeds, a) || Contains(family.seeds, b)) continue;
    if (IsFlowClosed(m_resolution, a, *family.flows) || IsFlowClosed(m_resolution, b, *family.flows)) continue;
    int na = NbPoints(family, a), nb = NbPoints(family, b);
    if (na == 0 || nb == 0) continue;
    QVRMathPoint a0 = PointOf(family, a, 1), a1 = PointOf(family, a, na);
    bool snapA0 = SnapToTypeValue(family, a0), snapA1 = SnapToTypeValue(family, a1);
    if (!snapA0 && !snapA1) continue;
    QVRMathPoint b0 = PointOf(family, b, 1), b1 = PointOf(family, b, nb);
    bool snapB0 = SnapToTypeValue(family, b0), snapB1 = SnapToTypeValue(family, b1);
    if (!snapB0 && !snapB1) continue;
    if (snapA0 && snapB1) {
      if (a1.DistanceTo(b1) < limit && a0.DistanceTo(b0) < limit) {
        setPoint(a, na, b1);
        setPoint(b, 1, a0);
        recorded.Append(a);
      }
    } else if (snapA1 && snapB0) {
      if (a0.DistanceTo(b0) < limit && a1.DistanceTo(b1) < limit) {
        setPoint(a, 1, b0);
        setPoint(b, nb, a1);
        recorded.Append(a);
      }
    }
  }
  for (int f : recorded.Vector()) kept.RemoveValue(f);
}

bool QVRTqmImposeNbFlows::SnapToTypeValue(const Family& family, QVRMathPoint& p) const {
  const QVRRawColldouble& values = family.typeValues;
  for (int i = 1; i + 2 <= values.Size(); i += 3) {
    QVRMathPoint v(values[i], values[i + 1], values[i + 2]);
    if (v.SquareDistanceTo(p) <= m_squareResolution) {
      p = v;
      return true;
    }
  }
  return false;
}
