// Flow counts shared by the two sides of every region boundary.

#include "QVRTqmAdvP2QMeshGenerator.h"

#include "QVRTqmMeshRegionBoundary.h"
#include "QVRTqmMeshRegionsConnexityServices.h"
#include "QVRTqmPolygonToBaseMesh.h"
#include "QVRTqmSegmentationPrint.h"

#include "QVRFyrPolygon.h"
#include "QVRMeshValidity.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace {

// The upper middle of the counts: no side is made coarser than half of them.
int Median(std::vector<int> counts) {
  // The list is a copy, so sorting leaves the caller's order alone. It must not be empty: {4, 9}
  // gives 9 and {4, 6, 9} gives 6.
  std::sort(counts.begin(), counts.end());
  return counts[counts.size() / 2];
}

// Only vertex numbers above 0 count as ends, so two boundaries whose ends stay at -1 do not match
// each other through -1 == -1.
bool SharesAnEnd(const QVRTqmMeshRegionBoundary* a, const QVRTqmMeshRegionBoundary* b) {
  int a1 = -1, a2 = -1, b1 = -1, b2 = -1;
  a->GetBoundaryVertices(a1, a2);
  b->GetBoundaryVertices(b1, b2);
  return (a1 > 0 && (a1 == b1 || a1 == b2)) || (a2 > 0 && (a2 == b1 || a2 == b2));
}

}  // namespace

// Sorts a region's boundaries into the pair crossed by gradient flows and the pair crossed by iso
// flows. Every test that fails returns the sides as constructed, so a region is either fully
// described or not described at all. The constraint list is indexed from 1.
QVRTqmAdvP2QMeshGenerator::RegionSides QVRTqmAdvP2QMeshGenerator::FindRegionSides(
    QVRFyrPolygon* polygon, const QVRTqmMeshRegionBoundary** boundaries, int n,
    QVRListPtrQVRTqmP2QConstraint* constraints) const {
  RegionSides sides;
  if (!polygon || !boundaries || !constraints || constraints->IsEmpty() || !(*constraints)[1]) return sides;
  if (n != 2 && n != 4) return sides;
  // Two boundaries must both be closed (a ring) and four must all be open (a quadrilateral); a
  // mixture is refused.
  for (int i = 0; i < n; ++i)
    if (!boundaries[i] || boundaries[i]->IsClosed() != (n == 2)) return sides;
  const int loops = QVRMeshValidity(polygon).GetNbBorderLoops();
  if (n == 2) {
    // A ring: each border loop is one closed boundary, both crossed by every gradient flow.
    if (loops != 2 || constraints->Size() != 2) return sides;
    // The iso pair is not filled for a ring, so readers must test the ring flag before using it.
    sides.gradient[0] = boundaries[0]->GetIndex();
    sides.gradient[1] = boundaries[1]->GetIndex();
    sides.ring = true;
    return sides;
  }
  if (loops != 1) return sides;
  // The boundary that holds most of the first constraint's vertices, then the one opposite it
  // (no end shared).
  const QVRTqmP2QConstraint* constraint = (*constraints)[1];
  // The comparison below is strict, so on a tie the first boundary wins, and a constraint with no
  // vertex on any boundary leaves best at -1.
  int best = -1, held = 0;
  for (int i = 0; i < n; ++i) {
    const QVRRawCollint* indexes = nullptr;
    if (boundaries[i]->GetVerticesIndexes(indexes) < 1 || !indexes) return sides;
    int count = 0;
    for (int p : indexes->Vector()) count += constraint->Locate(polygon->GetVertexOfPoint(p)) != 0;
    if (count > held) best = i, held = count;
  }
  if (best < 0) return sides;
  // With ends 1-2, 2-3, 3-4 and 4-1 and best being 1-2, the opposite is 3-4 and the others are 2-3
  // and 4-1. Two candidates for opposite, or two others that touch each other, mean the four
  // boundaries do not form a simple quadrilateral.
  int opposite = -1, others[2] = {-1, -1}, nbOthers = 0;
  for (int i = 0; i < n; ++i) {
    if (i == best) continue;
    if (!SharesAnEnd(boundaries[best], boundaries[i])) {
      if (opposite >= 0) return sides;
      opposite = i;
    } else if (nbOthers < 2) {
      others[nbOthers++] = i;
    }
  }
  if (opposite < 0 || nbOthers != 2 || SharesAnEnd(boundaries[others[0]], boundaries[others[1]])) return sides;
  sides.gradient[0] = boundaries[best]->GetIndex();
  sides.gradient[1] = boundaries[opposite]->GetIndex();
  sides.iso[0] = boundaries[others[0]]->GetIndex();
  sides.iso[1] = boundaries[others[1]]->GetIndex();
  return sides;
}

// Regions are numbered from 0 but boundaries from 1 to m_nbBoundaries. A region follows when its
// gradient pair is valid and, unless it is a ring, its iso pair too.
bool QVRTqmAdvP2QMeshGenerator::Follows(int r) const {
  if (r < 0 || r >= static_cast<int>(m_regionSides.size())) return false;
  const int nb = m_nbBoundaries;
  auto valid = [nb](int b) { return b >= 1 && b <= nb; };
  const RegionSides& s = m_regionSides[static_cast<size_t>(r)];
  return valid(s.gradient[0]) && valid(s.gradient[1]) && (s.ring || (valid(s.iso[0]) && valid(s.iso[1])));
}

// Boundaries crossed by the same flows of a region that follows are in one group.
QVRDisjointSets QVRTqmAdvP2QMeshGenerator::BoundaryGroups(int nbRegions) const {
  // One extra slot lets the boundary numbers, which start at 1, be used directly as elements.
  QVRDisjointSets groups(m_nbBoundaries + 1);
  for (int r = 0; r < nbRegions; ++r) {
    if (!Follows(r)) continue;
    const RegionSides& s = m_regionSides[static_cast<size_t>(r)];
    // Joining is transitive: a region with gradient sides 1 and 3 beside one with sides 3 and 5
    // puts 1, 3 and 5 in one group, so a count spreads through a whole chain of regions.
    groups.Join(s.gradient[0], s.gradient[1]);
    if (!s.ring) groups.Join(s.iso[0], s.iso[1]);
  }
  return groups;
}

// Returns true only when some following region has a side that differs from its group's count.
// Otherwise the flow counts are emptied again, so nothing is imposed on any region.
bool QVRTqmAdvP2QMeshGenerator::ShareBoundaryCounts(int nbRegions) {
  m_flowCounts.clear();
  if (m_nbBoundaries < 1 || nbRegions < 1 || static_cast<int>(m_sideEdges.size()) < nbRegions ||
      static_cast<int>(m_regionSides.size()) < nbRegions)
    return false;
  // The pair {0, 0} stands for nothing imposed, and it is what regions that do not follow keep
  // here.
  m_flowCounts.assign(static_cast<size_t>(nbRegions), {0, 0});
  if (FollowerCounts(nbRegions)) return true;
  m_flowCounts.clear();
  return false;
}

int QVRTqmAdvP2QMeshGenerator::InsertedVertices() const {
  int inserted = 0;
  for (int j = 1; j <= m_nbBoundaries; ++j) {
    // Only boundaries with exactly two recorded sides count: sides of 12 and 9 edges add 3.
    const std::vector<int> counts = GetSideEdgeCounts(j);
    if (counts.size() == 2) inserted += std::abs(counts[0] - counts[1]);
  }
  return inserted;
}

bool QVRTqmAdvP2QMeshGenerator::FollowerCounts(int nbRegions) {
  const int nb = m_nbBoundaries;
  if (static_cast<int>(m_flowCounts.size()) < nbRegions) return false;
  auto valid = [nb](int b) { return b >= 1 && b <= nb; };
  QVRDisjointSets groups = BoundaryGroups(nbRegions);
  // Each group takes the count of the regions that cannot follow.
  std::map<int, std::vector<int>> fixed, all;
  for (int r = 0; r < nbRegions; ++r)
    for (const auto& [b, edges] : m_sideEdges[static_cast<size_t>(r)]) {
      if (!valid(b)) continue;
      all[groups.Find(b)].push_back(edges);
      if (!Follows(r)) fixed[groups.Find(b)].push_back(edges);
    }
  // A group of following regions only takes the smallest count, which every one of them reached;
  // so does every group when asked.
  std::map<int, int> count;
  // For example, fixed counts {8, 12} give 12, or 8 when m_smallestCounts is set, whatever the
  // following regions reached. A group with no fixed count and {8, 10} gives 8.
  for (const auto& [group, counts] : all) {
    const auto f = fixed.find(group);
    const std::vector<int>& from = f != fixed.end() ? f->second : counts;
    const bool smallest = f == fixed.end() || m_smallestCounts;
    count[group] = std::max(1, smallest ? *std::min_element(from.begin(), from.end()) : Median(from));
  }
  bool changed = false;
  for (int r = 0; r < nbRegions; ++r) {
    if (!Follows(r)) continue;
    for (const auto& [b, edges] : m_sideEdges[static_cast<size_t>(r)])
      if (valid(b) && edges != count[groups.Find(b)]) changed = true;
    const RegionSides& s = m_regionSides[static_cast<size_t>(r)];
    // An open family of k flows leaves k - 1 edges on a side; a ring's flows close round it.
    const int gradient = count[groups.Find(s.gradient[0])];
    const std::pair<int, int> extra =
        r < static_cast<int>(m_followerExtra.size()) ? m_followerExtra[static_cast<size_t>(r)] : std::pair<int, int>();
    // A count of 10 asks for 11 flows across an open region but 10 in a ring, before the region's
    // correction is added.
    m_flowCounts[static_cast<size_t>(r)].first = std::max(2, (s.ring ? gradient : gradient + 1) + extra.first);
    // The 0 for a ring means no iso count is imposed, and RegionFlowCounts then leaves the
    // caller's iso value as it is.
    m_flowCounts[static_cast<size_t>(r)].second = s.ring ? 0 : std::max(2, count[groups.Find(s.iso[0])] + 1 + extra.second);
  }
  return changed;
}

// Compares the edges recorded in m_sideEdges with what m_flowCounts asked for, so both must belong
// to the same meshing. The difference is added to m_followerExtra, which FollowerCounts adds to
// the flows it asks for next.
void QVRTqmAdvP2QMeshGenerator::CorrectFollowerCounts(int nbRegions) {
  if (static_cast<int>(m_flowCounts.size()) < nbRegions || static_cast<int>(m_sideEdges.size()) < nbRegions) return;
  // Resizing keeps the corrections already gathered for the regions.
  m_followerExtra.resize(static_cast<size_t>(nbRegions));
  for (int r = 0; r < nbRegions; ++r) {
    if (!Follows(r)) continue;
    const RegionSides& s = m_regionSides[static_cast<size_t>(r)];
    std::pair<int, int>& extra = m_followerExtra[static_cast<size_t>(r)];
    const auto [gradient, iso] = m_flowCounts[static_cast<size_t>(r)];
    // The count each side was meant to have, and the mean of what its two sides gave.
    auto shortfall = [&](const int* sides, int wanted) {
      int sum = 0, found = 0;
      for (const auto& [b, edges] : m_sideEdges[static_cast<size_t>(r)])
        if (b == sides[0] || b == sides[1]) sum += edges, ++found;
      // If 11 open flows wanted 10 edges and the two sides gave 8 and 9, the mean is 8.5 and the
      // gap of 1.5 rounds to 2. A side that got too many edges gives a negative correction.
      return found == 0 ? 0 : static_cast<int>(std::lround(wanted - static_cast<double>(sum) / found));
    };
    extra.first += shortfall(s.gradient, s.ring ? gradient : gradient - 1);
    if (!s.ring) extra.second += shortfall(s.iso, iso - 1);
  }
}

// Adjusts the regions that do not follow, so that their sides come closer to what the following
// regions reached. The targets are computed only while reached is empty; a caller that keeps the
// map aims at the same targets on later calls. Returns true when at least one region gets new
// counts.
bool QVRTqmAdvP2QMeshGenerator::RequestOwnCounts(int nbRegions, std::map<int, int>& reached) {
  const int nb = m_nbBoundaries;
  if (static_cast<int>(m_flowCounts.size()) < nbRegions || static_cast<int>(m_flowEnds.size()) < nbRegions)
    return false;
  auto valid = [nb](int b) { return b >= 1 && b <= nb; };
  if (reached.empty()) {
    // The smallest count that the regions that follow reached in each group, per boundary.
    QVRDisjointSets groups = BoundaryGroups(nbRegions);
    std::map<int, int> smallest;
    for (int r = 0; r < nbRegions; ++r) {
      if (!Follows(r)) continue;
      for (const auto& [b, edges] : m_sideEdges[static_cast<size_t>(r)]) {
        if (!valid(b)) continue;
        const auto [at, added] = smallest.emplace(groups.Find(b), edges);
        if (!added) at->second = std::min(at->second, edges);
      }
    }
    // Each boundary takes its group's smallest count, while a boundary whose group has no
    // following region gets no target.
    for (int b = 1; b <= nb; ++b)
      if (const auto at = smallest.find(groups.Find(b)); at != smallest.end()) reached[b] = at->second;
  }
  bool requested = false;
  for (int r = 0; r < nbRegions; ++r) {
    if (Follows(r)) continue;
    const FlowEnds& flows = m_flowEnds[static_cast<size_t>(r)];
    if (flows.asked[0] < 2 || flows.asked[1] < 2) continue;
    // With x and y the scales of the gradient and iso flows, the count on a boundary where g
    // gradient and i iso flows end becomes edges + g (x - 1) + i (y - 1).
    double gg = 0.0, gi = 0.0, ii = 0.0, gd = 0.0, id = 0.0;
    // Gathers the least squares sums for g x + i y = d over the boundaries with a target, where d
    // is the target minus the edges plus g + i. With 10 edges, a target of 14, g = 8 and i = 0, d
    // is 12.
    for (const auto& [b, edges] : m_sideEdges[static_cast<size_t>(r)]) {
      const auto target = reached.find(b);
      if (target == reached.end()) continue;
      int g = 0, i = 0;
      for (const auto& [boundary, ends] : flows.ends)
        if (boundary == b) g = ends.first, i = ends.second;
      const double d = target->second - edges + g + i;
      gg += g * g, gi += g * i, ii += i * i, gd += g * d, id += i * d;
    }
    // No recorded flow ends on a boundary with a target, so no scale can be derived.
    if (gg + ii <= 0.0) continue;
    double x = 1.0, y = 1.0;
    const double det = gg * ii - gi * gi;
    // The threshold is relative to the size of the sums, so it works alike for few or many flows.
    // Boundaries with (g, i) of (8, 0) and (0, 5) give a determinant of 1600 and each scale is
    // solved on its own.
    if (det > 1e-6 * (gg + ii) * (gg + ii)) {
      x = (ii * gd - gi * id) / det;
      y = (gg * id - gi * gd) / det;
    } else {
      // The two types end on the same boundaries in the same proportion: one scale for both.
      x = y = (gd + id) / (gg + 2.0 * gi + ii);
    }
    // The solution can be extreme or even negative, so one request at most halves or doubles a
    // count, apart from rounding.
    x = std::clamp(x, 0.5, 2.0);
    y = std::clamp(y, 0.5, 2.0);
    const int gradient = std::max(2, static_cast<int>(std::lround(x * flows.asked[0])));
    const int iso = std::max(2, static_cast<int>(std::lround(y * flows.asked[1])));
    // A region whose rounded counts equal those already asked would gain nothing from a new
    // request.
    if (gradient == flows.asked[0] && iso == flows.asked[1]) continue;
    m_flowCounts[static_cast<size_t>(r)] = {gradient, iso};
    QVRTqmSegmentationAlwaysOut() << "Région " << r << ": " << gradient << " flux gradient et " << iso
                                  << " flux iso demandés au lieu de " << flows.asked[0] << " et " << flows.asked[1]
                                  << "\n";
    requested = true;
  }
  return requested;
}

// Stores for the current region the flow counts asked and how many flow ends fall on each
// boundary, which RequestOwnCounts later reads.
void QVRTqmAdvP2QMeshGenerator::RecordFlowEnds(QVRTqmPolygonToBaseMesh* driver, int gradient, int iso,
                                               const QVRTqmMeshRegionBoundary** boundaries, int n) {
  if (m_currentRegion < 0 || m_currentRegion >= static_cast<int>(m_flowEnds.size())) return;
  FlowEnds& record = m_flowEnds[static_cast<size_t>(m_currentRegion)];
  // The record is reset before the other tests, so ends from an earlier run do not survive when
  // there is no driver.
  record = FlowEnds();
  record.asked[0] = gradient;
  record.asked[1] = iso;
  if (!driver || !boundaries || n < 1) return;
  std::map<int, std::pair<int, int>> ends;
  for (int type = 0; type < 2; ++type) {
    int count = 0;
    int* pointCounts = nullptr;
    QVRMathPoint*** points = nullptr;
    if (type == 0)
      driver->GetGrdFlows(count, pointCounts, points);
    else
      driver->GetIsoFlows(count, pointCounts, points);
    for (int f = 0; f < count && pointCounts && points; ++f) {
      if (pointCounts[f] < 2 || !points[f]) continue;
      // A flow is counted at both its first and last point, so one that starts and finishes near
      // the same boundary adds 2 there.
      for (const QVRMathPoint* end : {points[f][0], points[f][pointCounts[f] - 1]}) {
        if (!end) continue;
        // The end belongs to the nearest of the region's boundaries.
        double xyz[3] = {end->x(), end->y(), end->z()}, best = -1.0;
        int nearest = 0;
        for (int k = 0; k < n; ++k) {
          if (!boundaries[k]) continue;
          const double d =
              QVRTqmMeshRegionsConnexityServices::GetSquareDistanceTo(m_connexity.Get(), boundaries[k], xyz);
          // A negative distance is ignored, and on a tie the first boundary is kept.
          if (d >= 0.0 && (best < 0.0 || d < best)) best = d, nearest = boundaries[k]->GetIndex();
        }
        if (nearest < 1) continue;
        // A new entry starts at {0, 0}; the first number counts gradient ends and the second iso
        // ends.
        auto& [g, i] = ends[nearest];
        ++(type == 0 ? g : i);
      }
    }
  }
  for (const auto& entry : ends) record.ends.push_back(entry);
}

// Overwrites only the counts that are imposed, so the caller should set its own defaults before
// the call. Returns false when neither is imposed.
bool QVRTqmAdvP2QMeshGenerator::RegionFlowCounts(int position, int& gradient, int& iso) const {
  if (position < 0 || position >= static_cast<int>(m_flowCounts.size())) return false;
  const auto& [g, i] = m_flowCounts[static_cast<size_t>(position)];
  if (g > 0) gradient = g;
  if (i > 0) iso = i;
  return g > 0 || i > 0;
}

// Gives one entry per recorded side, in region order, and an empty list for a boundary that no
// region recorded.
std::vector<int> QVRTqmAdvP2QMeshGenerator::GetSideEdgeCounts(int boundary) const {
  std::vector<int> counts;
  for (const auto& sides : m_sideEdges)
    for (const auto& [b, edges] : sides)
      if (b == boundary) counts.push_back(edges);
  return counts;
}

// Returns the raw pair, in which 0 means not imposed, as it does for an unknown region.
std::pair<int, int> QVRTqmAdvP2QMeshGenerator::GetImposedFlowCounts(int region) const {
  if (region < 0 || region >= static_cast<int>(m_flowCounts.size())) return {0, 0};
  return m_flowCounts[static_cast<size_t>(region)];
}
