#include "QVRFieldRemesherCore.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_sort.h>

#include <algorithm>
#include <cmath>

namespace QVRFieldCore {

namespace {

struct WeightedEdge {
  uint32_t I, J;
  float W;
};

// Compressed rows of an undirected graph given once per direction or more, duplicates summed;
// without iWeights the weights are not kept (every weight 1). The rows are allocated to their size.
void BuildRows(size_t iNumVertices, std::vector<WeightedEdge>& ioEdges, bool iWeights, Level& oLevel) {
  tbb::parallel_sort(ioEdges.begin(), ioEdges.end(), [](const WeightedEdge& a, const WeightedEdge& b) {
    return a.I != b.I ? a.I < b.I : a.J < b.J;
  });
  auto same = [&](size_t k) { return k > 0 && ioEdges[k - 1].I == ioEdges[k].I && ioEdges[k - 1].J == ioEdges[k].J; };
  size_t unique = 0;
  for (size_t k = 0; k < ioEdges.size(); ++k) unique += !same(k);
  oLevel.AdjStart.assign(iNumVertices + 1, 0);
  std::vector<uint32_t>(unique).swap(oLevel.AdjIdx);
  std::vector<float>(iWeights ? unique : 0).swap(oLevel.AdjW);
  size_t at = 0;
  for (size_t k = 0; k < ioEdges.size(); ++k) {
    const WeightedEdge& e = ioEdges[k];
    if (same(k)) {
      if (iWeights) oLevel.AdjW[at - 1] += e.W;
      continue;
    }
    oLevel.AdjIdx[at] = e.J;
    if (iWeights) oLevel.AdjW[at] = e.W;
    ++at;
    ++oLevel.AdjStart[e.I + 1];
  }
  for (size_t i = 0; i < iNumVertices; ++i) oLevel.AdjStart[i + 1] += oLevel.AdjStart[i];
  std::vector<WeightedEdge>().swap(ioEdges);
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
  // Per corner, in parallel: the normal weighted by the corner angle, and each directed edge; the
  // sums over the corners of a vertex then run in triangle order.
  std::vector<Vec3> cornerNormal(3 * m);
  std::vector<float> cornerArea(m);
  std::vector<WeightedEdge> edges(6 * m);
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
        const uint32_t a = c[k], b = c[(k + 1) % 3];
        const float w = iAdjacencyMode == 2 ? 1.f / std::max(d0.norm(), 1e-12f) : 1.f;
        // A degenerate edge is marked by a negative weight and dropped.
        edges[6 * f + 2 * size_t(k)] = {a, b, a == b ? -1.f : w};
        edges[6 * f + 2 * size_t(k) + 1] = {b, a, a == b ? -1.f : w};
      }
    }
  });
  oLevel.N.assign(n, Vec3::Zero());
  oLevel.A.assign(n, 0.f);
  for (size_t f = 0; f < m; ++f)
    for (int k = 0; k < 3; ++k) {
      const uint32_t v = iF(k, Eigen::Index(f));
      oLevel.N[v] += cornerNormal[3 * f + size_t(k)];
      oLevel.A[v] += cornerArea[f];
    }
  std::vector<Vec3>().swap(cornerNormal);
  std::vector<float>().swap(cornerArea);
  edges.erase(std::remove_if(edges.begin(), edges.end(), [](const WeightedEdge& e) { return e.W < 0.f; }),
              edges.end());
  tbb::parallel_for(size_t(0), n, [&](size_t i) {
    const float l = oLevel.N[i].norm();
    oLevel.N[i] = l > 0.f ? Vec3(oLevel.N[i] / l) : Vec3::UnitZ();
  });
  // Each edge is met once per triangle: weights by length add up over its triangles. Uniform weights
  // are not stored.
  BuildRows(n, edges, iAdjacencyMode == 2, oLevel);
  oLevel.Kind.assign(n, kFree);
}

void ColourLevel(Level& ioLevel) {
  const size_t n = ioLevel.Size();
  std::vector<uint32_t> colour(n, 0);
  std::vector<uint32_t> seen;
  uint32_t numColours = 0;
  for (size_t i = 0; i < n; ++i) {
    seen.clear();
    for (uint32_t k = ioLevel.AdjStart[i]; k < ioLevel.AdjStart[i + 1]; ++k)
      if (ioLevel.AdjIdx[k] < i) seen.push_back(colour[ioLevel.AdjIdx[k]]);
    std::sort(seen.begin(), seen.end());
    uint32_t c = 0;
    for (uint32_t s : seen) {
      if (s == c) ++c;
      else if (s > c) break;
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
  struct Candidate {
    float Score;
    uint32_t I, J;
  };
  double total = 0.0;
  for (float a : ioFine.A) total += double(a);
  const float areaCap = float(4.0 * total / double(std::max<size_t>(n, 1)));
  // Candidate pairs, listed per vertex in a parallel fill at offsets counted first.
  auto eligible = [&](uint32_t i, uint32_t j) { return j > i && ioFine.A[i] + ioFine.A[j] <= areaCap; };
  std::vector<uint32_t> offset(n + 1, 0);
  tbb::parallel_for(uint32_t(0), uint32_t(n), [&](uint32_t i) {
    for (uint32_t k = ioFine.AdjStart[i]; k < ioFine.AdjStart[i + 1]; ++k)
      offset[i + 1] += eligible(i, ioFine.AdjIdx[k]);
  });
  for (size_t i = 0; i < n; ++i) offset[i + 1] += offset[i];
  std::vector<Candidate> candidates(offset[n]);
  tbb::parallel_for(uint32_t(0), uint32_t(n), [&](uint32_t i) {
    uint32_t at = offset[i];
    for (uint32_t k = ioFine.AdjStart[i]; k < ioFine.AdjStart[i + 1]; ++k) {
      const uint32_t j = ioFine.AdjIdx[k];
      if (!eligible(i, j)) continue;
      const float ratio = std::min(ioFine.A[i], ioFine.A[j]) / std::max(std::max(ioFine.A[i], ioFine.A[j]), 1e-30f);
      candidates[at++] = {ioFine.N[i].dot(ioFine.N[j]) * ratio, i, j};
    }
  });
  std::vector<uint32_t>().swap(offset);
  tbb::parallel_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.Score != b.Score) return a.Score > b.Score;
    return a.I != b.I ? a.I < b.I : a.J < b.J;
  });
  ioFine.Parent.assign(n, 0xFFFFFFFFu);
  uint32_t next = 0;
  std::vector<float> clusterArea;
  clusterArea.reserve(n / 2 + 1);
  for (const Candidate& c : candidates) {
    if (ioFine.Parent[c.I] != 0xFFFFFFFFu || ioFine.Parent[c.J] != 0xFFFFFFFFu) continue;
    ioFine.Parent[c.I] = ioFine.Parent[c.J] = next++;
    clusterArea.push_back(ioFine.A[c.I] + ioFine.A[c.J]);
  }
  std::vector<Candidate>().swap(candidates);
  // A vertex left alone joins the most similar neighbouring pair that stays under the cap; a vertex
  // carried up alone would keep its fine neighbours and become a leaf of the coarser graph.
  const uint32_t numPairs = next;
  std::vector<uint32_t> joins(n, 0xFFFFFFFFu);
  for (uint32_t i = 0; i < n; ++i) {
    if (ioFine.Parent[i] != 0xFFFFFFFFu) continue;
    float best = -2.f;
    for (uint32_t k = ioFine.AdjStart[i]; k < ioFine.AdjStart[i + 1]; ++k) {
      const uint32_t j = ioFine.AdjIdx[k], p = ioFine.Parent[j];
      if (p >= numPairs || clusterArea[p] + ioFine.A[i] > areaCap) continue;
      const float score = ioFine.N[i].dot(ioFine.N[j]);
      if (score > best) best = score, joins[i] = p;
    }
  }
  for (uint32_t i = 0; i < n; ++i) {
    if (ioFine.Parent[i] != 0xFFFFFFFFu) continue;
    if (joins[i] != 0xFFFFFFFFu && clusterArea[joins[i]] + ioFine.A[i] <= areaCap) {
      ioFine.Parent[i] = joins[i];
      clusterArea[joins[i]] += ioFine.A[i];
      continue;
    }
    ioFine.Parent[i] = next++;
    clusterArea.push_back(ioFine.A[i]);
  }
  if (next >= n) return false;
  // Area-weighted means of the members.
  oCoarse.V.assign(next, Vec3::Zero());
  oCoarse.N.assign(next, Vec3::Zero());
  oCoarse.A.assign(next, 0.f);
  std::vector<Vec3> plain(next, Vec3::Zero());
  std::vector<uint32_t> firstMember(next, 0xFFFFFFFFu), members(next, 0);
  for (uint32_t i = 0; i < n; ++i) {
    const uint32_t p = ioFine.Parent[i];
    oCoarse.A[p] += ioFine.A[i];
    oCoarse.V[p] += ioFine.V[i] * ioFine.A[i];
    oCoarse.N[p] += ioFine.N[i] * ioFine.A[i];
    plain[p] += ioFine.V[i];
    ++members[p];
    if (firstMember[p] == 0xFFFFFFFFu) firstMember[p] = i;
  }
  for (uint32_t p = 0; p < next; ++p) {
    const float a = oCoarse.A[p];
    oCoarse.V[p] = a > 0.f ? Vec3(oCoarse.V[p] / a) : Vec3(plain[p] / float(members[p]));
    oCoarse.N[p] = oCoarse.N[p].norm() > 1e-20f ? Vec3(oCoarse.N[p].normalized()) : ioFine.N[firstMember[p]];
  }
  // Edges between clusters, one per fine edge; those inside a cluster are marked and dropped.
  std::vector<WeightedEdge> edges(ioFine.AdjIdx.size());
  tbb::parallel_for(uint32_t(0), uint32_t(n), [&](uint32_t i) {
    for (uint32_t k = ioFine.AdjStart[i]; k < ioFine.AdjStart[i + 1]; ++k) {
      const uint32_t p = ioFine.Parent[i], q = ioFine.Parent[ioFine.AdjIdx[k]];
      edges[k] = {p, q, p != q ? ioFine.Weight(k) : -1.f};
    }
  });
  edges.erase(std::remove_if(edges.begin(), edges.end(), [](const WeightedEdge& e) { return e.W < 0.f; }),
              edges.end());
  BuildRows(next, edges, true, oCoarse);
  oCoarse.Kind.assign(next, kFree);
  return true;
}

}  // namespace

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
  // Directed edges with their triangle: an edge met in one direction only is a border.
  struct Half {
    uint32_t A, B, Face;
  };
  std::vector<Half> halves;
  halves.reserve(size_t(iF.cols()) * 3);
  for (Eigen::Index f = 0; f < iF.cols(); ++f)
    for (int k = 0; k < 3; ++k) {
      const uint32_t a = iF(k, f), b = iF((k + 1) % 3, f);
      halves.push_back({std::min(a, b), std::max(a, b), uint32_t(f)});
    }
  tbb::parallel_sort(halves.begin(), halves.end(), [](const Half& x, const Half& y) {
    if (x.A != y.A) return x.A < y.A;
    return x.B != y.B ? x.B < y.B : x.Face < y.Face;
  });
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
  for (size_t k = 0; k < halves.size();) {
    size_t m = k;
    while (m < halves.size() && halves[m].A == halves[k].A && halves[m].B == halves[k].B) ++m;
    const uint32_t a = halves[k].A, b = halves[k].B;
    const bool border = m - k == 1;
    hasBorders |= border;
    if (border) fine.Border[a] = fine.Border[b] = 1;
    bool feature = false;
    if (useImposed) feature = imposed[a] && imposed[b];
    else if (border) feature = iBorders;
    // Without a crease angle no dihedral angle is measured.
    if (!feature && m - k == 2 && cosSharp > -1.f &&
        faceNormal(halves[k].Face).dot(faceNormal(halves[k + 1].Face)) < cosSharp)
      feature = true;
    if (m - k > 2) feature = true;  // a non-manifold edge is kept as a feature line
    if (feature) addFeature(a, b);
    k = m;
  }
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
