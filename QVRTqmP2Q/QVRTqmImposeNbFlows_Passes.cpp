/*
 * Adjusts which flows of a family are kept, through the kept list and a mask per flow that tells
 * which of its segments remain. The localisation and fitting passes edit the family passed to
 * them, while the big-valence treatment reads the gradient family and adds flows to the iso
 * family, then rebuilds the iso result. Flows to add are located in the ordered list, which also
 * guides their place in the kept list. Gaps are measured from the kept segments of the first flow,
 * so an earlier trim changes later measurements. The raw collections count from 1, standard
 * vectors from 0.
 */
#include "QVRTqmImposeNbFlows.h"

#include "QVRTqmFlowGeometry.h"
#include "QVRTqmP2QPrint.h"
#include "QVRTqmSwitches.h"

#include "QVRFyrPolygon.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

// Divides the ordered list into runs. Code that tests for negative entries skips it too, so flow
// numbers must be zero or more.
constexpr int kSeparator = -99;
constexpr int kMaxValenceRings = 500;
constexpr int kClaimRings = 5;
constexpr int kMaxNeighbourSearches = 100;

// Locate gives a position counted from 1, so 0 means absent.
bool Contains(const QVRRawCollint& list, int value) { return list.Locate(value) != 0; }

// Keeps first-met order. Membership is tested in the set alone, so the same set must accompany the
// collection from start to end.
void AppendUnique(QVRRawCollint& list, std::unordered_set<int>& seen, int value) {
  if (seen.insert(value).second) list.Append(value);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Localisation pass: a closed hole border that at most two kept flows reach gets, in their
// place, the flows nearest to four vertices spread along it.

void QVRTqmImposeNbFlows::LocalisationPass(Family& family) {
  if (!m_polygon) return;
  const QVRRawCollint ordered = family.ordered;
  double scale = m_tolerance > 0.0 ? m_tolerance : 1.0;
  // i counts from 0 because it also selects the closed border loop in SampleBorderLoop, whereas
  // the index collection counts from 1.
  for (int i = 0; i < m_borderFlowIndices.Size(); ++i) {
    int border = m_borderFlowIndices[i + 1];
    if (!m_borderFlows->HasFlowSlot(border) || m_borderFlows->triangles[border].IsEmpty()) continue;
    QVRRawCollint reaching;
    std::unordered_set<int> seen;
    for (int t : m_borderFlows->triangles[border].Vector())
      for (int g : SegmentFlows(family, t).Vector()) {
        // The segment lying in t itself must still be kept: a flow whose mask was cleared there no
        // longer reaches the border, even if it stays in the kept list.
        int position = Triangles(family, g).Locate(t);
        if (position && QVRTqmIsSegmentKept(family.masks, g, position) && Contains(family.kept, g))
          AppendUnique(reaching, seen, g);
      }
    if (reaching.Size() > 2) continue;
    QVRRawCollint samples;
    SampleBorderLoop(i, 4, samples);
    // Removal precedes the search, so a removed flow can still be the nearest one; it is then
    // inserted again with its mask set anew.
    for (int g : reaching.Vector()) family.kept.RemoveValue(g);

    QVRRawCollint nearest;
    QVRRawCollint around;
    for (int v : samples.Vector()) {
      QVRMathPoint p;
      if (!m_polygon->GetVertexCoordinates(v, p)) continue;
      m_polygon->GetTrianglesAroundVertex(v, around);
      double best = 1.0e20;
      int found = -1;
      for (int t : around.Vector()) {
        if (IsHoleFill(t)) continue;
        const QVRRawCollint& entries = SegmentFlows(family, t);
        const QVRRawColldouble& segments = Segments(family, t);
        // Entry j owns six values, the two end points of its segment: j = 2 reads values 7 to 12.
        // The second bound stops at the last complete segment.
        for (int j = 1; j <= entries.Size() && 6 * j <= segments.Size(); ++j) {
          QVRMathPoint a(segments[6 * j - 5], segments[6 * j - 4], segments[6 * j - 3]);
          QVRMathPoint b(segments[6 * j - 2], segments[6 * j - 1], segments[6 * j]);
          double d = PointSegmentSquareDistance(scale, p, a, b);
          if (d < best) {
            best = d;
            found = entries[j];
          }
          if (best <= m_squareResolution) break;
        }
        if (best <= m_squareResolution) break;
      }
      if (found >= 0) nearest.Append(found);
    }
    nearest.RemoveDuplicates();
    for (int g : nearest.Vector()) {
      if (Contains(family.kept, g)) continue;
      int from = ordered.Locate(g);
      int at = 0;
      // The flow goes just before the first kept flow that follows it in the ordered list. With
      // ordered 3, 5, 8, 9 and kept 3, 9, flow 5 finds 9 at position 2 and kept becomes 3, 5, 9. A
      // flow missing from the ordered list starts past its end; like one without a kept successor,
      // it is reported and left out.
      for (int j = from ? from + 1 : ordered.Size() + 1; j <= ordered.Size() && !at; ++j)
        if (ordered[j] >= 0) at = family.kept.Locate(ordered[j]);
      if (!at) {
        QVRTqmP2QAlwaysOut() << " PROBLEME DE LOCALISATION " << "\n";
        continue;
      }
      family.kept.InsertAt(at, g);
      SetMask(family, g, 1);
    }
  }
}

// Takes the first loop vertex, then another each time the length walked since the last pick
// reaches total / k. Nine vertices 5 apart give a total of 40 and, for k = 4, vertices 1, 3, 5 and
// 7. The edge closing the loop is not measured. Overshoot is dropped at each pick, so long edges
// can yield fewer than k vertices. An invalid border, an empty loop or k below 2 leaves the list
// empty.
void QVRTqmImposeNbFlows::SampleBorderLoop(int border, int k, QVRRawCollint& vertices) const {
  vertices.RemoveAll();
  if (!m_closedBorders || !m_polygon || border < 0 || border >= m_closedBorderCount || k < 2) return;
  const QVRRawCollint& loop = m_closedBorders[border];
  if (loop.IsEmpty()) return;
  std::vector<QVRMathPoint> points(loop.Size());
  for (int j = 1; j <= loop.Size(); ++j) m_polygon->GetVertexCoordinates(loop[j], points[j - 1]);
  double total = 0.0;
  for (int j = 2; j <= loop.Size(); ++j) total += points[j - 1].DistanceTo(points[j - 2]);
  vertices.Append(loop[1]);
  double running = 0.0;
  for (int j = 2; j <= loop.Size() && vertices.Size() < k; ++j) {
    running += points[j - 1].DistanceTo(points[j - 2]);
    if (running >= total / k) {
      vertices.Append(loop[j]);
      running = 0.0;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Fitting passes: insertions where two kept neighbours lie unevenly far apart, then trims of the
// ends that run into a neighbour. The threshold form trims with the family's threshold.

void QVRTqmImposeNbFlows::FittingPass(Family& family, bool useThreshold) {
  QVRRawCollint& kept = family.kept;
  if (kept.Size() < 2) return;
  const QVRRawCollint ordered = family.ordered;

  // Insertion stage. After inserting between a and b the walk goes on with b.
  for (int i = 1; i < kept.Size(); ++i) {
    int a = kept[i], b = kept[i + 1];
    if (a < 0 || b < 0 || Triangles(family, a).IsEmpty()) continue;
    GapStatistics stats = KeptFlowDistanceStatistics(family, a, b);
    // Only a largest gap above ten times the mean calls for insertion. The strict comparison also
    // rejects coinciding flows, where both are zero, before the division below.
    if (stats.gaps.empty() || !(10.0 * stats.mean < stats.max)) continue;
    int ia = ordered.Locate(a), ib = ordered.Locate(b);
    if (!ia || !ib || ib <= ia) continue;
    bool separated = false;
    for (int j = ia; j <= ib && !separated; ++j) separated = ordered[j] == kSeparator;
    if (separated) continue;
    int n = std::min(static_cast<int>(stats.max / (5.0 * stats.mean)), 10);
    if (n < 1) continue;
    if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut()) *out << " Nbre de flux a inserer pour le fitting = " << n << "\n";
    // n sets the stride, not an exact count. With ia = 3, ib = 14 and n = 4 the step is 12 / 4 = 3
    // and positions 6, 9 and 12 are taken. Integer division can also give more than n: ia = 1, ib
    // = 19 and n = 10 give a step of 1.
    int step = std::max((ib - ia + 1) / n, 1);
    int at = i;
    for (int j = ia + step; j < ib; j += step) {
      int g = ordered[j];
      if (g < 0 || Contains(kept, g)) continue;
      kept.InsertAt(++at, g);
      SetMask(family, g, 1);
    }
    i = at;
  }

  // Trim stage, then the crossing trim stage.
  for (int i = 1; i < kept.Size(); ++i) {
    int a = kept[i], b = kept[i + 1];
    // Pairs are trimmed front to back, and b becomes the next a with its mask already shortened,
    // so the order influences the result.
    if (a >= 0 && b >= 0 && !Triangles(family, a).IsEmpty()) TrimAgainst(family, a, b, useThreshold);
  }
  // Filled backwards so that a flow listed twice ends up with its first position.
  std::unordered_map<int, int> position;
  for (int i = kept.Size(); i >= 1; --i)
    if (kept[i] >= 0) position[kept[i]] = i;
  for (int i = 1; i <= kept.Size(); ++i) {
    int a = kept[i];
    if (a < 0) continue;
    QVRRawCollint crossing;
    std::unordered_set<int> seen;
    for (int t : Triangles(family, a).Vector()) {
      const QVRRawCollint& entries = SegmentFlows(family, t);
      if (!Contains(entries, a)) continue;
      for (int g : entries.Vector()) {
        auto it = position.find(g);
        // Only flows later in the kept list are collected, so in a crossing pair the later flow
        // yields and the earlier one keeps its segments.
        if (g != a && it != position.end() && it->second > i) AppendUnique(crossing, seen, g);
      }
    }
    for (int b : crossing.Vector()) TrimAgainst(family, a, b, useThreshold);
  }
}

// b's mask is cleared from each end while its gaps to a stay below the limit.
void QVRTqmImposeNbFlows::TrimAgainst(Family& family, int a, int b, bool useThreshold) {
  GapStatistics stats = KeptFlowDistanceStatistics(family, a, b);
  int nb = Triangles(family, b).Size();
  // Segment j of b reads gaps[j - 1], so fewer gaps than segments would mean reading past the end.
  if (stats.gaps.empty() || nb > static_cast<int>(stats.gaps.size()) || b >= static_cast<int>(family.masks.size()))
    return;
  double limit = useThreshold ? family.fittingThreshold : 0.01 * stats.mean;
  QVRRawCollint& mask = family.masks[b];
  int size = std::min(nb, mask.Size());
  // Each walk stops at the first gap that reaches the limit, so a close stretch in the middle
  // survives and the trim does not split the flow. With a limit of 0.02, gaps 0.01, 0.01, 3, 4,
  // 0.01 clear segments 1, 2 and 5.
  for (int j = 1; j <= size && stats.gaps[j - 1] < limit; ++j) mask[j] = 0;
  for (int j = size; j >= 1 && stats.gaps[j - 1] < limit; --j) mask[j] = 0;
}

// ---------------------------------------------------------------------------------------------
// Big-valence treatment: iso flows around point constraints that kept gradient flows reach but
// no kept iso flow surrounds.

void QVRTqmImposeNbFlows::TreatBigValence() {
  Family& grd = m_families[0];
  Family& iso = m_families[1];
  if (!m_constraints || !m_polygon || m_externalData || m_constraints->IsEmpty() || grd.kept.IsEmpty() ||
      iso.kept.IsEmpty())
    return;
  if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut())
    *out << " On rentre dans Traitement des BigValence ................ " << "\n";
  std::vector<ValenceRecord> records;
  // One flag per triangle, shared by all constraints: of two constraints close together, the one
  // listed first gets the record.
  std::vector<unsigned char> claimed(m_triangleCount, 0);
  for (int c = 1; c <= m_constraints->Size(); ++c) {
    const QVRTqmP2QConstraint* constraint = (*m_constraints)[c];
    const QVRRawCollint* vertices = nullptr;
    if (!constraint) continue;
    int count = constraint->GetVerticesNum(vertices);
    ValenceRecord record;
    if (count >= 1 && count < 3 && vertices && FindValenceRecord(*vertices, claimed, record)) records.push_back(record);
  }
  const QVRRawCollint ordered = iso.ordered;
  QVRRawCollint inserted;
  // Records are complete before the first insertion, so detection does not see inserted flows.
  // Insertion does: a flow added for one record can be the nearest kept flow of a later one. The
  // result is rebuilt once all are in.
  for (const ValenceRecord& record : records) InsertIsoFlowsNear(record, ordered, inserted);
  BuildResultFlows(iso);
  QVRPWXOutput* out = QVRTqmP2QTqmPrintOut();
  if (!out) return;
  for (int f : inserted.Vector()) {
    std::unordered_set<int> gradients;
    for (int t : Triangles(iso, f).Vector())
      if (HasKeptFlow(grd, t)) gradients.insert(grd.keptFlowOfTriangle[t - 1]);
    *out << " NbGrad proche de la contrainte = " << static_cast<int>(gradients.size()) << "\n";
  }
}

// A negative entry means that no kept flow is recorded, and a triangle number out of range answers
// false.
bool QVRTqmImposeNbFlows::HasKeptFlow(const Family& family, int t) const {
  return t >= 1 && t <= static_cast<int>(family.keptFlowOfTriangle.size()) && family.keptFlowOfTriangle[t - 1] >= 0;
}

// The triangles around the vertices within `rings` rings of the last vertex of the list.
QVRRawCollint QVRTqmImposeNbFlows::TrianglesWithinRings(const QVRRawCollint& vertices, int rings) const {
  QVRRawCollint ring, triangles, around;
  int* starts = nullptr;
  // The vertex list must not be empty. The call hands back an array of ring starts that is not
  // needed here and has to be released.
  m_polygon->GetNeighbourVertices(vertices[vertices.Size()], rings, ring, starts);
  delete[] starts;
  std::unordered_set<int> seen;
  for (int v : ring.Vector()) {
    m_polygon->GetTrianglesAroundVertex(v, around);
    for (int t : around.Vector()) AppendUnique(triangles, seen, t);
  }
  return triangles;
}

// Rings grow around a point constraint until a kept gradient flow is met. When no kept iso
// flow is met there too, the record names the farthest vertex of an iso-crossed triangle, and
// the triangles within five rings are claimed so that no other constraint uses them.
bool QVRTqmImposeNbFlows::FindValenceRecord(const QVRRawCollint& vertices, std::vector<unsigned char>& claimed,
                                            ValenceRecord& record) {
  const Family& grd = m_families[0];
  const Family& iso = m_families[1];
  QVRMathPoint centre, p;
  QVRRawCollint triangles, around;
  std::unordered_set<int> seen;
  for (int v : vertices.Vector()) {
    if (m_polygon->GetVertexCoordinates(v, p)) centre += p;
    m_polygon->GetTrianglesAroundVertex(v, around);
    for (int t : around.Vector()) AppendUnique(triangles, seen, t);
  }
  centre /= vertices.Size();
  auto isClaimed = [&](int t) { return t >= 1 && t <= m_triangleCount && claimed[t - 1]; };
  for (int r = 1;; triangles = TrianglesWithinRings(vertices, r)) {
    // The increment stands before the continue statements, so each retry asks for a wider
    // neighbourhood. The first pass sees the triangles touching the vertices, the next those
    // within 2 rings, then 3, up to 500, after which the search gives up.
    if (r++ > kMaxValenceRings) return false;
    int g = 0, h = 0;
    for (int t : triangles.Vector()) {
      g += HasKeptFlow(grd, t);
      h += HasKeptFlow(iso, t);
    }
    if (g == 0) continue;
    if (h >= 1 || std::any_of(triangles.Vector().begin(), triangles.Vector().end(), isClaimed)) return false;
    // Starting below zero lets a corner lying exactly on the centre be accepted.
    double farthest = -1.0;
    int tw = 0;
    QVRMathPoint w;
    for (int t : triangles.Vector()) {
      int v[3] = {0, 0, 0};
      if (SegmentFlows(iso, t).IsEmpty() || !m_polygon->GetTriangle(t, v)) continue;
      for (int corner : v) {
        QVRMathPoint q;
        if (m_polygon->GetVertexCoordinates(corner, q) && q.SquareDistanceTo(centre) > farthest) {
          farthest = q.SquareDistanceTo(centre);
          w = q;
          tw = t;
        }
      }
    }
    // Without an iso-crossed triangle there is nothing to record yet; the search widens, and the
    // tests for kept iso flows and claims apply again.
    if (tw == 0) continue;
    const QVRRawCollint claim = TrianglesWithinRings(vertices, kClaimRings);
    for (int t : claim.Vector())
      if (t >= 1 && t <= m_triangleCount) claimed[t - 1] = 1;
    record = ValenceRecord{centre, (centre + w) * 0.5, tw};
    return true;
  }
}

// The kept iso flow of the nearest triangle around `triangle` that has one, widening the
// neighbourhood by edge neighbours up to a hundred times; -1 when none is met.
int QVRTqmImposeNbFlows::FindNearestKeptIso(int triangle) const {
  const Family& iso = m_families[1];
  QVRRawCollint around;
  std::unordered_set<int> seen;
  // Neighbour 0 means none on that edge. The set is shared by all rounds, so a triangle is added
  // once at most.
  auto addNeighbours = [&](int t, QVRRawCollint& into) {
    int v[3], nb[3] = {0, 0, 0};
    if (!m_polygon->GetTriangleNeighbours(t, v, nb)) return;
    for (int u : nb)
      if (u != 0) AppendUnique(into, seen, u);
  };
  addNeighbours(triangle, around);
  for (int attempt = 0; attempt < kMaxNeighbourSearches && !around.IsEmpty(); ++attempt) {
    for (int t : around.Vector())
      if (HasKeptFlow(iso, t)) return iso.keptFlowOfTriangle[t - 1];
    // Neighbours go into a copy because the loop is still walking the current list. The copy
    // retains the triangles already met, so an unchanged size means nothing is left to reach and
    // the search ends.
    QVRRawCollint wider = around;
    for (int t : around.Vector()) addNeighbours(t, wider);
    if (wider.Size() == around.Size()) break;
    around.Swap(wider);
  }
  return -1;
}

// Iso flows of the ordered list between the one crossing the record's triangle and the nearest
// kept iso flow, as many as the distance to the constraint holds mean gaps (one to five).
void QVRTqmImposeNbFlows::InsertIsoFlowsNear(const ValenceRecord& record, const QVRRawCollint& ordered,
                                             QVRRawCollint& inserted) {
  Family& iso = m_families[1];
  const QVRRawCollint& isoHere = SegmentFlows(iso, record.triangle);
  if (isoHere.IsEmpty()) return;
  int a = isoHere[1];
  int f = FindNearestKeptIso(record.triangle);
  if (f < 0) return;
  double dist = PointFlowSquareDistance(iso, f, record.middle);
  int q = iso.kept.Locate(f);
  // The mean gap is taken from f to the next kept flow, or to the previous one when f is last or a
  // separator follows.
  double mean = 0.0;
  if (q && q < iso.kept.Size() && iso.kept[q + 1] >= 0)
    mean = KeptFlowDistanceStatistics(iso, f, iso.kept[q + 1]).mean;
  else if (q > 1 && iso.kept[q - 1] >= 0)
    mean = KeptFlowDistanceStatistics(iso, f, iso.kept[q - 1]).mean;
  int ia = ordered.Locate(a), ib = ordered.Locate(f);
  if (!ia || !ib || !q) return;
  // A zero mean gap gives one flow.
  int n = mean > 0.0 ? std::min(static_cast<int>(dist / mean), 5) : 1;
  // The quotient is truncated and then held between 1 and 5: dist 12 with mean 5 gives 2, dist 40
  // gives 8, cut to 5, and dist 3 gives 0, raised to 1.
  if (n < 1) n = 1;
  if (n == 1) {
    // Takes the flow half way between both positions, rounded down: 4 and 9 give 6. If f comes
    // first in the ordered list the new flow must follow it, hence the increment of q; otherwise
    // it takes the place of f and pushes f back.
    int g = ordered[std::max(static_cast<int>((ia + ib) * 0.5), 1)];
    if (ib < ia) ++q;
    if (g >= 0 && !Contains(iso.kept, g)) {
      InsertKeptIsoFlow(g, q);
      inserted.Append(g);
    }
    return;
  }
  if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut()) *out << " Nbre de flux a inserer pour le fitting = " << n << "\n";
  // When a closes the ordered list, the span becomes the whole last run: with ten entries and a
  // separator at position 6, back is 4 and ib becomes 7.
  if (ia == ordered.Size()) {
    int back = 0;
    for (int j = ordered.Size(); j >= 1 && ordered[j] >= 0; --j) ++back;
    ib = ordered.Size() - back + 1;
  }
  // Of the flows inserted below, the one closest to a in the ordered list is reported: the last
  // when the walk ends near a, the first when it starts there.
  int recorded = -1;
  if (ib < ia) {
    // Dividing by n + 1 spreads the flows inside the span: ib = 5, ia = 16 and n = 3 give a step
    // of 12 / 4 = 3 and positions 8, 11 and 14.
    int step = std::max((ia - ib + 1) / (n + 1), 1);
    for (int j = ib + step; j < ia; j += step) {
      int g = ordered[j];
      if (g < 0 || Contains(iso.kept, g)) continue;
      if (q > 1 && q < iso.kept.Size()) ++q;
      InsertKeptIsoFlow(g, q);
      recorded = g;
    }
  } else {
    int step = std::max((ib - ia + 1) / (n + 1), 1);
    for (int j = ia + step; j < ib; j += step) {
      int g = ordered[j];
      if (g < 0 || Contains(iso.kept, g)) continue;
      // Each insertion pushes f one place back and q follows it, so the new flows stand before f
      // in their ordered sequence.
      InsertKeptIsoFlow(g, q++);
      if (recorded < 0) recorded = g;
    }
  }
  if (recorded >= 0) inserted.Append(recorded);
}

// Inserts g into the iso kept list at a position clamped to the list, keeps all its segments
// and makes it the kept iso flow of its triangles.
void QVRTqmImposeNbFlows::InsertKeptIsoFlow(int g, int position) {
  Family& iso = m_families[1];
  iso.kept.InsertAt(std::clamp(position, 1, iso.kept.Size() + 1), g);
  SetMask(iso, g, 1);
  // FindNearestKeptIso reads this table, which is how later records come to see g.
  for (int t : Triangles(iso, g).Vector())
    if (t >= 1 && t <= static_cast<int>(iso.keptFlowOfTriangle.size())) iso.keptFlowOfTriangle[t - 1] = g;
}

double QVRTqmImposeNbFlows::PointFlowSquareDistance(const Family& family, int f, const QVRMathPoint& point) const {
  int n = NbPoints(family, f);
  if (f < 0 || n == 0) return 0.0;
  double best = 1.0e40;
  // Every second point is tested and the last one is added below, so six points give 1, 3, 5 and
  // 6. Distances are to points, not to the segments between them. A flow without points gives 0,
  // which leads the caller to a single insertion.
  for (int u = 1; u <= n; u += 2) best = std::min(best, point.SquareDistanceTo(PointOf(family, f, u)));
  best = std::min(best, point.SquareDistanceTo(PointOf(family, f, n)));
  return best;
}

// As FlowDistanceStatistics, with a's samples taken only at its kept segments.
QVRTqmImposeNbFlows::GapStatistics QVRTqmImposeNbFlows::KeptFlowDistanceStatistics(Family& family, int a, int b) {
  GapStatistics stats;
  if (a < 0 || b < 0) return stats;
  const SampleSet& samplesA = Samples(family, a);
  const SampleSet& samplesB = Samples(family, b);
  int segments = Triangles(family, a).Size();
  std::vector<bool> keptSamples(samplesA.tree.GetNbPoints());
  bool any = false;
  for (int s = 0; s < samplesA.tree.GetNbPoints(); ++s) {
    // Sample s is judged by segment s, with the ends clamped: for three segments, samples 0 to 3
    // use segments 1, 1, 2 and 3.
    keptSamples[s] = QVRTqmIsSegmentKept(family.masks, a, std::clamp(s, 1, std::max(segments, 1)));
    any = any || keptSamples[s];
  }
  if (!any) return stats;
  // The statistics depend on the two trees and on which of a's samples are kept.
  const auto key = std::make_pair(samplesA.serial, samplesB.serial);
  const auto found = family.keptFlowGaps.find(key);
  // The serials do not reflect mask changes, so the stored sample selection must match as well;
  // after a trim that alters it, the entry is computed again and replaced. Pairs with a serial of
  // 0 are not stored.
  if (found != family.keptFlowGaps.end() && found->second.keptSamples == keptSamples) return found->second.stats;
  std::vector<QVRMathPoint> kept;
  for (int s = 0; s < samplesA.tree.GetNbPoints(); ++s)
    if (keptSamples[s]) kept.push_back(samplesA.tree.GetPoint(s));
  stats = SampleGaps(QVRMathPointSetTree(std::move(kept)), samplesB.tree, 1.0e40);
  if (samplesA.serial != 0 && samplesB.serial != 0) family.keptFlowGaps[key] = KeptGapStatistics{keptSamples, stats};
  return stats;
}
