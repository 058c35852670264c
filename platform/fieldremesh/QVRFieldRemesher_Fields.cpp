#include "QVRFieldRemesherCore.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace QVRFieldCore {

namespace {

// Deterministic pseudo-random unit value in [-1, 1) of an index.
float Hashed(uint32_t i, uint32_t salt) {
  uint64_t x = (uint64_t(i) << 32) ^ (salt * 0x9E3779B97F4A7C15ull);
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdull;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ull;
  x ^= x >> 33;
  return float(x >> 40) / float(1 << 23) - 1.f;
}

Vec3 Tangent(const Vec3& v, const Vec3& n) {
  const Vec3 t = v - n * n.dot(v);
  const float l = t.norm();
  if (l > 1e-12f) return t / l;
  const Vec3 a = std::abs(n.x()) < 0.9f ? Vec3::UnitX() : Vec3::UnitY();
  return (a - n * n.dot(a)).normalized();
}

// Rotation of v taking the unit vector from onto the unit vector to (about their common normal).
Vec3 RotateVectorInto(const Vec3& v, const Vec3& from, const Vec3& to) {
  const float c = from.dot(to);
  if (c > 1.f - 1e-6f) return v;
  Vec3 axis = from.cross(to);
  const float s = axis.norm();
  if (s < 1e-12f) return v;
  axis /= s;
  return v * c + axis.cross(v) * s + axis * axis.dot(v) * (1.f - c);
}

// Representatives of two 4-RoSy directions, chosen among their quarter turns to agree most.
void CompatOrientationExtrinsic(const Vec3& q0, const Vec3& n0, const Vec3& q1, const Vec3& n1,
                                Vec3& oA, Vec3& oB) {
  const Vec3 A[2] = {q0, n0.cross(q0)};
  const Vec3 B[2] = {q1, n1.cross(q1)};
  float best = -1.f;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      const float score = std::abs(A[i].dot(B[j]));
      if (score > best) {
        best = score;
        oA = A[i];
        oB = A[i].dot(B[j]) < 0.f ? Vec3(-B[j]) : B[j];
      }
    }
}

// Neighbour's direction carried into the tangent plane of n0, then its quarter turn nearest to q0.
Vec3 CompatOrientationIntrinsic(const Vec3& q0, const Vec3& n0, const Vec3& q1, const Vec3& n1) {
  const Vec3 r = RotateVectorInto(q1, n1, n0);
  const Vec3 t = n0.cross(r);
  const float a = q0.dot(r), b = q0.dot(t);
  if (std::abs(a) >= std::abs(b)) return a >= 0.f ? r : Vec3(-r);
  return b >= 0.f ? t : Vec3(-t);
}

// Point of the two tangent planes nearest to both vertices.
Vec3 MiddlePoint(const Vec3& p0, const Vec3& n0, const Vec3& p1, const Vec3& n1) {
  const float n0p0 = n0.dot(p0), n0p1 = n0.dot(p1), n1p0 = n1.dot(p0), n1p1 = n1.dot(p1);
  const float c = n0.dot(n1);
  const float denom = 1.f / (1.f - c * c + 1e-4f);
  const float l0 = 2.f * (n0p1 - n0p0 - c * (n1p0 - n1p1)) * denom;
  const float l1 = 2.f * (n1p0 - n1p1 - c * (n0p1 - n0p0)) * denom;
  return 0.5f * (p0 + p1) - 0.25f * (n0 * l0 + n1 * l1);
}

Vec3 LatticeFloor(const Vec3& o, const Vec3& q, const Vec3& n, const Vec3& p, float su, float sv) {
  const Vec3 t = n.cross(q);
  const Vec3 d = p - o;
  return o + q * (std::floor(q.dot(d) * (1.f / su)) * su) + t * (std::floor(t.dot(d) * (1.f / sv)) * sv);
}

// a steps along q and b along t of a lattice of steps su, sv (the same when not Anisotropic).
template <bool Anisotropic>
Vec3 Step(const Vec3& q, const Vec3& t, float a, float b, float su, float sv) {
  if (!Anisotropic || su == sv) return (q * a + t * b) * su;
  return q * (a * su) + t * (b * sv);
}

// Lattice points of the two vertices, one corner each around the middle point, nearest together;
// each lattice has the steps of its own vertex (su along q, sv along n x q). With d the gap of the
// two floors and u the four steps (q0 su0, t0 sv0, -q1 su1, -t1 sv1), the squared distance of
// corners (i0, i1, j0, j1) is |d|^2 + sum of b_k (2 d.u_k + |u_k|^2) + 2 sum of b_k b_l u_k.u_l,
// and q0.t0 = q1.t1 = 0: the sixteen pairs are scored from eight dot products.
template <bool Anisotropic>
void CompatPosition(const Vec3& p0, const Vec3& n0, const Vec3& q0, const Vec3& o0, float su0, float sv0,
                    const Vec3& p1, const Vec3& n1, const Vec3& q1, const Vec3& o1, float su1, float sv1, Vec3& oA,
                    Vec3& oB) {
  if (!Anisotropic) sv0 = su0, sv1 = su1;  // the products of equal steps computed once
  const Vec3 t0 = n0.cross(q0), t1 = n1.cross(q1);
  const Vec3 middle = MiddlePoint(p0, n0, p1, n1);
  const Vec3 f0 = LatticeFloor(o0, q0, n0, middle, su0, sv0);
  const Vec3 f1 = LatticeFloor(o1, q1, n1, middle, su1, sv1);
  const Vec3 d = f0 - f1;
  const float lin[4] = {2.f * su0 * d.dot(q0) + su0 * su0, 2.f * sv0 * d.dot(t0) + sv0 * sv0,
                        -2.f * su1 * d.dot(q1) + su1 * su1, -2.f * sv1 * d.dot(t1) + sv1 * sv1};
  const float qq = -2.f * su0 * su1 * q0.dot(q1), qt = -2.f * su0 * sv1 * q0.dot(t1),
              tq = -2.f * sv0 * su1 * t0.dot(q1), tt = -2.f * sv0 * sv1 * t0.dot(t1);
  float best = std::numeric_limits<float>::infinity();
  int bestI = 0, bestJ = 0;
  for (int i = 0; i < 4; ++i) {
    const float a0 = float(i & 1), a1 = float((i & 2) >> 1);
    const float own = a0 * lin[0] + a1 * lin[1];
    const float withQ = a0 * qq + a1 * tq, withT = a0 * qt + a1 * tt;
    for (int j = 0; j < 4; ++j) {
      const float b0 = float(j & 1), b1 = float((j & 2) >> 1);
      const float e = own + b0 * (lin[2] + withQ) + b1 * (lin[3] + withT);
      if (e < best) best = e, bestI = i, bestJ = j;
    }
  }
  oA = f0 + Step<Anisotropic>(q0, t0, float(bestI & 1), float((bestI & 2) >> 1), su0, sv0);
  oB = f1 + Step<Anisotropic>(q1, t1, float(bestJ & 1), float((bestJ & 2) >> 1), su1, sv1);
}

Vec3 LatticeRound(const Vec3& o, const Vec3& q, const Vec3& n, const Vec3& p, float su, float sv) {
  const Vec3 t = n.cross(q);
  const Vec3 d = p - o;
  return o + q * (std::round(q.dot(d) * (1.f / su)) * su) + t * (std::round(t.dot(d) * (1.f / sv)) * sv);
}

template <typename Update>
void Sweep(const Level& iLevel, const Update& iUpdate) {
  // A small level costs less than the start of its parallel loops; colour by colour, the order of the
  // updates does not change the result. Chunks of a few dozen vertices let the mid-sized levels use
  // every thread.
  if (iLevel.Size() < 2048) {
    for (uint32_t k = 0; k < iLevel.PhaseVertices.size(); ++k) iUpdate(iLevel.PhaseVertices[k]);
    return;
  }
  for (size_t c = 0; c + 1 < iLevel.PhaseStart.size(); ++c)
    tbb::parallel_for(tbb::blocked_range<uint32_t>(iLevel.PhaseStart[c], iLevel.PhaseStart[c + 1], 64),
                      [&](const tbb::blocked_range<uint32_t>& r) {
                        for (uint32_t k = r.begin(); k != r.end(); ++k) iUpdate(iLevel.PhaseVertices[k]);
                      });
}

void SmoothOrientations(Level& L, bool iExtrinsic, int iSweeps) {
  for (int it = 0; it < iSweeps; ++it)
    Sweep(L, [&](uint32_t i) {
      const Vec3 n = L.N[i];
      if (L.Kind[i] != kFree) {
        L.Q[i] = Tangent(L.CDir[i], n);
        return;
      }
      Vec3 sum = L.Q[i];
      float weight = 0.f;
      for (uint32_t k = L.AdjStart[i]; k < L.AdjStart[i + 1]; ++k) {
        const uint32_t j = L.AdjIdx[k];
        const float w = L.Weight(k);
        Vec3 a = Vec3::Zero(), b = Vec3::Zero();
        if (iExtrinsic) {
          CompatOrientationExtrinsic(sum, n, L.Q[j], L.N[j], a, b);
        } else {
          a = sum;
          b = CompatOrientationIntrinsic(sum, n, L.Q[j], L.N[j]);
        }
        sum = a * weight + b * w;
        sum -= n * n.dot(sum);
        weight += w;
        const float l = sum.norm();
        if (l > 1e-20f) sum /= l;
      }
      L.Q[i] = Tangent(sum, n);
    });
}

template <bool Anisotropic>
void SmoothPositions(Level& L, bool iExtrinsic, int iSweeps) {
  for (int it = 0; it < iSweeps; ++it)
    Sweep(L, [&](uint32_t i) {
      const Vec3 n = L.N[i], q = L.Q[i], v = L.V[i];
      const float s = L.S[i], sv = Anisotropic ? L.SV[i] : s, inv = 1.f / s;
      if (L.Kind[i] == kPoint) {
        L.O[i] = L.CPos[i] - n * n.dot(L.CPos[i] - v);
        return;
      }
      Vec3 sum = L.O[i];
      float weight = 0.f;
      for (uint32_t k = L.AdjStart[i]; k < L.AdjStart[i + 1]; ++k) {
        const uint32_t j = L.AdjIdx[k];
        const float w = L.Weight(k);
        Vec3 a = Vec3::Zero(), b = Vec3::Zero();
        if (iExtrinsic) {
          CompatPosition<Anisotropic>(v, n, q, sum, s, sv, L.V[j], L.N[j], L.Q[j], L.O[j], L.S[j], Anisotropic ? L.SV[j] : L.S[j], a, b);
        } else {
          // The neighbour's vertex, frame and lattice point unfolded into the tangent plane of i.
          const Vec3 e = L.V[j] - v;
          const Vec3 et = e - n * n.dot(e);
          const Vec3 pj = v + (et.norm() > 1e-20f ? Vec3(et * (e.norm() / et.norm())) : et);
          const Vec3 qj = Tangent(RotateVectorInto(L.Q[j], L.N[j], n), n);
          const Vec3 oj = pj + RotateVectorInto(L.O[j] - L.V[j], L.N[j], n);
          CompatPosition<Anisotropic>(v, n, q, sum, s, sv, pj, n, qj, oj, L.S[j], Anisotropic ? L.SV[j] : L.S[j], a, b);
        }
        sum = (a * weight + b * w) / (weight + w);
        weight += w;
        sum -= n * n.dot(sum - v);
      }
      if (L.Kind[i] == kLine) {
        const Vec3 d = Tangent(L.CDir[i], n);
        const Vec3 base = L.CPos[i] - n * n.dot(L.CPos[i] - v);
        sum = base + d * d.dot(sum - base);
        L.O[i] = sum + d * (std::round(d.dot(v - sum) * inv) * s);
        return;
      }
      L.O[i] = LatticeRound(sum, q, n, v, s, sv);
    });
}

}  // namespace

void SolveOrientations(std::vector<Level>& ioLevels, bool iExtrinsic, int iSweeps) {
  Level& coarsest = ioLevels.back();
  coarsest.Q.resize(coarsest.Size());
  for (uint32_t i = 0; i < coarsest.Size(); ++i)
    coarsest.Q[i] = Tangent(Vec3(Hashed(i, 1), Hashed(i, 2), Hashed(i, 3)), coarsest.N[i]);
  for (size_t l = ioLevels.size(); l-- > 0;) {
    Level& L = ioLevels[l];
    if (l + 1 < ioLevels.size()) {
      const Level& C = ioLevels[l + 1];
      L.Q.resize(L.Size());
      tbb::parallel_for(size_t(0), L.Size(), [&](size_t i) { L.Q[i] = Tangent(C.Q[L.Parent[i]], L.N[i]); });
    }
    // Coarse levels are cheap and set the singularities: they get more sweeps.
    SmoothOrientations(L, iExtrinsic, 10 * L.Size() < ioLevels.front().Size() ? 4 * iSweeps : iSweeps);
  }
}

std::vector<uint8_t> OrientationIndices(const QVRRemeshFaceMatrix& iF, const Level& iFinest) {
  const Level& L = iFinest;
  std::vector<uint8_t> index(size_t(iF.cols()), 0);
  tbb::parallel_for(Eigen::Index(0), iF.cols(), [&](Eigen::Index f) {
    int turns = 0;
    for (int k = 0; k < 3; ++k) {
      const uint32_t a = iF(k, f), b = iF((k + 1) % 3, f);
      const Vec3 qa = L.Q[a], qb = L.Q[b], tb = L.N[b].cross(qb);
      const float c = qa.dot(qb), s = qa.dot(tb);
      // The quarter turn of b's representative nearest to a's.
      turns += std::abs(c) >= std::abs(s) ? (c >= 0.f ? 0 : 2) : (s >= 0.f ? 1 : 3);
    }
    index[size_t(f)] = uint8_t(turns % 4);
  });
  return index;
}

void SolvePositions(std::vector<Level>& ioLevels, bool iExtrinsic, int iSweeps) {
  Level& coarsest = ioLevels.back();
  coarsest.O.resize(coarsest.Size());
  for (uint32_t i = 0; i < coarsest.Size(); ++i) {
    const Vec3 n = coarsest.N[i], q = coarsest.Q[i], t = n.cross(q);
    coarsest.O[i] = coarsest.V[i] + (q * Hashed(i, 4) + t * Hashed(i, 5)) * (0.5f * coarsest.S[i]);
  }
  for (size_t l = ioLevels.size(); l-- > 0;) {
    Level& L = ioLevels[l];
    if (l + 1 < ioLevels.size()) {
      const Level& C = ioLevels[l + 1];
      L.O.resize(L.Size());
      tbb::parallel_for(size_t(0), L.Size(), [&](size_t i) {
        const Vec3 o = C.O[L.Parent[i]];
        L.O[i] = o - L.N[i] * L.N[i].dot(o - L.V[i]);
      });
    }
    if (L.SV.empty()) SmoothPositions<false>(L, iExtrinsic, iSweeps);
    else SmoothPositions<true>(L, iExtrinsic, iSweeps);
  }
}

}  // namespace QVRFieldCore

