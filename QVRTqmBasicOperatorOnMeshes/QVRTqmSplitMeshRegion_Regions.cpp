/*
 * Grows, separates and merges connected sets of triangles, as free helpers shared by both splits
 * and as the region steps of Impl built on them. The walks go from triangle to triangle across
 * sides, using label or flag tables indexed by triangle number, where entry 0 is unused and a
 * neighbour of 0 or less is a free side. Patches are known by their position in a list, so
 * UpdateResult, when it merges, and AbsorbEnclosedPatches look up the patch holding m_idxFacet
 * again after rebuilding that list. Labels made from an older list must not be used after that.
 */
#include "QVRTqmSplitMeshRegionImpl.h"
#include "QVRTqmBasicOpsPrint.h"
#include "QVRTqmRefHolder.h"

#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRPolyGeoUtil.h"
#include "QVRPolyAttributeDomains.h"
#include "QVRPolyMeshComponentOper.h"
#include "QVRPolyMeshCopyOper.h"
#include "QVRPolyMeshImpl.h"
#include "QVRResult.h"

#include <cmath>
#include <deque>
#include <unordered_set>

namespace {

int LabelOf(const QVRTqmTriangleLabels& labels, int t) {
  return t >= 1 && t < static_cast<int>(labels.size()) ? labels[t] : 0;
}

void Neighbours(const QVRIPolyMesh& mesh, int t, int n[3]) {
  n[0] = n[1] = n[2] = 0;
  mesh.GetAdjacentTriangles(t, n);
}

}  // namespace

const QVRMathVector& QVRTqmSplitNormalCache::Get(int t) {
  static const QVRMathVector kZero;
  if (!m_geo || t < 1 || t >= static_cast<int>(m_normals.size())) return kZero;
  if (!m_known[t]) {
    m_geo->GetTriangleNormal(t, m_normals[t]);
    m_known[t] = 1;
  }
  return m_normals[t];
}

namespace QVRTqmSplitRegions {

void ExpandFunction(const QVRIPolyMesh& mesh, int seed, const std::vector<char>& allowed,
                    const QVRTqmTriangleLabels& labels, QVRRawCollint& piece, QVRRawCollint& around,
                    QVRRawCollint& touching) {
  piece.RemoveAll();
  around.RemoveAll();
  touching.RemoveAll();
  const int bound = static_cast<int>(allowed.size());
  if (seed < 1 || seed >= bound) return;
  // The seed is taken without a test and is not entered in seen, so its neighbours queue it once
  // more; the inPiece test drops it then.
  std::unordered_set<int> seen, inPiece{seed};
  std::deque<int> queue;
  piece.Append(seed);
  int n[3];
  Neighbours(mesh, seed, n);
  for (int k : n)
    if (k > 0 && k < bound && seen.insert(k).second) queue.push_back(k);
  while (!queue.empty()) {
    const int t = queue.front();
    queue.pop_front();
    if (inPiece.count(t)) continue;
    if (allowed[t]) {
      piece.Append(t);
      inPiece.insert(t);
      Neighbours(mesh, t, n);
      for (int k : n)
        if (k > 0 && k < bound && seen.insert(k).second) queue.push_back(k);
    } else {
      // A triangle that is not allowed is the rim: it is looked at but never expanded. Its label
      // is noted with this triangle as the contact, so around[i] and touching[i] belong together.
      const int z = LabelOf(labels, t);
      if (z != 0 && !around.Locate(z)) {
        around.Append(z);
        touching.Append(t);
      }
    }
  }
}

void ExpandInPatch(const QVRIPolyMesh& mesh, int seed, const QVRTqmTriangleLabels& labels, int label, int limit,
                   QVRRawCollint& piece) {
  piece.RemoveAll();
  const int bound = static_cast<int>(labels.size());
  if (seed < 1 || seed >= bound) return;
  std::unordered_set<int> seen{seed};
  std::deque<int> queue{seed};
  int n[3];
  // Triangles leave the queue in the order they were found, so a limit keeps those nearest to the
  // seed.
  while (!queue.empty() && piece.Size() != limit) {
    const int t = queue.front();
    queue.pop_front();
    piece.Append(t);
    Neighbours(mesh, t, n);
    for (int k : n)
      if (k > 0 && k < bound && labels[k] == label && seen.insert(k).second) queue.push_back(k);
  }
}

void MergeSmallZones(const QVRIPolyMesh& mesh, QVRRawCollint& small, std::vector<QVRRawCollint>& zones,
                     const std::function<QVRMathVector(int)>& normalOf) {
  if (small.IsEmpty() || zones.empty()) return;
  const int bound = mesh.GetMaxTriangleNumber() + 1;
  QVRTqmTriangleLabels labels(bound, 0);
  for (int z = 1; z <= static_cast<int>(zones.size()); ++z)
    for (int i = 1; i <= zones[z - 1].Size(); ++i)
      if (zones[z - 1][i] >= 1 && zones[z - 1][i] < bound) labels[zones[z - 1][i]] = z;
  std::vector<char> isSmall(bound, 0), left(bound, 0);
  for (int i = 1; i <= small.Size(); ++i)
    if (small[i] >= 1 && small[i] < bound) isSmall[small[i]] = 1;

  QVRRawCollint result, piece, around, touching, region;
  for (int i = 1; i <= small.Size(); ++i) {
    const int f = small[i];
    // Connected pieces are handled whole. A facet already merged has a label by now, and one
    // handed back is marked in left, so each piece is treated once even though the loop goes
    // through all its facets.
    if (f < 1 || f >= bound || labels[f] != 0 || left[f]) continue;
    ExpandFunction(mesh, f, isSmall, labels, piece, around, touching);
    if (around.IsEmpty()) {
      // No zone touches the piece: it is handed back whole.
      for (int k = 1; k <= piece.Size(); ++k) {
        result.Append(piece[k]);
        left[piece[k]] = 1;
      }
      continue;
    }
    const QVRMathVector normal = NormalOfPatch(piece, normalOf);
    double bestAngle = 180.0;
    int best = 0;
    for (int k = 1; k <= around.Size(); ++k) {
      // The zone is judged near the contact and on no more triangles than the piece has: 12 facets
      // are compared with at most 12 of the zone, so distant parts of a large zone do not count.
      ExpandInPatch(mesh, touching[k], labels, around[k], piece.Size(), region);
      const double a = Degrees(normal, NormalOfPatch(region, normalOf));
      // With 40 degrees to zone 3 and 15 to zone 5 the piece goes to zone 5; on a tie the zone met
      // first keeps it.
      if (a < bestAngle) {
        bestAngle = a;
        best = around[k];
      }
    }
    // Only opposite normals: the first zone met takes the piece rather than losing it.
    if (best == 0) best = around[1];
    for (int k = 1; k <= piece.Size(); ++k) {
      zones[best - 1].Append(piece[k]);
      labels[piece[k]] = best;
    }
  }
  small.Swap(result);
}

int SplitInConnexeAreas(QVRIPolyMesh* mesh, std::vector<QVRRawCollint>& zones) {
  std::vector<QVRRawCollint> split;
  split.reserve(zones.size());
  int total = 0;
  for (const QVRRawCollint& zone : zones) {
    const auto copy = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(QVRPolyMeshImpl::New(1, 0, 0));
    // zones is only replaced by the swap at the end, so nothing has changed yet; the count so far
    // is returned.
    if (!copy) return total;
    QVRPolyMeshCopyOper copier;
    copier.ForceComputeVertexRange(1);
    if (!copier.Run(mesh, zone, copy.Get())) {
      // A zone that cannot be copied stays whole in its place and is missing from the returned
      // count.
      split.push_back(zone);
      continue;
    }
    const auto domains = QVRTqmRefHolder<QVRPolyAttributeDomains>::Adopt(new QVRPolyAttributeDomains(0));
    QVRPolyMeshComponentOper components(copy.Get(), domains.Get());
    if (components.Run() == QVR_S_OK) {
      total += domains->GetNbDomains();
      for (int d = 1; d <= domains->GetNbDomains(); ++d) {
        const QVRRawCollint& triangles = domains->GetTrianglesFromDomain(d);
        QVRRawCollint part(triangles.Size());
        for (int i = 1; i <= triangles.Size(); ++i) {
          const int old = copier.GetOldNumTriangle(triangles[i]);
          if (old < 1) QVRTqmBasicOpsAlwaysOut() << "   Valeur negative =  " << old << "    " << i << "\n";
          part.Append(old);
        }
        split.push_back(part);
      }
    } else {
      split.push_back(zone);
    }
  }
  // Later zones move up: when zone 2 of 3 falls into three parts, old zone 3 becomes zone 5.
  zones.swap(split);
  return total;
}


void ConvertNumbers(const QVRRawCollint& numbers, const std::vector<int>& table, int targetCount, QVRRawCollint& out) {
  const int size = static_cast<int>(table.size());
  // out can gain fewer entries than numbers has, so positions do not correspond. With a table of
  // 4, 7, 9 and a target count of 8, the numbers 1, 3 give only 4.
  for (int k = 1; k <= numbers.Size(); ++k) {
    const int v = numbers[k];
    if (v < 1 || v > size) {
      QVRTqmBasicOpsAlwaysOut() << " Triangle non reference NewNumtr = " << k << "   NewNumtr = " << v
                                << "  sur Nbtriangle = " << size << "\n";
      continue;
    }
    const int o = table[v - 1];
    if (o < 1 || o > targetCount) {
      QVRTqmBasicOpsAlwaysOut() << " Triangle non reference OldNum = " << k << "   OldNum = " << o
                                << "  sur Nbtriangle = " << targetCount << "\n";
      continue;
    }
    out.Append(o);
  }
}

QVRMathVector NormalWithNRings(const QVRIPolyMesh& mesh, int t, int rings,
                               const std::function<QVRMathVector(int)>& normalOf) {
  // The walk stays within a few rings: small lists serve as sets.
  const QVRMathVector n0 = normalOf(t);
  QVRMathVector sum = n0;
  int count = 1;
  QVRRawCollint kept, seen;
  kept.Append(t);
  std::deque<int> queue;
  int n[3];
  Neighbours(mesh, t, n);
  for (int k : n)
    if (k > 0 && !seen.Locate(k)) {
      seen.Append(k);
      queue.push_back(k);
    }
  // t counts as the first expansion, and up to `rings` accepted triangles are expanded after it.
  // With 2 rings the mean covers at most 8 triangles: t, its 3 neighbours and 2 more from each of
  // the two expanded ones.
  int expansions = 1;
  while (!queue.empty()) {
    const int u = queue.front();
    queue.pop_front();
    if (kept.Locate(u)) continue;
    const QVRMathVector nu = normalOf(u);
    // Compared with t itself and not with the running mean, so the average cannot drift round a
    // curve. A triangle refused here is in seen and does not come back.
    if (Degrees(n0, nu) > 30.0) continue;
    sum += nu;
    ++count;
    kept.Append(u);
    if (expansions <= rings) {
      Neighbours(mesh, u, n);
      for (int k : n)
        if (k > 0 && !seen.Locate(k)) {
          seen.Append(k);
          queue.push_back(k);
        }
      ++expansions;
    }
  }
  QVRMathVector mean = sum / count;
  mean.Normalize();
  return mean;
}

void AppendPieces(const QVRIPolyMesh& mesh, const QVRRawCollint& facets, std::vector<QVRRawCollint>& zones) {
  const int bound = mesh.GetMaxTriangleNumber() + 1;
  std::vector<char> allowed(bound, 0), taken(bound, 0);
  for (int i = 1; i <= facets.Size(); ++i)
    if (facets[i] >= 1 && facets[i] < bound) allowed[facets[i]] = 1;
  const QVRTqmTriangleLabels none(bound, 0);
  QVRRawCollint piece, around, touching;
  for (int i = 1; i <= facets.Size(); ++i) {
    const int f = facets[i];
    if (f < 1 || f >= bound || taken[f]) continue;
    ExpandFunction(mesh, f, allowed, none, piece, around, touching);
    // Marking the whole piece lets its other facets, and repeats in the list, pass without
    // starting a second piece.
    for (int k = 1; k <= piece.Size(); ++k) taken[piece[k]] = 1;
    zones.push_back(piece);
  }
}

}  // namespace QVRTqmSplitRegions

using namespace QVRTqmSplitRegions;

void QVRTqmSplitMeshRegion::Impl::ExpandConnexPatch(int seed, QVRRawCollint& patch) {
  patch.RemoveAll();
  if (!m_work || m_labels.empty() || seed < 1 || seed > m_nbTriangles) return;
  const int z0 = m_labels[seed];
  // Reads the direction field even when m_useDirections is off, so ComputeFrameField has to have
  // run.
  const QVRMathVector reference = ComputeLocalDirection(seed);
  std::vector<char> inPatch(m_nbTriangles + 1, 0);
  patch.Append(seed);
  inPatch[seed] = 1;
  std::deque<int> queue;
  int n[3];
  EdgeNeighbours(seed, n);
  for (int k : n)
    if (k > 0) queue.push_back(k);
  QVRRawCollint around;
  while (!queue.empty()) {
    const int t = queue.front();
    queue.pop_front();
    // A refused triangle is not marked and may be queued again from another side, to be tested
    // anew against the larger patch. The loop still ends: after the start only an accepted
    // triangle queues its neighbours, and each is accepted once.
    if (t < 1 || t > m_nbTriangles || inPatch[t]) continue;
    bool accepted = m_labels[t] == z0;
    if (accepted && m_useDirections) {
      ComputeStartList(t, around);
      QVRMathVector mean;
      bool some = false;
      for (int i = 1; i <= around.Size(); ++i)
        if (inPatch[around[i]]) {
          mean += m_firstDirections[around[i] - 1];
          some = true;
        }
      mean = some ? mean / around.Size() : reference;
      mean.Normalize();
      QVRMathVector d = m_firstDirections[t - 1];
      double a = Degrees(mean, d);
      // The directions are axes with an arbitrary sign: 170 degrees becomes 10 and passes, 100
      // stays and fails. In effect the triangle has to lie within 20 degrees of the patch's
      // direction near it.
      if (a >= 160.0) a = Degrees(mean, -d);
      accepted = a <= 20.0;
    }
    if (!accepted) continue;
    patch.Append(t);
    inPatch[t] = 1;
    EdgeNeighbours(t, n);
    for (int k : n)
      if (k > 0 && m_labels[k] == z0) queue.push_back(k);
  }
}

void QVRTqmSplitMeshRegion::Impl::splitInConnexeAreas() {
  if (patches.size() < 2 || !m_work) return;
  const int total = SplitInConnexeAreas(m_work, patches);
  QVRTqmBasicOpsAlwaysOut() << "totalNbComponent = " << total << "     NewNbPatches = " << static_cast<int>(patches.size())
                            << "\n";
}

long QVRTqmSplitMeshRegion::Impl::UpdateResult(int minSize, int& idx) {
  // Without merging, idx stays 0 although the split may have renumbered the patches.
  idx = 0;
  splitInConnexeAreas();
  if (!mergeSmallZones) return QVR_S_OK;
  std::vector<QVRRawCollint> kept;
  QVRRawCollint small;
  for (QVRRawCollint& patch : patches)
    if (patch.Size() >= minSize)
      kept.push_back(patch);
    else
      small.Append(patch);
  // If no patch reaches minSize, all of them stay in small, and regrouping by connection then
  // joins small patches that touch each other.
  MergeSmallZones(*m_work, small, kept, [this](int t) { return ComputeNormalTriangle(t); });
  // Pieces that no patch could take stay patches of their own, so that the patches cover the mesh.
  AppendPieces(*m_work, small, kept);
  patches.swap(kept);
  idx = FirstPatchHolding(m_idxFacet);
  QVRTqmBasicOpsAlwaysOut() << " _IdxFacet trouvee dans le patch : " << idx << "\n";
  return QVR_S_OK;
}

int QVRTqmSplitMeshRegion::Impl::FirstPatchHolding(int t) const {
  for (int i = 1; i <= static_cast<int>(patches.size()); ++i)
    if (patches[i - 1].Locate(t)) return i;
  return 0;
}

bool QVRTqmSplitMeshRegion::Impl::CleanPatch(int seed, int label, const QVRTqmTriangleLabels& labels,
                                             QVRRawCollint& piece, QVRRawCollint& around) const {
  piece.RemoveAll();
  around.RemoveAll();
  bool border = false;
  if (!m_work || seed < 1 || seed > m_nbTriangles) return false;
  std::vector<char> seen(m_nbTriangles + 1, 0), inPiece(m_nbTriangles + 1, 0);
  std::deque<int> queue;
  piece.Append(seed);
  inPiece[seed] = 1;
  int n[3], m[3];
  EdgeNeighbours(seed, n);
  for (int k : n)
    if (k > 0) {
      seen[k] = 1;
      queue.push_back(k);
    }
  while (!queue.empty()) {
    const int t = queue.front();
    queue.pop_front();
    if (t < 1 || t > m_nbTriangles || inPiece[t]) continue;
    const int l = labels[t];
    if (l == 0) {
      QVRTqmBasicOpsAlwaysOut() << " Bizarre ----" << "\n";
    } else if (l == label) {
      piece.Append(t);
      inPiece[t] = 1;
      EdgeNeighbours(t, n);
      for (int k : n) {
        if (k <= 0) border = true;
        else if (!seen[k]) {
          seen[k] = 1;
          queue.push_back(k);
        }
      }
    } else {
      // The labels are taken from the neighbours of the outside triangle, one step past the rim,
      // so a patch behind a strip one triangle wide can appear in around. A free side of the
      // outside triangle also counts as border.
      EdgeNeighbours(t, m);
      for (int k : m) {
        if (k <= 0) border = true;
        else if (LabelOf(labels, k) != label && !around.Locate(LabelOf(labels, k))) around.Append(LabelOf(labels, k));
      }
    }
  }
  return border;
}

bool QVRTqmSplitMeshRegion::Impl::comparePatches(int forbidden, int i, int j, const QVRTqmTriangleLabels& labels) const {
  const int count = static_cast<int>(patches.size());
  if (!m_work || labels.empty() || i < 1 || i > count || j < 1 || j > count) return true;
  if (patches[i - 1].IsEmpty() || patches[j - 1].IsEmpty()) return true;
  std::vector<char> visited(m_nbTriangles + 1, 0);
  // Looks for a way from patch i to patch j that never steps onto the forbidden label, starting
  // from the first triangle of i only.
  std::deque<int> queue{patches[i - 1][1]};
  int n[3];
  while (!queue.empty()) {
    const int t = queue.front();
    queue.pop_front();
    if (t < 1 || t > m_nbTriangles || visited[t]) continue;
    visited[t] = 1;
    if (labels[t] == j) return true;
    EdgeNeighbours(t, n);
    for (int k : n)
      if (k >= 1 && k <= m_nbTriangles && !visited[k] && labels[k] != forbidden) queue.push_back(k);
  }
  return false;
}

void QVRTqmSplitMeshRegion::Impl::BoundaryFacetsOfPatch(const QVRRawCollint& patch, const QVRTqmTriangleLabels& labels,
                                                        QVRRawCollint& out) const {
  out.RemoveAll();
  if (!m_work || labels.empty() || patch.IsEmpty()) return;
  const int z0 = LabelOf(labels, patch[1]);
  std::vector<char> listed(m_nbTriangles + 1, 0);
  int n[3];
  for (int i = 1; i <= patch.Size(); ++i) {
    const int f = patch[i];
    if (f < 1 || f > m_nbTriangles || listed[f]) continue;
    // Only a neighbour with another label makes a boundary facet; a free side does not.
    EdgeNeighbours(f, n);
    for (int k : n)
      if (k > 0 && LabelOf(labels, k) != z0) {
        out.Append(f);
        listed[f] = 1;
        break;
      }
  }
}

long QVRTqmSplitMeshRegion::Impl::AbsorbEnclosedPatches(int& idx) {
  bool changed = true;
  while (changed && idx != 0) {
    changed = false;
    const int count = static_cast<int>(patches.size());
    // Patch numbers change at the end of each pass, so the labels are rebuilt. They are indexed
    // without a check: patches must hold numbers from 1 to m_nbTriangles. A triangle held by two
    // patches gets the later one's label.
    QVRTqmTriangleLabels labels(m_nbTriangles + 1, 0);
    for (int p = 1; p <= count; ++p)
      for (int i = 1; i <= patches[p - 1].Size(); ++i) labels[patches[p - 1][i]] = p;
    QVRRawCollint seedPatch;
    std::vector<char> inSeed(m_nbTriangles + 1, 0);
    for (int i = 1; i <= patches[idx - 1].Size(); ++i)
      if (!inSeed[patches[idx - 1][i]]) {
        inSeed[patches[idx - 1][i]] = 1;
        seedPatch.Append(patches[idx - 1][i]);
      }
    QVRRawCollint piece, around;
    for (int j = 1; j <= count; ++j) {
      if (j == idx) continue;
      std::vector<char> done(m_nbTriangles + 1, 0);
      QVRRawCollint& patch = patches[j - 1];
      for (int i = 1; i <= patch.Size(); ++i) {
        const int f = patch[i];
        if (labels[f] == 0 || done[f]) continue;
        const bool border = CleanPatch(f, labels[f], labels, piece, around);
        QVRRawCollint reach;
        for (int k = 1; k <= around.Size(); ++k) {
          const int l = around[k];
          if (l < 1 || l > count || patches[l - 1].IsEmpty()) continue;
          // A label seen across a thin strip of patch idx is dropped here, unless there is another
          // way to it that does not cross idx.
          if (l == idx || comparePatches(idx, j, l, labels)) reach.Append(l);
        }
        const bool alone = reach.Size() == 1 && reach[1] == idx;
        // A piece without free border is absorbed as soon as it reaches idx. One on the border
        // must reach nothing else and be under half the absorbing patch: against 200 facets, 99 go
        // in and 100 do not.
        const bool absorb = (!border && reach.Locate(idx)) ||
                            (border && alone && piece.Size() < static_cast<int>(seedPatch.Size() * 0.5));
        if (absorb) {
          // The test looked at one connected piece, but the whole patch goes over. Labels and
          // seedPatch are updated at once, so patches tested later in this pass meet the enlarged
          // one.
          for (int k = 1; k <= patch.Size(); ++k) {
            labels[patch[k]] = idx;
            if (!inSeed[patch[k]]) {
              inSeed[patch[k]] = 1;
              seedPatch.Append(patch[k]);
            }
          }
          patch.RemoveAll();
          changed = true;
          break;
        }
        for (int k = 1; k <= piece.Size(); ++k) done[piece[k]] = 1;
      }
    }
    // The absorbing patch becomes number 1 even in a pass that absorbs nothing.
    std::vector<QVRRawCollint> next{seedPatch};
    for (int p = 1; p <= count; ++p)
      if (p != idx && !patches[p - 1].IsEmpty()) next.push_back(patches[p - 1]);
    QVRTqmBasicOpsAlwaysOut() << "Old Nb Patches = " << count << "     oNewNbPatches =  " << static_cast<int>(next.size())
                              << "\n";
    patches.swap(next);
    idx = FirstPatchHolding(m_idxFacet);
    QVRTqmBasicOpsAlwaysOut() << " _IdxFacet trouvee dans le patch : " << idx << "\n";
  }
  return QVR_S_OK;
}
