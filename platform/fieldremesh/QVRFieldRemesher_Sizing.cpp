#include "QVRFieldRemesherCore.h"

#include <tbb/parallel_for.h>

#include <algorithm>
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
    for (uint32_t f = 0; f < m; ++f) m_centre[f] = (iV.col(iF(0, f)) + iV.col(iF(1, f)) + iV.col(iF(2, f))) / 3.f;
    m_nodes.reserve(4 * (size_t(m) / kLeaf + 1));
    m_nodes.resize(1);
    Build(0, 0, m);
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

  // Node iNode over the triangles [iBegin, iEnd) of the order; the two children of an inner node
  // sit next to each other.
  void Build(uint32_t iNode, uint32_t iBegin, uint32_t iEnd) {
    Vec3 lo = Vec3::Constant(kInf), hi = Vec3::Constant(-kInf), clo = lo, chi = hi;
    for (uint32_t k = iBegin; k < iEnd; ++k) {
      const uint32_t f = m_order[k];
      for (int c = 0; c < 3; ++c) {
        lo = lo.cwiseMin(Vec3(m_V.col(m_F(c, f))));
        hi = hi.cwiseMax(Vec3(m_V.col(m_F(c, f))));
      }
      clo = clo.cwiseMin(m_centre[f]);
      chi = chi.cwiseMax(m_centre[f]);
    }
    m_nodes[iNode].Lo = lo;
    m_nodes[iNode].Hi = hi;
    if (iEnd - iBegin <= kLeaf) {
      m_nodes[iNode].First = iBegin;
      m_nodes[iNode].Count = iEnd - iBegin;
      return;
    }
    int axis = 0;
    (chi - clo).maxCoeff(&axis);
    const uint32_t mid = iBegin + (iEnd - iBegin) / 2;
    std::nth_element(m_order.begin() + iBegin, m_order.begin() + mid, m_order.begin() + iEnd, [&](uint32_t x, uint32_t y) {
      const float a = m_centre[x][axis], b = m_centre[y][axis];
      return a != b ? a < b : x < y;
    });
    const uint32_t children = uint32_t(m_nodes.size());
    m_nodes.resize(m_nodes.size() + 2);
    m_nodes[iNode].First = children;
    Build(children, iBegin, mid);
    Build(children + 1, mid, iEnd);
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

void SetScales(std::vector<Level>& ioLevels, const std::vector<float>& iThickness, float iSpacing) {
  Level& L = ioLevels.front();
  const uint32_t n = uint32_t(L.Size());
  for (Level& level : ioLevels) level.S.assign(level.Size(), iSpacing);
  bool thin = false;
  if (iThickness.size() == n) {
    using Item = std::pair<float, uint32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
    // A shape thin everywhere keeps the spacing asked where it is thickest.
    float thickest = 0.f;
    for (uint32_t i = 0; i < n; ++i) thickest = std::max(thickest, std::min(kSpacingPerThickness * iThickness[i], iSpacing));
    const float stretch = thickest > 0.f ? iSpacing / thickest : 1.f;
    for (uint32_t i = 0; i < n; ++i) {
      const float s = stretch * kSpacingPerThickness * iThickness[i];
      if (s >= kThinShare * iSpacing) continue;
      L.S[i] = std::max(s, kSmallestScale * iSpacing);
      queue.push({L.S[i], i});
      thin = true;
    }
    // Graded: the spacing grows by at most kScaleGradient per unit of length along the edges.
    while (!queue.empty()) {
      const auto [s, i] = queue.top();
      queue.pop();
      if (s > L.S[i]) continue;
      for (uint32_t k = L.AdjStart[i]; k < L.AdjStart[i + 1]; ++k) {
        const uint32_t j = L.AdjIdx[k];
        const float t = s + kScaleGradient * (L.V[j] - L.V[i]).norm();
        if (t < L.S[j]) L.S[j] = t, queue.push({t, j});
      }
    }
  }
  // Coarser levels: the mean over the area of each cluster.
  for (size_t l = 1; thin && l < ioLevels.size(); ++l) {
    const Level& F = ioLevels[l - 1];
    Level& C = ioLevels[l];
    std::vector<float> area(C.Size(), 0.f);
    C.S.assign(C.Size(), 0.f);
    for (size_t i = 0; i < F.Size(); ++i) {
      const float a = std::max(F.A[i], 1e-30f);
      C.S[F.Parent[i]] += a * F.S[i];
      area[F.Parent[i]] += a;
    }
    for (size_t p = 0; p < C.Size(); ++p) C.S[p] = area[p] > 0.f ? C.S[p] / area[p] : iSpacing;
  }
}

}  // namespace QVRFieldCore
