// One-ring of a polygon vertex and the weld of a patch into a polygon along a border.

#include "QVRTqmPolygonGeometry.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <vector>

#include "QVRTqmPointGrid.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmServicesPrint.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRPWXDebug.h"

namespace {

// The corner of t other than a and b; 0 when there is none.
int ThirdCorner(const int v[3], int a, int b) {
  for (int i = 0; i < 3; ++i)
    if (v[i] != a && v[i] != b) return v[i];
  return 0;
}

// The triangles around one vertex in increasing number, with their corners.
struct Fan {
  std::vector<int> triangles;
  std::vector<std::array<int, 3>> corners;

  // The first two triangles of the fan that hold u (0 where there is none), as the polygon's
  // edge query lists the triangles of edge vertex-u; none when u is the vertex itself.
  void OnEdge(int vertex, int u, int& t1, int& t2) const {
    t1 = t2 = 0;
    if (u == vertex) return;
    for (size_t f = 0; f < triangles.size(); ++f) {
      const std::array<int, 3>& c = corners[f];
      if (c[0] != u && c[1] != u && c[2] != u) continue;
      if (t1 == 0) {
        t1 = triangles[f];
      } else {
        t2 = triangles[f];
        return;
      }
    }
  }

  const std::array<int, 3>& CornersOf(int t) const {
    return corners[std::lower_bound(triangles.begin(), triangles.end(), t) - triangles.begin()];
  }

  // Distinct corners other than the vertex.
  int NeighbourCount(int vertex) const {
    std::vector<int> seen;
    seen.reserve(2 * corners.size());
    for (const std::array<int, 3>& c : corners)
      for (int w : c)
        if (w != vertex) seen.push_back(w);
    std::sort(seen.begin(), seen.end());
    return static_cast<int>(std::unique(seen.begin(), seen.end()) - seen.begin());
  }
};

// Walks round `vertex` from triangle `first` across its side vertex-u, appending each new
// neighbour; true when the walk comes back to `first` (the fan is closed).
bool WalkFan(const QVRFyrPolygon* polygon, const Fan& fan, int vertex, int first, int u, QVRRawCollint& out) {
  out.Append(u);
  int previous = first;
  for (int guard = polygon->GetNbTriangles(true); guard > 0; --guard) {
    int t1 = 0, t2 = 0;
    fan.OnEdge(vertex, u, t1, t2);
    const int next = t1 == previous ? t2 : t1;
    if (next == 0) return false;
    if (next == first) return true;
    const std::array<int, 3>& c = fan.CornersOf(next);
    const int v[3] = {c[0], c[1], c[2]};
    u = ThirdCorner(v, vertex, u);
    if (u == 0 || out.Locate(u)) return false;
    out.Append(u);
    previous = next;
  }
  return false;
}

}  // namespace

bool GetOneRingVertices_(QVRFyrPolygon* polygon, int vertex, QVRRawCollint& ring) {
  if (!polygon) return false;
  ring.RemoveAll();
  QVRRawCollint triangles;
  if (polygon->GetTrianglesAroundVertex(vertex, triangles) == 0) return false;
  Fan fan;
  fan.triangles.swap(triangles.Vector());
  fan.corners.resize(fan.triangles.size());
  for (size_t f = 0; f < fan.triangles.size(); ++f) polygon->GetTriangle(fan.triangles[f], fan.corners[f].data());
  const int first = fan.triangles[0];
  const std::array<int, 3>& v = fan.corners[0];
  const int at = static_cast<int>(std::find(v.begin(), v.end(), vertex) - v.begin());
  // The walks list each neighbour once.
  QVRRawCollint forward, backward;
  forward.Reserve(static_cast<int>(fan.triangles.size()) + 1);
  const bool closed = WalkFan(polygon, fan, vertex, first, v[(at + 1) % 3], forward);
  if (!closed) WalkFan(polygon, fan, vertex, first, v[(at + 2) % 3], backward);
  if (forward.Size() + backward.Size() != fan.NeighbourCount(vertex)) return false;
  ring.Reserve(forward.Size() + backward.Size() + 1);
  ring.Append(vertex);
  for (int k = forward.Size(); k >= 1; --k) ring.Append(forward[k]);
  ring.Append(backward);
  return closed;
}

namespace {

// The unused border entry nearest to p within the weld radius, the later entry on ties; 0 when
// none. The nearest unused entry is welded only when it lies within the radius, so looking within
// it is enough.
int WeldEntry(const QVRTqmPointGrid& grid, const std::vector<QVRMathPoint>& entries, const std::vector<bool>& used,
              const QVRMathPoint& p, double radius) {
  std::vector<int> candidates;
  grid.Candidates(p, radius, candidates);
  int best = 0;
  double bestDistance = radius * radius;
  for (int k : candidates) {
    const double d = p.SquareDistanceTo(entries[k - 1]);
    if (used[k - 1] || d > bestDistance) continue;
    if (best == 0 || d < bestDistance || k > best) {
      best = k;
      bestDistance = d;
    }
  }
  return best;
}

// Numbers after an order-preserving compaction: each live number goes down by the dead numbers
// below it.
std::vector<int> CompactedNumbers(int bound, const std::vector<bool>& live) {
  std::vector<int> renumbered(bound + 1, 0);
  int next = 0;
  for (int k = 1; k <= bound; ++k)
    if (live[k]) renumbered[k] = ++next;
  return renumbered;
}

void RenumberAfterCompact(QVRFyrPolygon* polygon, QVRRawCollint& newVertices, QVRRawCollint& newTriangles,
                          int firstVertex, int firstTriangle) {
  const int pointBound = polygon->GetNbPoints(true), triangleBound = polygon->GetNbTriangles(true);
  std::vector<bool> livePoint(pointBound + 1, false), liveTriangle(triangleBound + 1, false);
  for (int v = 1; v <= pointBound; ++v) {
    QVRMathPoint q;
    livePoint[v] = polygon->GetVertexCoordinates(v, q);
  }
  for (int t = 1; t <= triangleBound; ++t) liveTriangle[t] = polygon->IsATriangle(t);
  const std::vector<int> vertexNumber = CompactedNumbers(pointBound, livePoint);
  const std::vector<int> triangleNumber = CompactedNumbers(triangleBound, liveTriangle);
  polygon->Compact();
  for (int k = firstVertex; k <= newVertices.Size(); ++k) newVertices[k] = vertexNumber[newVertices[k]];
  for (int k = firstTriangle; k <= newTriangles.Size(); ++k) newTriangles[k] = triangleNumber[newTriangles[k]];
}

// +1 when the source triangles run the welded border sides against the target's triangles (the
// consistent way), -1 when along them, 0 when no welded side tells.
int WeldedSidesAgreement(const QVRFyrPolygon* target, const QVRFyrPolygon* source, const std::map<int, int>& mapped) {
  int agree = 0;
  for (int t = 1; t <= source->GetNbTriangles(true); ++t) {
    int v[3];
    if (!source->GetTriangle(t, v)) continue;
    for (int s = 0; s < 3; ++s) {
      auto a = mapped.find(v[s]), b = mapped.find(v[(s + 1) % 3]);
      if (a == mapped.end() || b == mapped.end()) continue;
      int t1 = 0, t2 = 0;
      if (target->GetTrianglesAroundEdge(a->second, b->second, t1, t2) != 1) continue;
      int w[3];
      target->GetTriangle(t1, w);
      for (int i = 0; i < 3; ++i)
        if (w[i] == a->second) agree += (w[(i + 1) % 3] == b->second) ? -1 : 1;
    }
  }
  return agree > 0 ? 1 : (agree < 0 ? -1 : 0);
}

}  // namespace

void MergePolygonAlongBorder_(QVRFyrPolygon* target, QVRRawCollint const& border, QVRFyrPolygon* source,
                              QVRRawCollint& newVertices, QVRRawCollint& newTriangles) {
  if (!target || !source) return;
  QVRTqmPolygonSession targetSession(target), sourceSession(source);
  const QVRGeoFactory* factory = target->GetFactory(true, 8);
  const double radius = factory ? factory->GetResolution(0) : 0.0;
  std::vector<QVRMathPoint> entries(border.Size());
  std::vector<bool> used(border.Size(), false);
  QVRTqmPointGrid grid(radius);
  for (int k = 1; k <= border.Size(); ++k)
    if (target->GetVertexCoordinates(border[k], entries[k - 1])) grid.Insert(entries[k - 1], k);
    else used[k - 1] = true;  // not a vertex: never welded to
  // Source vertex -> target vertex; welded vertices are remembered apart for the orientation vote.
  std::map<int, int> targetOf, welded;
  const int firstVertex = newVertices.Size() + 1, firstTriangle = newTriangles.Size() + 1;
  int count = 0;
  int* vertices = nullptr;
  source->GetVertices(count, vertices);
  for (int i = 0; i < count; ++i) {
    QVRMathPoint p;
    source->GetVertexCoordinates(vertices[i], p);
    int entry = 0;
    if (!factory)
      QVRTqmServicesAlwaysOut() << " ------------ Pas de Factory ?????????????? " << "\n";
    else
      entry = WeldEntry(grid, entries, used, p, radius);
    if (entry > 0) {
      used[entry - 1] = true;
      targetOf[vertices[i]] = welded[vertices[i]] = border[entry];
    } else {
      const int added = target->AddPoint(p);
      targetOf[vertices[i]] = added;
      newVertices.Append(added);
    }
  }
  delete[] vertices;
  // A source running the welded border the same way as the target would make the merged polygon
  // inconsistently oriented: its triangles are then copied reversed.
  const bool reverse = WeldedSidesAgreement(target, source, welded) < 0;
  for (int t = 1; t <= source->GetNbTriangles(true); ++t) {
    int v[3];
    if (!source->GetTriangle(t, v)) continue;
    int a = targetOf[v[0]], b = targetOf[v[1]], c = targetOf[v[2]];
    if (reverse) std::swap(b, c);
    if (int added = target->AddTriangle(a, b, c)) newTriangles.Append(added);
  }
  target->Refresh();
  // The listed numbers must name the added elements after the compaction as well.
  RenumberAfterCompact(target, newVertices, newTriangles, firstVertex, firstTriangle);
  QVRPWXDebug::NoShow();
  target->SetShowMode(8);
  QVRPWXDebug::Show(target);
  target->Complete();
  sourceSession.Close();
  targetSession.Close();
}
