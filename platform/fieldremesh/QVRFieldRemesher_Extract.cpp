#include "QVRFieldRemesherCore.h"

#include "QVRFieldRemesher.h"
#include "QVRKeptInOrder.h"
#include "QVRQuadCleanup.h"
#include "QVRQuadRetile.h"
#include "QVRSortIntoRows.h"

#include <tbb/parallel_for.h>
#include <tbb/parallel_sort.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

namespace QVRFieldCore {

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

uint32_t Find(std::vector<uint32_t>& ioParent, uint32_t i) {
  while (ioParent[i] != i) {
    ioParent[i] = ioParent[ioParent[i]];
    i = ioParent[i];
  }
  return i;
}


// Projection of points on the input surface: a walk over the input vertices towards the point,
// then the nearest point of the triangles around the vertex reached and its neighbours.
class SurfaceProjector {
public:
  SurfaceProjector(const QVRRemeshFaceMatrix& iF, const Level& iFinest) : m_F(iF), m_L(iFinest) {
    // The triangles about each vertex, in their order.
    QVRSortIntoRows<uint32_t>(
        iFinest.Size(), size_t(iF.cols()),
        [&](size_t f, const auto& iSink) {
          for (int k = 0; k < 3; ++k) iSink(iF(k, Eigen::Index(f)), uint32_t(f));
        },
        std::less<uint32_t>(), m_start, m_faces);
  }

  /// The vertex of the input nearest p found by descent from iHome, and the projection of p on the
  /// triangles about it that face the direction iNormal (on all of them when none does): a point
  /// beside a sharp edge must not be pulled onto the edge by the triangles of the other side.
  Vec3 Project(const Vec3& p, uint32_t& ioHome, const Vec3& iNormal) const {
    uint32_t at = ioHome;
    float best = (m_L.V[at] - p).squaredNorm();
    for (int step = 0; step < 256; ++step) {
      uint32_t next = at;
      for (uint32_t k = m_L.AdjStart[at]; k < m_L.AdjStart[at + 1]; ++k) {
        const float d = (m_L.V[m_L.AdjIdx[k]] - p).squaredNorm();
        if (d < best) best = d, next = m_L.AdjIdx[k];
      }
      if (next == at) break;
      at = next;
    }
    ioHome = at;
    for (bool facing : {true, false}) {
      Vec3 result = m_L.V[at];
      float bestD = std::numeric_limits<float>::infinity();
      // A triangle about several of the vertices is met again with the same distance, which does
      // not win: the first few met are skipped when met again.
      constexpr size_t kSeen = 64;
      uint32_t seen[kSeen];
      size_t numSeen = 0;
      auto tryVertex = [&](uint32_t v) {
        for (uint32_t k = m_start[v]; k < m_start[v + 1]; ++k) {
          const uint32_t f = m_faces[k];
          if (std::find(seen, seen + numSeen, f) != seen + numSeen) continue;
          if (numSeen < kSeen) seen[numSeen++] = f;
          const Vec3 a = m_L.V[m_F(0, f)], b = m_L.V[m_F(1, f)], c = m_L.V[m_F(2, f)];
          if (facing && (b - a).cross(c - a).normalized().dot(iNormal) < 0.3f) continue;
          const Vec3 q = ClosestOnTriangle(p, a, b, c);
          const float d = (q - p).squaredNorm();
          if (d < bestD) bestD = d, result = q;
        }
      };
      tryVertex(at);
      for (uint32_t k = m_L.AdjStart[at]; k < m_L.AdjStart[at + 1]; ++k) tryVertex(m_L.AdjIdx[k]);
      if (bestD < std::numeric_limits<float>::infinity()) return result;
    }
    return m_L.V[at];
  }

private:
  const QVRRemeshFaceMatrix& m_F;
  const Level& m_L;
  std::vector<uint32_t> m_start;
  std::vector<uint32_t> m_faces;
};

struct Graph {
  std::vector<Vec3> P, N;
  std::vector<float> S;  // lattice spacing at the point, the shorter step where the two differ
  std::vector<uint32_t> Home;  // input vertex nearest to the point
  std::vector<uint8_t> Border;
  std::vector<uint32_t> AdjStart{0};
  std::vector<uint32_t> AdjIdx;  // neighbours in counter-clockwise order about the normal
  std::vector<float> AdjAngle;
};

// Vertices of the input that round to the same lattice point become one vertex; input edges that
// join neighbouring lattice points become the edges of the graph.
void BuildAdjacency(const std::vector<std::pair<uint32_t, uint32_t>>& edges, Graph& oGraph);
void MergeNearVertices(const std::vector<uint8_t>& iKind, std::vector<std::pair<uint32_t, uint32_t>>& ioEdges,
                       Graph& ioGraph);

void CollapseGraph(const Level& L, Graph& oGraph) {
  const size_t n = L.Size();
  struct Edge {
    float Length;
    uint32_t I, J;
  };
  // Each edge, once: 1 when both ends round to the same lattice point, 2 when to neighbouring ones.
  std::vector<uint8_t> step(L.AdjIdx.size(), 0);
  tbb::parallel_for(uint32_t(0), uint32_t(n), [&](uint32_t i) {
    const Vec3 q = L.Q[i], t = L.N[i].cross(q);
    for (uint32_t k = L.AdjStart[i]; k < L.AdjStart[i + 1]; ++k) {
      const uint32_t j = L.AdjIdx[k];
      if (j <= i) continue;
      const Vec3 d = L.O[j] - L.O[i];
      int a = 0, b = 0;
      if (L.SV.empty()) {
        const float inv = 2.f / (L.S[i] + L.S[j]);
        a = int(std::lround(q.dot(d) * inv)), b = int(std::lround(t.dot(d) * inv));
      } else {
        // The steps of j along the directions of i: its own two, whichever is nearer.
        const bool same = std::abs(q.dot(L.Q[j])) >= std::abs(q.dot(L.N[j].cross(L.Q[j])));
        const float su = same ? L.S[j] : L.SV[j], sv = same ? L.SV[j] : L.S[j];
        a = int(std::lround(q.dot(d) * (2.f / (L.S[i] + su)))), b = int(std::lround(t.dot(d) * (2.f / (L.SV[i] + sv))));
      }
      step[k] = a == 0 && b == 0 ? 1 : std::abs(a) + std::abs(b) == 1 ? 2 : 0;
    }
  });
  // Both lists in the order of the edges, filled in parallel block by block of vertices.
  constexpr uint32_t kBlock = 4096;
  const uint32_t numBlocks = uint32_t((n + kBlock - 1) / kBlock);
  std::vector<uint32_t> sameStart(numBlocks + 1, 0), unitStart(numBlocks + 1, 0);
  tbb::parallel_for(uint32_t(0), numBlocks, [&](uint32_t b) {
    for (uint32_t k = L.AdjStart[b * kBlock]; k < L.AdjStart[std::min<size_t>(n, (b + 1) * kBlock)]; ++k) {
      sameStart[b + 1] += step[k] == 1;
      unitStart[b + 1] += step[k] == 2;
    }
  });
  for (uint32_t b = 0; b < numBlocks; ++b) {
    sameStart[b + 1] += sameStart[b];
    unitStart[b + 1] += unitStart[b];
  }
  std::vector<Edge> same(sameStart[numBlocks]), unit(unitStart[numBlocks]);
  tbb::parallel_for(uint32_t(0), numBlocks, [&](uint32_t b) {
    uint32_t atSame = sameStart[b], atUnit = unitStart[b];
    for (uint32_t i = b * kBlock; i < std::min<size_t>(n, (b + 1) * kBlock); ++i)
      for (uint32_t k = L.AdjStart[i]; k < L.AdjStart[i + 1]; ++k) {
        const uint32_t j = L.AdjIdx[k];
        if (step[k] == 1) same[atSame++] = {(L.O[j] - L.O[i]).norm(), i, j};
        else if (step[k] == 2) unit[atUnit++] = {0.f, i, j};
      }
  });
  std::vector<uint8_t>().swap(step);
  tbb::parallel_sort(same.begin(), same.end(), [](const Edge& x, const Edge& y) {
    if (x.Length != y.Length) return x.Length < y.Length;
    return x.I != y.I ? x.I < y.I : x.J < y.J;
  });
  std::vector<uint32_t> parent(n);
  std::iota(parent.begin(), parent.end(), 0u);
  std::vector<Vec3> sum(L.O.begin(), L.O.end());
  std::vector<uint32_t> count(n, 1);
  for (const Edge& e : same) {
    uint32_t a = Find(parent, e.I), b = Find(parent, e.J);
    if (a == b) continue;
    // Chains of small steps must not drag a cluster away from its lattice point.
    const float s = std::min(std::min(L.S[e.I], L.S[e.J]), std::min(L.SpacingV(e.I), L.SpacingV(e.J)));
    if ((sum[a] / float(count[a]) - sum[b] / float(count[b])).squaredNorm() > 0.25f * s * s) continue;
    if (b < a) std::swap(a, b);
    parent[b] = a;
    sum[a] += sum[b];
    count[a] += count[b];
  }
  // The clusters from here on are read only: roots found in parallel, members grouped per cluster
  // in their order, each cluster then set up on its own.
  std::vector<uint32_t> root(n);
  tbb::parallel_for(uint32_t(0), uint32_t(n), [&](uint32_t i) {
    uint32_t r = i;
    while (parent[r] != r) r = parent[r];
    root[i] = r;
  });
  std::vector<uint32_t>().swap(parent);
  std::vector<uint32_t> id(n, kNone);
  uint32_t numClusters = 0;
  for (uint32_t i = 0; i < n; ++i)
    if (root[i] == i) id[i] = numClusters++;
  tbb::parallel_for(uint32_t(0), uint32_t(n), [&](uint32_t i) { root[i] = id[root[i]]; });
  std::vector<uint32_t>& cluster = root;
  std::vector<uint32_t> memberStart, members;
  QVRSortIntoRows<uint32_t>(
      numClusters, n, [&](size_t i, const auto& iSink) { iSink(cluster[i], uint32_t(i)); }, std::less<uint32_t>(),
      memberStart, members);
  oGraph.P.resize(numClusters);
  oGraph.N.resize(numClusters);
  oGraph.Home.resize(numClusters);
  oGraph.S.resize(numClusters);
  oGraph.Border.resize(numClusters);
  // A cluster at a corner of the features sits on the corner; one at a feature line, on the line.
  std::vector<uint8_t> kind(numClusters, kFree);
  tbb::parallel_for(uint32_t(0), numClusters, [&](uint32_t c) {
    const uint32_t* first = members.data() + memberStart[c];
    const uint32_t* last = members.data() + memberStart[c + 1];
    const uint32_t r = *first;  // the root is the lowest member
    const Vec3 p = sum[r] / float(count[r]);
    Vec3 normal = Vec3::Zero();
    float s = std::numeric_limits<float>::infinity(), homeDist = s, snapDist = s;
    uint8_t border = 0;
    uint32_t home = kNone, snap = kNone;
    for (const uint32_t* m = first; m != last; ++m) {
      const uint32_t i = *m;
      normal += L.N[i];
      s = std::min(s, std::min(L.S[i], L.SpacingV(i)));
      border |= L.Border.empty() ? 0 : L.Border[i];
      const float d = (L.V[i] - p).squaredNorm();
      if (d < homeDist) homeDist = d, home = i;
      if (L.Kind[i] < kind[c] || L.Kind[i] == kFree) continue;
      if (L.Kind[i] > kind[c] || d < snapDist) kind[c] = L.Kind[i], snapDist = d, snap = i;
    }
    oGraph.P[c] = p;
    oGraph.N[c] = normal.norm() > 1e-20f ? Vec3(normal.normalized()) : Vec3::UnitZ();
    oGraph.S[c] = s;
    oGraph.Border[c] = border;
    oGraph.Home[c] = home;
    if (snap == kNone) return;
    // Only a cluster that lies at the feature moves onto it: one that merely touches it by a vertex
    // stands for a lattice point beside the feature.
    const Vec3 target = kind[c] == kPoint ? L.CPos[snap]
                                          : Vec3(L.CPos[snap] + L.CDir[snap] * L.CDir[snap].dot(p - L.CPos[snap]));
    if ((target - p).norm() > (kind[c] == kPoint ? 0.5f : 0.15f) * std::min(L.S[snap], L.SpacingV(snap))) return;
    oGraph.P[c] = target;
    oGraph.Home[c] = snap;
  });
  std::vector<uint32_t>().swap(members);
  std::vector<uint32_t>().swap(memberStart);
  // Both directions of each unit edge between two clusters, in the order of the edges.
  const uint32_t numUnitBlocks = uint32_t((unit.size() + kBlock - 1) / kBlock);
  std::vector<uint32_t> edgeStart(numUnitBlocks + 1, 0);
  auto between = [&](const Edge& e) { return cluster[e.I] != cluster[e.J]; };
  tbb::parallel_for(uint32_t(0), numUnitBlocks, [&](uint32_t b) {
    for (size_t k = size_t(b) * kBlock; k < std::min(unit.size(), size_t(b + 1) * kBlock); ++k)
      edgeStart[b + 1] += 2 * between(unit[k]);
  });
  for (uint32_t b = 0; b < numUnitBlocks; ++b) edgeStart[b + 1] += edgeStart[b];
  std::vector<std::pair<uint32_t, uint32_t>> edges(edgeStart[numUnitBlocks]);
  tbb::parallel_for(uint32_t(0), numUnitBlocks, [&](uint32_t b) {
    uint32_t at = edgeStart[b];
    for (size_t k = size_t(b) * kBlock; k < std::min(unit.size(), size_t(b + 1) * kBlock); ++k) {
      if (!between(unit[k])) continue;
      const uint32_t a = cluster[unit[k].I], c = cluster[unit[k].J];
      edges[at++] = {a, c};
      edges[at++] = {c, a};
    }
  });
  MergeNearVertices(kind, edges, oGraph);
  tbb::parallel_sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  BuildAdjacency(edges, oGraph);
}

// Two linked vertices much closer than a lattice step stand for one lattice point (the field split
// it, or both were moved onto a feature): they become one, at the feature when one is on it.
void MergeNearVertices(const std::vector<uint8_t>& iKind, std::vector<std::pair<uint32_t, uint32_t>>& ioEdges,
                       Graph& ioGraph) {
  const uint32_t n = uint32_t(ioGraph.P.size());
  std::vector<std::pair<float, std::pair<uint32_t, uint32_t>>> close;
  for (const auto& e : ioEdges) {
    if (e.first >= e.second) continue;
    const float d = (ioGraph.P[e.first] - ioGraph.P[e.second]).norm();
    if (d < 0.35f * std::min(ioGraph.S[e.first], ioGraph.S[e.second])) close.push_back({d, e});
  }
  if (close.empty()) return;
  std::sort(close.begin(), close.end());
  std::vector<uint32_t> parent(n);
  std::iota(parent.begin(), parent.end(), 0u);
  std::vector<uint8_t> kind(iKind);
  for (const auto& [d, e] : close) {
    uint32_t a = Find(parent, e.first), b = Find(parent, e.second);
    if (a == b || (ioGraph.P[a] - ioGraph.P[b]).norm() >= 0.35f * std::min(ioGraph.S[a], ioGraph.S[b])) continue;
    if (kind[b] > kind[a] || (kind[b] == kind[a] && b < a)) std::swap(a, b);
    if (kind[a] == kind[b] && kind[a] != kFree) {
      if (kind[a] == kPoint) continue;  // two corners stay two vertices
      ioGraph.P[a] = 0.5f * (ioGraph.P[a] + ioGraph.P[b]);
    } else if (kind[a] == kFree) {
      ioGraph.P[a] = 0.5f * (ioGraph.P[a] + ioGraph.P[b]);
    }
    parent[b] = a;
    ioGraph.N[a] = (ioGraph.N[a] + ioGraph.N[b]).normalized();
    ioGraph.S[a] = std::min(ioGraph.S[a], ioGraph.S[b]);
    ioGraph.Border[a] |= ioGraph.Border[b];
  }
  std::vector<uint32_t> id(n, kNone);
  uint32_t next = 0;
  for (uint32_t c = 0; c < n; ++c)
    if (Find(parent, c) == c) id[c] = next++;
  Graph merged;
  merged.P.resize(next);
  merged.N.resize(next);
  merged.Home.resize(next);
  merged.S.resize(next);
  merged.Border.resize(next);
  for (uint32_t c = 0; c < n; ++c) {
    if (id[c] == kNone) continue;
    merged.P[id[c]] = ioGraph.P[c];
    merged.N[id[c]] = ioGraph.N[c];
    merged.Home[id[c]] = ioGraph.Home[c];
    merged.S[id[c]] = ioGraph.S[c];
    merged.Border[id[c]] = ioGraph.Border[c];
  }
  std::vector<std::pair<uint32_t, uint32_t>> edges;
  for (const auto& e : ioEdges) {
    const uint32_t a = id[Find(parent, e.first)], b = id[Find(parent, e.second)];
    if (a != b) edges.emplace_back(a, b);
  }
  ioEdges.swap(edges);
  ioGraph = std::move(merged);
}

// Rows of the graph from its directed edges (both directions, sorted, unique), with its vertices
// ordered counter-clockwise about each vertex. Dangling vertices bound no face: peeled off.
void BuildAdjacency(const std::vector<std::pair<uint32_t, uint32_t>>& edges, Graph& oGraph) {
  const uint32_t numClusters = uint32_t(oGraph.P.size());
  std::vector<uint32_t> degree(numClusters, 0);
  for (auto& e : edges) ++degree[e.first];
  std::vector<uint32_t> queue;
  // So do interior vertices between two edges only: the two faces about them merge into one.
  auto peel = [&](uint32_t c) { return degree[c] <= 1 || (degree[c] == 2 && !oGraph.Border[c]); };
  for (uint32_t c = 0; c < numClusters; ++c)
    if (peel(c)) queue.push_back(c);
  std::vector<uint32_t> start(numClusters + 1, 0);
  for (auto& e : edges) ++start[e.first + 1];
  for (uint32_t c = 0; c < numClusters; ++c) start[c + 1] += start[c];
  std::vector<char> removed(numClusters, 0);
  while (!queue.empty()) {
    const uint32_t c = queue.back();
    queue.pop_back();
    if (removed[c] || !peel(c)) continue;
    removed[c] = 1;
    for (uint32_t k = start[c]; k < start[c + 1]; ++k) {
      const uint32_t o = edges[k].second;
      if (removed[o]) continue;
      --degree[o];
      if (peel(o)) queue.push_back(o);
    }
  }
  oGraph.AdjStart.assign(numClusters + 1, 0);
  oGraph.AdjIdx.clear();
  for (uint32_t c = 0; c < numClusters; ++c) {
    if (!removed[c])
      for (uint32_t k = start[c]; k < start[c + 1]; ++k)
        if (!removed[edges[k].second]) oGraph.AdjIdx.push_back(edges[k].second);
    oGraph.AdjStart[c + 1] = uint32_t(oGraph.AdjIdx.size());
  }
  // Counter-clockwise order of the neighbours in the tangent plane.
  oGraph.AdjAngle.resize(oGraph.AdjIdx.size());
  tbb::parallel_for(uint32_t(0), numClusters, [&](uint32_t c) {
    const Vec3 n = oGraph.N[c];
    const Vec3 a = std::abs(n.x()) < 0.9f ? Vec3::UnitX() : Vec3::UnitY();
    const Vec3 t1 = (a - n * n.dot(a)).normalized(), t2 = n.cross(t1);
    const uint32_t b = oGraph.AdjStart[c], e = oGraph.AdjStart[c + 1];
    std::vector<std::pair<float, uint32_t>> order;
    for (uint32_t k = b; k < e; ++k) {
      const Vec3 d = oGraph.P[oGraph.AdjIdx[k]] - oGraph.P[c];
      order.emplace_back(std::atan2(t2.dot(d), t1.dot(d)), oGraph.AdjIdx[k]);
    }
    std::sort(order.begin(), order.end());
    for (uint32_t k = b; k < e; ++k) {
      oGraph.AdjAngle[k] = order[k - b].first;
      oGraph.AdjIdx[k] = order[k - b].second;
    }
  });
}

struct Faces {
  std::vector<uint32_t> Start{0};
  std::vector<uint32_t> Corners;  // output vertex of each corner
  std::vector<float> AngleSum;    // sum of the corner angles, to tell outer loops
  std::vector<uint32_t> Copies;   // graph vertex of each vertex added past the graph's
  std::vector<uint32_t> Slots;    // outgoing directed edge of each corner
  size_t Size() const { return Start.size() - 1; }
};

// Faces of the embedded graph: from a directed edge u -> v the face goes on along the neighbour of v
// that comes just before u clockwise, so that every directed edge bounds exactly one face, and the
// corners about each vertex form one cycle. A face that meets a vertex twice is split there in two,
// and the vertex in two copies, one for each side, so that both copies keep a single cycle of
// corners; a leftover of fewer than three corners is dropped. A corner is named by its outgoing
// directed edge (a slot of the adjacency rows).
void TraceFaces(const Graph& G, Faces& oFaces) {
  const size_t slots = G.AdjIdx.size();
  const uint32_t numVertices = uint32_t(G.P.size());
  std::vector<uint32_t> source(slots);
  for (uint32_t c = 0; c < numVertices; ++c)
    for (uint32_t k = G.AdjStart[c]; k < G.AdjStart[c + 1]; ++k) source[k] = c;
  std::vector<uint32_t> twin(slots, kNone);
  tbb::parallel_for(size_t(0), slots, [&](size_t k) {
    const uint32_t u = source[k], v = G.AdjIdx[k];
    for (uint32_t m = G.AdjStart[v]; m < G.AdjStart[v + 1]; ++m)
      if (G.AdjIdx[m] == u) twin[k] = m;
  });
  std::vector<uint32_t> cornerVertex(source);  // output vertex of the corner leaving by each slot
  // All cycles first; splits then work on the current copies of the vertices.
  std::vector<char> used(slots, 0);
  std::vector<uint32_t> cycleStart{0}, cycleSlots;
  std::vector<float> cycleAngles;
  for (size_t k0 = 0; k0 < slots; ++k0) {
    if (used[k0]) continue;
    for (uint32_t k = uint32_t(k0); !used[k];) {
      used[k] = 1;
      const uint32_t v = G.AdjIdx[k], back = twin[k];
      const uint32_t b = G.AdjStart[v], deg = G.AdjStart[v + 1] - b;
      const uint32_t next = b + (back - b + deg - 1) % deg;
      float corner = G.AdjAngle[back] - G.AdjAngle[next];
      if (corner <= 0.f) corner += float(2.0 * M_PI);
      cycleSlots.push_back(next);
      cycleAngles.push_back(corner);
      k = next;
    }
    cycleStart.push_back(uint32_t(cycleSlots.size()));
  }
  std::vector<char>().swap(used);
  std::vector<uint32_t> stackSlots, position(numVertices, kNone), onStack;
  std::vector<float> stackAngles;
  std::vector<uint32_t> faceSlots;
  auto emit = [&](const uint32_t* iSlots, const float* a, size_t n) {
    if (n < 3) return;
    faceSlots.insert(faceSlots.end(), iSlots, iSlots + n);
    oFaces.Start.push_back(uint32_t(faceSlots.size()));
    oFaces.AngleSum.push_back(std::accumulate(a, a + n, 0.f));
  };
  for (size_t c = 0; c + 1 < cycleStart.size(); ++c) {
    stackSlots.clear();
    stackAngles.clear();
    onStack.clear();
    for (uint32_t i = cycleStart[c]; i < cycleStart[c + 1]; ++i) {
      const uint32_t slot = cycleSlots[i], w = cornerVertex[slot];
      if (position[w] == kNone) {
        position[w] = uint32_t(stackSlots.size());
        stackSlots.push_back(slot);
        stackAngles.push_back(cycleAngles[i]);
        onStack.push_back(w);
        continue;
      }
      const size_t p = position[w];
      const uint32_t s1 = stackSlots[p], s2 = slot;
      emit(stackSlots.data() + p, stackAngles.data() + p, stackSlots.size() - p);
      // The corners of w from s2 + 1 round to s1 (counter-clockwise) go with the split-off face.
      const uint32_t g = source[slot], b = G.AdjStart[g], deg = G.AdjStart[g + 1] - b;
      const uint32_t copy = numVertices + uint32_t(oFaces.Copies.size());
      oFaces.Copies.push_back(g);
      position.push_back(kNone);
      for (uint32_t r = (s2 - b + 1) % deg;; r = (r + 1) % deg) {
        if (cornerVertex[b + r] == w) cornerVertex[b + r] = copy;
        if (b + r == s1) break;
      }
      for (size_t m = p + 1; m < onStack.size(); ++m) position[onStack[m]] = kNone;
      stackSlots.resize(p + 1);
      stackAngles.resize(p + 1);
      onStack.resize(p + 1);
      stackSlots[p] = s2;
      stackAngles[p] = cycleAngles[i];
    }
    emit(stackSlots.data(), stackAngles.data(), stackSlots.size());
    for (uint32_t w : onStack) position[w] = kNone;
  }
  oFaces.Slots = faceSlots;
  oFaces.Corners.resize(faceSlots.size());
  for (size_t k = 0; k < faceSlots.size(); ++k) oFaces.Corners[k] = cornerVertex[faceSlots[k]];
}

// Corners of the polygons a tube replaces, at most (JoinSplitPieces): a larger one stands for a part
// of the surface of its own.
constexpr size_t kTubeCorners = 8;

// A vertex split by TraceFaces where the lattice pinched a thin part of the input (a neck narrower
// than a lattice step) may cut the result in two. Each such split that leaves the original and its
// copy in different pieces, both homed on one piece of the input, is mended by a tube: a polygon
// about the original and one about the copy are replaced by a ring of quads (and triangles where
// their sizes differ) between their loops, from the original and its copy on. Returns the tubes made.
size_t JoinSplitPieces(const QVRRemeshFaceMatrix& iF, size_t iInputVertices, const std::vector<uint32_t>& iHome,
                     const std::vector<std::pair<uint32_t, uint32_t>>& iSplits,
                     std::vector<std::vector<uint32_t>>& ioPolygons) {
  if (iSplits.empty()) return 0;
  const uint32_t numPoints = uint32_t(iHome.size());
  std::vector<uint32_t> piece(numPoints);
  std::iota(piece.begin(), piece.end(), 0u);
  for (const auto& c : ioPolygons)
    for (size_t k = 1; k < c.size(); ++k) piece[Find(piece, c[k])] = Find(piece, c[0]);
  // Mostly every split stays within one piece: then nothing more is read.
  bool apart = false;
  for (const auto& [original, copy] : iSplits)
    apart |= original < numPoints && copy < numPoints && Find(piece, original) != Find(piece, copy);
  if (!apart) return 0;
  std::vector<uint32_t> input(iInputVertices);
  std::iota(input.begin(), input.end(), 0u);
  for (Eigen::Index f = 0; f < iF.cols(); ++f)
    for (int k = 1; k < 3; ++k) input[Find(input, iF(k, f))] = Find(input, iF(0, f));
  // Polygons about each point, in order.
  std::vector<uint32_t> start(numPoints + 1, 0), about;
  for (const auto& c : ioPolygons)
    for (uint32_t v : c) ++start[v + 1];
  for (uint32_t v = 0; v < numPoints; ++v) start[v + 1] += start[v];
  about.resize(start.back());
  {
    std::vector<uint32_t> fill(start.begin(), start.end() - 1);
    for (uint32_t f = 0; f < uint32_t(ioPolygons.size()); ++f)
      for (uint32_t v : ioPolygons[f]) about[fill[v]++] = f;
  }
  std::vector<char> used(ioPolygons.size(), 0);
  // The smallest polygon about a point not yet replaced, of at most kTubeCorners corners.
  auto freeAbout = [&](uint32_t v) {
    uint32_t best = kNone;
    for (uint32_t k = start[v]; k < start[v + 1]; ++k) {
      const uint32_t f = about[k];
      if (!used[f] && ioPolygons[f].size() <= kTubeCorners && (best == kNone || ioPolygons[f].size() < ioPolygons[best].size()))
        best = f;
    }
    return best;
  };
  std::vector<std::vector<uint32_t>> tubes;
  size_t made = 0;
  for (const auto& [original, copy] : iSplits) {
    if (original >= numPoints || copy >= numPoints) continue;
    const uint32_t pa = Find(piece, original), pb = Find(piece, copy);
    if (pa == pb || Find(input, iHome[original]) != Find(input, iHome[copy])) continue;
    const uint32_t fa = freeAbout(original), fb = freeAbout(copy);
    if (fa == kNone || fb == kNone) continue;
    used[fa] = used[fb] = 1;
    piece[pb] = pa;
    ++made;
    // Both loops from the split point; the tube takes the first forward, the second backward.
    std::vector<uint32_t> a = ioPolygons[fa], b = ioPolygons[fb];
    std::rotate(a.begin(), std::find(a.begin(), a.end(), original), a.end());
    std::rotate(b.begin(), std::find(b.begin(), b.end(), copy), b.end());
    const size_t p = a.size(), q = b.size(), steps = std::max(p, q);
    size_t i = 0, j = 0;
    for (size_t t = 0; t < steps; ++t) {
      const bool stepA = (t + 1) * p / steps > t * p / steps, stepB = (t + 1) * q / steps > t * q / steps;
      const uint32_t ai = a[i % p], bc = b[(q - j % q) % q];
      const uint32_t an = a[(i + 1) % p], bn = b[(2 * q - j - 1) % q];
      if (stepA && stepB) tubes.push_back({ai, an, bn, bc});
      else if (stepA) tubes.push_back({ai, an, bc});
      else tubes.push_back({ai, bn, bc});
      i += stepA;
      j += stepB;
    }
  }
  if (tubes.empty()) return 0;
  size_t kept = 0;
  for (size_t f = 0; f < ioPolygons.size(); ++f)
    if (!used[f]) {
      if (kept != f) ioPolygons[kept] = std::move(ioPolygons[f]);
      ++kept;
    }
  ioPolygons.resize(kept);
  for (auto& t : tubes) ioPolygons.push_back(std::move(t));
  return made;
}

// Edges shared by two triangles and longest in both are diagonals of a lattice square: the graph
// without them. Returns false when there is none.
bool WithoutDiagonals(Graph& ioG, const Faces& F) {
  const size_t slots = ioG.AdjIdx.size();
  std::vector<uint32_t> faceOf(slots, kNone), source(slots);
  for (uint32_t c = 0; c + 1 < ioG.AdjStart.size(); ++c)
    for (uint32_t k = ioG.AdjStart[c]; k < ioG.AdjStart[c + 1]; ++k) source[k] = c;
  for (uint32_t f = 0; f < F.Size(); ++f)
    for (uint32_t k = F.Start[f]; k < F.Start[f + 1]; ++k) faceOf[F.Slots[k]] = f;
  auto length2 = [&](uint32_t k) { return (ioG.P[ioG.AdjIdx[k]] - ioG.P[source[k]]).squaredNorm(); };
  auto longestOnly = [&](uint32_t f, uint32_t k) {
    const float l = length2(k);
    for (uint32_t m = F.Start[f]; m < F.Start[f + 1]; ++m)
      if (F.Slots[m] != k && 1.3f * length2(F.Slots[m]) > l) return false;
    return true;
  };
  std::vector<char> paired(F.Size(), 0), drop(slots, 0);
  bool any = false;
  for (uint32_t f = 0; f < F.Size(); ++f) {
    if (F.Start[f + 1] - F.Start[f] != 3 || paired[f]) continue;
    for (uint32_t m = F.Start[f]; m < F.Start[f + 1]; ++m) {
      const uint32_t k = F.Slots[m];
      uint32_t back = kNone;
      const uint32_t v = ioG.AdjIdx[k];
      for (uint32_t j = ioG.AdjStart[v]; j < ioG.AdjStart[v + 1]; ++j)
        if (ioG.AdjIdx[j] == source[k]) back = j;
      const uint32_t g = back == kNone ? kNone : faceOf[back];
      if (g == kNone || g == f || paired[g] || F.Start[g + 1] - F.Start[g] != 3) continue;
      if (!longestOnly(f, k) || !longestOnly(g, back)) continue;
      paired[f] = paired[g] = 1;
      drop[k] = drop[back] = 1;
      any = true;
      break;
    }
  }
  if (!any) return false;
  std::vector<std::pair<uint32_t, uint32_t>> edges;
  for (size_t k = 0; k < slots; ++k)
    if (!drop[k]) edges.emplace_back(source[k], ioG.AdjIdx[k]);
  BuildAdjacency(edges, ioG);
  return true;
}

// Open faces: on an open input, the loops along its borders that go round the outside of the mesh
// (their corners open wider than a half turn on average) or round a hole (their centre is off the
// input).
// A vertex may lie on one open face only, so that every vertex stays manifold.
std::vector<char> OpenFaces(const Graph& G, const Faces& F, bool iHasBorders, const SurfaceProjector& iProjector) {
  std::vector<char> open(F.Size(), 0);
  if (!iHasBorders) return open;
  auto graphVertex = [&](uint32_t c) { return c < G.P.size() ? c : F.Copies[c - G.P.size()]; };
  std::vector<uint32_t> candidates;
  for (uint32_t f = 0; f < F.Size(); ++f) {
    const uint32_t b = F.Start[f], e = F.Start[f + 1];
    uint32_t onBorder = 0;
    for (uint32_t k = b; k < e; ++k) {
      const uint32_t c = F.Corners[k];
      onBorder += G.Border[graphVertex(c)];
    }
    if (2 * onBorder < e - b) continue;
    bool outside = F.AngleSum[f] > float(M_PI) * float(e - b) + 0.1f;
    if (!outside) {
      Vec3 centre = Vec3::Zero();
      for (uint32_t k = b; k < e; ++k) centre += G.P[graphVertex(F.Corners[k])];
      centre /= float(e - b);
      uint32_t home = G.Home[graphVertex(F.Corners[b])];
      outside = (iProjector.Project(centre, home, G.N[graphVertex(F.Corners[b])]) - centre).norm() >
                0.5f * G.S[graphVertex(F.Corners[b])];
    }
    if (outside) candidates.push_back(f);
  }
  std::stable_sort(candidates.begin(), candidates.end(), [&](uint32_t a, uint32_t b) {
    return F.Start[a + 1] - F.Start[a] > F.Start[b + 1] - F.Start[b];
  });
  std::vector<char> taken(G.P.size() + F.Copies.size(), 0);
  for (uint32_t f : candidates) {
    bool free = true;
    for (uint32_t k = F.Start[f]; k < F.Start[f + 1]; ++k) free &= !taken[F.Corners[k]];
    if (!free) continue;
    open[f] = 1;
    for (uint32_t k = F.Start[f]; k < F.Start[f + 1]; ++k) taken[F.Corners[k]] = 1;
  }
  return open;
}

// Two rounds of tangential smoothing of the points, each point then projected back on the input.
// Points on a corner of the input stay; points on a crease or a border line move along it; points on
// a border of the result stay.
void Relax(const Level& L, const SurfaceProjector& iProjector, std::vector<uint32_t>& ioHome,
           QVRFieldRemesherResult& ioResult) {
  const size_t n = ioResult.Points.size();
  // Directed edges of the faces in rows of their first end, sorted by the second: an edge whose
  // twin is missing is on a border.
  std::vector<uint32_t> start, to;
  QVRSortIntoRows<uint32_t>(
      n, ioResult.NumFaces(),
      [&](size_t f, const auto& iSink) {
        const uint32_t b = ioResult.FaceStart[f], e = ioResult.FaceStart[f + 1];
        for (uint32_t k = b; k < e; ++k) iSink(ioResult.FaceCorners[k], ioResult.FaceCorners[k + 1 < e ? k + 1 : b]);
      },
      std::less<uint32_t>(), start, to);
  std::vector<char> twinless(to.size(), 0);
  tbb::parallel_for(size_t(0), n, [&](size_t i) {
    for (uint32_t k = start[i]; k < start[i + 1]; ++k)
      twinless[k] = !std::binary_search(to.begin() + start[to[k]], to.begin() + start[to[k] + 1], uint32_t(i));
  });
  std::vector<char> fixed(n, 0);
  for (size_t i = 0; i < n; ++i)
    for (uint32_t k = start[i]; k < start[i + 1]; ++k)
      if (twinless[k]) fixed[i] = fixed[to[k]] = 1;
  std::vector<char>().swap(twinless);
  std::vector<Vec3> next(n);
  for (int round = 0; round < 2; ++round) {
    tbb::parallel_for(size_t(0), n, [&](size_t i) {
      const uint32_t h = ioHome[i];
      next[i] = ioResult.Points[i];
      const uint32_t count = start[i + 1] - start[i];
      if (fixed[i] || count == 0 || L.Kind[h] == kPoint) return;
      Vec3 sum = Vec3::Zero();
      for (uint32_t k = start[i]; k < start[i + 1]; ++k) sum += ioResult.Points[to[k]];
      const Vec3 nrm = L.N[h];
      Vec3 step = 0.5f * (sum / float(count) - ioResult.Points[i]);
      step -= nrm * nrm.dot(step);
      if (L.Kind[h] == kLine) step = L.CDir[h] * L.CDir[h].dot(step);
      uint32_t at = h;
      next[i] = iProjector.Project(ioResult.Points[i] + step, at, nrm);
      ioHome[i] = at;
    });
    ioResult.Points.swap(next);
  }
}

// Face of each directed edge of a polygon mesh under edits: the edges as first listed in a table
// sorted in parallel, the few edits in a hash table over it. An edge listed twice names its later
// face.
class EdgeFaces {
public:
  /// iCorners(f) gives the corners of face f as a pointer and a count.
  template <typename CornersOf>
  EdgeFaces(size_t iNumFaces, const CornersOf& iCorners) {
    std::vector<uint32_t> start(iNumFaces + 1, 0);
    for (size_t f = 0; f < iNumFaces; ++f) start[f + 1] = start[f] + uint32_t(iCorners(f).second);
    m_table.resize(start[iNumFaces]);
    tbb::parallel_for(size_t(0), iNumFaces, [&](size_t f) {
      const auto [c, n] = iCorners(f);
      for (size_t k = 0; k < n; ++k) m_table[start[f] + k] = {Key(c[k], c[(k + 1) % n]), uint32_t(f)};
    });
    tbb::parallel_sort(m_table.begin(), m_table.end());
  }
  static uint64_t Key(uint32_t a, uint32_t b) { return (uint64_t(a) << 32) | b; }
  /// Face of the directed edge (a, b), kNone when there is none.
  uint32_t Find(uint32_t a, uint32_t b) const {
    const uint64_t key = Key(a, b);
    const auto edit = m_edits.find(key);
    if (edit != m_edits.end()) return edit->second;
    const auto it = std::upper_bound(m_table.begin(), m_table.end(), std::make_pair(key, kNone));
    return it != m_table.begin() && std::prev(it)->first == key ? std::prev(it)->second : kNone;
  }
  bool Has(uint32_t a, uint32_t b) const { return Find(a, b) != kNone; }
  void Set(uint32_t a, uint32_t b, uint32_t f) { m_edits[Key(a, b)] = f; }
  void Erase(uint32_t a, uint32_t b) { m_edits[Key(a, b)] = kNone; }

private:
  std::vector<std::pair<uint64_t, uint32_t>> m_table;
  std::unordered_map<uint64_t, uint32_t> m_edits;
};

// Dislocations of the position field show as triangles next to vertices of five faces. Two
// triangles on one edge become a quad; two triangles on opposite sides of a quad become two quads
// cut between their apices. Each change is made only when it lowers the irregularity: twice the
// triangles (a triangle costs an irregular vertex beside it and one inside once split into quads)
// plus the sum over the vertices touched of |faces - 4|. Vertices of open faces are left alone.
void RemoveDislocations(Faces& ioF, std::vector<char>& ioOpen) {
  const uint32_t numFaces = uint32_t(ioF.Size());
  // The faces as given, except those changed: a new quad, or none (kNone in a removed face).
  std::vector<uint32_t> changed(numFaces, kNone);
  std::vector<std::array<uint32_t, 4>> quads;
  constexpr uint32_t kRemoved = kNone - 1;
  auto cornersOf = [&](uint32_t f) -> std::pair<const uint32_t*, size_t> {
    if (changed[f] == kNone) return {ioF.Corners.data() + ioF.Start[f], ioF.Start[f + 1] - ioF.Start[f]};
    if (changed[f] == kRemoved) return {nullptr, 0};
    return {quads[changed[f]].data(), 4};
  };
  auto size = [&](uint32_t f) { return cornersOf(f).second; };
  uint32_t numVertices = 0;
  for (uint32_t c : ioF.Corners) numVertices = std::max(numVertices, c + 1);
  std::vector<int> valence(numVertices, 0);
  std::vector<char> fixed(numVertices, 0);
  for (uint32_t f = 0; f < numFaces; ++f)
    for (uint32_t k = ioF.Start[f]; k < ioF.Start[f + 1]; ++k) {
      ++valence[ioF.Corners[k]];
      if (ioOpen[f]) fixed[ioF.Corners[k]] = 1;
    }
  EdgeFaces faceOf(numFaces, [&](size_t f) { return cornersOf(uint32_t(f)); });
  auto link = [&](uint32_t f) {
    const auto [c, n] = cornersOf(f);
    for (size_t k = 0; k < n; ++k) faceOf.Set(c[k], c[(k + 1) % n], f);
  };
  auto unlink = [&](uint32_t f) {
    const auto [c, n] = cornersOf(f);
    for (size_t k = 0; k < n; ++k) faceOf.Erase(c[k], c[(k + 1) % n]);
  };
  auto setQuad = [&](uint32_t f, const std::array<uint32_t, 4>& q) {
    if (changed[f] == kNone || changed[f] == kRemoved) {
      changed[f] = uint32_t(quads.size());
      quads.push_back(q);
    } else {
      quads[changed[f]] = q;
    }
  };
  auto across = [&](uint32_t a, uint32_t b) { return faceOf.Find(b, a); };
  auto cost = [&](std::initializer_list<uint32_t> vs, std::initializer_list<int> delta) {
    int before = 0, after = 0;
    auto d = delta.begin();
    for (uint32_t v : vs) {
      before += std::abs(valence[v] - 4);
      after += std::abs(valence[v] + *d++ - 4);
    }
    return after - before;
  };
  auto isTriangle = [&](uint32_t f) { return f != kNone && !ioOpen[f] && size(f) == 3; };
  // The corners of a triangle or a quad from the first corner equal to iFirst.
  auto rotateTo = [&](uint32_t f, uint32_t iFirst) {
    const auto [c, n] = cornersOf(f);
    std::array<uint32_t, 4> r{};
    const size_t at = size_t(std::find(c, c + n, iFirst) - c);
    for (size_t k = 0; k < n; ++k) r[k] = c[(at + k) % n];
    return r;
  };
  for (int pass = 0; pass < 3; ++pass) {
    bool anyChange = false;
    for (uint32_t t = 0; t < numFaces; ++t) {
      if (!isTriangle(t)) continue;
      for (int k = 0; k < 3 && size(t) == 3; ++k) {
        const std::array<uint32_t, 4> T = rotateTo(t, cornersOf(t).first[k]);
        const uint32_t a = T[0], b = T[1], x = T[2];
        if (fixed[a] || fixed[b] || fixed[x]) continue;
        const uint32_t g = across(a, b);
        if (g == kNone || g == t || ioOpen[g]) continue;
        if (isTriangle(g)) {
          const uint32_t y = rotateTo(g, b)[2];
          if (y == x || fixed[y] || faceOf.Has(x, y) || faceOf.Has(y, x)) continue;
          if (cost({a, b}, {-1, -1}) - 4 >= 0) continue;
          faceOf.Erase(a, b);
          faceOf.Erase(b, a);
          setQuad(t, {a, y, b, x});
          changed[g] = kRemoved;
          --valence[a], --valence[b];
          link(t);
          anyChange = true;
          continue;
        }
        if (size(g) != 4) continue;
        const std::array<uint32_t, 4> Q = rotateTo(g, b);  // b, a, d, c
        const uint32_t d = Q[2], c = Q[3];
        const uint32_t t2 = across(d, c);
        if (!isTriangle(t2) || t2 == t) continue;
        const uint32_t z = rotateTo(t2, c)[2];
        if (z == x || fixed[c] || fixed[d] || fixed[z] || z == a || z == b || x == c || x == d) continue;
        if (faceOf.Has(x, z) || faceOf.Has(z, x)) continue;
        if (cost({a, b, c, d, x, z}, {-1, -1, -1, -1, 1, 1}) - 4 >= 0) continue;
        for (uint32_t f : {t, g, t2}) unlink(f);
        setQuad(t, {x, a, d, z});
        setQuad(t2, {z, c, b, x});
        changed[g] = kRemoved;
        for (uint32_t v : {a, b, c, d}) --valence[v];
        ++valence[x], ++valence[z];
        link(t);
        link(t2);
        anyChange = true;
      }
    }
    if (!anyChange) break;
  }
  Faces result;
  result.Copies = ioF.Copies;
  std::vector<char> open;
  result.Corners.reserve(ioF.Corners.size());
  result.Start.reserve(numFaces + 1);
  open.reserve(numFaces);
  for (uint32_t f = 0; f < numFaces; ++f) {
    const auto [c, n] = cornersOf(f);
    if (n == 0) continue;
    result.Corners.insert(result.Corners.end(), c, c + n);
    result.Start.push_back(uint32_t(result.Corners.size()));
    open.push_back(ioOpen[f]);
  }
  ioF = std::move(result);
  ioOpen.swap(open);
}

}  // namespace

void MergeSlivers(const std::vector<Vec3>& iPoints, float iScale, std::vector<std::vector<uint32_t>>& ioPolygons) {
  const float limit = 1e-3f * iScale * iScale;
  auto longestSide = [&](const std::vector<uint32_t>& T) {
    size_t longest = 0;
    float best = -1.f;
    for (size_t k = 0; k < T.size(); ++k) {
      const float l = (iPoints[T[(k + 1) % T.size()]] - iPoints[T[k]]).squaredNorm();
      if (l > best) best = l, longest = k;
    }
    return longest;
  };
  auto isSliver = [&](const std::vector<uint32_t>& T) {
    if (T.size() < 3) return false;
    if (T.size() == 3) {
      const Vec3 &p0 = iPoints[T[0]], &p1 = iPoints[T[1]], &p2 = iPoints[T[2]];
      return (p1 - p0).cross(p2 - p0).norm() <= limit;
    }
    // Every other corner on the line of the longest side.
    const size_t n = T.size(), k = longestSide(T);
    const Vec3 &a = iPoints[T[k]], side = iPoints[T[(k + 1) % n]] - a;
    for (size_t i = 2; i < n; ++i)
      if ((iPoints[T[(k + i) % n]] - a).cross(side).norm() > limit) return false;
    return true;
  };
  if (std::none_of(ioPolygons.begin(), ioPolygons.end(), isSliver)) return;
  EdgeFaces faceOf(ioPolygons.size(), [&](size_t f) {
    return std::make_pair(static_cast<const uint32_t*>(ioPolygons[f].data()), ioPolygons[f].size());
  });
  for (uint32_t t = 0; t < ioPolygons.size(); ++t) {
    std::vector<uint32_t>& T = ioPolygons[t];
    if (!isSliver(T)) continue;
    const size_t n = T.size(), longest = longestSide(T);
    const uint32_t a = T[longest], b = T[(longest + 1) % n];
    // The corners from b on round to a.
    std::vector<uint32_t> rest;
    for (size_t i = 2; i < n; ++i) rest.push_back(T[(longest + i) % n]);
    const uint32_t g = faceOf.Find(b, a);
    if (g == kNone || g == t) continue;
    std::vector<uint32_t>& G = ioPolygons[g];
    if (G.size() < 3 || std::find_first_of(G.begin(), G.end(), rest.begin(), rest.end()) != G.end()) continue;
    // G runs ... b, a ...: the rest goes between them.
    G.insert(std::find(G.begin(), G.end(), a), rest.begin(), rest.end());
    for (size_t k = 0; k < G.size(); ++k) faceOf.Set(G[k], G[(k + 1) % G.size()], g);
    faceOf.Erase(a, b);
    faceOf.Erase(b, a);
    T.clear();
  }
}

namespace {

uint64_t EdgeKey(uint32_t a, uint32_t b) { return (uint64_t(std::min(a, b)) << 32) | std::max(a, b); }

// First corner k of a pentagon whose diagonal to corner k + 3 is no edge of the mesh; 5 if none.
size_t FreeDiagonal(const std::vector<uint32_t>& c, const std::unordered_set<uint64_t>& iEdges) {
  for (size_t k = 0; k < 5; ++k)
    if (!iEdges.count(EdgeKey(c[k], c[(k + 3) % 5]))) return k;
  return 5;
}

// Inner vertices of two faces only (two faces folded on a path of edges) are removed and their two
// faces become one, when they share no other corner. A path of several such vertices goes at once:
// the faces then share all of its edges.
void DissolveValenceTwo(size_t iNumPoints, const std::vector<uint32_t>& iBorder,
                        std::vector<std::vector<uint32_t>>& ioPolygons) {
  std::vector<uint32_t> count(iNumPoints, 0), first(iNumPoints, kNone), second(iNumPoints, kNone);
  for (uint32_t f = 0; f < ioPolygons.size(); ++f)
    for (uint32_t v : ioPolygons[f]) {
      (count[v] == 0 ? first[v] : second[v]) = f;
      ++count[v];
    }
  for (uint32_t v : iBorder) count[v] = 0;
  for (uint32_t v = 0; v < iNumPoints; ++v) {
    if (count[v] != 2) continue;
    const uint32_t fa = first[v], fb = second[v];
    std::vector<uint32_t>& A = ioPolygons[fa];
    std::vector<uint32_t>& B = ioPolygons[fb];
    if (A.empty() || B.empty() || fa == fb) continue;
    auto onPath = [&](uint32_t w) {
      return count[w] == 2 && ((first[w] == fa && second[w] == fb) || (first[w] == fb && second[w] == fa));
    };
    // The run of path vertices about v in A, and the two corners that end it.
    const size_t n = A.size(), at = size_t(std::find(A.begin(), A.end(), v) - A.begin());
    size_t before = 0, after = 0;
    while (before + after + 1 < n && onPath(A[(at + n - before - 1) % n])) ++before;
    while (before + after + 1 < n && onPath(A[(at + after + 1) % n])) ++after;
    if (before + after + 3 > n) continue;
    const uint32_t start = A[(at + n - before - 1) % n], end = A[(at + after + 1) % n];
    // A keeps end .. start; B, which runs the path backwards, gives the corners between start and end.
    std::vector<uint32_t> merged;
    for (size_t k = 0; k < n - before - after - 1; ++k) merged.push_back(A[(at + after + 1 + k) % n]);
    const size_t m = B.size(), bStart = size_t(std::find(B.begin(), B.end(), start) - B.begin());
    if (bStart == m || m < before + after + 3) continue;
    const size_t rest = m - before - after - 1;  // corners of B off the path, its ends included
    bool matches = B[(bStart + rest - 1) % m] == end;
    for (size_t k = 0; matches && k <= before + after; ++k)
      matches = B[(bStart + rest + k) % m] == A[(at + after - k) % n];
    if (!matches) continue;
    for (size_t k = 1; k + 1 < rest; ++k) merged.push_back(B[(bStart + k) % m]);
    std::vector<uint32_t> sorted(merged);
    std::sort(sorted.begin(), sorted.end());
    if (merged.size() < 3 || std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) continue;
    for (uint32_t w : B) {
      if (first[w] == fb) first[w] = fa;
      if (second[w] == fb) second[w] = fa;
    }
    for (size_t k = 0; k <= before + after; ++k) count[A[(at + n - before + k) % n]] = 0;
    for (uint32_t w : {start, end}) --count[w];
    A = std::move(merged);
    B.clear();
  }
}

// Every polygon of three corners or more split into quads about a new centre point, through new
// midpoints of its sides. The new points are numbered as a pass over the polygons in order would
// add them: per polygon its centre, then the midpoints of its sides c0 c1, c(n-1) c0, c1 c2, ..,
// c(n-2) c(n-1) that no earlier polygon added; a midpoint takes the home of the corner it was added
// from. The first use of each side is found in parallel, from the sides grouped by their lower end.
void SplitIntoQuads(const std::vector<std::vector<uint32_t>>& iPolygons, const Level& iFinest,
                    std::vector<uint32_t>& ioHome, std::vector<Vec3>& ioNormals, QVRFieldRemesherResult& ioResult) {
  const size_t numPolygons = iPolygons.size();
  // Per polygon its first event (centre, then one per side in the order above) and first face.
  std::vector<uint32_t> firstEvent(numPolygons + 1, 0), firstFace(numPolygons + 1, 0);
  for (size_t p = 0; p < numPolygons; ++p) {
    const uint32_t n = iPolygons[p].size() < 3 ? 0 : uint32_t(iPolygons[p].size());
    firstEvent[p + 1] = firstEvent[p] + (n > 0 ? n + 1 : 0);
    firstFace[p + 1] = firstFace[p] + n;
  }
  // Event of side k (from corner k to k + 1) of a polygon of n corners.
  auto sideEvent = [](size_t k, size_t n) { return uint32_t(k == 0 ? 1 : k == n - 1 ? 2 : k + 2); };
  struct Use {
    uint32_t Other, Event;
  };
  std::vector<uint32_t> start;
  std::vector<Use> uses;
  const uint32_t base = uint32_t(ioResult.Points.size());
  QVRSortIntoRows<Use>(
      base, numPolygons,
      [&](size_t p, const auto& iSink) {
        const std::vector<uint32_t>& c = iPolygons[p];
        const size_t n = c.size();
        if (n < 3) return;
        for (size_t k = 0; k < n; ++k) {
          const uint32_t a = c[k], b = c[(k + 1) % n];
          iSink(std::min(a, b), Use{std::max(a, b), firstEvent[p] + sideEvent(k, n)});
        }
      },
      [](const Use& x, const Use& y) { return x.Other != y.Other ? x.Other < y.Other : x.Event < y.Event; }, start,
      uses);
  // Events that add a point: every centre, and the first use of each side.
  const uint32_t numEvents = firstEvent[numPolygons];
  std::vector<uint8_t> adds(numEvents, 0);
  std::vector<uint32_t> point(numEvents, kNone);
  auto firstUse = [&](uint32_t k, size_t v) { return k == start[v] || uses[k - 1].Other != uses[k].Other; };
  tbb::parallel_for(size_t(0), numPolygons, [&](size_t p) {
    if (firstEvent[p + 1] > firstEvent[p]) adds[firstEvent[p]] = 1;
  });
  tbb::parallel_for(size_t(0), size_t(base), [&](size_t v) {
    for (uint32_t k = start[v]; k < start[v + 1]; ++k)
      if (firstUse(k, v)) adds[uses[k].Event] = 1;
  });
  uint32_t numNew = 0;
  for (uint32_t e = 0; e < numEvents; ++e)
    if (adds[e]) point[e] = base + numNew++;
  // Every later use of a side takes the point of its first use.
  tbb::parallel_for(size_t(0), size_t(base), [&](size_t v) {
    uint32_t id = kNone;
    for (uint32_t k = start[v]; k < start[v + 1]; ++k) {
      if (firstUse(k, v)) id = point[uses[k].Event];
      else point[uses[k].Event] = id;
    }
  });
  std::vector<Use>().swap(uses);
  std::vector<uint32_t>().swap(start);
  ioResult.Points.resize(base + numNew);
  ioHome.resize(base + numNew);
  ioNormals.resize(base + numNew);
  const size_t faceBase = ioResult.NumFaces(), cornerBase = ioResult.FaceCorners.size();
  ioResult.FaceStart.resize(faceBase + firstFace[numPolygons] + 1);
  ioResult.FaceCorners.resize(cornerBase + 4 * size_t(firstFace[numPolygons]));
  tbb::parallel_for(size_t(0), numPolygons, [&](size_t p) {
    const std::vector<uint32_t>& c = iPolygons[p];
    const size_t n = c.size();
    if (n < 3) return;
    const uint32_t e = firstEvent[p], m = point[e];
    Vec3 centre = Vec3::Zero();
    for (uint32_t v : c) centre += ioResult.Points[v];
    ioResult.Points[m] = centre / float(n);
    ioHome[m] = ioHome[c[0]];
    ioNormals[m] = iFinest.N[ioHome[c[0]]];
    for (size_t k = 0; k < n; ++k) {
      const uint32_t side = e + sideEvent(k, n);
      if (adds[side]) {
        const uint32_t a = c[k], b = c[(k + 1) % n];
        ioResult.Points[point[side]] = 0.5f * (ioResult.Points[a] + ioResult.Points[b]);
        ioHome[point[side]] = ioHome[a];
        ioNormals[point[side]] = iFinest.N[ioHome[a]];
      }
      uint32_t* corners = ioResult.FaceCorners.data() + cornerBase + 4 * (firstFace[p] + k);
      corners[0] = c[k];
      corners[1] = point[side];
      corners[2] = m;
      corners[3] = point[e + sideEvent((k + n - 1) % n, n)];
      ioResult.FaceStart[faceBase + firstFace[p] + k + 1] = uint32_t(cornerBase + 4 * (firstFace[p] + k + 1));
    }
  });
}


// Faces across an edge whose normals are further apart than a fold (150 degrees, with a margin) are
// mended by moving the corners of the folded faces, then their rings, to the mean of their
// neighbours, projected back on the input: a few rounds, the positions with the fewest folds kept.
// Faces are taken as polygons and as the two triangles of each quad's cut, as the result is handed
// out both ways. Points on a corner of the input or on a border of the result stay; points on a
// crease or a border line move along it. Each round updates all its points at once.
void UnfoldFaces(const Level& L, const SurfaceProjector& iProjector, std::vector<uint32_t>& ioHome,
                 QVRFieldRemesherResult& ioResult) {
  const size_t n = ioResult.Points.size(), numFaces = ioResult.NumFaces();
  // Elements: the polygons, then the two triangles of each quad (a triangle is its own), read from
  // the result's corners: triangle 2 r and 2 r + 1 past the polygons belong to the quad quadOf[r].
  std::vector<uint32_t> firstTriangle(numFaces, kNone), quadOf;
  size_t quads = 0;
  for (size_t f = 0; f < numFaces; ++f) {
    const uint32_t d = ioResult.FaceStart[f + 1] - ioResult.FaceStart[f];
    if (d != 3 && d != 4) return;
    quads += d == 4;
  }
  quadOf.reserve(quads);
  for (uint32_t f = 0; f < numFaces; ++f)
    if (ioResult.FaceStart[f + 1] - ioResult.FaceStart[f] == 4) {
      firstTriangle[f] = uint32_t(numFaces + 2 * quadOf.size());
      quadOf.push_back(f);
    }
  const size_t numQuads = quadOf.size();
  const std::vector<uint8_t> cuts = QVRQuadCuts(ioResult);
  auto sizeOf = [&](size_t t) -> uint32_t {
    return t < numFaces ? ioResult.FaceStart[t + 1] - ioResult.FaceStart[t] : 3;
  };
  auto corner = [&](size_t t, uint32_t k) -> uint32_t {
    if (t < numFaces) return ioResult.FaceCorners[ioResult.FaceStart[t] + k];
    const uint32_t f = quadOf[(t - numFaces) / 2];
    const uint32_t* c = ioResult.FaceCorners.data() + ioResult.FaceStart[f];
    const uint32_t from = (t - numFaces) % 2 == 0 || k == 0 ? k : k + 1;
    return c[(cuts[f] + from) % 4];
  };
  // The triangle of polygon f on its side k (from corner k to k + 1).
  auto triangleOf = [&](uint32_t f, uint32_t k) {
    return sizeOf(f) == 3 ? f : firstTriangle[f] + ((k + 4 - cuts[f]) % 4 < 2 ? 0 : 1);
  };
  // Pairs of elements across an edge: polygons, their triangles, and the two triangles of a quad.
  // An edge of one polygon only makes its ends fixed.
  std::vector<std::pair<uint32_t, uint32_t>> pairs, edges;  // edges: those of the polygons, once
  std::vector<char> fixed(n, 0);
  // Sides ordered by their edge (lower end, higher end), then by polygon * 4 + side.
  struct Side {
    uint32_t Low, High, Which;
    bool operator<(const Side& o) const {
      return Low != o.Low ? Low < o.Low : High != o.High ? High < o.High : Which < o.Which;
    }
  };
  std::vector<Side> sides(ioResult.FaceCorners.size());
  tbb::parallel_for(uint32_t(0), uint32_t(numFaces), [&](uint32_t f) {
    for (uint32_t k = 0; k < sizeOf(f); ++k) {
      const uint32_t a = corner(f, k), b = corner(f, (k + 1) % sizeOf(f));
      sides[ioResult.FaceStart[f] + k] = {std::min(a, b), std::max(a, b), 4 * f + k};
    }
  });
  tbb::parallel_sort(sides.begin(), sides.end());
  // The first side of each edge (its run of sides); per run, its pairs: two sides make one pair of
  // polygons, and one of their triangles when either is a quad.
  std::vector<uint32_t> runs = QVRKeptInOrder(sides.size(), [&](size_t i) {
    return i == 0 || sides[i].Low != sides[i - 1].Low || sides[i].High != sides[i - 1].High;
  });
  const size_t numRuns = runs.size();
  runs.push_back(uint32_t(sides.size()));
  std::vector<uint32_t> pairAt(numRuns + 1, 0);
  tbb::parallel_for(size_t(0), numRuns, [&](size_t r) {
    const uint32_t i = runs[r];
    if (runs[r + 1] - i == 2)
      pairAt[r + 1] = 1 + (sizeOf(sides[i].Which / 4) == 4 || sizeOf(sides[i + 1].Which / 4) == 4 ? 1 : 0);
  });
  for (size_t r = 0; r < numRuns; ++r) pairAt[r + 1] += pairAt[r];
  pairs.resize(pairAt[numRuns] + numQuads);
  tbb::parallel_for(size_t(0), numRuns, [&](size_t r) {
    const uint32_t i = runs[r];
    if (runs[r + 1] - i != 2) return;
    const uint32_t fa = sides[i].Which / 4, fb = sides[i + 1].Which / 4;
    const uint32_t ta = triangleOf(fa, sides[i].Which % 4), tb = triangleOf(fb, sides[i + 1].Which % 4);
    pairs[pairAt[r]] = {fa, fb};
    if (ta != fa || tb != fb) pairs[pairAt[r] + 1] = {ta, tb};
  });
  tbb::parallel_for(size_t(0), numQuads, [&](size_t q) {
    pairs[pairAt[numRuns] + q] = {firstTriangle[quadOf[q]], firstTriangle[quadOf[q]] + 1};
  });
  for (size_t r = 0; r < numRuns; ++r)
    if (runs[r + 1] - runs[r] == 1) fixed[sides[runs[r]].Low] = fixed[sides[runs[r]].High] = 1;
  // The edges of the polygons once each, in order.
  edges.resize(numRuns);
  tbb::parallel_for(size_t(0), numRuns, [&](size_t r) { edges[r] = {sides[runs[r]].Low, sides[runs[r]].High}; });
  std::vector<uint32_t>().swap(pairAt);
  std::vector<uint32_t>().swap(runs);
  std::vector<Side>().swap(sides);
  tbb::parallel_for(uint32_t(0), uint32_t(n), [&](uint32_t i) {
    if (L.Kind[ioHome[i]] == kPoint) fixed[i] = 1;
  });
  const double foldCos = std::cos(145.0 * M_PI / 180.0);
  auto normalOf = [&](size_t t) -> Eigen::Vector3d {
    Eigen::Vector3d v = Eigen::Vector3d::Zero();
    for (uint32_t k = 0; k < sizeOf(t); ++k)
      v += ioResult.Points[corner(t, k)].cast<double>().cross(
          ioResult.Points[corner(t, (k + 1) % sizeOf(t))].cast<double>());
    const double len = v.norm();
    return len > 0.0 ? Eigen::Vector3d(v / len) : Eigen::Vector3d::Zero();
  };
  auto isFold = [&](const Eigen::Vector3d& na, const Eigen::Vector3d& nb) {
    return na.squaredNorm() == 0.0 || nb.squaredNorm() == 0.0 || na.dot(nb) < foldCos;
  };
  // Whether each pair is folded at the current points; a round looks again only at the pairs with a
  // corner it moved.
  std::vector<uint8_t> isFolded(pairs.size(), 0);
  tbb::parallel_for(size_t(0), pairs.size(), [&](size_t p) {
    isFolded[p] = isFold(normalOf(pairs[p].first), normalOf(pairs[p].second));
  });
  auto foldedPairs = [&]() { return QVRKeptInOrder(pairs.size(), [&](size_t p) { return isFolded[p] != 0; }); };
  std::vector<uint32_t> folded = foldedPairs();
  if (folded.empty()) return;
  std::vector<uint32_t> faceStart, facesOf;  // the polygons about each point
  QVRSortIntoRows<uint32_t>(
      n, numFaces,
      [&](size_t f, const auto& iSink) {
        for (uint32_t k = 0; k < sizeOf(f); ++k) iSink(corner(f, k), uint32_t(f));
      },
      std::less<uint32_t>(), faceStart, facesOf);
  std::vector<Vec3> best = ioResult.Points;
  std::vector<uint32_t> bestHome = ioHome;
  size_t bestCount = folded.size();
  std::vector<char> moving(n, 0), moved(n, 0);
  std::vector<Vec3> sum(n);
  std::vector<uint32_t> count(n);
  constexpr int kRounds = 40;
  int rounds = 0;
  for (int round = 0; round < kRounds && !folded.empty(); ++round) {
    ++rounds;
    // The corners of the folded elements, widened by a ring every few rounds.
    std::fill(moving.begin(), moving.end(), 0);
    for (uint32_t p : folded)
      for (uint32_t t : {pairs[p].first, pairs[p].second})
        for (uint32_t k = 0; k < sizeOf(t); ++k) moving[corner(t, k)] = 1;
    for (int ring = 0; ring < round / 5; ++ring) {
      std::vector<char> grown = moving;
      for (const auto& [a, b] : edges)
        if (moving[a] || moving[b]) grown[a] = grown[b] = 1;
      moving.swap(grown);
    }
    std::fill(sum.begin(), sum.end(), Vec3::Zero());
    std::fill(count.begin(), count.end(), 0);
    for (const auto& [a, b] : edges) {
      if (moving[a]) sum[a] += ioResult.Points[b], ++count[a];
      if (moving[b]) sum[b] += ioResult.Points[a], ++count[b];
    }
    std::vector<Vec3> next = ioResult.Points;
    std::fill(moved.begin(), moved.end(), 0);
    tbb::parallel_for(size_t(0), n, [&](size_t i) {
      if (!moving[i] || fixed[i] || count[i] == 0) return;
      moved[i] = 1;
      const uint32_t h = ioHome[i];
      Vec3 step = sum[i] / float(count[i]) - ioResult.Points[i];
      if (L.Kind[h] == kLine) step = L.CDir[h] * L.CDir[h].dot(step);
      const Vec3 target = ioResult.Points[i] + step;
      // The side of the input to project on: that the faces about the point face once it moved.
      Vec3 facing = Vec3::Zero();
      for (uint32_t k = faceStart[i]; k < faceStart[i + 1]; ++k) {
        const uint32_t f = facesOf[k];
        for (uint32_t j = 0; j < sizeOf(f); ++j) {
          const uint32_t a = corner(f, j), b = corner(f, (j + 1) % sizeOf(f));
          facing += (a == i ? target : ioResult.Points[a]).cross(b == i ? target : ioResult.Points[b]);
        }
      }
      uint32_t at = h;
      next[i] = iProjector.Project(target, at, facing.norm() > 0.f ? Vec3(facing.normalized()) : L.N[h]);
      ioHome[i] = at;
    });
    ioResult.Points.swap(next);
    tbb::parallel_for(size_t(0), pairs.size(), [&](size_t p) {
      for (uint32_t t : {pairs[p].first, pairs[p].second})
        for (uint32_t k = 0; k < sizeOf(t); ++k)
          if (moved[corner(t, k)]) {
            isFolded[p] = isFold(normalOf(pairs[p].first), normalOf(pairs[p].second));
            return;
          }
    });
    folded = foldedPairs();
    if (folded.size() < bestCount) {
      bestCount = folded.size();
      best = ioResult.Points;
      bestHome = ioHome;
    }
  }
  ioResult.Points.swap(best);
  ioHome.swap(bestHome);
}

// Polygons up to this many are cleaned up in one piece; more in cells of a grid, in parallel.
constexpr size_t kCleanUpInOneUpTo = 8192;
// Cuts of no gain a glide of a pair of singular elements may make in the clean-up done in one.
constexpr int kGlideSteps = 12;
// Edge of a cell of the clean-up's grid, in spacings, and rings of faces kept fixed along its sides
// (a change reads the faces one ring about those it alters).
constexpr float kCleanUpCell = 24.f;
constexpr int kCleanUpMargin = 1;

// The clean-up (cuts and pair moves: no point comes or goes) in cells of a grid in three rounds,
// the grid shifted by a third of a cell each round. In a round, a face is fixed within
// kCleanUpMargin rings of a face of another cell, so that the cells read and change none of each
// other's faces and may run at once; after the first round, only faces near one fixed in every round
// before are free. The result does not depend on the thread count.
void CleanUpInCells(const std::vector<Vec3>& iPoints, const std::vector<uint32_t>& iHome,
                    const std::vector<uint8_t>& iFeature, float iScale, const QVRQuadCleanup::Projection& iProject,
                    std::vector<std::vector<uint32_t>>& ioFaces) {
  const size_t nf = ioFaces.size();
  // The faces about each point; faces share a point both ways, so a face's neighbours are read.
  std::vector<uint32_t> facesStart, facesOf;
  auto listFaces = [&]() {
    QVRSortIntoRows<uint32_t>(
        iPoints.size(), nf,
        [&](size_t f, const auto& iSink) {
          for (uint32_t v : ioFaces[f]) iSink(v, uint32_t(f));
        },
        std::less<uint32_t>(), facesStart, facesOf);
  };
  listFaces();
  // Faces within iRings rings of the faces marked (1) get marked too.
  auto grow = [&](std::vector<uint8_t>& ioMarked, int iRings) {
    for (int r = 0; r < iRings; ++r) {
      std::vector<uint8_t> next(nf);
      tbb::parallel_for(uint32_t(0), uint32_t(nf), [&](uint32_t f) {
        uint8_t marked = ioMarked[f];
        for (uint32_t v : ioFaces[f])
          for (uint32_t k = facesStart[v]; k < facesStart[v + 1] && !marked; ++k) marked = ioMarked[facesOf[k]];
        next[f] = marked;
      });
      ioMarked.swap(next);
    }
  };
  Vec3 low = Vec3::Constant(std::numeric_limits<float>::max());
  for (const Vec3& p : iPoints) low = low.cwiseMin(p);
  const float side = kCleanUpCell * iScale;
  std::vector<uint8_t> fixedInAll(nf, 1);
  for (int round = 0; round < 3; ++round) {
    // Cell of each face by its first corner.
    std::vector<std::pair<uint64_t, uint32_t>> cellOf(nf);
    tbb::parallel_for(uint32_t(0), uint32_t(nf), [&](uint32_t f) {
      const Vec3 q = (iPoints[ioFaces[f][0]] - low) / side + Vec3::Constant(float(round) / 3.f);
      const uint64_t x = uint64_t(q.x()), y = uint64_t(q.y()), z = uint64_t(q.z());
      cellOf[f] = {(x << 42) | (y << 21) | z, f};
    });
    std::vector<uint8_t> fixed(nf, 0);
    tbb::parallel_for(uint32_t(0), uint32_t(nf), [&](uint32_t f) {
      for (uint32_t v : ioFaces[f])
        for (uint32_t k = facesStart[v]; k < facesStart[v + 1]; ++k) fixed[f] |= cellOf[facesOf[k]].first != cellOf[f].first;
    });
    grow(fixed, kCleanUpMargin);
    if (round > 0) {
      std::vector<uint8_t> near(fixedInAll);
      grow(near, 2);
      tbb::parallel_for(uint32_t(0), uint32_t(nf), [&](uint32_t f) { fixed[f] |= !near[f]; });
    }
    tbb::parallel_for(uint32_t(0), uint32_t(nf), [&](uint32_t f) { fixedInAll[f] &= fixed[f]; });
    // A cell holds its free faces and the two rings about them, all it reads.
    std::vector<uint8_t> taken(nf);
    tbb::parallel_for(uint32_t(0), uint32_t(nf), [&](uint32_t f) { taken[f] = !fixed[f]; });
    grow(taken, 2);
    tbb::parallel_sort(cellOf.begin(), cellOf.end());
    std::vector<size_t> start;
    for (size_t i = 0; i < nf; ++i)
      if (i == 0 || cellOf[i].first != cellOf[i - 1].first) start.push_back(i);
    start.push_back(nf);
    // Cells with a free face, the most faces first: the largest cells start first. Each cell changes
    // only its own faces, so the order does not change the result.
    std::vector<std::pair<size_t, size_t>> cells;
    for (size_t c = 0; c + 1 < start.size(); ++c) {
      size_t held = 0;
      bool any = false;
      for (size_t i = start[c]; i < start[c + 1]; ++i) held += taken[cellOf[i].second], any |= !fixed[cellOf[i].second];
      if (any) cells.emplace_back(held, c);
    }
    std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
    auto cleanCell = [&](size_t c) {
      // The cell's faces over its own points, renumbered.
      std::unordered_map<uint32_t, uint32_t> local;
      std::vector<uint32_t> global;
      std::vector<std::vector<uint32_t>> faces;
      std::vector<uint8_t> cellFixed;
      std::vector<uint32_t> held;
      for (size_t i = start[c]; i < start[c + 1]; ++i) {
        const uint32_t f = cellOf[i].second;
        if (!taken[f]) continue;
        held.push_back(f);
        faces.emplace_back();
        for (uint32_t v : ioFaces[f]) {
          const auto at = local.emplace(v, uint32_t(global.size()));
          if (at.second) global.push_back(v);
          faces.back().push_back(at.first->second);
        }
        cellFixed.push_back(fixed[f]);
      }
      std::vector<Vec3> points(global.size());
      std::vector<uint32_t> home(global.size());
      std::vector<uint8_t> feature(global.size());
      for (size_t i = 0; i < global.size(); ++i)
        points[i] = iPoints[global[i]], home[i] = iHome[global[i]], feature[i] = iFeature[global[i]];
      QVRQuadCleanup cleanup(std::move(points), std::move(home), std::move(feature), std::move(faces), iScale, true,
                             iProject);
      cleanup.SetKeepCount(true);
      cleanup.SetFixed(std::move(cellFixed));
      const QVRQuadCleanup::Counts counts = cleanup.Run();
      if (counts.Cuts + counts.PairMoves == 0) return;
      std::vector<Vec3> outPoints;
      std::vector<uint32_t> outHome, old;
      std::vector<std::vector<uint32_t>> out;
      cleanup.Result(outPoints, outHome, old, out);
      if (out.size() != held.size() || old.size() != global.size()) return;
      for (size_t i = 0; i < held.size(); ++i) {
        std::vector<uint32_t>& corners = ioFaces[held[i]];
        corners.clear();
        for (uint32_t v : out[i]) corners.push_back(global[old[v]]);
      }
    };
    tbb::parallel_for(
        tbb::blocked_range<size_t>(0, cells.size(), 1),
        [&](const tbb::blocked_range<size_t>& r) {
          for (size_t k = r.begin(); k != r.end(); ++k) cleanCell(cells[k].second);
        },
        tbb::simple_partitioner());
    if (round < 2) listFaces();
  }
}

// The local clean-up of the polygons (QVRQuadCleanup) that are to be split into quads, at the
// spacing iScale, over the projection on the input: corners and lines of the features keep their
// points. The points not removed keep their order.
void CleanUpPolygons(const Level& L, const SurfaceProjector& iProjector, float iScale, std::vector<uint32_t>& ioHome,
                     std::vector<Vec3>& ioNormals, std::vector<Vec3>& ioPoints,
                     std::vector<std::vector<uint32_t>>& ioPolygons) {
  std::vector<uint8_t> feature(ioHome.size());
  for (size_t i = 0; i < ioHome.size(); ++i)
    feature[i] = L.Kind[ioHome[i]] == kPoint  ? QVRQuadCleanup::kOnCorner
                 : L.Kind[ioHome[i]] == kLine ? QVRQuadCleanup::kOnLine
                                              : QVRQuadCleanup::kFree;
  std::vector<std::vector<uint32_t>> faces;
  for (auto& c : ioPolygons)
    if (c.size() >= 3) faces.push_back(std::move(c));
  const QVRQuadCleanup::Projection project = [&](const Vec3& p, uint32_t& ioAt, const Vec3& n) {
    return iProjector.Project(p, ioAt, n);
  };
  if (faces.size() > kCleanUpInOneUpTo) {
    CleanUpInCells(ioPoints, ioHome, feature, iScale, project, faces);
    ioPolygons = std::move(faces);
    return;
  }
  QVRQuadCleanup cleanup(ioPoints, ioHome, std::move(feature), std::move(faces), iScale, true, project);
  cleanup.SetKeepCount(true);
  cleanup.SetGlideSteps(kGlideSteps);
  cleanup.Run();
  std::vector<uint32_t> old;
  cleanup.Result(ioPoints, ioHome, old, ioPolygons);
  std::vector<Vec3> normals(old.size());
  for (size_t i = 0; i < old.size(); ++i) normals[i] = ioNormals[old[i]];
  ioNormals.swap(normals);
}

// Quads up to this many are re-tiled about their irregular points (QVRQuadRetile).
constexpr size_t kRetileUpTo = kCleanUpInOneUpTo;
// The clean-up of a quad result (CleanUpQuads): the edge length of its quads, times the lattice
// spacing; changes of no gain on the way to one of gain, and glide steps.
constexpr float kQuadEdgeShare = 0.5f;
constexpr int kQuadsPairDepth = 3;
constexpr int kQuadsGlideSteps = 30;

// Re-tiling of patches of a quad result about its irregular points (QVRQuadRetile), over the
// projection on the input: corners and lines of the features keep their points, and a patch comes
// no farther from the input than the faces it replaces.
void RetileQuads(const Level& L, const SurfaceProjector& iProjector, std::vector<uint32_t>& ioHome,
                 QVRFieldRemesherResult& ioResult) {
  const size_t numFaces = ioResult.NumFaces();
  std::vector<QVRQuadRetile::Quad> quads(numFaces);
  for (size_t f = 0; f < numFaces; ++f) {
    if (ioResult.FaceStart[f + 1] - ioResult.FaceStart[f] != 4) return;
    std::copy_n(ioResult.FaceCorners.begin() + ioResult.FaceStart[f], 4, quads[f].begin());
  }
  std::vector<uint8_t> feature(ioHome.size());
  for (size_t i = 0; i < ioHome.size(); ++i)
    feature[i] = L.Kind[ioHome[i]] == kPoint  ? QVRQuadRetile::kOnCorner
                 : L.Kind[ioHome[i]] == kLine ? QVRQuadRetile::kOnLine
                                              : QVRQuadRetile::kFree;
  const QVRQuadRetile::Projection project = [&](const Vec3& p, uint32_t& ioAt, const Vec3& n) {
    return iProjector.Project(p, ioAt, n);
  };
  QVRQuadRetile retile(ioResult.Points, ioHome, std::move(feature), std::move(quads), 0.f, project);
  if (retile.Run() == 0) return;
  std::vector<uint32_t> old;
  retile.Result(ioResult.Points, ioHome, old, quads);
  ioResult.FaceStart.assign(1, 0);
  ioResult.FaceCorners.clear();
  for (const QVRQuadRetile::Quad& q : quads) {
    ioResult.FaceCorners.insert(ioResult.FaceCorners.end(), q.begin(), q.end());
    ioResult.FaceStart.push_back(uint32_t(ioResult.FaceCorners.size()));
  }
}

// The home of each point of a result: the nearest vertex of the input, found in a grid of cells of
// the spacing.
std::vector<uint32_t> Homes(const Level& iFinest, float iScale, const QVRFieldRemesherResult& iResult) {
  const float cell = std::max(iScale, 1e-12f);
  Vec3 low = Vec3::Zero();
  if (iFinest.Size() > 0) low = iFinest.V[0];
  for (uint32_t v = 0; v < iFinest.Size(); ++v) low = low.cwiseMin(iFinest.V[v]);
  for (const Vec3& p : iResult.Points) low = low.cwiseMin(p);
  const GridCells cells(cell, low);
  auto cellOf = [&](const Vec3& p) { return cells.Of(p); };
  auto key = [](const Eigen::Vector3i& c) { return GridCells::Key(c); };
  std::unordered_map<uint64_t, std::vector<uint32_t>> grid;
  for (uint32_t v = 0; v < iFinest.Size(); ++v) grid[key(cellOf(iFinest.V[v]))].push_back(v);
  std::vector<uint32_t> home(iResult.Points.size(), 0);
  tbb::parallel_for(size_t(0), iResult.Points.size(), [&](size_t i) {
    const Vec3& p = iResult.Points[i];
    const Eigen::Vector3i c = cellOf(p);
    float best = std::numeric_limits<float>::infinity();
    for (int r = 1; r <= 64 && !std::isfinite(best); r *= 2)
      for (int dz = -r; dz <= r; ++dz)
        for (int dy = -r; dy <= r; ++dy)
          for (int dx = -r; dx <= r; ++dx) {
            const auto it = grid.find(key(c + Eigen::Vector3i(dx, dy, dz)));
            if (it == grid.end()) continue;
            for (uint32_t v : it->second) {
              const float d = (iFinest.V[v] - p).squaredNorm();
              if (d < best || (d == best && v < home[i])) best = d, home[i] = v;
            }
          }
  });
  return home;
}

// Faces within kFoldRings rings of faces about a folded edge (normals more than kFoldDegrees apart):
// 1 per face. The repairs of a result untangle its folds; the clean-up leaves the faces about them.
constexpr float kFoldDegrees = 150.f;
constexpr int kFoldRings = 2;
std::vector<uint8_t> NearFolds(const std::vector<Vec3>& iPoints, const std::vector<std::vector<uint32_t>>& iFaces) {
  std::vector<Vec3> normal(iFaces.size(), Vec3::Zero());
  std::unordered_map<uint64_t, uint32_t> faceOf;  // directed edge -> face
  std::vector<std::vector<uint32_t>> facesOf(iPoints.size());
  for (uint32_t f = 0; f < iFaces.size(); ++f) {
    const std::vector<uint32_t>& c = iFaces[f];
    for (size_t k = 0; k < c.size(); ++k) {
      normal[f] += iPoints[c[k]].cross(iPoints[c[(k + 1) % c.size()]]);
      faceOf[(uint64_t(c[k]) << 32) | c[(k + 1) % c.size()]] = f;
      facesOf[c[k]].push_back(f);
    }
    normal[f].normalize();
  }
  const float foldCos = std::cos(kFoldDegrees * float(M_PI) / 180.f);
  std::vector<uint8_t> near(iFaces.size(), 0);
  for (const auto& [key, f] : faceOf) {
    const auto twin = faceOf.find((key << 32) | (key >> 32));
    if (twin != faceOf.end() && normal[f].dot(normal[twin->second]) < foldCos) near[f] = near[twin->second] = 1;
  }
  for (int ring = 0; ring < kFoldRings; ++ring) {
    std::vector<uint8_t> grown = near;
    for (uint32_t f = 0; f < iFaces.size(); ++f)
      if (near[f])
        for (uint32_t v : iFaces[f])
          for (uint32_t g : facesOf[v]) grown[g] = 1;
    near.swap(grown);
  }
  return near;
}

// Pieces of faces joined through their corners.
size_t Pieces(const std::vector<std::vector<uint32_t>>& iFaces, size_t iPoints) {
  PointPieces joined(iPoints);
  std::vector<uint8_t> used(iPoints, 0);
  for (const std::vector<uint32_t>& c : iFaces)
    for (uint32_t v : c) {
      used[v] = 1;
      joined.Join(v, c[0]);
    }
  size_t pieces = 0;
  for (uint32_t v = 0; v < iPoints; ++v) pieces += used[v] && joined.Find(v) == v;
  return pieces;
}

// Corners of every face farther apart than kDistinctShare of the diagonal of the points, and every
// face of some area.
constexpr float kDistinctShare = 1e-6f;
bool Distinct(const std::vector<Vec3>& iPoints, const std::vector<std::vector<uint32_t>>& iFaces) {
  Eigen::AlignedBox3f box;
  for (const Vec3& p : iPoints) box.extend(p);
  const float least = kDistinctShare * box.diagonal().norm();
  for (const std::vector<uint32_t>& c : iFaces) {
    Vec3 normal = Vec3::Zero();
    for (size_t k = 0; k < c.size(); ++k) {
      normal += iPoints[c[k]].cross(iPoints[c[(k + 1) % c.size()]]);
      for (size_t l = k + 1; l < c.size(); ++l)
        if ((iPoints[c[k]] - iPoints[c[l]]).norm() <= least) return false;
    }
    if (!(normal.norm() > least * least)) return false;
  }
  return true;
}

// True when every edge of the faces is met once each way and the faces about each point form one
// fan, no face repeating a corner: a closed manifold mesh.
bool ClosedManifold(const std::vector<std::vector<uint32_t>>& iFaces, size_t iPoints) {
  std::unordered_map<uint64_t, uint32_t> faceOf;  // directed edge -> face
  std::vector<uint32_t> faces(iPoints, 0);
  for (uint32_t f = 0; f < iFaces.size(); ++f) {
    const std::vector<uint32_t>& c = iFaces[f];
    for (size_t k = 0; k < c.size(); ++k) {
      if (c[k] >= iPoints || std::count(c.begin(), c.end(), c[k]) != 1) return false;
      if (!faceOf.emplace((uint64_t(c[k]) << 32) | c[(k + 1) % c.size()], f).second) return false;
      ++faces[c[k]];
    }
  }
  for (const auto& [key, f] : faceOf)
    if (!faceOf.count((key << 32) | (key >> 32))) return false;
  // Walk about each point from one of its faces: the fan must hold all of them.
  std::vector<uint8_t> seen(iPoints, 0);
  for (uint32_t f = 0; f < iFaces.size(); ++f)
    for (size_t k = 0; k < iFaces[f].size(); ++k) {
      const uint32_t v = iFaces[f][k];
      if (seen[v]) continue;
      seen[v] = 1;
      uint32_t g = f, count = 0;
      do {
        const std::vector<uint32_t>& c = iFaces[g];
        const size_t at = size_t(std::find(c.begin(), c.end(), v) - c.begin());
        g = faceOf.at((uint64_t(v) << 32) | c[(at + c.size() - 1) % c.size()]);  // across the edge into v
        ++count;
      } while (g != f && count <= faces[v]);
      if (count != faces[v]) return false;
    }
  return true;
}

}  // namespace

Vec3 ClosestOnTriangle(const Vec3& p, const Vec3& a, const Vec3& b, const Vec3& c) {
  const Vec3 ab = b - a, ac = c - a, ap = p - a;
  const float d1 = ab.dot(ap), d2 = ac.dot(ap);
  if (d1 <= 0.f && d2 <= 0.f) return a;
  const Vec3 bp = p - b;
  const float d3 = ab.dot(bp), d4 = ac.dot(bp);
  if (d3 >= 0.f && d4 <= d3) return b;
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0.f && d1 >= 0.f && d3 <= 0.f) return a + ab * (d1 / (d1 - d3));
  const Vec3 cp = p - c;
  const float d5 = ab.dot(cp), d6 = ac.dot(cp);
  if (d6 >= 0.f && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0.f && d2 >= 0.f && d6 <= 0.f) return a + ac * (d2 / (d2 - d6));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0.f && (d4 - d3) >= 0.f && (d5 - d6) >= 0.f)
    return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  const float sum = va + vb + vc;
  if (!(sum > 0.f)) return a;  // a triangle without area
  const float denom = 1.f / sum;
  return a + ab * (vb * denom) + ac * (vc * denom);
}

void Retile(const QVRRemeshFaceMatrix& iF, const Level& iFinest, float iScale, QVRFieldRemesherResult& ioResult) {
  if (ioResult.NumFaces() == 0 || ioResult.NumFaces() > kRetileUpTo) return;
  std::vector<uint32_t> home = Homes(iFinest, iScale, ioResult);
  const SurfaceProjector projector(iF, iFinest);
  RetileQuads(iFinest, projector, home, ioResult);
}

bool CleanUpQuads(const QVRRemeshFaceMatrix& iF, const Level& iFinest, float iScale, QVRFieldRemesherResult& ioResult) {
  const size_t numFaces = ioResult.NumFaces();
  if (numFaces == 0 || numFaces > kRetileUpTo) return false;
  std::vector<std::vector<uint32_t>> faces(numFaces);
  for (size_t f = 0; f < numFaces; ++f) {
    if (ioResult.FaceStart[f + 1] - ioResult.FaceStart[f] != 4) return false;
    faces[f].assign(ioResult.FaceCorners.begin() + ioResult.FaceStart[f], ioResult.FaceCorners.begin() + ioResult.FaceStart[f + 1]);
  }
  std::vector<uint32_t> home = Homes(iFinest, iScale, ioResult);
  std::vector<uint8_t> feature(home.size());
  for (size_t i = 0; i < home.size(); ++i)
    feature[i] = iFinest.Kind[home[i]] == kPoint  ? QVRQuadCleanup::kOnCorner
                 : iFinest.Kind[home[i]] == kLine ? QVRQuadCleanup::kOnLine
                                                  : QVRQuadCleanup::kFree;
  const SurfaceProjector projector(iF, iFinest);
  const QVRQuadCleanup::Projection project = [&](const Vec3& p, uint32_t& ioAt, const Vec3& n) {
    return projector.Project(p, ioAt, n);
  };
  const std::vector<std::vector<uint32_t>> given = faces;
  std::vector<uint8_t> fixed = NearFolds(ioResult.Points, faces);
  QVRQuadCleanup cleanup(ioResult.Points, std::move(home), std::move(feature), std::move(faces),
                         kQuadEdgeShare * iScale, false, project);
  cleanup.SetFixed(std::move(fixed));
  cleanup.SetPairDepth(kQuadsPairDepth);
  cleanup.SetGlideSteps(kQuadsGlideSteps);
  cleanup.SetRelax(true);
  cleanup.SetKeepCount(true);
  const QVRQuadCleanup::Counts counts = cleanup.Run();
  if (counts.Collapses + counts.Doublets + counts.Cuts + counts.PairMoves + counts.Glides == 0) return false;
  std::vector<Vec3> points;
  std::vector<uint32_t> old;
  cleanup.Result(points, home, old, faces);
  if (!ClosedManifold(faces, points.size()) || Pieces(faces, points.size()) != Pieces(given, ioResult.Points.size()) ||
      points.size() + given.size() != ioResult.Points.size() + faces.size() || !Distinct(points, faces))
    return false;
  ioResult.Points = std::move(points);
  ioResult.FaceStart.assign(1, 0);
  ioResult.FaceCorners.clear();
  for (const std::vector<uint32_t>& c : faces) {
    ioResult.FaceCorners.insert(ioResult.FaceCorners.end(), c.begin(), c.end());
    ioResult.FaceStart.push_back(uint32_t(ioResult.FaceCorners.size()));
  }
  return true;
}

bool Extract(const QVRRemeshFaceMatrix& iF, const QVRRemeshVertexMatrix&, const Level& iFinest,
             float iScale, bool iHasBorders, bool iPureQuad, bool iJoinPieces, QVRFieldRemesherResult& oResult) {
  oResult = QVRFieldRemesherResult();
  Graph G;
  CollapseGraph(iFinest, G);
  Faces F;
  TraceFaces(G, F);
  if (WithoutDiagonals(G, F)) {
    F = Faces();
    TraceFaces(G, F);
  }
  const SurfaceProjector projector(iF, iFinest);
  std::vector<char> open = OpenFaces(G, F, iHasBorders, projector);
  RemoveDislocations(F, open);

  // Points used by a kept face, renumbered in order of first use.
  std::vector<uint32_t> id(G.P.size() + F.Copies.size(), kNone);
  std::vector<uint32_t> home;
  // Points are projected on the input in batches, once the points they derive from are projected.
  std::vector<Vec3> normals;
  auto addPoint = [&](const Vec3& p, uint32_t h, const Vec3& n) {
    oResult.Points.push_back(p);
    home.push_back(h);
    normals.push_back(n);
    return uint32_t(oResult.Points.size() - 1);
  };
  auto projectFrom = [&](size_t iFirst) {
    tbb::parallel_for(iFirst, oResult.Points.size(), [&](size_t i) {
      oResult.Points[i] = projector.Project(oResult.Points[i], home[i], normals[i]);
    });
  };
  auto vertex = [&](uint32_t c) {
    const uint32_t g = c < G.P.size() ? c : F.Copies[c - G.P.size()];
    if (id[c] == kNone) id[c] = addPoint(G.P[g], G.Home[g], G.N[g]);
    return id[c];
  };
  auto addFace = [&](std::initializer_list<uint32_t> c) {
    oResult.FaceCorners.insert(oResult.FaceCorners.end(), c);
    oResult.FaceStart.push_back(uint32_t(oResult.FaceCorners.size()));
  };
  std::vector<std::vector<uint32_t>> polygons;
  std::vector<uint32_t> onBorder;
  for (uint32_t f = 0; f < F.Size(); ++f) {
    std::vector<uint32_t> corners;
    for (uint32_t k = F.Start[f]; k < F.Start[f + 1]; ++k) corners.push_back(vertex(F.Corners[k]));
    if (open[f]) onBorder.insert(onBorder.end(), corners.begin(), corners.end());
    else polygons.push_back(std::move(corners));
  }
  projectFrom(0);
  size_t numCorners = oResult.Points.size();
  if (iJoinPieces && !iHasBorders) {
    std::vector<std::pair<uint32_t, uint32_t>> splits;
    for (size_t k = 0; k < F.Copies.size(); ++k) {
      const uint32_t original = id[F.Copies[k]], copy = id[G.P.size() + k];
      if (original != kNone && copy != kNone) splits.emplace_back(original, copy);
    }
    oResult.JoinedPieces = JoinSplitPieces(iF, size_t(iFinest.Size()), home, splits, polygons);
  }
  MergeSlivers(oResult.Points, iScale, polygons);
  DissolveValenceTwo(oResult.Points.size(), onBorder, polygons);
  if (iPureQuad) {
    CleanUpPolygons(iFinest, projector, iScale, home, normals, oResult.Points, polygons);
    numCorners = oResult.Points.size();
  }
  // Edges of the polygons, for the diagonals of the pentagons of a quad-dominant result.
  std::unordered_set<uint64_t> edges;
  if (iPureQuad) {
    SplitIntoQuads(polygons, iFinest, home, normals, oResult);
  } else {
    for (const auto& c : polygons)
      for (size_t k = 0; k < c.size(); ++k) edges.insert(EdgeKey(c[k], c[(k + 1) % c.size()]));
  }
  for (const std::vector<uint32_t>& c : polygons) {
    const size_t n = c.size();
    if (n < 3 || iPureQuad) continue;
    if (n <= 4) {
      oResult.FaceCorners.insert(oResult.FaceCorners.end(), c.begin(), c.end());
      oResult.FaceStart.push_back(uint32_t(oResult.FaceCorners.size()));
    } else if (n == 5 && FreeDiagonal(c, edges) < 5) {
      // A quad and a triangle, cut along a diagonal that is no edge yet.
      const size_t k = FreeDiagonal(c, edges);
      addFace({c[k], c[(k + 1) % 5], c[(k + 2) % 5], c[(k + 3) % 5]});
      addFace({c[k], c[(k + 3) % 5], c[(k + 4) % 5]});
    } else {
      // A star of quads about the centre, and a triangle when the count is odd.
      Vec3 centre = Vec3::Zero();
      for (uint32_t v : c) centre += oResult.Points[v];
      const uint32_t m = addPoint(centre / float(n), home[c[0]], iFinest.N[home[c[0]]]);
      size_t k = 0;
      for (; k + 2 < n || (k + 2 == n && n % 2 == 0); k += 2) addFace({m, c[k], c[k + 1], c[(k + 2) % n]});
      if (n % 2 == 1) addFace({m, c[n - 1], c[0]});
    }
  }
  projectFrom(numCorners);
  // From here on only the result, its homes and the projector are read.
  std::vector<Vec3>().swap(normals);
  G = Graph();
  F = Faces();
  std::vector<char>().swap(open);
  std::vector<uint32_t>().swap(id);
  std::vector<std::vector<uint32_t>>().swap(polygons);
  std::vector<uint32_t>().swap(onBorder);
  std::unordered_set<uint64_t>().swap(edges);
  if (oResult.NumFaces() == 0) return false;
  Relax(iFinest, projector, home, oResult);
  UnfoldFaces(iFinest, projector, home, oResult);
  return true;
}

}  // namespace QVRFieldCore
