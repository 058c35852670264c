// Flow counts shared by the two sides of every region boundary.

#include "QVRTqmAdvP2QMeshGenerator.h"

#include "QVRTqmMeshRegionBoundary.h"

#include "QVRFyrPolygon.h"
#include "QVRMeshValidity.h"

#include <algorithm>
#include <map>
#include <numeric>

namespace {

// The upper middle of the counts: no side is made coarser than half of them.
int Median(std::vector<int> counts) {
  std::sort(counts.begin(), counts.end());
  return counts[counts.size() / 2];
}

bool SharesAnEnd(const QVRTqmMeshRegionBoundary* a, const QVRTqmMeshRegionBoundary* b) {
  int a1 = -1, a2 = -1, b1 = -1, b2 = -1;
  a->GetBoundaryVertices(a1, a2);
  b->GetBoundaryVertices(b1, b2);
  return (a1 > 0 && (a1 == b1 || a1 == b2)) || (a2 > 0 && (a2 == b1 || a2 == b2));
}

}  // namespace

QVRTqmAdvP2QMeshGenerator::RegionSides QVRTqmAdvP2QMeshGenerator::FindRegionSides(
    QVRFyrPolygon* polygon, const QVRTqmMeshRegionBoundary** boundaries, int n,
    QVRListPtrQVRTqmP2QConstraint* constraints) const {
  RegionSides sides;
  if (!polygon || !boundaries || !constraints || constraints->IsEmpty() || !(*constraints)[1]) return sides;
  if (n != 2 && n != 4) return sides;
  for (int i = 0; i < n; ++i)
    if (!boundaries[i] || boundaries[i]->IsClosed() != (n == 2)) return sides;
  const int loops = QVRMeshValidity(polygon).GetNbBorderLoops();
  if (n == 2) {
    // A ring: each border loop is one closed boundary, both crossed by every gradient flow.
    if (loops != 2 || constraints->Size() != 2) return sides;
    sides.gradient[0] = boundaries[0]->GetIndex();
    sides.gradient[1] = boundaries[1]->GetIndex();
    sides.ring = true;
    return sides;
  }
  if (loops != 1) return sides;
  // The boundary that holds most of the first constraint's vertices, then the one opposite it
  // (no end shared).
  const QVRTqmP2QConstraint* constraint = (*constraints)[1];
  int best = -1, held = 0;
  for (int i = 0; i < n; ++i) {
    const QVRRawCollint* indexes = nullptr;
    if (boundaries[i]->GetVerticesIndexes(indexes) < 1 || !indexes) return sides;
    int count = 0;
    for (int p : indexes->Vector()) count += constraint->Locate(polygon->GetVertexOfPoint(p)) != 0;
    if (count > held) best = i, held = count;
  }
  if (best < 0) return sides;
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

bool QVRTqmAdvP2QMeshGenerator::ShareBoundaryCounts(int nbRegions) {
  m_flowCounts.clear();
  const int nb = m_nbBoundaries;
  if (nb < 1 || nbRegions < 1 || static_cast<int>(m_sideEdges.size()) < nbRegions) return false;
  auto valid = [nb](int b) { return b >= 1 && b <= nb; };
  auto follows = [&](int r) {
    const RegionSides& s = m_regionSides[static_cast<size_t>(r)];
    return valid(s.gradient[0]) && valid(s.gradient[1]) && (s.ring || (valid(s.iso[0]) && valid(s.iso[1])));
  };
  // Boundaries crossed by the same flows of a region that follows take one count.
  std::vector<int> parent(static_cast<size_t>(nb) + 1);
  std::iota(parent.begin(), parent.end(), 0);
  auto find = [&](int b) {
    while (parent[static_cast<size_t>(b)] != b) b = parent[static_cast<size_t>(b)] = parent[static_cast<size_t>(parent[static_cast<size_t>(b)])];
    return b;
  };
  auto unite = [&](int a, int b) { parent[static_cast<size_t>(find(a))] = find(b); };
  for (int r = 0; r < nbRegions; ++r) {
    if (!follows(r)) continue;
    const RegionSides& s = m_regionSides[static_cast<size_t>(r)];
    unite(s.gradient[0], s.gradient[1]);
    if (!s.ring) unite(s.iso[0], s.iso[1]);
  }
  // Each group takes the count of the regions that cannot follow.
  std::map<int, std::vector<int>> fixed, all;
  for (int r = 0; r < nbRegions; ++r)
    for (const auto& [b, edges] : m_sideEdges[static_cast<size_t>(r)]) {
      if (!valid(b)) continue;
      all[find(b)].push_back(edges);
      if (!follows(r)) fixed[find(b)].push_back(edges);
    }
  // A group of following regions only takes the smallest count, which every one of them reached.
  std::map<int, int> count;
  for (const auto& [group, counts] : all) {
    const auto f = fixed.find(group);
    count[group] = std::max(1, f != fixed.end() ? Median(f->second) : *std::min_element(counts.begin(), counts.end()));
  }
  bool changed = false;
  for (int r = 0; r < nbRegions; ++r) {
    if (!follows(r)) continue;
    for (const auto& [b, edges] : m_sideEdges[static_cast<size_t>(r)])
      if (valid(b) && edges != count[find(b)]) changed = true;
  }
  if (!changed) return false;
  m_flowCounts.assign(static_cast<size_t>(nbRegions), {0, 0});
  for (int r = 0; r < nbRegions; ++r) {
    if (!follows(r)) continue;
    const RegionSides& s = m_regionSides[static_cast<size_t>(r)];
    // An open family of k flows leaves k - 1 edges on a side; a ring's flows close round it.
    const int gradient = count[find(s.gradient[0])];
    m_flowCounts[static_cast<size_t>(r)].first = s.ring ? gradient : gradient + 1;
    if (!s.ring) m_flowCounts[static_cast<size_t>(r)].second = count[find(s.iso[0])] + 1;
  }
  return true;
}

bool QVRTqmAdvP2QMeshGenerator::RegionFlowCounts(int position, int& gradient, int& iso) const {
  if (position < 0 || position >= static_cast<int>(m_flowCounts.size())) return false;
  const auto& [g, i] = m_flowCounts[static_cast<size_t>(position)];
  if (g > 0) gradient = g;
  if (i > 0) iso = i;
  return g > 0 || i > 0;
}

std::vector<int> QVRTqmAdvP2QMeshGenerator::GetSideEdgeCounts(int boundary) const {
  std::vector<int> counts;
  for (const auto& sides : m_sideEdges)
    for (const auto& [b, edges] : sides)
      if (b == boundary) counts.push_back(edges);
  return counts;
}

std::pair<int, int> QVRTqmAdvP2QMeshGenerator::GetImposedFlowCounts(int region) const {
  if (region < 0 || region >= static_cast<int>(m_flowCounts.size())) return {0, 0};
  return m_flowCounts[static_cast<size_t>(region)];
}
