#include "QVRTqmImposeNbFlows.h"

#include "QVRTqmFlowGeometry.h"
#include "QVRTqmP2QPrint.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmSwitches.h"

#include "QVRFyrPolygon.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kSeparator = -99;
// Relative slack of the spacing test, so that k gaps summing to the spacing keep the k-th flow
// whatever the rounding of the sum.
constexpr double kSpacingSlack = 1.0e-9;

bool Contains(const QVRRawCollint& list, int value) { return list.Locate(value) != 0; }

void AppendIfAbsent(QVRRawCollint& list, int value) {
  if (!Contains(list, value)) list.Append(value);
}

long long SideKey(int a, int b) {
  return (static_cast<long long>(std::min(a, b)) << 32) | static_cast<unsigned>(std::max(a, b));
}

int FirstFlow(const QVRRawCollint& list) {
  for (int e : list.Vector())
    if (e >= 0) return e;
  return -1;
}

// The packs of a flow list (entries between separators); a trailing part without separator is
// the last pack. `closed` tells whether the last pack was followed by a separator.
std::vector<std::vector<int>> SplitPacks(const QVRRawCollint& list, bool& closed) {
  std::vector<std::vector<int>> packs(1);
  closed = false;
  for (int e : list.Vector()) {
    if (e == kSeparator) {
      packs.emplace_back();
      closed = true;
    } else {
      packs.back().push_back(e);
      closed = false;
    }
  }
  if (closed) packs.pop_back();
  return packs;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Count runs.

int QVRTqmImposeNbFlows::RunGrd() { return RunFamily(m_families[0]); }

int QVRTqmImposeNbFlows::RunIso() { return RunFamily(m_families[1]); }

int QVRTqmImposeNbFlows::RunFamily(Family& family) {
  if (!m_polygon) return 1;
  int result = 0;
  {
    QVRTqmPolygonSession session(m_polygon);
    ClearResults(family);
    family.keptFlowOfTriangle.assign(m_triangleCount, -1);
    family.ordered.RemoveAll();
    for (int f = 0; f < FlowCount(family); ++f) family.ordered.Append(f);
    if (family.hasMasks) family.masks = ZeroMasks(family);
    m_currentMarks = &family.triangleMarks;
    family.packCount = 0;
    result = ImposeNbFlowsOfType(family);
    // A failed run hands out nothing: no half-built kept list, no stale masks.
    if (result != 0) {
      family.kept.RemoveAll();
      if (family.hasMasks) family.masks = ZeroMasks(family);
      family.keptFlowOfTriangle.assign(m_triangleCount, -1);
    }
    if (m_fittingMode) TreatBigValence();
    BuildResultFlows(family);
  }
  TakeSnapshot(family);
  return result;
}

int QVRTqmImposeNbFlows::ImposeNbFlowsOfType(Family& family) {
  const QVRRawCollint seeds = family.seeds;
  if (!family.hasMasks) return 1;
  if (m_externalData) {
    KeepEveryFlow(family, seeds);
    return 0;
  }
  int n = FlowCount(family);
  m_visited.assign(n, 0);
  m_triangleMask.assign(m_triangleCount, 0);
  m_returnedFlows.RemoveAll();

  // Ordered flow list: packs of side-by-side flows.
  int packs = 0;
  QVRRawCollint list;
  int result = family.code == 1 ? BuildInitialGrdFlowList(packs, list) : BuildInitialIsoFlowList(packs, list);
  if (result != 0) return result;
  for (int i = 1; i <= list.Size();) {
    if (list[i] >= 0 && Points(family, list[i]).IsEmpty())
      list.RemovePosition(i);
    else
      ++i;
  }
  if (packs >= 2) DissolveLonePacks(seeds, list, packs);
  family.packCount = packs;
  if (FirstFlow(list) < 0) return 1;
  std::vector<unsigned char> startFlags(n, 1);
  OrderFlowPacks(family, packs, list, startFlags);
  if (packs >= 2) JoinLonePacks(family, seeds, list, packs);
  family.packCount = packs;
  family.ordered = list;

  // Selection.
  QVRRawCollint kept;
  double spacing = family.distance;
  if (family.valuesMode) {
    if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut()) *out << " IMPOSITION DU NOMBRE DE FLUX " << "\n";
    result = TracingWithImposedNbFlows(family, family.nbWithValues, seeds, list, kept);
  } else if (family.numberMode) {
    double floorValue = 0.0;
    int count = 0;
    double trimSpacing = 0.0;
    result = ComputeDefaultValues(family, family.imposedNumber, seeds, startFlags, list, spacing, floorValue, count,
                                  trimSpacing);
    if (result == 0 && count <= 1) {
      // One flow asked (or only one available): keep the first, whatever its spacing.
      KeepFlow(family, FirstFlow(list), kept, true);
      spacing = family.distance;
    } else if (result == 0) {
      const int asked = family.imposedNumber > 0 ? count : 0;
      result = SelectNumberOfFlows(family, asked, spacing, trimSpacing, seeds, startFlags, list, kept);
    }
  } else {
    result = SelectFlowsAtDistance(family, seeds, startFlags, list, kept);
  }
  if (result != 0) return result;
  family.kept = kept;
  if (family.code != 1)
    for (int f : family.closedFlows.Vector()) SetMask(family, f, 1);

  TestFlowsAroundExtrema(family, spacing * spacing * 0.0625, seeds);
  if (m_localisationPass && !m_skipLocalisationPass) LocalisationPass(family);
  if (m_fittingMode) FittingPass(family, false);
  if (family.fittingThreshold > 0.0) FittingPass(family, true);
  IndexKeptFlowsByTriangle(family);
  if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut())
    *out << (family.code == 1 ? " Nb de Grd-flux calcules   " : " Nb de Iso-flux calcules   ")
         << family.kept.Size() << "\n";
  return 0;
}

// Imposed-point mode: every flow is kept (the seed flows first and last), nothing is ordered.
void QVRTqmImposeNbFlows::KeepEveryFlow(Family& family, const QVRRawCollint& seeds) {
  int n = FlowCount(family);
  int k = family.nbWithValues != 0 ? family.nbWithValues : n;
  // A number beyond the set would list flows that do not exist.
  k = std::clamp(k, 0, n);
  QVRRawCollint kept;
  if (seeds.Size() < 2) {
    for (int f = 0; f < k; ++f) kept.Append(f);
  } else {
    kept.Append(seeds[1]);
    for (int f = 2; f < k; ++f) kept.Append(f);
    kept.Append(seeds[2]);
  }
  for (int f : kept.Vector()) SetMask(family, f, 1);
  family.kept = kept;
  family.ordered = kept;
}

// A pack of a single flow that is not a seed flow is removed with its separator. Every pack is
// examined whole; the part after the last separator is left as it is.
void QVRTqmImposeNbFlows::DissolveLonePacks(const QVRRawCollint& seeds, QVRRawCollint& list, int& packs) const {
  QVRRawCollint result;
  QVRRawCollint pack;
  for (int e : list.Vector()) {
    if (e != kSeparator) {
      pack.Append(e);
      continue;
    }
    if (pack.Size() == 1 && pack[1] >= 0 && !Contains(seeds, pack[1])) {
      --packs;
    } else {
      result.Append(pack);
      result.Append(kSeparator);
    }
    pack.RemoveAll();
  }
  result.Append(pack);
  list.Swap(result);
}

// After ordering (no trailing separator): a lone flow that is not a seed flow is removed with a
// separator; a lone seed flow joins the next pack (the previous one when it is the last), at the
// end of that pack it lies nearer to. A seed flow runs along the border, so it borders one end of
// the pack; set after the pack's far end it would stand between flows that are not neighbours,
// and the selection would trim the pack's first flow against it.
void QVRTqmImposeNbFlows::JoinLonePacks(Family& family, const QVRRawCollint& seeds, QVRRawCollint& list,
                                        int& packs) {
  bool closed = false;
  std::vector<std::vector<int>> parts = SplitPacks(list, closed);
  for (size_t i = 0; i < parts.size() && parts.size() >= 2;) {
    if (parts[i].size() != 1 || parts[i][0] < 0) {
      ++i;
      continue;
    }
    int f = parts[i][0];
    if (Contains(seeds, f)) {
      std::vector<int>& pack = i + 1 < parts.size() ? parts[i + 1] : parts[i - 1];
      const double toFront = MeanGapLength(family, f, pack.front());
      const double toBack = MeanGapLength(family, f, pack.back());
      const bool front = i + 1 < parts.size() ? toFront <= toBack : toFront < toBack;
      if (front)
        pack.insert(pack.begin(), f);
      else
        pack.push_back(f);
    }
    parts.erase(parts.begin() + static_cast<long>(i));
  }
  list.RemoveAll();
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) list.Append(kSeparator);
    for (int e : parts[i]) list.Append(e);
  }
  packs = static_cast<int>(parts.size());
}

void QVRTqmImposeNbFlows::KeepFlow(Family& family, int f, QVRRawCollint& kept, bool setMask) {
  if (f < 0) return;
  AppendIfAbsent(kept, f);
  if (setMask) SetMask(family, f, 1);
}

// ---------------------------------------------------------------------------------------------
// Selection modes.

int QVRTqmImposeNbFlows::TracingWithImposedNbFlows(Family& family, int number, const QVRRawCollint& seeds,
                                                   QVRRawCollint& list, QVRRawCollint& kept) {
  if (list.IsEmpty()) return 1;
  if (number < 1) {
    QVRTqmP2QAlwaysOut() << " TracingWithImposedNbFlows : number of flows " << number << " refused (at least 1)\n";
    return 1;
  }
  SetMask(family, FirstFlow(list), 1);
  if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut())
    *out << " NbPack TracingWithImposedNbFlows = " << family.packCount << "\n";
  list.RemoveDuplicates();

  // Drop list: what lies after the last seed flow, and short flows and separators before it.
  int longest = 0;
  for (int e : list.Vector())
    if (e >= 0) longest = std::max(longest, Points(family, e).Size());
  QVRRawCollint drop;
  int seedsMet = 0;
  for (int e : list.Vector()) {
    if (seedsMet >= seeds.Size()) {
      drop.Append(e);
    } else if (Contains(seeds, e)) {
      ++seedsMet;
    } else if (e == kSeparator || Points(family, e).Size() < longest / 3) {
      drop.Append(e);
    }
  }
  if (drop.Size() > list.Size() / 10) drop.RemoveAll();
  for (int e : drop.Vector()) list.RemoveValue(e);
  if (list.IsEmpty()) return 1;

  int step = static_cast<int>(static_cast<double>(list.Size()) / number + 0.5);
  if (step < 2) step = 1;
  for (int i = 1; i <= list.Size(); i += step) {
    if (i - step >= 0)
      for (int j = std::max(i - step + 1, 1); j <= i - 1; ++j)
        if (Contains(seeds, list[j])) KeepFlow(family, list[j], kept, true);
    if (step / 2 <= list.Size() - i && list[i] >= 0) KeepFlow(family, list[i], kept, true);
  }
  KeepFlow(family, list[list.Size()], kept, true);
  kept.RemoveDuplicates();
  return 0;
}

// Number mode: the spacing that leaves `number` flows along the walk of the distance mode: the
// walk's total gap length over the number of intervals, count - 1 for an open family, count for
// one that wraps around a closed loop (its last flow lies next to its first one, and the gap
// between them closes the walk). `count` is the number of flows the spacing was computed for;
// `trimSpacing` is the same spacing in mean gap lengths (see SelectFlowsByDistance).
int QVRTqmImposeNbFlows::ComputeDefaultValues(Family& family, int number, const QVRRawCollint& seeds,
                                              const std::vector<unsigned char>& startFlags, const QVRRawCollint& list,
                                              double& spacing, double& floorValue, int& count,
                                              double& trimSpacing) {
  if (list.IsEmpty()) return 1;
  const bool iso = family.code != 1;
  const GapWalk walk = WalkGaps(family, seeds, startFlags, list);
  floorValue = walk.floorValue;
  count = number;
  if (number == 0) {
    count = 0;
    for (int e : list.Vector())
      if (e >= 0) ++count;
    if (m_families[1].packCount == 1 && (iso || m_families[0].packCount == 1)) count = std::min(count, 40);
  }
  const int intervals = walk.wraps ? count : count - 1;
  spacing = count > 1 ? walk.total / intervals : family.distance;
  trimSpacing = count > 1 ? walk.meanTotal / intervals : spacing;
  if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut())
    *out << (iso ? " Iso_DefaultValue = " : " Grd_DefaultValue = ") << static_cast<int>(spacing)
         << (iso ? "                , Iso_DefaultValueNull = "
                                   : "                , Grd_DefaultValueNull = ")
                           << static_cast<int>(floorValue) << "\n";
  return 0;
}

// The walk adds the gap lengths between consecutive flows, as lengths (NumberModeGap: between the
// flows' ends on a border loop, else the root of the mean squared gap), never as squared gaps: a
// sum of squares would make the spacing depend on how densely the flows were traced.
QVRTqmImposeNbFlows::GapWalk QVRTqmImposeNbFlows::WalkGaps(Family& family, const QVRRawCollint& seeds,
                                                           const std::vector<unsigned char>& startFlags,
                                                           const QVRRawCollint& list) {
  GapWalk walk;
  if (list.IsEmpty()) return walk;
  const bool iso = family.code != 1;
  double floorMean = std::numeric_limits<double>::infinity();
  double stretchSum = 0.0;
  int stretchCount = 0;
  auto closeStretch = [&]() {
    if (stretchCount > 0) floorMean = std::min(floorMean, stretchSum / stretchCount);
    stretchSum = 0.0;
    stretchCount = 0;
  };
  double largestGap = 0.0;
  int prev = list[1];
  for (int i = 2; i <= list.Size(); ++i) {
    int e = list[i];
    if (e == kSeparator) {
      if (prev >= 0 && prev < static_cast<int>(startFlags.size()) && startFlags[prev] == 0 && i + 1 <= list.Size()) {
        closeStretch();
        int skip = i + 2 <= list.Size() ? 2 : 1;
        prev = list[i + skip];
        i += skip;
      }
      continue;
    }
    if (iso && Contains(family.closedFlows, e)) {
      prev = e;
      continue;
    }
    const GapStatistics& stats = FlowDistanceStatistics(family, prev, e);
    const double gap = NumberModeGap(family, prev, e);
    walk.total += gap;
    walk.meanTotal += RootMeanSquare(stats);
    largestGap = std::max(largestGap, gap);
    stretchSum += stats.mean;
    ++stretchCount;
    if (Contains(seeds, e)) closeStretch();
    prev = e;
  }
  closeStretch();
  walk.floorValue = std::sqrt(std::max(floorMean * 0.0625, 10.0 * m_resolution));
  const double wrap = WrapGap(family, list, largestGap);
  walk.wraps = wrap >= 0.0;
  if (walk.wraps) {
    walk.total += wrap;
    walk.meanTotal += MeanGapLength(family, list[list.Size()], list[1]);
  }
  return walk;
}

// Distance mode: the number of gaps is the whole number nearest to the walk's total of mean gap
// lengths over the distance (the spacing of flows as measured along them, and smooth in the
// distance); the flows are then placed as the number mode places them. Keeping a flow each time
// the summed mean gaps reach the distance would leave the remainder in the last gap (up to half a
// spacing narrower or wider), and gaps averaged along whole flows are biased by the triangles'
// lengths where a surface bends (samples lie farther apart along the outer side), so the kept
// flows would stand unevenly along their border.
int QVRTqmImposeNbFlows::SelectFlowsAtDistance(Family& family, const QVRRawCollint& seeds,
                                               const std::vector<unsigned char>& startFlags,
                                               const QVRRawCollint& list, QVRRawCollint& kept) {
  if (list.IsEmpty() || FirstFlow(list) < 0) return 1;
  const double distance = family.distance;
  const GapWalk walk = WalkGaps(family, seeds, startFlags, list);
  if (!(distance > 0.0) || !(walk.total > 0.0) || !std::isfinite(walk.meanTotal / distance))
    return SelectFlowsByDistance(family, distance, distance, seeds, startFlags, list, kept, false);
  // Nearest whole number, halves down: a remainder of half the distance is no gap of its own.
  const double intervals = std::max(1.0, std::ceil(walk.meanTotal / distance - 0.5));
  const int count = static_cast<int>(std::min(intervals, 1.0e6)) + (walk.wraps ? 0 : 1);
  int result = 0;
  if (count <= 1)
    KeepFlow(family, FirstFlow(list), kept, true);
  else
    result = SelectNumberOfFlows(family, count, walk.total / intervals, walk.meanTotal / intervals, seeds, startFlags,
                                 list, kept);
  family.distance = distance;
  return result;
}

// Walks the ordered flows adding the gap lengths and keeps a flow each time the sum reaches the
// spacing. With `onMarks` (number mode, and distance mode once its count is known) the gaps are
// those of NumberModeGap and the sum runs on from mark to mark: of the two walked flows on either
// side of a mark the nearer is kept, and what lies past the mark is carried into the next interval
// (at most half a spacing), so that the kept flows stay within one traced gap of the even marks
// and the last interval is not lost. Seed flows are always kept and start the count again; the
// flow kept just before a seed flow, or just before the first flow where the walk comes round to
// it, is dropped when it lies closer to it than half the spacing. A kept flow is trimmed where it
// runs nearer to the flow kept before it than a third of `trimSpacing` (a quarter above 1.0): the
// spacing in mean gap lengths, which measure the flows as the trim does, sample to sample. The
// spacing between feet on a border loop is wider than that where the flows close in on each other
// away from the border, and trimming by it would stop them short of the far border.
int QVRTqmImposeNbFlows::SelectFlowsByDistance(Family& family, double spacing, double trimSpacing,
                                               const QVRRawCollint& seeds, const std::vector<unsigned char>& startFlags,
                                               const QVRRawCollint& list, QVRRawCollint& kept, bool onMarks) {
  if (list.IsEmpty() || FirstFlow(list) < 0) return 1;
  bool iso = family.code != 1;
  double reach = spacing * (1.0 - kSpacingSlack);
  KeepFlow(family, list[1], kept, true);
  double acc = 0.0, sinceKept = 0.0;
  double q = trimSpacing <= 1.0 ? trimSpacing / 3.0 : trimSpacing / 4.0;
  if (q <= m_resolution) q = m_resolution;
  int prev = list[1];
  bool restart = false;
  auto isSeed = [&](int f) { return Contains(seeds, f); };
  for (int i = 2; i <= list.Size(); ++i) {
    int e = list[i];
    if (iso && Contains(family.closedFlows, e)) {
      AppendIfAbsent(kept, e);
      prev = e;
      continue;
    }
    bool lastOfPack = i == list.Size() || list[i + 1] == kSeparator;
    if (!lastOfPack && restart) {
      acc = sinceKept = 0.0;
      if (isSeed(e)) KeepFlow(family, e, kept, true);
      e = list[i + 1];
      KeepFlow(family, e, kept, true);
      prev = e;
      restart = false;
    }
    if (e == kSeparator) {
      restart = prev >= 0 && prev < static_cast<int>(startFlags.size()) && startFlags[prev] == 0;
      continue;
    }
    const double gap = onMarks ? NumberModeGap(family, prev, e) : MeanGapLength(family, prev, e);
    acc += gap;
    sinceKept += gap;
    if (isSeed(e)) {
      if (!kept.IsEmpty()) {
        int last = kept[kept.Size()];
        if (last != e && !isSeed(last) && !(iso && Contains(family.closedFlows, last)) && sinceKept < 0.5 * spacing)
          kept.RemoveLast();
      }
      acc = spacing + 1.0;
      KeepFlow(family, e, kept, true);
    }
    if (acc >= reach) {
      const bool marked = onMarks && !isSeed(e);
      // On marks the flow walked just before e is kept instead when it lies nearer the mark.
      const int chosen = marked && !Contains(kept, prev) && spacing - (acc - gap) < acc - spacing ? prev : e;
      if (kept.IsEmpty()) {
        kept.Append(chosen);
      } else if (kept[kept.Size()] != chosen && !Contains(kept, chosen)) {
        int last = kept[kept.Size()];
        kept.Append(chosen);
        TrimFlowNear(family, last, chosen, q);
      }
      acc = marked ? std::clamp(acc - spacing, 0.0, 0.5 * spacing) : 0.0;
      sinceKept = chosen == e ? 0.0 : gap;
    }
    prev = e;
    if (lastOfPack) {
      // Where the walk comes round to the first flow, a kept flow lying nearer to it than half the
      // spacing is dropped: trimmed against it, the first flow would stop halfway.
      const int last = kept[kept.Size()];
      if (kept.Size() > 1 && last != list[1] && !isSeed(last) && !(iso && Contains(family.closedFlows, last))) {
        const double closing = onMarks ? NumberModeGap(family, last, list[1]) : MeanGapLength(family, last, list[1]);
        if (closing < 0.5 * spacing) kept.RemoveLast();
      }
      TrimFlowNear(family, kept[kept.Size()], list[1], q);
      if (isSeed(list[1])) SetMask(family, list[1], 1);
    }
  }
  return 0;
}

// Number mode: the selection on marks at the computed spacing, narrowed a little at a time while
// it keeps fewer than `count` flows (where two marks fall nearest one traced flow), as long as the
// traced flows allow it (a `count` of 0 asks for no number: no narrowing). The spacing used
// becomes the family's distance.
int QVRTqmImposeNbFlows::SelectNumberOfFlows(Family& family, int count, double spacing, double trimSpacing,
                                             const QVRRawCollint& seeds,
                                             const std::vector<unsigned char>& startFlags,
                                             const QVRRawCollint& list, QVRRawCollint& kept) {
  constexpr int kTrials = 12;
  constexpr double kNarrowing = 0.97;
  int traced = 0;
  for (int e : list.Vector()) traced += e >= 0 ? 1 : 0;
  const QVRTqmSegmentMasks masks = family.masks;
  for (int trial = 1;; ++trial) {
    kept.RemoveAll();
    family.distance = spacing;
    const int result = SelectFlowsByDistance(family, spacing, trimSpacing, seeds, startFlags, list, kept, true);
    if (result != 0 || kept.Size() >= std::min(count, traced) || trial == kTrials) return result;
    family.masks = masks;
    spacing *= kNarrowing;
    trimSpacing *= kNarrowing;
  }
}

// b keeps its segments up to the last stretch that stays farther than q from a.
void QVRTqmImposeNbFlows::TrimFlowNear(Family& family, int a, int b, double q) {
  // A flow is never near itself.
  if (a == b || !IsFlow(family, a) || !IsFlow(family, b)) return;
  const GapStatistics& stats = FlowDistanceStatistics(family, a, b);
  int samples = static_cast<int>(stats.gaps.size());
  if (samples == 0 || b >= static_cast<int>(family.masks.size())) return;
  double limit = q * q;
  int k = 1;
  for (int j = 1; j <= samples - 1; ++j)
    if (stats.gaps[j - 1] >= limit && stats.gaps[j] >= limit) k = j;
  QVRRawCollint& mask = family.masks[b];
  for (int j = 1; j <= std::min(samples - 1, mask.Size()); ++j) mask[j] = j <= k ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// Flows circling an interior extremum.

void QVRTqmImposeNbFlows::TestFlowsAroundExtrema(Family& family, double limit, const QVRRawCollint& seeds) {
  if (!m_polygon || m_interiorExtrema.IsEmpty()) return;
  std::vector<unsigned char> nearExtremum(m_triangleCount, 0);
  QVRRawCollint around;
  for (int v : m_interiorExtrema.Vector()) {
    m_polygon->GetTrianglesAroundVertex(v, around);
    for (int t : around.Vector())
      if (t >= 1 && t <= m_triangleCount) nearExtremum[t - 1] = 1;
  }
  QVRRawCollint selected;
  for (int f : family.kept.Vector()) {
    if (f < 0 || Contains(seeds, f)) continue;
    if (family.code != 1 && Contains(family.closedFlows, f)) continue;
    TestFlowAroundExtremum(family, limit, f, nearExtremum, selected);
  }
  for (int f : selected.Vector()) SetMask(family, f, 0);
}

void QVRTqmImposeNbFlows::TestFlowAroundExtremum(const Family& family, double limit, int f,
                                                 const std::vector<unsigned char>& nearExtremum,
                                                 QVRRawCollint& selected) const {
  if (f < 0 || !m_polygon || !IsFlowClosed(m_resolution, f, *family.flows)) return;
  const QVRRawCollint& triangles = Triangles(family, f);
  bool touches = false;
  for (int t : triangles.Vector())
    if (t >= 1 && t <= static_cast<int>(nearExtremum.size()) && nearExtremum[t - 1]) touches = true;
  if (!touches) return;
  std::vector<std::pair<int, int>> pairs;
  for (int t : triangles.Vector()) {
    int v[3] = {0, 0, 0};
    if (!m_polygon->GetTriangle(t, v)) continue;
    for (int c = 0; c < 3; ++c)
      if (Contains(m_interiorExtrema, v[c])) {
        pairs.emplace_back(v[c], t);
        break;
      }
  }
  if (pairs.empty()) return;
  double scale = m_tolerance > 0.0 ? m_tolerance : 1.0;
  int near = 0;
  for (const auto& [vertex, t] : pairs) {
    QVRMathPoint a, b, x;
    if (!SegmentInTriangle(family, f, t, a, b) || !m_polygon->GetVertexCoordinates(vertex, x)) continue;
    if (PointSegmentSquareDistance(scale, x, a, b) < limit) ++near;
  }
  if (2 * near > static_cast<int>(pairs.size())) {
    selected.Append(f);
    return;
  }
  bool single = std::all_of(pairs.begin(), pairs.end(), [&](const auto& p) { return p.first == pairs[0].first; });
  QVRRawCollint around;
  if (single && m_polygon->GetTrianglesAroundVertex(pairs[0].first, around) == triangles.Size()) selected.Append(f);
}

void QVRTqmImposeNbFlows::IndexKeptFlowsByTriangle(Family& family) {
  for (int f : family.kept.Vector()) {
    if (f < 0) continue;
    const QVRRawCollint& triangles = Triangles(family, f);
    for (int k = 1; k <= triangles.Size(); ++k) {
      int t = triangles[k];
      if (QVRTqmIsSegmentKept(family.masks, f, k) && t >= 1 && t <= static_cast<int>(family.keptFlowOfTriangle.size()))
        family.keptFlowOfTriangle[t - 1] = f;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Gap statistics on the flows' samples (polyline vertices: the first point, the start of every
// later segment and the last point).

const QVRTqmImposeNbFlows::SampleSet& QVRTqmImposeNbFlows::Samples(Family& family, int f) {
  static const SampleSet kEmpty;
  if (!IsFlow(family, f)) return kEmpty;
  if (static_cast<int>(family.sampleTrees.size()) <= f) family.sampleTrees.resize(FlowCount(family));
  std::unique_ptr<SampleSet>& set = family.sampleTrees[f];
  if (!set) {
    const std::vector<double>& xyz = Points(family, f).Vector();
    const int n = static_cast<int>(xyz.size()) / 3;
    std::vector<QVRMathPoint> samples;
    samples.reserve(n / 2 + 2);
    for (int u = 1; u <= n; u += 2) samples.emplace_back(&xyz[3 * u - 3]);
    if (n > 1 && n % 2 == 0) samples.emplace_back(&xyz[3 * n - 3]);
    set = std::make_unique<SampleSet>();
    set->tree.Build(std::move(samples));
    set->serial = ++family.lastSampleSerial;
  }
  return *set;
}

namespace {

template <class Cache>
void EraseGapsOf(Cache& cache, unsigned long serial) {
  for (auto it = cache.begin(); it != cache.end();)
    it = it->first.first == serial || it->first.second == serial ? cache.erase(it) : std::next(it);
}

}  // namespace

void QVRTqmImposeNbFlows::DropSampleTree(Family& family, int f) {
  if (f < 0 || f >= static_cast<int>(family.sampleTrees.size()) || !family.sampleTrees[f]) return;
  const unsigned long serial = family.sampleTrees[f]->serial;
  EraseGapsOf(family.flowGaps, serial);
  EraseGapsOf(family.keptFlowGaps, serial);
  family.sampleTrees[f].reset();
}

void QVRTqmImposeNbFlows::ReverseFamilyFlow(Family& family, int f) {
  if (!IsFlow(family, f)) return;
  ReverseFlow(f, *family.flows);
  DropSampleTree(family, f);
  // The mask follows its segments.
  if (f < static_cast<int>(family.masks.size())) family.masks[f].Reverse();
}

const QVRTqmImposeNbFlows::GapStatistics& QVRTqmImposeNbFlows::FlowDistanceStatistics(Family& family, int a, int b) {
  // Without a flow on either side there is no gap (an unnumbered sample set holds no sample).
  static const GapStatistics kNoGaps;
  if (a < 0 || b < 0) return kNoGaps;
  const SampleSet& samplesA = Samples(family, a);
  const SampleSet& samplesB = Samples(family, b);
  if (samplesA.serial == 0 || samplesB.serial == 0) return kNoGaps;
  const auto key = std::make_pair(samplesA.serial, samplesB.serial);
  auto found = family.flowGaps.find(key);
  if (found == family.flowGaps.end())
    found = family.flowGaps.emplace(key, SampleGaps(samplesA.tree, samplesB.tree, 1.0e20)).first;
  return found->second;
}

// For each sample p of b: the smaller of the squared distances from p to its nearest sample of a
// and from that sample to its nearest sample of b.
QVRTqmImposeNbFlows::GapStatistics QVRTqmImposeNbFlows::SampleGaps(const QVRMathPointSetTree& treeA,
                                                                   const QVRMathPointSetTree& treeB,
                                                                   double minimumStart) {
  GapStatistics stats;
  int nb = treeB.GetNbPoints();
  if (treeA.GetNbPoints() == 0 || nb == 0) return stats;
  stats.min = minimumStart;
  stats.gaps.reserve(nb);
  double sum = 0.0;
  // The way back from a sample of a depends on that sample only: each is queried once.
  std::vector<double>& back = m_backGaps;
  std::vector<unsigned char>& hasBack = m_hasBackGap;
  back.resize(treeA.GetNbPoints());
  hasBack.assign(treeA.GetNbPoints(), 0);
  for (int k = 0; k < nb; ++k) {
    double d1 = 0.0;
    int nearA = treeA.Nearest(treeB.GetPoint(k), d1);
    if (!hasBack[nearA]) {
      treeB.Nearest(treeA.GetPoint(nearA), back[nearA]);
      hasBack[nearA] = 1;
    }
    double g = std::min(d1, back[nearA]);
    stats.gaps.push_back(g);
    stats.max = std::max(stats.max, g);
    stats.min = std::min(stats.min, g);
    sum += g;
  }
  stats.mean = nb > 2 ? sum / (nb - 2) : sum;
  return stats;
}

// The gap length of two flows: the root of their squared gaps averaged over b's samples.
double QVRTqmImposeNbFlows::MeanGapLength(Family& family, int a, int b) {
  return RootMeanSquare(FlowDistanceStatistics(family, a, b));
}

double QVRTqmImposeNbFlows::RootMeanSquare(const GapStatistics& stats) {
  if (stats.gaps.empty()) return 0.0;
  double sum = 0.0;
  for (double g : stats.gaps) sum += g;
  return std::sqrt(sum / static_cast<double>(stats.gaps.size()));
}

void QVRTqmImposeNbFlows::IndexBorderLoops() {
  m_loopOfVertex.clear();
  m_loopOfSide.clear();
  int loop = 0;
  // A loop lists its vertices in order, its first one repeated last or not.
  auto add = [&](const std::vector<int>& vertices) {
    for (size_t k = 0; k < vertices.size(); ++k) {
      const int v = vertices[k], next = vertices[(k + 1) % vertices.size()];
      m_loopOfVertex.emplace(v, loop);
      if (next != v) m_loopOfSide.emplace(SideKey(v, next), loop);
    }
    ++loop;
  };
  std::vector<int> vertices;
  for (int v : m_initialLoops.Vector()) {
    if (v >= 0) {
      vertices.push_back(v);
      continue;
    }
    if (!vertices.empty()) add(vertices);
    vertices.clear();
  }
  if (!vertices.empty()) add(vertices);
  for (int k = 0; m_closedBorders && k < m_closedBorderCount; ++k)
    if (!m_closedBorders[k].IsEmpty()) add(m_closedBorders[k].Vector());
}

// The border loop that the first (or last) point of f lies on: a loop vertex or a loop side of
// the flow's first (or last) triangle, within the resolution; -1 for none.
int QVRTqmImposeNbFlows::BorderLoopOfEnd(const Family& family, int f, bool first) const {
  const QVRRawCollint& triangles = Triangles(family, f);
  const int n = NbPoints(family, f);
  int v[3] = {0, 0, 0};
  if (!m_polygon || triangles.IsEmpty() || n == 0 || m_loopOfVertex.empty() ||
      !m_polygon->GetTriangle(first ? triangles[1] : triangles[triangles.Size()], v))
    return -1;
  const QVRMathPoint p = PointOf(family, f, first ? 1 : n);
  for (int c = 0; c < 3; ++c) {
    QVRMathPoint a, b;
    if (!m_polygon->GetVertexCoordinates(v[c], a) || !m_polygon->GetVertexCoordinates(v[(c + 1) % 3], b)) continue;
    // A point computed on a side lies on it up to rounding: the limit follows the side's length.
    const double limit = std::max(m_resolution, 1e-9 * a.DistanceTo(b));
    const auto corner = m_loopOfVertex.find(v[c]);
    if (corner != m_loopOfVertex.end() && p.DistanceTo(a) <= limit) return corner->second;
    const auto side = m_loopOfSide.find(SideKey(v[c], v[(c + 1) % 3]));
    if (side != m_loopOfSide.end() && PointSegmentSquareDistance(1.0, p, a, b) <= limit * limit)
      return side->second;
  }
  return -1;
}

// Number mode: flows that start on one border loop are as far apart as their starts; else flows
// that end on one border loop as their ends; other flows by their mean gap length. The flows of a
// pack run the same way, so the walk measures them all at the same border: flows seeded along a
// border thus stand at even steps along it, however their gaps change further on.
double QVRTqmImposeNbFlows::NumberModeGap(Family& family, int a, int b) {
  for (bool first : {true, false}) {
    const int loop = BorderLoopOfEnd(family, a, first);
    if (loop >= 0 && loop == BorderLoopOfEnd(family, b, first))
      return PointOf(family, a, first ? 1 : NbPoints(family, a))
          .DistanceTo(PointOf(family, b, first ? 1 : NbPoints(family, b)));
  }
  return MeanGapLength(family, a, b);
}

// The gap from the last flow of a one-pack list back to its first, when the family wraps around
// a closed loop: that gap is no wider than twice the widest gap of the walk. -1 otherwise.
double QVRTqmImposeNbFlows::WrapGap(Family& family, const QVRRawCollint& list, double largestGap) {
  int flows = 0;
  for (int e : list.Vector()) {
    if (e == kSeparator) return -1.0;
    if (family.code != 1 && Contains(family.closedFlows, e)) return -1.0;
    ++flows;
  }
  if (flows < 3 || largestGap <= 0.0) return -1.0;
  const double wrap = NumberModeGap(family, list[list.Size()], list[1]);
  return wrap > 0.0 && wrap <= 2.0 * largestGap ? wrap : -1.0;
}
