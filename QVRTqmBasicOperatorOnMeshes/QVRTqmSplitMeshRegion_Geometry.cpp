/*
 * Computes the directions that guide patch growth: cached curvature at the vertices, a tangent
 * frame on each triangle, and averages of these around a triangle. ComputeFrameField turns the
 * curvature directions at a triangle's corners into one frame, then evens it out once with the
 * frames of its neighbours. It reads m_smoothedNormals, which has to be filled for all triangles
 * beforehand, and ComputeLocalDirection in turn reads the frames it leaves. The small walks around
 * a triangle or a vertex return lists without duplicates.
 */
#include "QVRTqmSplitMeshRegionImpl.h"

#include "QVRTqmBasicOpsPrint.h"
#include "QVRTqmCurvatureOperator.h"

#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRPolyGeoUtil.h"


namespace {


QVRMathVector Unit(QVRMathVector v) {
  v.Normalize();
  return v;
}

/// Tangent frame of a triangle from the first (d) and second (e) directions at three places and the
/// triangle's normal: the sign choice that aligns the three best gives a mean direction M, which is
/// put in the tangent plane and taken as the first or the second direction, whichever of the mean
/// first and mean second directions it is closer to.
void FrameFrom(const QVRMathVector d[3], const QVRMathVector e[3], const QVRMathVector& normal, QVRMathVector& first,
               QVRMathVector& second) {
  const QVRMathVector d1 = Unit((d[0] + d[1] + d[2]) / 3.0);
  const QVRMathVector d2 = Unit((e[0] + e[1] + e[2]) / 3.0);
  // A curvature direction has no sign, and first and second may trade places between neighbouring
  // corners. Each place therefore offers four candidates, and the 64 combinations are tried for
  // the one that agrees best.
  QVRMathVector candidates[3][4];
  for (int x = 0; x < 3; ++x) {
    candidates[x][0] = d[x];
    candidates[x][1] = -d[x];
    candidates[x][2] = e[x];
    candidates[x][3] = -e[x];
  }
  double best = -1e20;
  QVRMathVector a, b, c;
  for (const QVRMathVector& ca : candidates[0])
    for (const QVRMathVector& cb : candidates[1])
      for (const QVRMathVector& cc : candidates[2]) {
        // Three aligned unit vectors score 3. Turning all three round scores the same, and the
        // strict comparison keeps the combination met first, so the sign follows d[0] or e[0].
        const double score = ca.Dot(cb) + cb.Dot(cc) + ca.Dot(cc);
        if (score > best) {
          best = score;
          a = ca;
          b = cb;
          c = cc;
        }
      }
  const QVRMathVector m = Unit((a + b + c) / 3.0);
  // Angles are folded to at most 90 degrees since only the axis matters: 150 degrees to d1 becomes
  // 30 with s1 = -1, and M is later turned to point the way d1 does.
  double alpha1 = m.GetAngleTo(d1), s1 = 1.0;
  if (alpha1 > QVRPI / 2) {
    alpha1 = QVRPI - alpha1;
    s1 = -1.0;
  }
  double alpha2 = m.GetAngleTo(d2), s2 = 1.0;
  if (alpha2 > QVRPI / 2) {
    alpha2 = QVRPI - alpha2;
    s2 = -1.0;
  }
  // Dividing by nn removes the normal component even if the normal is not of unit length; a zero
  // normal leaves the vector unprojected.
  const double nn = normal.Dot(normal);
  auto tangent = [&](const QVRMathVector& v) {
    return Unit(nn > 0.0 ? v - normal * (normal.Dot(v) / nn) : v);
  };
  // Both branches order the cross product so that first, second and normal form a right-handed
  // frame.
  if (alpha2 < alpha1) {
    second = tangent(m * s2);
    first = Unit(second.Cross(normal));
  } else {
    first = tangent(m * s1);
    second = Unit(normal.Cross(first));
  }
  first.Normalize();
  second.Normalize();
}

}  // namespace

void QVRTqmSplitMeshRegion::Impl::EdgeNeighbours(int t, int n[3]) const {
  n[0] = n[1] = n[2] = 0;
  if (m_work) m_work->GetAdjacentTriangles(t, n);
}

void QVRTqmSplitMeshRegion::Impl::ComputeVertexCurvature(int v, double& k1, double& k2, QVRMathVector& d1,
                                                         QVRMathVector& d2) {
  // Entry 0 is unused because vertex numbers start at 1. On this path the four outputs keep
  // whatever the caller had in them.
  if (!m_curvature || v < 1 || v >= static_cast<int>(m_curvatures.size())) {
    QVRTqmBasicOpsAlwaysOut() << " ----------------- Pb CurvatureOper ou MapOnCurvatureVertices = NULL " << "\n";
    return;
  }
  Curvature& c = m_curvatures[v];
  // Neighbouring triangles ask for the same corners, so a vertex is evaluated on its first request
  // and then served from the cache.
  if (!c.known) {
    double dir1[3] = {0.0, 0.0, 0.0}, dir2[3] = {0.0, 0.0, 0.0}, normal[3] = {0.0, 0.0, 0.0};
    c.k1 = c.k2 = 0.0;
    m_curvature->GetCurvatures(v, c.k1, c.k2, dir1, dir2, normal, 1);
    c.d1 = QVRMathVector(dir1);
    c.d2 = QVRMathVector(dir2);
    c.known = true;
  }
  k1 = c.k1;
  k2 = c.k2;
  d1 = c.d1;
  d2 = c.d2;
}

const QVRMathVector& QVRTqmSplitMeshRegion::Impl::ComputeNormalTriangle(int t) { return m_normals.Get(t); }

QVRMathVector QVRTqmSplitMeshRegion::Impl::ComputeNormalWithNRings(int t, int rings) {
  return QVRTqmSplitRegions::NormalWithNRings(*m_work, t, rings, [this](int u) { return ComputeNormalTriangle(u); });
}

void QVRTqmSplitMeshRegion::Impl::ComputeFrameField() {
  if (!m_work || !m_geo) return;
  m_firstDirections.assign(m_nbTriangles, QVRMathVector());
  m_secondDirections.assign(m_nbTriangles, QVRMathVector());
  QVRMathVector d[3], e[3];
  double k1, k2;
  for (int t = 1; t <= m_nbTriangles; ++t) {
    int v[3] = {0, 0, 0};
    m_work->GetTriangle(t, v);
    for (int x = 0; x < 3; ++x) ComputeVertexCurvature(v[x], k1, k2, d[x], e[x]);
    FrameFrom(d, e, m_smoothedNormals[t - 1], m_firstDirections[t - 1], m_secondDirections[t - 1]);
  }
  // Alignment with the three neighbours, from the first pass only.
  std::vector<QVRMathVector> first = m_firstDirections, second = m_secondDirections;
  for (int t = 1; t <= m_nbTriangles; ++t) {
    int n[3];
    EdgeNeighbours(t, n);
    // A triangle with a free side lacks a neighbour and keeps its frame from the first pass.
    if (n[0] <= 0 || n[1] <= 0 || n[2] <= 0) continue;
    for (int x = 0; x < 3; ++x) {
      d[x] = m_firstDirections[n[x] - 1];
      e[x] = m_secondDirections[n[x] - 1];
    }
    FrameFrom(d, e, m_smoothedNormals[t - 1], first[t - 1], second[t - 1]);
  }
  m_firstDirections.swap(first);
  m_secondDirections.swap(second);
}

void QVRTqmSplitMeshRegion::Impl::ComputeStartList(int seed, QVRRawCollint& list) const {
  list.RemoveAll();
  if (!m_work || seed < 1 || seed > m_nbTriangles) return;
  list.Append(seed);
  int v[3] = {0, 0, 0};
  m_work->GetTriangle(seed, v);
  QVRRawCollint around;
  // The corners report shared triangles repeatedly, the seed three times, hence the Locate test.
  // With six triangles at each corner, 18 reports leave 13 entries, the seed first.
  for (int x : v) {
    m_work->GetTrianglesAroundVertex(x, around);
    for (int i = 1; i <= around.Size(); ++i)
      if (!list.Locate(around[i])) list.Append(around[i]);
  }
}

QVRMathVector QVRTqmSplitMeshRegion::Impl::ComputeLocalDirection(int t) const {
  QVRRawCollint list;
  ComputeStartList(t, list);
  QVRMathVector sum;
  for (int i = 1; i <= list.Size(); ++i) sum += m_firstDirections[list[i] - 1];
  if (list.Size() > 0) sum = sum / list.Size();
  return Unit(sum);
}

void QVRTqmSplitMeshRegion::Impl::GetTrianglesAndVerticesAroundVertex(int v, int rings, QVRRawCollint& vertices,
                                                                      QVRRawCollint& triangles) const {
  // A few rings around one vertex: the output lists serve as sets.
  vertices.RemoveAll();
  triangles.RemoveAll();
  if (!m_work) return;
  vertices.Append(v);
  std::vector<int> front{v}, next;
  QVRRawCollint around, ring;
  // Each ring expands only the vertices found by the one before. On a regular mesh with six
  // triangles per vertex, one ring gives 6 triangles and 7 vertices, two give 24 and 19.
  for (int r = 1; r <= rings; ++r) {
    ring.RemoveAll();
    for (int f : front) {
      m_work->GetTrianglesAroundVertex(f, around);
      for (int i = 1; i <= around.Size(); ++i) {
        if (!triangles.Locate(around[i])) triangles.Append(around[i]);
        ring.Append(around[i]);
      }
    }
    next.clear();
    for (int i = 1; i <= ring.Size(); ++i) {
      int c[3] = {0, 0, 0};
      m_work->GetTriangle(ring[i], c);
      for (int x : c)
        if (x >= 1 && x <= m_nbVertices && !vertices.Locate(x)) {
          vertices.Append(x);
          next.push_back(x);
        }
    }
    front.swap(next);
  }
}
