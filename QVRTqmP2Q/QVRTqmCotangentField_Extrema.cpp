/*
 * Sorts the vertices of a field into maxima, minima and saddles by comparing each value with those
 * of its neighbours. ComputeExtrema first lets IsPlainSlope dismiss ordinary vertices from their
 * triangles alone, then walks the ordered ring of the rest. A separate pass, run on the finished
 * lists, drops extrema enclosed by border vertices. The field itself is not changed; results go
 * into the caller's lists.
 */
#include "QVRTqmCotangentField.h"

#include "QVRTqmP2QPrint.h"
#include "QVRTqmPolygonGeometry.h"

#include "QVRFyrPolygon.h"

#include <algorithm>

namespace {

// The comparison is exact, so a neighbour of equal value counts neither as above nor as below.
int Sign(double x) { return x > 0.0 ? 1 : (x < 0.0 ? -1 : 0); }

// Counts of the neighbours above and below a vertex's value and the sign changes around its fan.
struct RingCounts {
  int below = 0;
  int above = 0;
  int changes = 0;
};

}  // namespace

// True means the ring walk can be skipped: neighbours on both sides rule out an extremum, and
// fewer than four triangles with opposite signs rule out a saddle. False means undecided, not that
// the vertex is special.
bool QVRTqmCotangentField::IsPlainSlope(int v, const double* values, SlopeScratch& scratch) const {
  m_polygon->GetTrianglesAroundVertex(v, scratch.fan);
  scratch.neighbours.clear();
  scratch.uses.clear();
  const double f0 = ValueOf(values, v);
  bool above = false, below = false;
  int opposite = 0;
  for (int t : scratch.fan.Vector()) {
    int c[3];
    if (!m_polygon->GetTriangle(t, c) || c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) return false;
    int sign[2] = {0, 0}, k = 0;
    for (int w : c) {
      if (w == v) continue;
      if (k == 2) return false;
      sign[k] = Sign(ValueOf(values, w) - f0);
      above = above || sign[k] > 0;
      below = below || sign[k] < 0;
      ++k;
      const auto at = std::find(scratch.neighbours.begin(), scratch.neighbours.end(), w);
      if (at == scratch.neighbours.end()) {
        scratch.neighbours.push_back(w);
        scratch.uses.push_back(1);
      } else if (++scratch.uses[at - scratch.neighbours.begin()] > 2) {
        // A neighbour met in a third triangle means that more than two triangles share the edge,
        // so the quick test gives up and leaves the vertex to the ring walk.
        return false;
      }
    }
    if (k != 2) return false;
    if (sign[0] * sign[1] == -1) ++opposite;
  }
  return above && below && opposite < 4;
}

void QVRTqmCotangentField::ComputeExtrema(const double* values, const std::unordered_set<int>& borderVertices,
                                          QVRRawCollint& maxima, QVRRawCollint& minima,
                                          QVRRawCollint& saddles) const {
  maxima.RemoveAll();
  minima.RemoveAll();
  saddles.RemoveAll();
  if (!m_polygon || !values) return;
  QVRRawCollint ring;
  SlopeScratch scratch;
  for (int v : m_vertexNumbers) {
    if (IsPlainSlope(v, values, scratch)) continue;
    const bool closed = GetOneRingVertices_(m_polygon, v, ring);
    if (ring.IsEmpty()) continue;
    const int m = ring.Size();
    const double f0 = ValueOf(values, v);
    RingCounts counts;
    for (int j = 2; j <= m; ++j) {
      const int s = Sign(ValueOf(values, ring[j]) - f0);
      counts.below += s < 0 ? 1 : 0;
      counts.above += s > 0 ? 1 : 0;
    }
    for (int j = 2; j <= m && m >= 3; ++j) {
      // On an open fan the pairs starting at the first and at the last neighbour are not fan pairs.
      if (!closed && (j == 2 || j == m)) continue;
      // Neighbours sit at 2 to m, so the last one wraps to 2: with six neighbours m is 7, and
      // entry 7 pairs with entry 2.
      const int next = j == m ? 2 : j + 1;
      if (Sign(ValueOf(values, ring[j]) - f0) * Sign(ValueOf(values, ring[next]) - f0) != -1) continue;
      int t1 = 0, t2 = 0;
      m_polygon->GetTrianglesAroundEdge(ring[j], ring[next], t1, t2);
      if (t1 != 0 && t2 != 0) ++counts.changes;
    }
    // One strictly lower neighbour is required, so a vertex inside a flat patch is not listed. Two
    // adjacent vertices sharing the top value can both be.
    if (counts.above == 0 && counts.below >= 1) {
      maxima.Append(v);
    } else if (counts.below == 0 && counts.above >= 1 && counts.changes == 0) {
      minima.Append(v);
    } else if (counts.below + counts.above >= 1 && counts.changes == 4 && !borderVertices.count(v)) {
      // A ring running above, below, above, below has exactly four changes; one with six is not
      // listed. A saddle touching an extremum is dropped as well.
      bool nearExtremum = false;
      for (int j = 2; j <= m && !nearExtremum; ++j) nearExtremum = IsMinimumOrMaximum(ring[j], values);
      if (!nearExtremum) saddles.Append(v);
    }
  }
}

bool QVRTqmCotangentField::IsMinimumOrMaximum(int vertexNum, const double* values) const {
  QVRRawCollint ring;
  GetOneRingVertices_(m_polygon, vertexNum, ring);
  if (ring.Size() < 2) return false;
  const double f0 = ValueOf(values, vertexNum);
  int below = 0, above = 0;
  for (int j = 2; j <= ring.Size(); ++j) {
    const int s = Sign(ValueOf(values, ring[j]) - f0);
    below += s < 0 ? 1 : 0;
    above += s > 0 ? 1 : 0;
  }
  // With neighbours on one side only there is no sign change around the fan.
  return (above == 0 && below > 0) || (below == 0 && above > 0);
}

// An extremum goes when its whole ring lies on the border; a single inner neighbour saves it.
// Border vertices and those in kept stay regardless, and the order of the survivors is preserved.
void QVRTqmCotangentField::RemoveExtremaWithBoundaryRing(QVRRawCollint& extrema,
                                                         const std::unordered_set<int>& borderVertices,
                                                         const std::unordered_set<int>& kept) const {
  QVRRawCollint remaining;
  QVRRawCollint ring;
  for (int v : extrema.Vector()) {
    bool remove = false;
    if (!borderVertices.count(v) && !kept.count(v)) {
      GetOneRingVertices_(m_polygon, v, ring);
      remove = true;
      for (int j = 2; j <= ring.Size() && remove; ++j) remove = borderVertices.count(ring[j]) != 0;
    }
    if (remove) {
      if (QVRPWXOutput* out = PrintOut()) *out << "Print Qhn : Remove Extrema" << "\n";
    } else {
      remaining.Append(v);
    }
  }
  extrema.Swap(remaining);
}
