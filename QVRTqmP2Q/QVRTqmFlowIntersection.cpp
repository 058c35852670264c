/*
 * Finds the nodes where flow lines of three families cross and strings them along each flow.
 * IntersectFlows is one pass: PrepareFamilies indexes the kept flows, then each family in turn is
 * swept against the other two. Within a sweep, the crossings on one segment gather in LocalNodes,
 * and MergeLocalNodes orders them and matches them with existing nodes through FindNode or adds
 * them through CreateNode. Swept flows that gather fewer than two nodes are rejected;
 * RunIntersection drops them and repeats the pass once. The grid depends on m_resolution, which
 * must stay the same through a pass.
 */
#include "QVRTqmFlowIntersection.h"

#include "QVRTqmFlowGeometry.h"
#include "QVRTqmP2QPrint.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmSwitches.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRTimes.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

// An entry with this value in a kept list is no flow; its slot in nodeLists stays empty so that
// list positions still match.
constexpr int kSeparator = -99;
constexpr int kTimerSlot = 7;

// Key of a (flow, triangle) pair.
std::uint64_t PairKey(int f, int t) {
  // The cast through 32 bits keeps a negative t from spreading its sign over the half that holds
  // f.
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(f)) << 32) | static_cast<std::uint32_t>(t);
}

QVRMathPoint AsFloatPoint(const QVRMathPoint& p) {
  return QVRMathPoint(static_cast<float>(p.x()), static_cast<float>(p.y()), static_cast<float>(p.z()));
}

}  // namespace

void QVRTqmIntersectionNodes::Clear() {
  coordinates.RemoveAll();
  records.RemoveAll();
  for (std::vector<QVRRawCollint>& lists : nodeLists) lists.clear();
  constraintMarks.clear();
  holeFillMarks.RemoveAll();
  for (QVRRawCollint& list : rejected) list.RemoveAll();
}

QVRTqmFlowIntersection::QVRTqmFlowIntersection(const QVRTqmIntersectionInput& input, QVRTqmIntersectionNodes& nodes)
    : m_input(input), m_nodes(nodes) {}

int QVRTqmFlowIntersection::RunIntersection() {
  QVRFyrPolygon* polygon = m_input.polygon;
  if (!polygon) return 1;
  QVRTqmPolygonSession session(polygon);
  QVRStartLibServices();
  QVRResetTimes(kTimerSlot);
  int result = IntersectFlows();
  if (result > 0) return result;

  bool rejected = false;
  for (const QVRRawCollint& list : m_nodes.rejected) rejected = rejected || !list.IsEmpty();
  if (rejected) {
    // Rejected flows leave the kept lists, and the node flags of their triangles are reset. A
    // triangle shared with a remaining flow is flagged again if the second pass makes a node
    // there.
    for (int family = 0; family < 3; ++family) {
      const QVRTqmIntersectionFamily& fam = m_input.families[family];
      const QVRRawCollint dropped = m_nodes.rejected[family];
      for (int f : dropped.Vector()) {
        if (!fam.kept || !fam.kept->RemoveValue(f)) continue;
        if (!m_input.nodeFlags || !fam.flows || !fam.flows->HasFlowSlot(f)) continue;
        for (int t : fam.flows->triangles[f].Vector())
          if (t >= 1 && t <= static_cast<int>(m_input.nodeFlags->size())) (*m_input.nodeFlags)[t - 1] = 0;
      }
    }
    // Node numbers start again from 1, since the pass clears nodes and grid. Flows rejected this
    // time are listed in m_nodes.rejected but stay in the kept lists.
    result = IntersectFlows();
    if (result > 0) return result;
  }
  if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut()) {
    double elapsed = 0.0, cpu = 0.0;
    QVRGetTimes(kTimerSlot, elapsed, cpu);
    *out << "\n" << " Time for Intersection - FlowLines  = " << elapsed / 1000.0 << "\n" << "\n";
  }
  return 0;
}

int QVRTqmFlowIntersection::IntersectFlows() {
  m_nodes.Clear();
  m_grid.clear();
  PrepareFamilies();
  for (int family = 0; family < 3; ++family) {
    const QVRRawCollint* kept = m_input.families[family].kept;
    int entries = kept ? kept->Size() : 0;
    // The first two families must have flows; the third may be empty.
    if (family < 2 && entries == 0) return 1;
    m_nodes.nodeLists[family].assign(entries, QVRRawCollint());
  }
  QVRRawCollint newGradientIso;
  // Each pair holds the type for the first family crossed, then for the second: the gradient sweep
  // makes 1 against iso and 2 against constraint.
  const int gradientTypes[2] = {1, 2};
  const int isoTypes[2] = {4, 3};
  const int constraintTypes[2] = {5, 6};
  IntersectFlowFamilies(gradientTypes, QVRTqmIntersectGradient, QVRTqmIntersectIso, QVRTqmIntersectConstraint,
                        &newGradientIso);
  IntersectFlowFamilies(isoTypes, QVRTqmIntersectIso, QVRTqmIntersectConstraint, QVRTqmIntersectGradient, nullptr);
  IntersectFlowFamilies(constraintTypes, QVRTqmIntersectConstraint, QVRTqmIntersectGradient, QVRTqmIntersectIso,
                        nullptr);
  int count = m_nodes.GetNbNodes();
  if (count == 0) return 1;

  m_nodes.constraintMarks.assign(count, 0);
  std::unordered_set<int> madeByGradient(newGradientIso.Vector().begin(), newGradientIso.Vector().end());
  // Marks are 0 for nodes off the constraint flows, 2 for nodes on them that were created in the
  // gradient sweep from a crossing with an iso flow, and 1 for the others on them.
  for (const QVRRawCollint& list : m_nodes.nodeLists[QVRTqmIntersectConstraint])
    for (int n : list.Vector())
      if (n >= 1 && n <= count) m_nodes.constraintMarks[n - 1] = madeByGradient.count(n) ? 2 : 1;
  if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut()) {
    const int w = m_nodes.recordWidth;
    for (int n = 1; n <= count; ++n) {
      int type = m_nodes.records[w * (n - 1) + 1];
      // Types 3, 5 and 6 pair families that an earlier sweep has already compared, so the node
      // would normally exist by then. A record of such a type means that no node was found within
      // the resolution.
      if (type == 3 || type >= 5)
        *out << " PROBLEME INTERSECTION " << type << "              "
             << m_nodes.records[w * (n - 1) + 2] << "              "
             << m_nodes.records[w * (n - 1) + 3] << "\n";
    }
  }
  return 0;
}

// Kept-list membership and the first position of each triangle in each kept flow, once per pass.
void QVRTqmFlowIntersection::PrepareFamilies() {
  for (int family = 0; family < 3; ++family) {
    const QVRTqmIntersectionFamily& fam = m_input.families[family];
    m_kept[family].assign(fam.flows ? fam.flows->GetNbFlowSlots() : 0, 0);
    m_firstPosition[family].clear();
    if (!fam.kept || !fam.flows) continue;
    for (int f : fam.kept->Vector()) {
      if (!fam.flows->HasFlowSlot(f) || m_kept[family][f]) continue;
      m_kept[family][f] = 1;
      const QVRRawCollint& triangles = fam.flows->triangles[f];
      // emplace keeps the first position of a repeated triangle: 7, 9, 7 yields 1 for 7 and 2 for
      // 9. Positions start at 1, which lets FirstPosition use 0 for absent.
      for (int k = 1; k <= triangles.Size(); ++k) m_firstPosition[family].emplace(PairKey(f, triangles[k]), k);
    }
  }
}

bool QVRTqmFlowIntersection::IsKept(int family, int f) const {
  return f >= 0 && f < static_cast<int>(m_kept[family].size()) && m_kept[family][f];
}

int QVRTqmFlowIntersection::FirstPosition(int family, int f, int t) const {
  auto it = m_firstPosition[family].find(PairKey(f, t));
  return it == m_firstPosition[family].end() ? 0 : it->second;
}

bool QVRTqmFlowIntersection::IsSegmentUsed(int family, int f, int k) const {
  const QVRTqmSegmentMasks* masks = family == QVRTqmIntersectConstraint ? nullptr : m_input.families[family].masks;
  return !masks || QVRTqmIsSegmentKept(*masks, f, k);
}

bool QVRTqmFlowIntersection::GetSegment(int family, int f, int k, double segment[6]) const {
  const QVRTqmFlowSetPtr& flows = m_input.families[family].flows;
  if (!flows || !flows->HasFlowSlot(f) || k < 1 || 6 * k > flows->points[f].Size()) return false;
  const QVRRawColldouble& points = flows->points[f];
  // Positions start at 1, so segment 2 is read from 7 to 12.
  for (int c = 0; c < 6; ++c) segment[c] = points[6 * k - 5 + c];
  return true;
}

// ---------------------------------------------------------------------------------------------
// One sweep: the kept flows of family x against those of y, then z.

void QVRTqmFlowIntersection::IntersectFlowFamilies(const int types[2], int x, int y, int z,
                                                   QVRRawCollint* newGradientIso) {
  const QVRTqmIntersectionFamily& fx = m_input.families[x];
  if (!m_input.factory || !fx.kept || fx.kept->IsEmpty() || !fx.flows) return;
  m_resolution = m_input.factory->GetResolution(0);
  // The length under which a segment is skipped; with a resolution of 10 it is 0.3. For a positive
  // resolution the skip also keeps MergeLocalNodes from dividing by a zero length.
  const double tol = 0.03 * m_resolution;
  const bool hasY = m_input.families[y].kept && !m_input.families[y].kept->IsEmpty();
  const bool hasZ = m_input.families[z].kept && !m_input.families[z].kept->IsEmpty();
  for (int i = 1; i <= fx.kept->Size(); ++i) {
    int f = (*fx.kept)[i];
    if (f == kSeparator || !fx.flows->HasFlowSlot(f) || fx.flows->points[f].Size() < 6) continue;
    const QVRRawColldouble& points = fx.flows->points[f];
    const QVRRawCollint& triangles = fx.flows->triangles[f];
    int n = points.Size() / 3;
    QVRMathPoint first(points[1], points[2], points[3]), last(points[3 * n - 2], points[3 * n - 1], points[3 * n]);
    bool closed = first.SquareDistanceTo(last) < m_resolution * m_resolution;
    QVRRawCollint& list = m_nodes.nodeLists[x][i - 1];
    std::unordered_set<int> inList;
    int counted = 0;
    for (int k = 1; k <= triangles.Size(); ++k) {
      int t = triangles[k];
      double segment[6];
      if (!IsSegmentUsed(x, f, k) || !GetSegment(x, f, k, segment)) continue;
      QVRMathPoint p(segment), q(segment + 3);
      double length2 = p.SquareDistanceTo(q);
      if (length2 < tol * tol) {
        if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut()) *out << " On rentre dans tol6 " << "\n";
        continue;
      }
      LocalNodes local;
      // Both families share local, so a crossing with z closer than the resolution to one already
      // found with y is dropped by CrossFamily. nY marks where the nodes of y end.
      if (hasY) {
        CrossFamily(types[0], f, t, segment, y, true, local);
        IntersectFlowsAtTriangleVertices(types[0], t, f, x, y, local);
      }
      const int nY = static_cast<int>(local.points.size());
      if (hasZ) {
        CrossFamily(types[1], f, t, segment, z, false, local);
        IntersectFlowsAtTriangleVertices(types[1], t, f, x, z, local);
      }
      if (!local.points.empty())
        counted += MergeLocalNodes(local, p, std::sqrt(length2), t, nY, list, inList, newGradientIso);
    }
    // A closed flow ends on its first node again. The repeat is not counted, so a ring of nodes 4,
    // 5, 6 is listed as 4, 5, 6, 4 and counts 3.
    if (closed && list.Size() >= 3) list.Append(list[1]);
    if (counted < 2) {
      if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut()) *out << " Pb Intersection : Flow To Remove = " << f << "\n";
      m_nodes.rejected[x].Append(f);
    }
  }
}

// The local nodes of a segment starting at p, in their order along it, join the flow's list:
// an existing node closer than the resolution is taken (once), otherwise a node is made in
// triangle t. Nodes made from the first family crossed (local index up to nY) are listed as
// gradient-iso nodes in the gradient sweep. Returns the number of nodes the list gained.
int QVRTqmFlowIntersection::MergeLocalNodes(const LocalNodes& local, const QVRMathPoint& p, double length, int t,
                                            int nY, QVRRawCollint& list, std::unordered_set<int>& inList,
                                            QVRRawCollint* newGradientIso) {
  const int m = static_cast<int>(local.points.size());
  QVRRawCollint items;
  std::vector<double> keys(m);
  for (int j = 0; j < m; ++j) {
    items.Append(j + 1);
    keys[j] = local.points[j].DistanceTo(p) / length;
  }
  QVRRawCollint order;
  QVRRawColldouble sortedKeys;
  // Local nodes come in the order they were found, not along the flow, so they are sorted by
  // distance from p. The sort returns local numbers, which still index records and compare with
  // nY.
  SortItemsByKey(1, items, m, keys.data(), order, sortedKeys);
  int counted = 0;
  for (int j : order.Vector()) {
    const QVRMathPoint& c = local.points[j - 1];
    int node = FindNode(c);
    if (!node) {
      node = CreateNode(c, &local.records[4 * (j - 1)], t);
      if (newGradientIso && j <= nY) newGradientIso->Append(node);
    }
    // Neighbouring segments can reach the same node at their shared end; the set lets the flow
    // list it once.
    if (inList.insert(node).second) {
      list.Append(node);
      ++counted;
    }
  }
  return counted;
}

// The crossings of segment (f, k) of family x in triangle t with the kept flows of family y that
// have a segment there. A flow passing twice through t also offers its next segments: p + 1 and
// p + 2 against the first family crossed, p + 2 against the second.
void QVRTqmFlowIntersection::CrossFamily(int type, int f, int t, const double segment[6], int y, bool secondNext,
                                         LocalNodes& local) {
  const QVRTqmIntersectionFamily& fy = m_input.families[y];
  if (!fy.flows || !fy.flows->HasTriangle(t)) return;
  const QVRRawCollint& entries = fy.flows->segmentFlows[t - 1];
  // Serves as the divisor of the coordinates inside IntersectFlowSegments; the allowed gap between
  // the two lines is the resolution.
  double scale = m_input.tolerance > 0.0 ? m_input.tolerance : 1.0;
  int scanTriangle = IsTriangleOnScanSet(t) ? 1 : 0;
  for (int j = 1; j <= entries.Size(); ++j) {
    int g = entries[j];
    if (!IsKept(y, g)) continue;
    // Repeated entries of g all start from its first position in t, so a crossing can turn up
    // twice. The test against local nodes removes the repeat.
    int p = FirstPosition(y, g, t);
    if (!p || !IsSegmentUsed(y, g, p)) continue;
    int segments = fy.flows->points[g].Size() / 6;
    int candidates[3] = {p, 0, 0};
    if (j < entries.Size() && entries[j + 1] == g) {
      candidates[1] = secondNext ? p + 1 : p + 2;
      candidates[2] = secondNext ? p + 2 : 0;
    }
    for (int c : candidates) {
      double other[6];
      if (c < 1 || c > segments || !GetSegment(y, g, c, other)) continue;
      QVRMathPoint crossing;
      if (!IntersectFlowSegments(scale, segment, other, m_resolution, crossing)) continue;
      if (HasLocalNodeWithin(local, AsFloatPoint(crossing), m_resolution)) continue;
      AddLocalNode(local, crossing, type, f, g, scanTriangle);
    }
  }
}

// Crossings on a polygon vertex: flow f's segment (its first in t) ends at a vertex of t where a
// kept flow of family y also has a segment end.
void QVRTqmFlowIntersection::IntersectFlowsAtTriangleVertices(int type, int t, int f, int x, int y,
                                                              LocalNodes& local) {
  QVRFyrPolygon* polygon = m_input.polygon;
  const QVRTqmIntersectionFamily& fx = m_input.families[x];
  const QVRTqmIntersectionFamily& fy = m_input.families[y];
  if (!polygon || !m_input.factory || !fx.kept || fx.kept->IsEmpty() || !fy.kept || fy.kept->IsEmpty() ||
      !IsKept(x, f) || !fy.flows)
    return;
  int v[3] = {0, 0, 0};
  if (!polygon->GetTriangle(t, v)) return;
  int p = FirstPosition(x, f, t);
  double segment[6];
  if (!p || !IsSegmentUsed(x, f, p) || !GetSegment(x, f, p, segment)) return;
  // Touching a vertex is judged with three percent of the resolution, far tighter than the merging
  // of crossings.
  const double tol = 0.03 * m_resolution;
  const double tol2 = tol * tol;
  QVRMathPoint start(segment), end(segment + 3);
  QVRRawCollint around;
  for (int corner : v) {
    QVRMathPoint vertex;
    if (!polygon->GetVertexCoordinates(corner, vertex)) continue;
    if (vertex.SquareDistanceTo(start) > tol2 && vertex.SquareDistanceTo(end) > tol2) continue;
    // Another flow may reach this vertex through a neighbouring triangle, which CrossFamily does
    // not look at when it works on t. So the triangles around the vertex are searched, and the
    // first match ends the search.
    polygon->GetTrianglesAroundVertex(corner, around);
    bool matched = false;
    for (int u : around.Vector()) {
      if (matched) break;
      if (!fy.flows->HasTriangle(u)) continue;
      for (int g : fy.flows->segmentFlows[u - 1].Vector()) {
        int q = IsKept(y, g) ? FirstPosition(y, g, u) : 0;
        double other[6];
        if (!q || !IsSegmentUsed(y, g, q) || !GetSegment(y, g, q, other)) continue;
        if (vertex.SquareDistanceTo(QVRMathPoint(other)) > tol2 && vertex.SquareDistanceTo(QVRMathPoint(other + 3)) > tol2)
          continue;
        if (!HasLocalNodeWithin(local, AsFloatPoint(vertex), tol))
          AddLocalNode(local, vertex, type, f, g, IsTriangleOnScanSet(u) ? 1 : 0);
        // Set even when the node was already there, so one corner adds at most one local node per
        // call.
        matched = true;
        break;
      }
    }
  }
}

void QVRTqmFlowIntersection::AddLocalNode(LocalNodes& local, const QVRMathPoint& p, int type, int f, int g,
                                          int scanFlag) const {
  // Points are rounded before they are stored, and callers round before they compare. Four
  // integers go with each point, which fixes the 4 * (j - 1) offset in MergeLocalNodes.
  local.points.push_back(AsFloatPoint(p));
  local.records.insert(local.records.end(), {type, f, g, scanFlag});
}

bool QVRTqmFlowIntersection::HasLocalNodeWithin(const LocalNodes& local, const QVRMathPoint& p, double distance) const {
  for (const QVRMathPoint& node : local.points)
    if (node.SquareDistanceTo(p) < distance * distance) return true;
  return false;
}

bool QVRTqmFlowIntersection::IsTriangleOnScanSet(int t) const {
  if (t < 1 || t > m_input.triangleCount || !m_input.polygon || !m_input.scanFlags) return false;
  int v[3] = {0, 0, 0};
  if (!m_input.polygon->GetTriangle(t, v)) return false;
  const std::vector<int>& flags = *m_input.scanFlags;
  int on = 0;
  for (int corner : v)
    if (corner >= 0 && corner < static_cast<int>(flags.size()) && flags[corner] == 1) ++on;
  // Two flagged corners are enough, that is, both ends of one edge.
  return on >= 2;
}

// ---------------------------------------------------------------------------------------------
// Nodes. An existing node closer than the resolution is reused: the grid answers with the
// lowest-numbered such node, as a scan of all nodes in number order would. Its cells are twice
// the resolution wide, so that the ball of the resolution around a point meets at most two
// cells along each axis: the point's own and the neighbour on its nearer side.

namespace {

// Cell index of a coordinate and the neighbour on the side nearer to it (-1 or +1). Non-finite
// or huge coordinates fall in cell 0.
std::int64_t CellIndex(double c, double width, int& nearSide) {
  double scaled = c / width;
  double cell = std::floor(scaled);
  // The limit lies below 2^63, so the cast and the later step of one cell cannot overflow.
  if (!std::isfinite(cell) || std::fabs(cell) >= 4.0e18) {
    nearSide = 1;
    return 0;
  }
  // At width 2, c = 4.5 lies a quarter into cell 2 and looks to cell 1; c = 5 lies halfway and
  // looks to cell 3.
  nearSide = scaled - cell < 0.5 ? -1 : 1;
  return static_cast<std::int64_t>(cell);
}

}  // namespace

// Cells wrap every 2^21 along each axis: distant cells may share a key, which only costs a
// distance test.
QVRTqmFlowIntersection::CellKey QVRTqmFlowIntersection::Cell(const QVRMathPoint& p, int dx, int dy, int dz) const {
  const double width = 2.0 * m_resolution;
  int side[3];
  std::uint64_t index[3];
  const int offset[3] = {dx, dy, dz};
  // Three 21-bit indices fill 63 bits of the key. The unsigned cast lets the mask wrap negative
  // indices, so cell -1 becomes 2097151.
  for (int c = 0; c < 3; ++c)
    index[c] = static_cast<std::uint64_t>(CellIndex(p[c], width, side[c]) + offset[c] * side[c]) & 0x1FFFFFu;
  return (index[0] << 42) | (index[1] << 21) | index[2];
}

int QVRTqmFlowIntersection::FindNode(const QVRMathPoint& p) const {
  // Without a positive resolution there is no cell width, so crossings are not matched with
  // existing nodes.
  if (!(m_resolution > 0.0)) return 0;
  double limit = m_resolution * m_resolution;
  int best = 0;
  for (int dx = 0; dx <= 1; ++dx)
    for (int dy = 0; dy <= 1; ++dy)
      for (int dz = 0; dz <= 1; ++dz) {
        auto it = m_grid.find(Cell(p, dx, dy, dz));
        if (it == m_grid.end()) continue;
        // The lowest number wins, not the nearest node, and a node exactly at the resolution does
        // not match.
        for (int n : it->second)
          if ((!best || n < best) && m_nodes.GetNode(n).SquareDistanceTo(p) < limit) best = n;
      }
  return best;
}

int QVRTqmFlowIntersection::CreateNode(const QVRMathPoint& p, const int record[4], int t) {
  if (m_input.nodeFlags && t >= 1 && t <= static_cast<int>(m_input.nodeFlags->size())) (*m_input.nodeFlags)[t - 1] = 1;
  const std::vector<int>* holeFill = m_input.holeFillFlags;
  m_nodes.holeFillMarks.Append(holeFill && t >= 1 && t <= static_cast<int>(holeFill->size()) ? (*holeFill)[t - 1] : 0);
  for (int c = 0; c < 3; ++c) m_nodes.coordinates.Append(static_cast<float>(p[c]));
  for (int c = 0; c < 4; ++c) m_nodes.records.Append(record[c]);
  // Pads the record to recordWidth so that node n starts at recordWidth * (n - 1) + 1.
  for (int c = 4; c < m_nodes.recordWidth; ++c) m_nodes.records.Append(0);
  // Read after the appends, so the count is the number of the new node.
  int node = m_nodes.GetNbNodes();
  // Filed under its own cell alone; FindNode does the looking around. The key is taken from the
  // stored, rounded coordinates, the same ones FindNode measures against.
  if (m_resolution > 0.0) m_grid[Cell(m_nodes.GetNode(node), 0, 0, 0)].push_back(node);
  return node;
}
