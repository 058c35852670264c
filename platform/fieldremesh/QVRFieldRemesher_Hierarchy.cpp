#include "QVRFieldRemesherCore.h"

#include "QVRKeptInOrder.h"
#include "QVRSortIntoRows.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_sort.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

namespace QVRFieldCore {

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

// A directed edge in the row of its first end: its other end and its weight.
struct Half {
  uint32_t J;
  float W;
};

bool HalfBefore(const Half& a, const Half& b) { return a.J != b.J ? a.J < b.J : a.W < b.W; }

// Compressed rows of a graph from the directed edges of each vertex, each row sorted by HalfBefore
// (QVRSortIntoRows): repeats merged, their weights summed in that order; without iWeights the
// weights are not kept (every weight 1). The rows are allocated to their size.
void MergeRows(const std::vector<uint32_t>& iStart, const std::vector<Half>& iHalves, bool iWeights, Level& oLevel) {
  const size_t n = iStart.size() - 1;
  auto repeat = [&](uint32_t k, size_t i) { return k > iStart[i] && iHalves[k].J == iHalves[k - 1].J; };
  oLevel.AdjStart.assign(n + 1, 0);
  tbb::parallel_for(size_t(0), n, [&](size_t i) {
    uint32_t unique = 0;
    for (uint32_t k = iStart[i]; k < iStart[i + 1]; ++k) unique += !repeat(k, i);
    oLevel.AdjStart[i + 1] = unique;
  });
  for (size_t i = 0; i < n; ++i) oLevel.AdjStart[i + 1] += oLevel.AdjStart[i];
  std::vector<uint32_t>(oLevel.AdjStart[n]).swap(oLevel.AdjIdx);
  std::vector<float>(iWeights ? oLevel.AdjStart[n] : 0).swap(oLevel.AdjW);
  tbb::parallel_for(size_t(0), n, [&](size_t i) {
    uint32_t at = oLevel.AdjStart[i];
    for (uint32_t k = iStart[i]; k < iStart[i + 1]; ++k) {
      if (repeat(k, i)) {
        if (iWeights) oLevel.AdjW[at - 1] += iHalves[k].W;
        continue;
      }
      oLevel.AdjIdx[at] = iHalves[k].J;
      if (iWeights) oLevel.AdjW[at] = iHalves[k].W;
      ++at;
    }
  });
}

// Runs iBody on every vertex of a list, in parallel when the list is long.
template <typename Body>
void ForEach(const std::vector<uint32_t>& iList, const Body& iBody) {
  if (iList.size() < 4096) {
    for (uint32_t i : iList) iBody(i);
    return;
  }
  tbb::parallel_for(tbb::blocked_range<size_t>(0, iList.size(), 1024), [&](const tbb::blocked_range<size_t>& r) {
    for (size_t k = r.begin(); k != r.end(); ++k) iBody(iList[k]);
  });
}

Vec3 AnyTangent(const Vec3& n) {
  const Vec3 a = std::abs(n.x()) < 0.9f ? Vec3::UnitX() : Vec3::UnitY();
  return (a - n * n.dot(a)).normalized();
}

Vec3 Tangent(const Vec3& v, const Vec3& n) {
  const Vec3 t = v - n * n.dot(v);
  const float l = t.norm();
  return l > 1e-12f ? Vec3(t / l) : AnyTangent(n);
}

}  // namespace

void BuildFinestLevel(const QVRRemeshFaceMatrix& iF, const QVRRemeshVertexMatrix& iV,
                      int iAdjacencyMode, Level& oLevel) {
  const size_t n = size_t(iV.cols()), m = size_t(iF.cols());
  oLevel.V.resize(n);
  for (size_t i = 0; i < n; ++i) oLevel.V[i] = iV.col(Eigen::Index(i));
  // Per corner, in parallel: the normal weighted by the corner angle; the sums over the corners of a
  // vertex then run in triangle order, vertex by vertex in parallel.
  std::vector<Vec3> cornerNormal(3 * m);
  std::vector<float> cornerArea(m);
  tbb::parallel_for(tbb::blocked_range<size_t>(0, m, 4096), [&](const tbb::blocked_range<size_t>& r) {
    for (size_t f = r.begin(); f != r.end(); ++f) {
      const uint32_t c[3] = {iF(0, Eigen::Index(f)), iF(1, Eigen::Index(f)), iF(2, Eigen::Index(f))};
      const Vec3 cross = (oLevel.V[c[1]] - oLevel.V[c[0]]).cross(oLevel.V[c[2]] - oLevel.V[c[0]]);
      const float area = 0.5f * cross.norm();
      cornerArea[f] = area / 3.f;
      for (int k = 0; k < 3; ++k) {
        const Vec3 d0 = oLevel.V[c[(k + 1) % 3]] - oLevel.V[c[k]];
        const Vec3 d1 = oLevel.V[c[(k + 2) % 3]] - oLevel.V[c[k]];
        const float l = d0.norm() * d1.norm();
        const float angle = l > 0.f ? std::acos(std::clamp(d0.dot(d1) / l, -1.f, 1.f)) : 0.f;
        cornerNormal[3 * f + size_t(k)] = area > 0.f ? Vec3(cross * (angle / (2.f * area))) : Vec3::Zero();
      }
    }
  });
  std::vector<uint32_t> cornerStart, corners;
  QVRSortIntoRows<uint32_t>(
      n, m,
      [&](size_t f, const auto& iSink) {
        for (int k = 0; k < 3; ++k) iSink(iF(k, Eigen::Index(f)), uint32_t(3 * f + size_t(k)));
      },
      std::less<uint32_t>(), cornerStart, corners);
  oLevel.N.resize(n);
  oLevel.A.resize(n);
  tbb::parallel_for(size_t(0), n, [&](size_t i) {
    Vec3 normal = Vec3::Zero();
    float area = 0.f;
    for (uint32_t k = cornerStart[i]; k < cornerStart[i + 1]; ++k) {
      normal += cornerNormal[corners[k]];
      area += cornerArea[corners[k] / 3];
    }
    const float l = normal.norm();
    oLevel.N[i] = l > 0.f ? Vec3(normal / l) : Vec3::UnitZ();
    oLevel.A[i] = area;
  });
  std::vector<uint32_t>().swap(corners);
  std::vector<Vec3>().swap(cornerNormal);
  std::vector<float>().swap(cornerArea);
  // Each edge is met once per triangle and direction: rows of the directed edges, sorted by their
  // other end, repeats merged. A degenerate edge is dropped. The weight of an edge by its length is
  // the same in each of its triangles and adds up over them; uniform weights are not stored.
  const bool weights = iAdjacencyMode == 2;
  std::vector<uint32_t> start;
  std::vector<Half> halves;
  QVRSortIntoRows<Half>(
      n, m,
      [&](size_t f, const auto& iSink) {
        for (int k = 0; k < 3; ++k) {
          const uint32_t a = iF(k, Eigen::Index(f)), b = iF((k + 1) % 3, Eigen::Index(f));
          if (a == b) continue;
          const float w = weights ? 1.f / std::max((oLevel.V[b] - oLevel.V[a]).norm(), 1e-12f) : 1.f;
          iSink(a, Half{b, w});
          iSink(b, Half{a, w});
        }
      },
      HalfBefore, start, halves);
  MergeRows(start, halves, weights, oLevel);
  oLevel.Kind.assign(n, kFree);
}

void ColourLevel(Level& ioLevel) {
  const size_t n = ioLevel.Size();
  std::vector<uint32_t> colour(n, 0);
  std::vector<uint32_t> seen;
  uint32_t numColours = 0;
  for (size_t i = 0; i < n; ++i) {
    // The lowest colour of no earlier neighbour: from a mask of the first 64, else from their list.
    uint64_t taken = 0;
    for (uint32_t k = ioLevel.AdjStart[i]; k < ioLevel.AdjStart[i + 1]; ++k)
      if (ioLevel.AdjIdx[k] < i && colour[ioLevel.AdjIdx[k]] < 64) taken |= uint64_t(1) << colour[ioLevel.AdjIdx[k]];
    uint32_t c = taken != ~uint64_t(0) ? uint32_t(__builtin_ctzll(~taken)) : 64;
    if (c == 64) {
      seen.clear();
      for (uint32_t k = ioLevel.AdjStart[i]; k < ioLevel.AdjStart[i + 1]; ++k)
        if (ioLevel.AdjIdx[k] < i) seen.push_back(colour[ioLevel.AdjIdx[k]]);
      std::sort(seen.begin(), seen.end());
      for (uint32_t s : seen) {
        if (s == c) ++c;
        else if (s > c) break;
      }
    }
    colour[i] = c;
    numColours = std::max(numColours, c + 1);
  }
  ioLevel.PhaseStart.assign(numColours + 1, 0);
  for (size_t i = 0; i < n; ++i) ++ioLevel.PhaseStart[colour[i] + 1];
  for (uint32_t c = 0; c < numColours; ++c) ioLevel.PhaseStart[c + 1] += ioLevel.PhaseStart[c];
  ioLevel.PhaseVertices.resize(n);
  std::vector<uint32_t> fill(ioLevel.PhaseStart.begin(), ioLevel.PhaseStart.end() - 1);
  for (size_t i = 0; i < n; ++i) ioLevel.PhaseVertices[fill[colour[i]]++] = uint32_t(i);
}

namespace {

// One coarser level: vertices matched in pairs along their most similar edges (normals alike,
// areas alike), each pair merged into one vertex. A pair may not hold more than a few times the
// mean area: without the cap one cluster grows by a neighbour per level, its neighbours end as
// leaves of a star, and the hierarchy stops shrinking.
bool Coarsen(Level& ioFine, Level& oCoarse) {
  const size_t n = ioFine.Size();
  double total = 0.0;
  for (float a : ioFine.A) total += double(a);
  const float areaCap = float(4.0 * total / double(std::max<size_t>(n, 1)));
  std::vector<uint32_t> mate;
  MatchPairs(ioFine, areaCap, mate);
  // The pairs are numbered best first, as a greedy matching takes them.
  struct Candidate {
    float Score;
    uint32_t I, J;
  };
  const std::vector<uint32_t> lower = QVRKeptInOrder(n, [&](size_t i) { return mate[i] != kNone && i < mate[i]; });
  std::vector<Candidate> pairs(lower.size());
  tbb::parallel_for(size_t(0), lower.size(), [&](size_t k) {
    const uint32_t i = lower[k];
    pairs[k] = {PairScore(ioFine, i, mate[i]), i, mate[i]};
  });
  std::vector<uint32_t>().swap(mate);
  tbb::parallel_sort(pairs.begin(), pairs.end(), [](const Candidate& a, const Candidate& b) {
    if (a.Score != b.Score) return a.Score > b.Score;
    return a.I != b.I ? a.I < b.I : a.J < b.J;
  });
  ioFine.Parent.assign(n, kNone);
  uint32_t next = uint32_t(pairs.size());
  std::vector<float> clusterArea;
  clusterArea.reserve(n / 2 + 1);
  clusterArea.resize(pairs.size());
  tbb::parallel_for(uint32_t(0), next, [&](uint32_t p) {
    const Candidate& c = pairs[p];
    ioFine.Parent[c.I] = ioFine.Parent[c.J] = p;
    clusterArea[p] = ioFine.A[c.I] + ioFine.A[c.J];
  });
  std::vector<Candidate>().swap(pairs);
  // A vertex left alone joins the most similar neighbouring pair that stays under the cap; a vertex
  // carried up alone would keep its fine neighbours and become a leaf of the coarser graph. The
  // choices are made in parallel, the joins in order.
  const uint32_t numPairs = next;
  std::vector<uint32_t> joins(n, kNone);
  tbb::parallel_for(uint32_t(0), uint32_t(n), [&](uint32_t i) {
    if (ioFine.Parent[i] != kNone) return;
    float best = -2.f;
    for (uint32_t k = ioFine.AdjStart[i]; k < ioFine.AdjStart[i + 1]; ++k) {
      const uint32_t j = ioFine.AdjIdx[k], p = ioFine.Parent[j];
      if (p >= numPairs || clusterArea[p] + ioFine.A[i] > areaCap) continue;
      const float score = ioFine.N[i].dot(ioFine.N[j]);
      if (score > best) best = score, joins[i] = p;
    }
  });
  for (uint32_t i = 0; i < n; ++i) {
    if (ioFine.Parent[i] != kNone) continue;
    if (joins[i] != kNone && clusterArea[joins[i]] + ioFine.A[i] <= areaCap) {
      ioFine.Parent[i] = joins[i];
      clusterArea[joins[i]] += ioFine.A[i];
      continue;
    }
    ioFine.Parent[i] = next++;
    clusterArea.push_back(ioFine.A[i]);
  }
  std::vector<uint32_t>().swap(joins);
  if (next >= n) return false;
  // Area-weighted means of the members, summed in their order per cluster.
  std::vector<uint32_t> memberStart, members;
  QVRSortIntoRows<uint32_t>(
      next, n, [&](size_t i, const auto& iSink) { iSink(ioFine.Parent[i], uint32_t(i)); }, std::less<uint32_t>(),
      memberStart, members);
  oCoarse.V.resize(next);
  oCoarse.N.resize(next);
  oCoarse.A.resize(next);
  tbb::parallel_for(uint32_t(0), next, [&](uint32_t p) {
    float a = 0.f;
    Vec3 v = Vec3::Zero(), normal = Vec3::Zero(), plain = Vec3::Zero();
    for (uint32_t k = memberStart[p]; k < memberStart[p + 1]; ++k) {
      const uint32_t i = members[k];
      a += ioFine.A[i];
      v += ioFine.V[i] * ioFine.A[i];
      normal += ioFine.N[i] * ioFine.A[i];
      plain += ioFine.V[i];
    }
    const uint32_t count = memberStart[p + 1] - memberStart[p];
    oCoarse.A[p] = a;
    oCoarse.V[p] = a > 0.f ? Vec3(v / a) : Vec3(plain / float(count));
    oCoarse.N[p] = normal.norm() > 1e-20f ? Vec3(normal.normalized()) : ioFine.N[members[memberStart[p]]];
  });
  std::vector<uint32_t>().swap(members);
  std::vector<uint32_t>().swap(memberStart);
  // Edges between clusters, one per fine edge; those inside a cluster are dropped. Weights of one
  // coarse edge add up in the order of their values.
  std::vector<uint32_t> start;
  std::vector<Half> halves;
  QVRSortIntoRows<Half>(
      next, n,
      [&](size_t i, const auto& iSink) {
        const uint32_t p = ioFine.Parent[i];
        for (uint32_t k = ioFine.AdjStart[i]; k < ioFine.AdjStart[i + 1]; ++k) {
          const uint32_t q = ioFine.Parent[ioFine.AdjIdx[k]];
          if (p != q) iSink(p, Half{q, ioFine.Weight(uint32_t(k))});
        }
      },
      HalfBefore, start, halves);
  MergeRows(start, halves, true, oCoarse);
  oCoarse.Kind.assign(next, kFree);
  return true;
}

}  // namespace

float PairScore(const Level& iLevel, uint32_t i, uint32_t j) {
  const float ratio = std::min(iLevel.A[i], iLevel.A[j]) / std::max(std::max(iLevel.A[i], iLevel.A[j]), 1e-30f);
  return iLevel.N[i].dot(iLevel.N[j]) * ratio;
}

// Rounds over the vertices still free: each picks its best free candidate, and two that pick each
// other are matched. The best remaining edge is always picked from both sides, and a matched edge
// is the best of both its ends among the edges still free, so that the greedy order takes it too.
// A pick stays the best while its vertex is free: only the picks of matched vertices are redone.
void MatchPairs(const Level& iLevel, float iAreaCap, std::vector<uint32_t>& oMate) {
  const uint32_t n = uint32_t(iLevel.Size());
  oMate.assign(n, kNone);
  std::vector<uint32_t> pick(n, kNone), active(n), still;
  for (uint32_t i = 0; i < n; ++i) active[i] = i;
  auto choose = [&](uint32_t i) {
    uint32_t best = kNone, bestI = 0, bestJ = 0;
    float bestScore = 0.f;
    for (uint32_t k = iLevel.AdjStart[i]; k < iLevel.AdjStart[i + 1]; ++k) {
      const uint32_t j = iLevel.AdjIdx[k];
      if (j == i || oMate[j] != kNone) continue;
      const uint32_t lo = std::min(i, j), hi = std::max(i, j);
      if (iLevel.A[lo] + iLevel.A[hi] > iAreaCap) continue;
      const float score = PairScore(iLevel, lo, hi);
      if (best == kNone || (score != bestScore ? score > bestScore : lo != bestI ? lo < bestI : hi < bestJ))
        best = j, bestScore = score, bestI = lo, bestJ = hi;
    }
    pick[i] = best;
  };
  ForEach(active, choose);
  while (!active.empty()) {
    ForEach(active, [&](uint32_t i) {
      if (pick[i] != kNone && pick[pick[i]] == i) oMate[i] = pick[i];
    });
    auto unmatched = [&](uint32_t i) { return oMate[i] == kNone && pick[i] != kNone; };
    still.clear();
    if (active.size() < 4096) {
      for (uint32_t i : active)
        if (unmatched(i)) still.push_back(i);
    } else {
      still = QVRKeptInOrder(active.size(), [&](size_t k) { return unmatched(active[k]); });
      tbb::parallel_for(size_t(0), still.size(), [&](size_t k) { still[k] = active[still[k]]; });
    }
    active.swap(still);
    ForEach(active, [&](uint32_t i) {
      if (oMate[pick[i]] != kNone) choose(i);
    });
  }
}

void BuildHierarchy(std::vector<Level>& ioLevels) {
  ColourLevel(ioLevels.front());
  while (ioLevels.back().Size() > 1 && ioLevels.size() < 40) {
    Level coarse;
    if (!Coarsen(ioLevels.back(), coarse)) break;
    ColourLevel(coarse);
    ioLevels.push_back(std::move(coarse));
  }
  ioLevels.back().Parent.clear();
}

// Constraints are carried up: a coarse vertex takes the strongest kind among its two children, and
// the direction and position of that child.
static void RestrictConstraints(std::vector<Level>& ioLevels) {
  for (size_t l = 0; l + 1 < ioLevels.size(); ++l) {
    Level& fine = ioLevels[l];
    Level& coarse = ioLevels[l + 1];
    if (fine.CDir.empty()) return;
    coarse.CDir.assign(coarse.Size(), Vec3::Zero());
    coarse.CPos.assign(coarse.Size(), Vec3::Zero());
    for (size_t i = 0; i < fine.Size(); ++i) {
      const uint32_t p = fine.Parent[i];
      if (fine.Kind[i] <= coarse.Kind[p]) continue;
      coarse.Kind[p] = fine.Kind[i];
      const Vec3 d = fine.CDir[i] - coarse.N[p] * coarse.N[p].dot(fine.CDir[i]);
      coarse.CDir[p] = d.norm() > 1e-6f ? Vec3(d.normalized()) : AnyTangent(coarse.N[p]);
      coarse.CPos[p] = fine.CPos[i];
    }
  }
}

bool SetConstraints(const QVRRemeshFaceMatrix& iF, std::vector<Level>& ioLevels, bool iBorders,
                    bool iBorderPositions, float iSharpDegrees, const std::vector<int>& iImposed) {
  Level& fine = ioLevels.front();
  const size_t n = fine.Size();
  // The sides of the triangles, in rows of their lower end sorted by the other end and the
  // triangle: an edge met once is a border. Borders and features are found per row in parallel,
  // the features then added in order.
  struct Side {
    uint32_t B, Face;
  };
  std::vector<uint32_t> start;
  std::vector<Side> sides;
  QVRSortIntoRows<Side>(
      n, size_t(iF.cols()),
      [&](size_t f, const auto& iSink) {
        for (int k = 0; k < 3; ++k) {
          const uint32_t a = iF(k, Eigen::Index(f)), b = iF((k + 1) % 3, Eigen::Index(f));
          iSink(std::min(a, b), Side{std::max(a, b), uint32_t(f)});
        }
      },
      [](const Side& x, const Side& y) { return x.B != y.B ? x.B < y.B : x.Face < y.Face; }, start, sides);
  auto faceNormal = [&](uint32_t f) {
    const Vec3 p0 = fine.V[iF(0, f)], p1 = fine.V[iF(1, f)], p2 = fine.V[iF(2, f)];
    const Vec3 c = (p1 - p0).cross(p2 - p0);
    return c.norm() > 0.f ? Vec3(c.normalized()) : Vec3::Zero();
  };
  std::vector<char> imposed(n, 0);
  for (int v : iImposed)
    if (v >= 0 && size_t(v) < n) imposed[size_t(v)] = 1;
  const bool useImposed = std::find(imposed.begin(), imposed.end(), 1) != imposed.end();
  const float cosSharp = iSharpDegrees > 0.f ? std::cos(iSharpDegrees * float(M_PI) / 180.f) : -2.f;
  // At the first side of each edge: 1, plus 2 on a border, plus 4 on a feature.
  enum : uint8_t { kEdge = 1, kBorderEdge = 2, kFeatureEdge = 4 };
  std::vector<uint8_t> edgeKind(sides.size(), 0);
  std::atomic<bool> anyMarked{false};
  tbb::parallel_for(tbb::blocked_range<uint32_t>(0, uint32_t(n), 1024), [&](const tbb::blocked_range<uint32_t>& r) {
    bool marked = false;
    for (uint32_t a = r.begin(); a != r.end(); ++a)
      for (uint32_t k = start[a]; k < start[a + 1];) {
        uint32_t m = k;
        while (m < start[a + 1] && sides[m].B == sides[k].B) ++m;
        const uint32_t b = sides[k].B;
        const bool border = m - k == 1;
        bool feature = false;
        if (useImposed) feature = imposed[a] && imposed[b];
        else if (border) feature = iBorders;
        // Without a crease angle no dihedral angle is measured.
        if (!feature && m - k == 2 && cosSharp > -1.f &&
            faceNormal(sides[k].Face).dot(faceNormal(sides[k + 1].Face)) < cosSharp)
          feature = true;
        if (m - k > 2) feature = true;  // a non-manifold edge is kept as a feature line
        edgeKind[k] = uint8_t(kEdge | (border ? kBorderEdge : 0) | (feature ? kFeatureEdge : 0));
        marked |= border || feature;
        k = m;
      }
    if (marked) anyMarked = true;
  });
  fine.Border.assign(n, 0);
  std::vector<Vec3> dir(n, Vec3::Zero()), axis(n, Vec3::Zero()), firstDir(n, Vec3::Zero());
  std::vector<uint8_t> count(n, 0);
  bool hasBorders = false;
  auto addFeature = [&](uint32_t a, uint32_t b) {
    const Vec3 e = (fine.V[b] - fine.V[a]).normalized();
    for (uint32_t v : {a, b}) {
      // Directions of a 4-RoSy: each edge is added as the quarter turn about the normal that agrees
      // most, so that the two edges of a square corner add up along the edges, not the diagonal.
      const Vec3& n = fine.N[v];
      const Vec3 d = Tangent(e, n);
      const Vec3 t = n.cross(d);
      const Vec3& sum = dir[v];
      const Vec3 turned = std::abs(sum.dot(d)) >= std::abs(sum.dot(t)) ? d : t;
      if (count[v] == 0) firstDir[v] = d;
      dir[v] += sum.dot(turned) < 0.f ? Vec3(-turned) : turned;
      // Edges in line, whatever their sign, tell a line from a corner.
      axis[v] += axis[v].dot(e) < 0.f ? Vec3(-e) : e;
      if (count[v] < 255) ++count[v];
    }
  };
  for (uint32_t a = 0; a < n && anyMarked; ++a)
    for (uint32_t k = start[a]; k < start[a + 1]; ++k) {
      if (edgeKind[k] <= kEdge) continue;
      const uint32_t b = sides[k].B;
      if (edgeKind[k] & kBorderEdge) {
        hasBorders = true;
        fine.Border[a] = fine.Border[b] = 1;
      }
      if (edgeKind[k] & kFeatureEdge) addFeature(a, b);
    }
  std::vector<uint8_t>().swap(edgeKind);
  std::vector<Side>().swap(sides);
  if (std::find_if(count.begin(), count.end(), [](uint8_t c) { return c > 0; }) != count.end()) {
    fine.CDir.assign(n, Vec3::Zero());
    fine.CPos.assign(n, Vec3::Zero());
  }
  for (size_t v = 0; v < n; ++v) {
    if (count[v] == 0) continue;
    // Three lines or more meet at angles no quarter turn fits: the first line sets the direction.
    const Vec3& d = count[v] >= 3 ? firstDir[v] : dir[v];
    fine.CDir[v] = Tangent(d, fine.N[v]);
    fine.CPos[v] = fine.V[v];
    // Two feature edges in line make a line constraint; a corner or an end fixes a lattice point.
    const bool straight = count[v] == 2 && axis[v].norm() > 1.7f;
    fine.Kind[v] = straight ? kLine : kPoint;
    if (!iBorderPositions && !straight && count[v] <= 2) fine.Kind[v] = kLine;
  }
  RestrictConstraints(ioLevels);
  return hasBorders;
}

}  // namespace QVRFieldCore
