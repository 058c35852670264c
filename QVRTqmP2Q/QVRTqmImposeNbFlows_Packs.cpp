/*
 * Builds, for the gradient family (index 0) and the iso family (index 1), one list of flow numbers
 * cut into packs by a separator, then orders the packs and turns flows that run the wrong way.
 * Gradient packs come from the crossings of reference iso flows, iso packs from walks between
 * neighbouring flows. Both lean on one neighbour search, which tries shared triangles first and
 * rings of surrounding triangles next. The searches share m_visited, m_returnedFlows and
 * m_triangleMask, so their answers depend on what earlier calls have marked. OrderFlowPacks works
 * on a list that is already filled. Flow numbers start at 0, while list positions and triangle
 * numbers start at 1.
 */
#include "QVRTqmImposeNbFlows.h"

#include "QVRTqmFlowGeometry.h"
#include "QVRTqmP2QPrint.h"

#include "QVRFyrPolygon.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

// Negative, so that a test for e >= 0 is enough to tell a flow number from a separator.
constexpr int kSeparator = -99;

// Locate gives a position counted from 1, and 0 when the value is absent.
bool Contains(const QVRRawCollint& list, int value) { return list.Locate(value) != 0; }

QVRMathPoint Midpoint(const QVRMathPoint& a, const QVRMathPoint& b) { return (a + b) * 0.5; }

// Side test of a direction value: strictly along the vector for d >= 1, strictly against it
// otherwise.
bool OnSide(double value, double d) { return d >= 1.0 ? value > 0.0 : value < 0.0; }

// Takes its argument by value, so normalizing leaves the caller's vector as it was.
QVRMathVector Unit(QVRMathVector v) {
  v.Normalize();
  return v;
}

}  // namespace

// The fallback is static because the function returns a reference, which must outlive the call. It
// serves for absent vectors and for triangle numbers outside 1..m_triangleCount.
const QVRMathVector& QVRTqmImposeNbFlows::DirectionVector(const Family& family, int t) const {
  static const QVRMathVector kZero;
  const QVRMathVector* vectors = family.code == 1 ? m_isoVectors : m_gradients;
  if (!vectors || t < 1 || t > m_triangleCount) return kZero;
  return vectors[t - 1];
}

// Triangle t has its entry at t - 1, and numbers outside the table are passed over. Callers undo a
// marking by calling again with the same triangles and value 0.
void QVRTqmImposeNbFlows::MarkTriangles(const QVRRawCollint& triangles, std::vector<int>& table, int value) const {
  for (int t : triangles.Vector())
    if (t >= 1 && t <= static_cast<int>(table.size())) table[t - 1] = value;
}

// ---------------------------------------------------------------------------------------------
// Gradient packs: the gradient flows met along reference iso flows, in crossing order.

int QVRTqmImposeNbFlows::BuildInitialGrdFlowList(int& packs, QVRRawCollint& list) {
  if (!m_polygon) return 1;
  Family& iso = m_families[1];
  int nIso = FlowCount(iso);
  std::vector<unsigned char> used(nIso, 0);
  // Empty flows count as used from the start, so they are never picked as a reference.
  for (int f = 0; f < nIso; ++f) used[f] = Points(iso, f).IsEmpty() ? 1 : 0;
  double epsilon = m_squareResolution;
  // A reference whose first or last segment ends on a vertex of its triangle crosses badly.
  auto endsOnVertex = [&](int k, int segment) {
    // Segment s joins points 2s - 1 and 2s of the flow and lies in its s-th triangle: segment 3
    // uses points 5 and 6. A segment number out of range, or a triangle that can't be read, counts
    // as not ending on a vertex.
    const QVRRawCollint& triangles = Triangles(iso, k);
    if (segment < 1 || segment > triangles.Size()) return false;
    int v[3] = {0, 0, 0};
    if (!m_polygon->GetTriangle(triangles[segment], v)) return false;
    for (int end = 2 * segment - 1; end <= 2 * segment; ++end) {
      QVRMathPoint p = PointOf(iso, k, end);
      for (int c = 0; c < 3; ++c) {
        QVRMathPoint corner;
        if (m_polygon->GetVertexCoordinates(v[c], corner) && p.SquareDistanceTo(corner) < epsilon * epsilon)
          return true;
      }
    }
    return false;
  };
  auto qualifies = [&](int k) {
    return !used[k] && !Points(iso, k).IsEmpty() && !endsOnVertex(k, 1) && !endsOnVertex(k, Triangles(iso, k).Size());
  };
  int previous = -1;
  // Each round takes a reference that is still unused and marks it used, so there are at most nIso
  // rounds.
  for (;;) {
    int m = -1;
    // Picks the unused flow with the largest point set. The comparison is strict, so the lowest
    // number wins a tie.
    for (int f = 0; f < nIso; ++f)
      if (!used[f] && (m < 0 || Points(iso, f).Size() > Points(iso, m).Size())) m = f;
    if (m < 0) break;
    int reference = -1;
    // The search for a well-placed reference starts at m itself, goes up to the last flow, then
    // down to 0. If none qualifies, m is taken in spite of its ends.
    for (int k = m; k < nIso && reference < 0; ++k)
      if (qualifies(k)) reference = k;
    for (int k = m; k >= 0 && reference < 0; --k)
      if (qualifies(k)) reference = k;
    if (reference < 0) reference = m;
    if (reference == previous) break;
    previous = reference;
    CollectCrossingFlows(reference, used, packs, list);
    // Needed even when the reference met no gradient flow: left unused, it would be chosen again
    // and the test against previous would end the loop with other iso flows not yet tried.
    used[reference] = 1;
  }
  if (m_families[0].seeds.Size() == 2) PlaceGradientSeedFlows(packs, list);
  return 0;
}

// Follows the reference triangle by triangle and tests its segment against the gradient segments
// there. Hits are sorted by their key within each triangle and appended in the order of the
// reference's triangles. If nothing is met, list and packs stay unchanged.
void QVRTqmImposeNbFlows::CollectCrossingFlows(int reference, std::vector<unsigned char>& isoUsed, int& packs,
                                               QVRRawCollint& list) {
  Family& iso = m_families[1];
  Family& grd = m_families[0];
  int nGrd = FlowCount(grd);
  double scale = m_tolerance > 0.0 ? m_tolerance : 1.0;
  QVRRawCollint pack;
  for (int t : Triangles(iso, reference).Vector()) {
    QVRMathPoint a, b;
    if (!SegmentInTriangle(iso, reference, t, a, b)) continue;
    QVRMathVector direction = b - a;
    const QVRRawCollint& entries = SegmentFlows(grd, t);
    const QVRRawColldouble& segments = Segments(grd, t);
    QVRRawCollint crossing;
    std::vector<double> keys;
    for (int j = 1; j <= entries.Size(); ++j) {
      int g = entries[j];
      if (g < 0 || g >= nGrd) {
        QVRTqmP2QAlwaysOut() << " ==================== Probleme Vqe " << "\n";
        continue;
      }
      // A gradient flow joins the first pack that meets it and no later one. m_visited must have
      // an entry for each gradient flow here, since g is checked against nGrd alone.
      if (m_visited[g] || 6 * j > segments.Size()) continue;
      // Each entry owns six consecutive doubles, two points of three coordinates: entry 2 reads
      // positions 7 to 12.
      QVRMathPoint g0(segments[6 * j - 5], segments[6 * j - 4], segments[6 * j - 3]);
      QVRMathPoint g1(segments[6 * j - 2], segments[6 * j - 1], segments[6 * j]);
      double s = 0.0, u = 0.0;
      if (IntersectSegments(scale, a, direction, g0, g1 - g0, s, u)) {
        // Marked at the hit itself, so a second segment of the same flow, in this triangle or a
        // later one, is not added again.
        m_visited[g] = 1;
        crossing.Append(g);
        keys.push_back(s);
      }
    }
    if (crossing.IsEmpty()) continue;
    QVRRawCollint sorted;
    QVRRawColldouble sortedKeys;
    SortItemsByKey(1, crossing, crossing.Size(), keys.data(), sorted, sortedKeys);
    pack.Append(sorted);
  }
  pack.RemoveDuplicates();
  if (pack.IsEmpty()) return;
  list.Append(pack);
  ++packs;
  // Each pack is closed by a separator, the last one too; OrderFlowPacks drops the trailing one.
  list.Append(kSeparator);
  // The iso flows met by the pack are used; the scan stops once every iso flow is.
  int unused = static_cast<int>(std::count(isoUsed.begin(), isoUsed.end(), 0));
  for (int i = 1; i <= pack.Size() && unused > 0; ++i)
    for (int t : Triangles(grd, pack[i]).Vector()) {
      for (int f : SegmentFlows(iso, t).Vector())
        if (f >= 0 && f < static_cast<int>(isoUsed.size()) && !isoUsed[f]) {
          isoUsed[f] = 1;
          --unused;
        }
      if (unused == 0) break;
    }
}

// The two gradient seed flows (the flows along the open boundary) go at the ends of the packs
// they border.
void QVRTqmImposeNbFlows::PlaceGradientSeedFlows(int packs, QVRRawCollint& list) {
  Family& grd = m_families[0];
  int n = FlowCount(grd);
  // With a single pack, the list first grows at its front through successive backward neighbours.
  // The walk ends when there is no neighbour or when it is already listed.
  if (packs == 1 && list.Size() > 1) {
    int f = list[1];
    for (int guard = 0; guard < n; ++guard) {
      int q = FindNeighbourFlow(grd, f, -1);
      if (q < 0 || q == f || Contains(list, q)) break;
      list.InsertAt(1, q);
      f = q;
    }
  }
  for (int s = 1; s <= 2; ++s) {
    int g = grd.seeds[s];
    if (g < 0 || Contains(list, g)) continue;
    bool placed = false;
    if (packs == 1 && list.Size() > 1) {
      int last = -1;
      // Steps over separators to find the last real flow of the list.
      for (int e : list.Vector())
        if (e >= 0) last = e;
      if (last >= 0 && FindNeighbourFlow(grd, last, 1) == g) {
        // InsertAt puts the value at the given position and pushes the rest back, so the seed
        // lands before the trailing separator: 4 7 -99 with seed 9 becomes 4 7 9 -99.
        if (list[list.Size()] == kSeparator)
          list.InsertAt(list.Size(), g);
        else
          list.Append(g);
        placed = true;
      } else {
        // Otherwise the seed goes to the front, provided its own forward neighbour is already in
        // the list.
        int forward = FindNeighbourFlow(grd, g, 1);
        if (forward >= 0 && Contains(list, forward)) {
          list.InsertAt(1, g);
          placed = true;
        }
      }
    }
    if (placed) continue;
    // General case: walk backwards from the seed until a listed flow is met, then put the seed at
    // the end of that flow's pack. In 4 7 -99 2 -99, meeting 7 (position 2) finds the separator at
    // 3 and gives 4 7 g -99 2 -99. If the walk meets no listed flow, the seed is left out.
    QVRRawCollint walked;
    walked.Append(g);
    int cur = g;
    for (int guard = 0; guard < n; ++guard) {
      int next = FindNeighbourFlow(grd, cur, -1);
      // The walked list catches cycles that do not come back to the flow just left.
      if (next < 0 || next == cur || Contains(walked, next)) break;
      int q = list.Locate(next);
      if (q) {
        int end = list.Locate(kSeparator, q);
        if (end)
          list.InsertAt(end, g);
        else
          list.Append(g);
        break;
      }
      walked.Append(next);
      cur = next;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Iso packs: chains of neighbouring iso flows.

int QVRTqmImposeNbFlows::BuildInitialIsoFlowList(int& packs, QVRRawCollint& list) {
  Family& iso = m_families[1];
  int n = FlowCount(iso);
  // Fewer than three flows leave list and packs as they were, and the result is still 0.
  if (n < 3) return 0;
  // Three flows with two seeds get a fixed order without a search. No separator is added, which
  // OrderFlowPacks accepts because it removes one only if it is there.
  if (n == 3 && iso.seeds.Size() == 2) {
    list.RemoveAll();
    list.Append(0);
    list.Append(2);
    list.Append(1);
    packs = 1;
    return 0;
  }
  for (int i = 0; i < n; ++i) {
    if (m_visited[i]) continue;
    m_visited[i] = 1;
    if (Points(iso, i).IsEmpty()) continue;
    QVRRawCollint chain;
    int a = 0, b = 0;
    // On return, a and b are the list positions of the listed flows that stopped the backward and
    // forward walks, 0 where a walk met none. The chain does not contain those flows.
    BuildFlowChain(iso, i, list, chain, a, b);
    bool seed = Contains(iso.seeds, i);
    // An empty chain means that a direct neighbour of i is already listed. Such a flow is kept, as
    // a pack of its own, only if it is a seed; the same holds below for a chain of one flow.
    if (chain.IsEmpty()) {
      if (!seed) continue;
      chain.Append(i);
    }
    if (chain.Size() == 1 && !seed) continue;
    auto newPack = [&]() {
      list.Append(chain);
      ++packs;
      list.Append(kSeparator);
    };
    if (a == 0 && b == 0) {
      newPack();
    } else if (a == 0) {
      // The forward end of the chain touches the flow at b. If that flow closes its pack, the
      // chain is reversed so that its touching end comes first: 5 8 -99 with chain 2 3 and b = 2
      // becomes 5 8 3 2 -99. Otherwise the chain becomes a pack of its own.
      if (b + 1 <= list.Size() && list[b + 1] == kSeparator) {
        chain.Reverse();
        for (int k = 1; k <= chain.Size(); ++k) list.InsertAt(b + k, chain[k]);
      } else {
        newPack();
      }
    } else if (b == 0) {
      // Here the chain's backward end touches the flow at a, so it can follow that flow in its own
      // order.
      if (a + 1 <= list.Size() && list[a + 1] == kSeparator) {
        for (int k = 1; k <= chain.Size(); ++k) list.InsertAt(a + k, chain[k]);
      } else {
        newPack();
      }
    } else {
      // With listed flows at both ends, the chain goes in right after the one at a and the pack
      // count does not change.
      for (int k = 1; k <= chain.Size(); ++k) list.InsertAt(a + k, chain[k]);
    }
  }
  return 0;
}

// The chain of neighbours of flow i: backwards (direction -1) then forwards (+1), each walk
// bounded by the flow count.
void QVRTqmImposeNbFlows::BuildFlowChain(Family& family, int i, const QVRRawCollint& list, QVRRawCollint& chain,
                                         int& a, int& b) {
  chain.RemoveAll();
  a = b = 0;
  int n = FlowCount(family);
  // Both direct neighbours are looked at before any walk. If either is listed, the chain stays
  // empty with a and b at 0, and the caller decides by the seeds.
  int r = FindNeighbourFlow(family, i, -1);
  if (r >= 0 && Contains(list, r)) return;
  int forwardStart = FindNeighbourFlow(family, i, 1);
  if (forwardStart >= 0 && Contains(list, forwardStart)) return;

  QVRRawCollint backward, forward;
  bool closed = false;
  // One walk from `start`; `own` collects it, `other` is the list of the opposite walk.
  auto walk = [&](int start, double d, QVRRawCollint& own, QVRRawCollint& other, int& position) {
    int cur = start, prev = i;
    for (int guard = 0; guard < n && cur >= 0; ++guard) {
      if (d > 0.0 && (Contains(own, cur) || Contains(other, cur))) return;
      own.Append(cur);
      // Keeps the caller from starting a new chain at this flow, and keeps the ring search from
      // returning it.
      if (cur < static_cast<int>(m_visited.size())) m_visited[cur] = 1;
      int next = FindNeighbourFlow(family, cur, d);
      if (next == prev) {
        // cur leads straight back: it is set aside and no longer seen.
        own.RemoveLast();
        // FindAdjacentFlow skips flows in m_returnedFlows, so asking prev again can yield a
        // different neighbour.
        m_returnedFlows.Append(cur);
        next = FindNeighbourFlow(family, prev, d);
      }
      // The walk has come round to i. A closed backward walk already holds the loop, so the
      // forward one is skipped; a forward walk that closes empties the backward list, so no flow
      // appears twice.
      if (next == i) {
        if (d < 0.0)
          closed = true;
        else
          other.RemoveAll();
        return;
      }
      if (next < 0 || Contains(own, next) || (d > 0.0 && Contains(other, next))) return;
      if (int q = list.Locate(next)) {
        position = q;
        return;
      }
      prev = cur;
      cur = next;
    }
  };
  if (r >= 0) walk(r, -1.0, backward, forward, a);
  // The forward neighbour is searched again, not taken from forwardStart, because the backward
  // walk may have changed m_visited and m_returnedFlows, on which the answer depends.
  if (!closed) walk(FindNeighbourFlow(family, i, 1), 1.0, forward, backward, b);
  // The backward walk was collected going away from i. For i = 5, backward 4 3 and forward 6 7
  // give the chain 3 4 5 6 7.
  backward.Reverse();
  chain.Append(backward);
  chain.Append(i);
  chain.Append(forward);
}

// ---------------------------------------------------------------------------------------------
// Neighbour searches.

int QVRTqmImposeNbFlows::FindNeighbourFlow(Family& family, int k, double d) {
  // A negative flow number gives -1, the same answer as when no neighbour exists.
  if (k < 0) return -1;
  int r = FindAdjacentFlow(family, k, d);
  // Seeds do not get the ring search: for them, no adjacent flow means no neighbour.
  if (r == -1 && !Contains(family.seeds, k)) r = FindNeighbourFlowByRings(family, k, d);
  if (r < 0) return r;
  // Mutual check: r's neighbour towards k, outside k's triangles, lies between them.
  const QVRRawCollint& own = Triangles(family, k);
  // With k's triangles masked, the search back from r sees r's other triangles alone. The mask
  // must be cleared before the loop below, which searches k's own triangles again.
  MarkTriangles(own, m_triangleMask, 1);
  int q = FindAdjacentFlow(family, r, -d);
  MarkTriangles(own, m_triangleMask, 0);
  if (q == -1) return r;
  int result = q;
  std::vector<int> masked;
  // Each pass masks the triangles of the present result and asks k again, so that a flow in k's
  // remaining triangles can take its place. It ends when nothing new turns up, or at the latest
  // after the bound on passes.
  for (int guard = 0; guard <= FlowCount(family); ++guard) {
    for (int t : Triangles(family, result).Vector())
      if (t >= 1 && t <= static_cast<int>(m_triangleMask.size()) && !m_triangleMask[t - 1]) {
        // Only entries set here are recorded, so that the reset below leaves the mask clear for
        // the next search.
        m_triangleMask[t - 1] = 1;
        masked.push_back(t);
      }
    int s = FindAdjacentFlow(family, k, d);
    if (s == -1 || s == result) break;
    result = s;
  }
  for (int t : masked) m_triangleMask[t - 1] = 0;
  return result;
}

// The nearest flow on the d side of k among those that share a triangle with it.
int QVRTqmImposeNbFlows::FindAdjacentFlow(Family& family, int k, double d) {
  // Goes through k's triangles keeping one best candidate r. Each further flow g on the right side
  // of k is compared with r in the current triangle if r has a segment there, else in the unmarked
  // triangles of k that both share.
  const QVRRawCollint& triangles = Triangles(family, k);
  double epsilon = m_squareResolution;
  double epsilon2 = epsilon * epsilon;
  auto masked = [&](int t) {
    return IsMarked(t) || (t >= 1 && t <= static_cast<int>(m_triangleMask.size()) && m_triangleMask[t - 1] == 1);
  };
  // The unmarked triangles of k that each flow has a segment in, in k's order, for the
  // comparison of two candidates that do not share the current triangle (made when first asked).
  std::unordered_map<int, std::vector<int>> shared;
  bool sharedMade = false;
  auto sharedTriangles = [&](int x, int y) {
    if (!sharedMade) {
      for (int t : triangles.Vector()) {
        if (IsMarked(t)) continue;
        for (int g : SegmentFlows(family, t).Vector()) {
          // Several segments of one flow in a triangle are consecutive here, so comparing with the
          // last entry is enough to store the triangle once.
          std::vector<int>& where = shared[g];
          if (where.empty() || where.back() != t) where.push_back(t);
        }
      }
      sharedMade = true;
    }
    std::vector<int> both;
    auto ix = shared.find(x), iy = shared.find(y);
    if (ix == shared.end() || iy == shared.end()) return both;
    std::unordered_set<int> inY(iy->second.begin(), iy->second.end());
    for (int t : ix->second)
      if (inY.count(t)) both.push_back(t);
    return both;
  };

  int r = -1;
  for (int t : triangles.Vector()) {
    QVRMathPoint k0, k1;
    if (masked(t) || !SegmentInTriangle(family, k, t, k0, k1)) continue;
    QVRMathPoint mk = Midpoint(k0, k1);
    const QVRMathVector& v = DirectionVector(family, t);
    const QVRRawCollint& entries = SegmentFlows(family, t);
    const QVRRawColldouble& segments = Segments(family, t);
    for (int j = 1; j <= entries.Size() && 6 * j <= segments.Size(); ++j) {
      int g = entries[j];
      // Passes over k itself, negative entries, flows set aside by a chain walk, and an entry
      // repeating the one before it.
      if (g == k || g < 0 || Contains(m_returnedFlows, g) || (j > 1 && entries[j - 1] == g)) continue;
      QVRMathPoint j0(segments[6 * j - 5], segments[6 * j - 4], segments[6 * j - 3]);
      QVRMathPoint j1(segments[6 * j - 2], segments[6 * j - 1], segments[6 * j]);
      QVRMathPoint mj = Midpoint(j0, j1);
      if (mj.SquareDistanceTo(mk) < epsilon2) continue;
      // B: the end of g's segment nearer to K0 (the second on a tie); a crossing is not a neighbour.
      bool firstNearer = j0.SquareDistanceTo(k0) < j1.SquareDistanceTo(k0);
      const QVRMathPoint& pb = firstNearer ? j0 : j1;
      const QVRMathPoint& pa = firstNearer ? j1 : j0;
      // The offsets at the two ends point opposite ways when the segments cross. With k from (0,0)
      // to (1,0) and g from (0,1) to (1,-1), they are (0,1) and (0,-1), whose product is -1, so g
      // is skipped.
      if ((pa - k1).Dot(pb - k0) < 0.0) continue;
      if (!OnSide((mj - mk).Dot(v), d)) continue;
      if (r == -1) {
        r = g;
        continue;
      }
      QVRMathPoint r0, r1;
      if (SegmentInTriangle(family, r, t, r0, r1)) {
        QVRMathPoint mr = Midpoint(r0, r1);
        // g replaces r when r lies beyond it. With d = 1 and midpoints along the vector at 0 for
        // k, 3 for r and 1 for g, the difference is 2, so g is nearer and wins.
        if (mk.SquareDistanceTo(mr) >= epsilon2 && mj.SquareDistanceTo(mr) >= epsilon2 && OnSide((mr - mj).Dot(v), d))
          r = g;
        continue;
      }
      double largest = -1.0e20;
      bool found = false;
      std::vector<int> both = sharedTriangles(r, g);
      bool allCoincident = !both.empty();
      for (int u : both) {
        QVRMathPoint ru0, ru1, gu0, gu1;
        if (!SegmentInTriangle(family, r, u, ru0, ru1) || !SegmentInTriangle(family, g, u, gu0, gu1)) continue;
        QVRMathPoint mru = Midpoint(ru0, ru1), mgu = Midpoint(gu0, gu1);
        if (mru.SquareDistanceTo(mgu) < epsilon2) continue;
        allCoincident = false;
        largest = std::max(largest, (mgu - mru).Dot(DirectionVector(family, u)));
        found = true;
      }
      // No shared triangle tells g from r, so r stays and g is marked visited, which stops it from
      // starting a chain or being found by rings.
      if (allCoincident) {
        if (g < static_cast<int>(m_visited.size())) m_visited[g] = 1;
        continue;
      }
      // For d >= 1, one shared triangle with g beyond r is enough to keep r; for the other side, g
      // must lie beyond r in each triangle compared. When nothing could be compared, g takes over.
      if (found && OnSide(largest, d)) continue;
      r = g;
    }
  }
  return r;
}

// A flow sharing no triangle with k, searched over up to six rings of triangles on the d side.
int QVRTqmImposeNbFlows::FindNeighbourFlowByRings(Family& family, int k, double d) {
  if (!m_polygon) return -1;
  const QVRRawCollint& own = Triangles(family, k);
  // Sets of triangles as stamps in tables indexed by triangle number: k's triangles get `call`,
  // the triangles of ring r get call + r in the table of r's parity (the ring before stays).
  constexpr unsigned kStampsPerCall = 8;
  // Before the counter could wrap, the tables are zeroed and counting restarts. Zero never
  // matches, since call is at least 1.
  if (m_lastRingStamp > ~0u - kStampsPerCall) {
    m_lastRingStamp = 0;
    for (std::vector<unsigned>* table : {&m_ownTriangleStamps, &m_ringStamps[0], &m_ringStamps[1]})
      std::fill(table->begin(), table->end(), 0u);
  }
  const unsigned call = m_lastRingStamp + 1;
  m_lastRingStamp += kStampsPerCall;
  auto mark = [](std::vector<unsigned>& table, int t, unsigned stamp) {
    if (t >= static_cast<int>(table.size())) table.resize(t + 1, 0u);
    table[t] = stamp;
  };
  auto has = [](const std::vector<unsigned>& table, int t, unsigned stamp) {
    return t >= 0 && t < static_cast<int>(table.size()) && table[t] == stamp;
  };
  // Only triangle numbers from 1 are ever looked up.
  for (int t : own.Vector())
    if (t >= 1) mark(m_ownTriangleStamps, t, call);
  // Uses the stored centroid if there is one, else the mean of the three corners.
  auto centroid = [&](int t) {
    if (m_centroids && t >= 1 && t <= m_triangleCount) return m_centroids[t - 1];
    int v[3] = {0, 0, 0};
    QVRMathPoint sum, p;
    if (m_polygon->GetTriangle(t, v))
      for (int c = 0; c < 3; ++c)
        if (m_polygon->GetVertexCoordinates(v[c], p)) sum += p;
    return sum / 3.0;
  };
  std::vector<int> previous(own.Vector().begin(), own.Vector().end());
  std::vector<int> next;
  for (int ring = 1; ring <= 6; ++ring) {
    next.clear();
    std::vector<unsigned>& nextSet = m_ringStamps[ring % 2];
    const std::vector<unsigned>& previousSet = m_ringStamps[(ring + 1) % 2];
    const unsigned nextStamp = call + ring, previousStamp = call + ring - 1;
    for (int t : previous) {
      int v[3] = {0, 0, 0};
      if (!m_polygon->GetTriangle(t, v)) continue;
      QVRMathPoint gt = centroid(t);
      const QVRMathVector& dir = DirectionVector(family, t);
      for (int e = 0; e < 3; ++e) {
        int t1 = 0, t2 = 0;
        m_polygon->GetTrianglesAroundEdge(v[e], v[(e + 1) % 3], t1, t2);
        for (int u : {t1, t2}) {
          // A zero stands for no triangle on that side of the edge, and the stamp keeps a triangle
          // from entering the same ring twice.
          if (u == 0 || has(nextSet, u, nextStamp)) continue;
          const bool onK = has(m_ownTriangleStamps, u, call);
          // The first ring leaves out all of k's triangles. Later rings refuse one of them only if
          // it was also in the ring before.
          bool excluded = ring == 1 ? onK : (onK && has(previousSet, u, previousStamp));
          if (excluded || !OnSide((centroid(u) - gt).Dot(dir), d)) continue;
          next.push_back(u);
          mark(nextSet, u, nextStamp);
          // The first unvisited flow met ends the search, so a nearer ring wins over a farther one
          // and visited flows are never returned.
          for (int f : SegmentFlows(family, u).Vector())
            if (f >= 0 && f < static_cast<int>(m_visited.size()) && !m_visited[f]) return f;
        }
      }
    }
    previous.swap(next);
    if (previous.empty()) break;
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------
// Ordering of the packs and orientation of the flows.

void QVRTqmImposeNbFlows::OrderFlowPacks(Family& family, int& packs, QVRRawCollint& list,
                                         std::vector<unsigned char>& startFlags) {
  // Without the polygon, list, packs and flags are left untouched.
  if (!m_polygon) return;
  std::fill(startFlags.begin(), startFlags.end(), 1);
  if (packs >= 2) ChainPacks(family, packs, list, startFlags);
  // Once the trailing separator is gone, the pack count is the number of separators plus one: 4 7
  // -99 2 counts as two packs. An empty list counts as one.
  if (!list.IsEmpty() && list[list.Size()] == kSeparator) list.RemoveLast();
  packs = 1;
  for (int e : list.Vector())
    if (e == kSeparator) ++packs;
  family.packCount = packs;
  if (!list.IsEmpty()) OrientFlows(family, list, startFlags);
}

// Packs in chain order: after the first, each time the pack whose end lies nearest the last
// flow so far, turned when its last flow is the nearer end. A pack that does not start in the
// neighbourhood of the flow before it clears that flow's start flag.
void QVRTqmImposeNbFlows::ChainPacks(Family& family, int packs, QVRRawCollint& list,
                                     std::vector<unsigned char>& startFlags) {
  std::vector<std::vector<int>> parts(1);
  int separators = 0;
  for (int e : list.Vector()) {
    // Entries after the last expected separator are not read, and the list is rebuilt from what
    // was read, so packs must agree with the separators in the list.
    if (separators >= packs) break;
    if (e == kSeparator) {
      ++separators;
      if (separators < packs) parts.emplace_back();
    } else {
      parts.back().push_back(e);
    }
  }
  std::vector<bool> taken(parts.size(), false);
  std::vector<std::vector<int>> ordered{parts[0]};
  taken[0] = true;
  int cur = parts[0].empty() ? -1 : parts[0].back();
  for (;;) {
    double best = 1.0e20;
    int winner = -1;
    bool reversed = false;
    for (size_t p = 1; p < parts.size(); ++p) {
      if (taken[p] || parts[p].empty() || parts[p].front() < 0) continue;
      // Both ends of the pack are measured against the last flow placed. With gaps of 9 to its
      // first flow and 4 to its last, the pack is taken reversed; on a tie it keeps its direction.
      double g1 = FlowSquareGap(family, cur, parts[p].front());
      if (g1 < best) {
        best = g1;
        winner = static_cast<int>(p);
        reversed = false;
      }
      double g2 = FlowSquareGap(family, cur, parts[p].back());
      if (g2 < best) {
        best = g2;
        winner = static_cast<int>(p);
        reversed = true;
      }
    }
    if (winner < 0) break;
    taken[winner] = true;
    std::vector<int> pack = parts[winner];
    if (reversed) std::reverse(pack.begin(), pack.end());
    // The cleared flag belongs to the flow before the break, not to the first flow of the new
    // pack. OrientFlows then leaves that flow out of its comparisons.
    if (!ContinuesFrom(family, cur, pack.front()) && cur >= 0 && cur < static_cast<int>(startFlags.size()))
      startFlags[cur] = 0;
    cur = pack.back();
    ordered.push_back(std::move(pack));
  }
  list.RemoveAll();
  for (const std::vector<int>& pack : ordered) {
    for (int e : pack) list.Append(e);
    list.Append(kSeparator);
  }
}

// Whether flow s crosses an edge neighbour of a triangle of flow f.
bool QVRTqmImposeNbFlows::ContinuesFrom(const Family& family, int f, int s) const {
  for (int t : Triangles(family, f).Vector()) {
    int v[3], nb[3] = {0, 0, 0};
    if (!m_polygon->GetTriangleNeighbours(t, v, nb)) continue;
    for (int u : nb)
      if (u != 0 && Contains(SegmentFlows(family, u), s)) return true;
  }
  return false;
}

// Flows running against their neighbours turn: first a flow opposed to the first flow turns
// with the rest of its pack, then each flow follows the one before it.
void QVRTqmImposeNbFlows::OrientFlows(Family& family, const QVRRawCollint& list,
                                      const std::vector<unsigned char>& startFlags) {
  // A number outside the flags reads as 0, which takes the flow out of both passes.
  auto startFlag = [&](int f) -> unsigned char {
    return f >= 0 && f < static_cast<int>(startFlags.size()) ? startFlags[f] : 0;
  };
  int f = list[1];
  for (int i = 2; i <= list.Size(); ++i) {
    int e = list[i];
    if (e < 0 || startFlag(e) != 1 || !AreFlowsOpposed(family, f, e)) continue;
    int end = list.Locate(kSeparator, i);
    int stop = end ? end - 1 : list.Size();
    // In 1 2 3 4 -99 5 6, if 3 is opposed to 1, then 3 and 4 are reversed, 5 becomes the
    // reference, and the scan goes on at 6.
    for (int j = i; j <= stop; ++j)
      if (list[j] >= 0) ReverseFamilyFlow(family, list[j]);
    if (!end || end + 1 > list.Size()) break;
    f = list[end + 1];
    i = end + 1;
  }
  // The second pass goes left to right, so each flow is compared with one whose direction is
  // already settled. Flows whose flag is not 1 are neither turned nor used as reference.
  int prev = list[1];
  for (int i = 2; i <= list.Size(); ++i) {
    int e = list[i];
    if (e < 0 || startFlag(e) != 1) continue;
    if (AreFlowsOpposed(family, prev, e)) ReverseFamilyFlow(family, e);
    prev = e;
  }
}

// Smallest gap between the samples of two flows, ignoring gaps up to m_squareResolution. If no gap
// is larger than that, the result is 1.0e20; an invalid or empty flow gives 0, which ChainPacks
// reads as nearest.
double QVRTqmImposeNbFlows::FlowSquareGap(Family& family, int a, int b) {
  if (a < 0 || b < 0) return 0.0;
  const QVRMathPointSetTree& treeA = SampleTree(family, a);
  const QVRMathPointSetTree& treeB = SampleTree(family, b);
  if (treeA.GetNbPoints() == 0 || treeB.GetNbPoints() == 0) return 0.0;
  double best = 1.0e20;
  for (int k = 0; k < treeB.GetNbPoints(); ++k) {
    double d1 = 0.0, d2 = 0.0;
    int nearA = treeA.Nearest(treeB.GetPoint(k), d1);
    treeB.Nearest(treeA.GetPoint(nearA), d2);
    double g = std::min(d1, d2);
    if (g > m_squareResolution && g < best) best = g;
  }
  return best;
}

bool QVRTqmImposeNbFlows::AreFlowsOpposed(Family& family, int a, int b) {
  if (!m_polygon || NbPoints(family, a) < 2 || NbPoints(family, b) < 1) return false;
  QVRMathPoint a0 = PointOf(family, a, 1), a1 = PointOf(family, a, 2);
  QVRMathPoint q0, q1;
  NearestFlowSegment(family, a0, b, q0, q1);
  // A cheap test on a's first segment comes first, so the two counts are made only for flows that
  // look opposed there.
  if (Unit(a1 - a0).Dot(Unit(q1 - q0)) >= 0.0) return false;
  int opposed = CountOpposedSegments(family, a, b);
  int beside = 0;
  for (int t : Triangles(family, a).Vector()) {
    int v[3], nb[3] = {0, 0, 0};
    if (!m_polygon->GetTriangleNeighbours(t, v, nb)) continue;
    for (int u : nb)
      if (u != 0 && Contains(SegmentFlows(family, u), b)) ++beside;
  }
  // Both limits use integer division. With sizes of 120 and 30 they are 10 and 3, so at least 11
  // opposed segments and 4 neighbour hits are needed; for small flows they drop to 0 and one of
  // each is enough.
  return opposed > Points(family, a).Size() / 12 && beside > Triangles(family, a).Size() / 10;
}

void QVRTqmImposeNbFlows::NearestFlowSegment(Family& family, const QVRMathPoint& p, int b, QVRMathPoint& q0,
                                             QVRMathPoint& q1) {
  const QVRMathPointSetTree& tree = SampleTree(family, b);
  int n = tree.GetNbPoints();
  // For an empty flow, q0 and q1 keep the values the caller gave them.
  if (n == 0) return;
  double d = 0.0;
  int k = tree.Nearest(p, d);
  if (k < n - 1) {
    q0 = tree.GetPoint(k);
    q1 = tree.GetPoint(k + 1);
    return;
  }
  // At the last sample: a closed flow goes on with its second sample; an open one is read
  // along its last segment, so that the pair keeps the flow's direction.
  double epsilon = m_squareResolution;
  // In a closed flow the last sample coincides with the first, so the pair continues with the
  // second. With five samples and the last one nearest, a closed flow gives samples 4 and 1, an
  // open one 3 and 4.
  bool closed = tree.GetPoint(0).SquareDistanceTo(tree.GetPoint(n - 1)) < epsilon * epsilon;
  if (closed || n == 1) {
    q0 = tree.GetPoint(n - 1);
    q1 = tree.GetPoint(n > 1 ? 1 : 0);
  } else {
    q0 = tree.GetPoint(n - 2);
    q1 = tree.GetPoint(n - 1);
  }
}

int QVRTqmImposeNbFlows::CountOpposedSegments(Family& family, int a, int b) {
  const QVRMathPointSetTree& treeA = SampleTree(family, a);
  const QVRMathPointSetTree& treeB = SampleTree(family, b);
  int na = treeA.GetNbPoints(), nb = treeB.GetNbPoints();
  if (na == 0 || nb == 0) return 0;
  int ia0 = 0, ia1 = na - 1, ib0 = 0, ib1 = nb - 1;
  double d = 0.0;
  // The overlap of the two flows, each range taken in its own flow's order (b running against
  // a maps its ends onto a backwards).
  if (!IsFlowClosed(m_resolution, a, *family.flows)) {
    // An open b limits the part of a to compare. If b's start is nearest sample 40 of a and its
    // end nearest sample 10, the swap gives the range 10 to 40. A closed flow keeps its full
    // range.
    ia0 = treeA.Nearest(treeB.GetPoint(0), d);
    ia1 = treeA.Nearest(treeB.GetPoint(nb - 1), d);
    if (ia0 > ia1) std::swap(ia0, ia1);
  }
  if (!IsFlowClosed(m_resolution, b, *family.flows)) {
    // Uses the range of a found just above, so the two steps must stay in this order.
    ib0 = treeB.Nearest(treeA.GetPoint(ia0), d);
    ib1 = treeB.Nearest(treeA.GetPoint(ia1), d);
    if (ib0 > ib1) std::swap(ib0, ib1);
  }
  if (ia1 - ia0 <= 1 || ib1 - ib0 <= 1) return 0;
  std::vector<QVRMathPoint> partB;
  for (int k = ib0; k < ib1; ++k) partB.push_back(treeB.GetPoint(k));
  // A tree over the overlap alone keeps the nearest sample from falling on a part of b outside it.
  QVRMathPointSetTree treePart(partB);
  int last = static_cast<int>(partB.size()) - 1;
  double epsilon = m_squareResolution;
  int count = 0;
  for (int j = ia0; j + 1 <= ia1 - 1; ++j) {
    QVRMathPoint pj = treeA.GetPoint(j);
    int k = treePart.Nearest(pj, d);
    QVRMathVector directionB;
    if (k < last)
      directionB = partB[k + 1] - partB[k];
    else if (partB[0].SquareDistanceTo(partB[k]) < epsilon * epsilon && last >= 1)
      directionB = partB[1] - partB[k];
    else
      directionB = partB[0] - partB[k];
    if (Unit(treeA.GetPoint(j + 1) - pj).Dot(Unit(directionB)) < 0.0) ++count;
  }
  return count;
}
