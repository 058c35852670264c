#include "QVRFieldRemesherCore.h"

#include "QVRFieldRemesher.h"

#include <Eigen/Cholesky>
#include <Eigen/LU>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numeric>
#include <queue>

namespace QVRFieldCore {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Bounding-volume tree over the triangles, split at the median of the longest axis of the centres.
class TriangleTree {
public:
  TriangleTree(const QVRRemeshFaceMatrix& iF, const QVRRemeshVertexMatrix& iV) : m_F(iF), m_V(iV) {
    const uint32_t m = uint32_t(iF.cols());
    m_order.resize(m);
    std::iota(m_order.begin(), m_order.end(), 0u);
    m_centre.resize(m);
    tbb::parallel_for(tbb::blocked_range<uint32_t>(0, m, 4096), [&](const tbb::blocked_range<uint32_t>& r) {
      for (uint32_t f = r.begin(); f != r.end(); ++f)
        m_centre[f] = (iV.col(iF(0, f)) + iV.col(iF(1, f)) + iV.col(iF(2, f))) / 3.f;
    });
    m_nodes.resize(2 * Leaves(m) - 1);
    Build(0, 0, m, 1);
  }

  /// Distance along the unit direction d from p to the first triangle whose front faces away from d
  /// (the far side of a thin part seen from inside), up to iReach; infinity when none.
  float BackHit(const Vec3& p, const Vec3& d, float iReach) const {
    const Vec3 inv(1.f / d.x(), 1.f / d.y(), 1.f / d.z());
    float best = iReach;
    bool hit = false;
    uint32_t stack[64];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
      const Node& node = m_nodes[stack[--top]];
      if (!Enters(node, p, inv, best)) continue;
      if (node.Count > 0) {
        for (uint32_t k = node.First; k < node.First + node.Count; ++k) {
          const uint32_t f = m_order[k];
          const Vec3 a = m_V.col(m_F(0, f)), b = m_V.col(m_F(1, f)), c = m_V.col(m_F(2, f));
          const Vec3 e1 = b - a, e2 = c - a;
          if (e1.cross(e2).dot(d) <= 0.f) continue;
          const Vec3 h = d.cross(e2);
          const float det = e1.dot(h);
          if (std::abs(det) < 1e-20f) continue;
          const Vec3 s = p - a;
          const float u = s.dot(h) / det;
          if (u < 0.f || u > 1.f) continue;
          const Vec3 q = s.cross(e1);
          const float v = d.dot(q) / det;
          if (v < 0.f || u + v > 1.f) continue;
          const float t = e2.dot(q) / det;
          if (t > 0.f && t < best) best = t, hit = true;
        }
      } else if (top + 2 <= 64) {
        stack[top++] = node.First;
        stack[top++] = node.First + 1;
      }
    }
    return hit ? best : kInf;
  }

  /// Squared distance from p to the nearest triangle, at most iBound (squared).
  float NearestSquared(const Vec3& p, float iBound) const {
    float best = iBound;
    uint32_t stack[64];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
      const Node& node = m_nodes[stack[--top]];
      if ((p - p.cwiseMax(node.Lo).cwiseMin(node.Hi)).squaredNorm() >= best) continue;
      if (node.Count > 0) {
        for (uint32_t k = node.First; k < node.First + node.Count; ++k) {
          const uint32_t f = m_order[k];
          const Vec3 q = ClosestOnTriangle(p, m_V.col(m_F(0, f)), m_V.col(m_F(1, f)), m_V.col(m_F(2, f)));
          best = std::min(best, (p - q).squaredNorm());
        }
      } else if (top + 2 <= 64) {
        // The nearer child on top: its triangles bound the search of the other.
        const Node &a = m_nodes[node.First], &b = m_nodes[node.First + 1];
        const bool firstNearer = (p - p.cwiseMax(a.Lo).cwiseMin(a.Hi)).squaredNorm() <= (p - p.cwiseMax(b.Lo).cwiseMin(b.Hi)).squaredNorm();
        stack[top++] = firstNearer ? node.First + 1 : node.First;
        stack[top++] = firstNearer ? node.First : node.First + 1;
      }
    }
    return best;
  }

private:
  static constexpr uint32_t kLeaf = 8;

  struct Node {
    Vec3 Lo, Hi;
    uint32_t First = 0, Count = 0;  // leaf: triangles [First, First + Count); inner: children First, First + 1
  };

  static bool Enters(const Node& n, const Vec3& p, const Vec3& inv, float iFar) {
    float lo = 0.f, hi = iFar;
    for (int k = 0; k < 3; ++k) {
      float a = (n.Lo[k] - p[k]) * inv[k], b = (n.Hi[k] - p[k]) * inv[k];
      if (a > b) std::swap(a, b);
      lo = std::max(lo, a);
      hi = std::min(hi, b);
      if (lo > hi) return false;
    }
    return true;
  }

  // Leaves of the subtree over iSize triangles, so that the nodes of a subtree can be numbered
  // before it is built: the ranges of one depth have two sizes at most, v (cv of them) and v + 1 (cw).
  static uint32_t Leaves(uint32_t iSize) {
    uint32_t v = iSize, cv = 1, cw = 0, leaves = 0;
    while (v + 1 > kLeaf) {
      if (v <= kLeaf) leaves += cv, cv = 0;
      const uint32_t h = v / 2;
      // v splits into h and v - h, v + 1 into h + (v odd) and h + 1.
      const uint32_t nv = (v % 2 == 0 ? 2 * cv + cw : cv), nw = (v % 2 == 0 ? cw : cv + 2 * cw);
      v = h, cv = nv, cw = nw;
    }
    return leaves + cv + cw;
  }

  // Node iNode over the triangles [iBegin, iEnd) of the order; the two children of an inner node
  // sit next to each other at iFree, the nodes below the first child after them, then those below
  // the second. Long ranges find their bounds and build their two subtrees in parallel; the tree is
  // the same as one built in order.
  void Build(uint32_t iNode, uint32_t iBegin, uint32_t iEnd, uint32_t iFree) {
    constexpr uint32_t kParallel = 1u << 14;
    Node& node = m_nodes[iNode];
    if (iEnd - iBegin <= kLeaf) {
      Vec3 lo = Vec3::Constant(kInf), hi = Vec3::Constant(-kInf);
      for (uint32_t k = iBegin; k < iEnd; ++k)
        for (int c = 0; c < 3; ++c) {
          lo = lo.cwiseMin(Vec3(m_V.col(m_F(c, m_order[k]))));
          hi = hi.cwiseMax(Vec3(m_V.col(m_F(c, m_order[k]))));
        }
      node.Lo = lo;
      node.Hi = hi;
      node.First = iBegin;
      node.Count = iEnd - iBegin;
      return;
    }
    // Bounds of the centres, per block of a long range; min and max do not depend on the order.
    auto bound = [&](uint32_t iFirst, uint32_t iLast, Vec3& ioLo, Vec3& ioHi) {
      for (uint32_t k = iFirst; k < iLast; ++k) {
        ioLo = ioLo.cwiseMin(m_centre[m_order[k]]);
        ioHi = ioHi.cwiseMax(m_centre[m_order[k]]);
      }
    };
    Vec3 clo = Vec3::Constant(kInf), chi = Vec3::Constant(-kInf);
    if (iEnd - iBegin > kParallel) {
      const uint32_t blocks = (iEnd - iBegin + kParallel - 1) / kParallel;
      std::vector<Vec3> lo(blocks, clo), hi(blocks, chi);
      tbb::parallel_for(uint32_t(0), blocks, [&](uint32_t b) {
        bound(iBegin + b * kParallel, std::min(iEnd, iBegin + (b + 1) * kParallel), lo[b], hi[b]);
      });
      for (uint32_t b = 0; b < blocks; ++b) clo = clo.cwiseMin(lo[b]), chi = chi.cwiseMax(hi[b]);
    } else {
      bound(iBegin, iEnd, clo, chi);
    }
    int axis = 0;
    (chi - clo).maxCoeff(&axis);
    const uint32_t mid = iBegin + (iEnd - iBegin) / 2;
    std::nth_element(m_order.begin() + iBegin, m_order.begin() + mid, m_order.begin() + iEnd, [&](uint32_t x, uint32_t y) {
      const float a = m_centre[x][axis], b = m_centre[y][axis];
      return a != b ? a < b : x < y;
    });
    node.First = iFree;
    const uint32_t second = iFree + 2 * Leaves(mid - iBegin);
    auto child = [&](int c) {
      if (c == 0) Build(iFree, iBegin, mid, iFree + 2);
      else Build(iFree + 1, mid, iEnd, second);
    };
    if (iEnd - iBegin > kParallel) tbb::parallel_for(0, 2, child);
    else child(0), child(1);
    // The box of the triangles is the union of the children's.
    node.Lo = m_nodes[iFree].Lo.cwiseMin(m_nodes[iFree + 1].Lo);
    node.Hi = m_nodes[iFree].Hi.cwiseMax(m_nodes[iFree + 1].Hi);
  }

  const QVRRemeshFaceMatrix& m_F;
  const QVRRemeshVertexMatrix& m_V;
  std::vector<uint32_t> m_order;
  std::vector<Vec3> m_centre;
  std::vector<Node> m_nodes;
};

}  // namespace

std::vector<float> LocalThickness(const QVRRemeshFaceMatrix& iF, const QVRRemeshVertexMatrix& iV, float iReach) {
  const size_t n = size_t(iV.cols());
  std::vector<Vec3> normal(n, Vec3::Zero());
  for (Eigen::Index f = 0; f < iF.cols(); ++f) {
    const Vec3 a = iV.col(iF(0, f)), b = iV.col(iF(1, f)), c = iV.col(iF(2, f));
    const Vec3 w = (b - a).cross(c - a);
    for (int k = 0; k < 3; ++k) normal[iF(k, f)] += w;
  }
  const TriangleTree tree(iF, iV);
  std::vector<float> thickness(n, kInf);
  tbb::parallel_for(size_t(0), n, [&](size_t i) {
    const float l = normal[i].norm();
    if (!(l > 0.f)) return;
    const Vec3 d = -normal[i] / l;
    thickness[i] = tree.BackHit(Vec3(iV.col(Eigen::Index(i))), d, iReach);
  });
  return thickness;
}

std::vector<float> RingMedian(const Level& iFinest, const std::vector<float>& iValues, int iRings) {
  const uint32_t n = uint32_t(iFinest.Size());
  if (iValues.size() != n) return iValues;
  std::vector<float> median(n);
  tbb::parallel_for(tbb::blocked_range<uint32_t>(0, n, 256), [&](const tbb::blocked_range<uint32_t>& r) {
    std::vector<uint32_t> ring;
    std::vector<float> values;
    for (uint32_t i = r.begin(); i != r.end(); ++i) {
      ring.assign(1, i);
      for (int k = 0; k < iRings; ++k) {
        const size_t end = ring.size();
        for (size_t m = 0; m < end; ++m)
          for (uint32_t a = iFinest.AdjStart[ring[m]]; a < iFinest.AdjStart[ring[m] + 1]; ++a) ring.push_back(iFinest.AdjIdx[a]);
        std::sort(ring.begin(), ring.end());
        ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
      }
      values.clear();
      for (uint32_t v : ring) values.push_back(iValues[v]);
      std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
      median[i] = values[values.size() / 2];
    }
  });
  return median;
}

void TubeAxes(Level& ioFinest, const std::vector<float>& iThickness) {
  Level& L = ioFinest;
  const uint32_t n = uint32_t(L.Size());
  L.Along.clear();
  if (iThickness.size() != n || L.Q.size() != n) return;
  // Second fundamental form at each vertex in its frame (q, t): least squares over the edges of the
  // normal curvature along each edge, (N_j - N_i).e / |e|^2, as a q^2 + 2 b q t + d t^2.
  std::vector<Eigen::Matrix3f> form(n, Eigen::Matrix3f::Zero());
  tbb::parallel_for(uint32_t(0), n, [&](uint32_t i) {
    const Vec3 nv = L.N[i], q = L.Q[i], t = nv.cross(q);
    Eigen::Matrix3d m = Eigen::Matrix3d::Zero();
    Eigen::Vector3d r = Eigen::Vector3d::Zero();
    for (uint32_t k = L.AdjStart[i]; k < L.AdjStart[i + 1]; ++k) {
      const uint32_t j = L.AdjIdx[k];
      const Vec3 e = L.V[j] - L.V[i];
      const float l2 = e.squaredNorm();
      const Vec3 et = e - nv * nv.dot(e);
      const float lt = et.norm();
      if (!(l2 > 0.f) || !(lt > 0.f)) continue;
      const double c = q.dot(et) / lt, s = t.dot(et) / lt, kappa = (L.N[j] - L.N[i]).dot(e) / l2;
      const Eigen::Vector3d row(c * c, 2.0 * c * s, s * s);
      m += row * row.transpose();
      r += row * kappa;
    }
    if (std::abs(m.determinant()) < 1e-12) return;
    const Eigen::Vector3d abd = m.ldlt().solve(r);
    form[i] = (float(abd[0]) * q * q.transpose() + float(abd[1]) * (q * t.transpose() + t * q.transpose()) +
               float(abd[2]) * t * t.transpose());
  });
  // Smoothed over the neighbours: the forms of single edges are noisy.
  for (int pass = 0; pass < 4; ++pass) {
    std::vector<Eigen::Matrix3f> smooth(n);
    tbb::parallel_for(uint32_t(0), n, [&](uint32_t i) {
      Eigen::Matrix3f sum = form[i] * L.A[i];
      float area = L.A[i];
      for (uint32_t k = L.AdjStart[i]; k < L.AdjStart[i + 1]; ++k) {
        sum += form[L.AdjIdx[k]] * L.A[L.AdjIdx[k]];
        area += L.A[L.AdjIdx[k]];
      }
      smooth[i] = area > 0.f ? Eigen::Matrix3f(sum / area) : form[i];
    });
    form.swap(smooth);
  }
  std::vector<uint8_t> along(n, kNotTube);
  bool any = false;
  for (uint32_t i = 0; i < n; ++i) {
    if (L.Kind[i] != kFree || !std::isfinite(iThickness[i])) continue;
    const Vec3 q = L.Q[i], t = L.N[i].cross(q);
    const float kq = std::abs(q.dot(form[i] * q)), kt = std::abs(t.dot(form[i] * t)), kqt = std::abs(q.dot(form[i] * t));
    const float round = std::max(kq, kt);
    // A cylinder of radius r is 2 r thick and curved 1 / r round.
    const float cylinder = 0.5f * round * iThickness[i];
    if (!(cylinder > 0.5f && cylinder < 2.f) || std::min(kq, kt) > kTubeFlatness * round || kqt > kTubeAlignment * round)
      continue;
    along[i] = kq < kt ? kAlongQ : kAlongT;
    any = true;
  }
  if (!any) return;
  // The direction along must be the same lattice direction at every tube neighbour: not so about a
  // singularity of the field, where the two turn into each other.
  L.Along = along;
  for (uint32_t i = 0; i < n; ++i) {
    if (along[i] == kNotTube) continue;
    const Vec3 a = along[i] == kAlongQ ? L.Q[i] : Vec3(L.N[i].cross(L.Q[i]));
    for (uint32_t k = L.AdjStart[i]; k < L.AdjStart[i + 1]; ++k) {
      const uint32_t j = L.AdjIdx[k];
      if (along[j] == kNotTube) continue;
      const Vec3 qj = L.Q[j], tj = L.N[j].cross(qj);
      const uint8_t nearest = std::abs(a.dot(qj)) >= std::abs(a.dot(tj)) ? kAlongQ : kAlongT;
      if (nearest != along[j]) L.Along[i] = L.Along[j] = kNotTube;
    }
  }
  if (std::find(L.Along.begin(), L.Along.end(), kAlongQ) == L.Along.end() &&
      std::find(L.Along.begin(), L.Along.end(), kAlongT) == L.Along.end())
    L.Along.clear();
}

namespace {

using ScaleItem = std::pair<float, uint32_t>;
using ScaleQueue = std::priority_queue<ScaleItem, std::vector<ScaleItem>, std::greater<ScaleItem>>;

// The spacings ioS of the level's vertices, those in ioQueue set, graded out from them: along the
// edges a spacing grows by at most iGradient per unit of length (smallest first).
void Grade(const Level& L, float iGradient, ScaleQueue& ioQueue, std::vector<float>& ioS) {
  while (!ioQueue.empty()) {
    const auto [s, i] = ioQueue.top();
    ioQueue.pop();
    if (s > ioS[i]) continue;
    for (uint32_t k = L.AdjStart[i]; k < L.AdjStart[i + 1]; ++k) {
      const uint32_t j = L.AdjIdx[k];
      const float t = s + iGradient * (L.V[j] - L.V[i]).norm();
      if (t < ioS[j]) ioS[j] = t, ioQueue.push({t, j});
    }
  }
}

}  // namespace

void SetScales(std::vector<Level>& ioLevels, const std::vector<float>& iThickness, float iSpacing,
               const std::vector<float>* iRefine) {
  Level& L = ioLevels.front();
  const uint32_t n = uint32_t(L.Size());
  for (Level& level : ioLevels) level.S.assign(level.Size(), iSpacing), level.SV.clear();
  const bool byThickness = iThickness.size() == n, refine = iRefine && iRefine->size() == n;
  bool thin = false;
  if (byThickness || refine) {
    ScaleQueue queue;
    // A shape thin everywhere keeps the spacing asked where it is thickest.
    float thickest = 0.f;
    for (uint32_t i = 0; byThickness && i < n; ++i)
      thickest = std::max(thickest, std::min(kSpacingPerThickness * iThickness[i], iSpacing));
    const float stretch = thickest > 0.f ? iSpacing / thickest : 1.f;
    for (uint32_t i = 0; i < n; ++i) {
      float s = iSpacing;
      if (byThickness) {
        const float t = stretch * kSpacingPerThickness * iThickness[i];
        const bool tube = L.Along.size() == n && L.Along[i] != kNotTube;
        if (t < kThinShare * iSpacing) s = std::max(t, (tube ? kTubeSmallestScale : kSmallestScale) * iSpacing);
      }
      if (refine) s *= std::min((*iRefine)[i], 1.f);
      if (!(s < iSpacing)) continue;
      L.S[i] = s;
      queue.push({L.S[i], i});
      thin = true;
    }
    // Graded: the spacing grows by at most kScaleGradient per unit of length along the edges.
    Grade(L, kScaleGradient, queue, L.S);
  }
  // Along a tube, the longer step: the spacing asked (times the refinement), graded from the step of
  // the vertices that are not on a tube.
  const bool tubes = thin && L.Along.size() == n;
  if (tubes) {
    std::vector<float> longer(n);
    ScaleQueue queue;
    for (uint32_t i = 0; i < n; ++i) {
      longer[i] = L.S[i];
      if (L.Along[i] != kNotTube)
        longer[i] = std::min(kTubeStretch * L.S[i], refine ? iSpacing * std::min((*iRefine)[i], 1.f) : iSpacing);
      if (longer[i] < iSpacing) queue.push({longer[i], i});
    }
    Grade(L, kTubeGradient, queue, longer);
    L.SV = L.S;
    bool any = false;
    for (uint32_t i = 0; i < n; ++i) {
      if (L.Along[i] == kNotTube || !(longer[i] > L.S[i])) continue;
      (L.Along[i] == kAlongQ ? L.S : L.SV)[i] = longer[i];
      any = true;
    }
    if (!any) L.SV.clear();
  }
  // Coarser levels: the mean over the area of each cluster.
  for (size_t l = 1; thin && l < ioLevels.size(); ++l) {
    const Level& F = ioLevels[l - 1];
    Level& C = ioLevels[l];
    std::vector<float> area(C.Size(), 0.f);
    C.S.assign(C.Size(), 0.f);
    if (F.SV.empty()) {
      for (size_t i = 0; i < F.Size(); ++i) {
        const float a = std::max(F.A[i], 1e-30f);
        C.S[F.Parent[i]] += a * F.S[i];
        area[F.Parent[i]] += a;
      }
      for (size_t p = 0; p < C.Size(); ++p) C.S[p] = area[p] > 0.f ? C.S[p] / area[p] : iSpacing;
      continue;
    }
    // The step of a vertex along the direction of its cluster's Q: along its own Q or N x Q,
    // whichever is nearer.
    C.SV.assign(C.Size(), 0.f);
    for (size_t i = 0; i < F.Size(); ++i) {
      const uint32_t p = F.Parent[i];
      const float a = std::max(F.A[i], 1e-30f);
      const bool same = std::abs(C.Q[p].dot(F.Q[i])) >= std::abs(C.Q[p].dot(F.N[i].cross(F.Q[i])));
      C.S[p] += a * (same ? F.S[i] : F.SV[i]);
      C.SV[p] += a * (same ? F.SV[i] : F.S[i]);
      area[p] += a;
    }
    for (size_t p = 0; p < C.Size(); ++p) {
      C.S[p] = area[p] > 0.f ? C.S[p] / area[p] : iSpacing;
      C.SV[p] = area[p] > 0.f ? C.SV[p] / area[p] : iSpacing;
    }
  }
}

double LatticeSquares(const Level& iFinest) {
  double squares = 0.0;
  for (size_t i = 0; i < iFinest.Size(); ++i) squares += double(iFinest.A[i]) / (double(iFinest.S[i]) * iFinest.SpacingV(i));
  return squares;
}

bool AwayFromResultPoints(const Level& iFinest, const QVRFieldRemesherResult& iResult, float iSpacing) {
  if (iResult.Points.empty()) return iFinest.Size() > 0;
  // The points in cells of the largest reach, each vertex looking into the 27 cells around its own.
  const float cell = kFarShare * iSpacing;
  if (!(cell > 0.f)) return false;
  Vec3 low = iResult.Points.front();
  for (const Vec3& p : iResult.Points) low = low.cwiseMin(p);
  for (size_t v = 0; v < iFinest.Size(); ++v) low = low.cwiseMin(iFinest.V[v]);
  const GridCells grid(cell, low);
  auto cellOf = [&](const Vec3& p) { return grid.Of(p); };
  auto key = [](const Eigen::Vector3i& c) { return GridCells::Key(c); };
  std::vector<std::pair<uint64_t, uint32_t>> cells(iResult.Points.size());
  for (uint32_t i = 0; i < cells.size(); ++i) cells[i] = {key(cellOf(iResult.Points[i])), i};
  std::sort(cells.begin(), cells.end());
  std::atomic<bool> away{false};
  tbb::parallel_for(size_t(0), iFinest.Size(), [&](size_t v) {
    if (away) return;
    const Vec3& p = iFinest.V[v];
    const float reach = kFarShare * std::max(iFinest.S[v], iFinest.SpacingV(v));
    const Eigen::Vector3i c = cellOf(p);
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) {
          const uint64_t k = key(c + Eigen::Vector3i(dx, dy, dz));
          for (auto it = std::lower_bound(cells.begin(), cells.end(), std::make_pair(k, 0u));
               it != cells.end() && it->first == k; ++it)
            if ((iResult.Points[it->second] - p).squaredNorm() <= reach * reach) return;
        }
    away = true;
  });
  return away;
}

std::vector<float> DistanceToResult(const std::vector<Vec3>& iPoints, const QVRFieldRemesherResult& iResult,
                                    size_t iComponents) {
  // Components of the polygons, joined through their corners; the largest iComponents are kept.
  const size_t faces = iResult.NumFaces();
  const uint32_t points = static_cast<uint32_t>(iResult.Points.size());
  PointPieces pieces(points);
  auto find = [&](uint32_t x) { return pieces.Find(x); };
  for (size_t f = 0; f < faces; ++f)
    for (uint32_t k = iResult.FaceStart[f] + 1; k < iResult.FaceStart[f + 1]; ++k)
      pieces.Join(iResult.FaceCorners[iResult.FaceStart[f]], iResult.FaceCorners[k]);
  std::vector<uint32_t> size(points, 0);
  for (size_t f = 0; f < faces; ++f)
    if (iResult.FaceStart[f + 1] > iResult.FaceStart[f]) ++size[find(iResult.FaceCorners[iResult.FaceStart[f]])];
  std::vector<uint32_t> order;
  for (uint32_t r = 0; r < points; ++r)
    if (size[r] > 0) order.push_back(r);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return size[a] > size[b]; });
  std::vector<char> kept(points, 0);
  for (size_t k = 0; k < order.size() && k < iComponents; ++k) kept[order[k]] = 1;
  auto keptFace = [&](size_t f) {
    return iResult.FaceStart[f + 1] - iResult.FaceStart[f] >= 3 && kept[find(iResult.FaceCorners[iResult.FaceStart[f]])];
  };
  size_t triangles = 0;
  for (size_t f = 0; f < faces; ++f)
    if (keptFace(f)) triangles += iResult.FaceStart[f + 1] - iResult.FaceStart[f] - 2;
  std::vector<float> distance(iPoints.size(), kInf);
  if (triangles == 0) return distance;
  QVRRemeshFaceMatrix F(3, Eigen::Index(triangles));
  Eigen::Index t = 0;
  for (size_t f = 0; f < faces; ++f)
    for (uint32_t k = iResult.FaceStart[f] + 1; keptFace(f) && k + 1 < iResult.FaceStart[f + 1]; ++k, ++t) {
      F(0, t) = iResult.FaceCorners[iResult.FaceStart[f]];
      F(1, t) = iResult.FaceCorners[k];
      F(2, t) = iResult.FaceCorners[k + 1];
    }
  QVRRemeshVertexMatrix V(3, Eigen::Index(iResult.Points.size()));
  for (size_t p = 0; p < iResult.Points.size(); ++p) V.col(Eigen::Index(p)) = iResult.Points[p];
  const TriangleTree tree(F, V);
  tbb::parallel_for(size_t(0), iPoints.size(),
                    [&](size_t i) { distance[i] = std::sqrt(tree.NearestSquared(iPoints[i], kInf)); });
  return distance;
}

float DistanceFromResult(const QVRRemeshFaceMatrix& iF, const QVRRemeshVertexMatrix& iV,
                         const QVRFieldRemesherResult& iResult) {
  std::vector<Vec3> points = iResult.Points;
  for (size_t f = 0; f < iResult.NumFaces(); ++f) {
    const uint32_t b = iResult.FaceStart[f], e = iResult.FaceStart[f + 1];
    if (e == b) continue;
    Vec3 centre = Vec3::Zero();
    for (uint32_t k = b; k < e; ++k) {
      const Vec3 &p = iResult.Points[iResult.FaceCorners[k]], &q = iResult.Points[iResult.FaceCorners[k + 1 < e ? k + 1 : b]];
      centre += p;
      points.push_back(0.5f * (p + q));
    }
    points.push_back(centre / float(e - b));
  }
  if (iF.cols() == 0) return points.empty() ? 0.f : kInf;
  const TriangleTree tree(iF, iV);
  std::vector<float> distance(points.size(), 0.f);
  tbb::parallel_for(size_t(0), points.size(), [&](size_t i) { distance[i] = tree.NearestSquared(points[i], kInf); });
  return std::sqrt(distance.empty() ? 0.f : *std::max_element(distance.begin(), distance.end()));
}

bool RefineWhereFar(const Level& iFinest, const std::vector<float>& iDistance, std::vector<float>& ioRefine) {
  const size_t n = iFinest.Size();
  if (iDistance.size() != n) return false;
  double area = 0.0, sum = 0.0;
  for (size_t i = 0; i < n; ++i) {
    if (!std::isfinite(iDistance[i])) return false;
    area += iFinest.A[i];
    sum += double(iFinest.A[i]) * iDistance[i];
  }
  const float mean = area > 0.0 ? float(sum / area) : 0.f;
  // A far vertex shrinks the spacing, by the share of its distance that a lattice of its spacing
  // would leave, over the part around it as wide as its distance: the part that is missing.
  using Item = std::pair<float, uint32_t>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
  std::vector<float> key(n, kInf), factor(n, 1.f);
  for (uint32_t i = 0; i < n; ++i) {
    const float far = std::max(kFarShare * iFinest.S[i], kFarPerMean * mean);
    if (!(iDistance[i] > far)) continue;
    key[i] = -kFarReach * iDistance[i];
    factor[i] = std::max(far / iDistance[i], kLeastRefine);
    queue.push({key[i], i});
  }
  if (queue.empty()) return false;
  while (!queue.empty()) {
    const auto [d, i] = queue.top();
    queue.pop();
    if (d > key[i]) continue;
    for (uint32_t k = iFinest.AdjStart[i]; k < iFinest.AdjStart[i + 1]; ++k) {
      const uint32_t j = iFinest.AdjIdx[k];
      const float e = d + (iFinest.V[j] - iFinest.V[i]).norm();
      if (e < 0.f && e < key[j]) key[j] = e, factor[j] = std::min(factor[j], factor[i]), queue.push({e, j});
    }
  }
  if (ioRefine.size() != n) ioRefine.assign(n, 1.f);
  for (size_t i = 0; i < n; ++i) ioRefine[i] = std::max(ioRefine[i] * factor[i], kLeastRefine);
  return true;
}

}  // namespace QVRFieldCore
