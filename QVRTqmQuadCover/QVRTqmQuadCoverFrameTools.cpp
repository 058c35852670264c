/*
 * Turns vertex curvature directions into one pair of in-plane directions per triangle, with two
 * curvature weights. The vertex pairs at a triangle's corners are merged into a first frame, then
 * one pass replaces it by a merge of the three neighbours' frames. Both steps use the same merging
 * routine, which treats a direction and its opposite, and the two directions of a pair, as
 * interchangeable.
 */
#include "QVRTqmQuadCoverTools.h"

#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"

#include <cmath>

QVRTqmQuadCoverFrameTools::QVRTqmQuadCoverFrameTools(QVRGeoFactory* factory, QVRIPolyMesh* mesh)
    : m_mesh(mesh), m_factory(factory), m_neighbourhood(QVRTqmQuadCoverNeighbourhood::Make(mesh)) {}

namespace {
struct Frame {
  QVRMathVector d1, d2;
};

QVRMathVector Normalized(QVRMathVector v) {
  v.Normalize();
  return v;
}

QVRMathVector InPlane(const QVRMathVector& x, const QVRMathVector& n) {
  // Dividing by n.n lets n have any non-zero length; a zero n returns x unchanged.
  const double nn = n.Dot(n);
  return nn > 0.0 ? x - n * (x.Dot(n) / nn) : x;
}

// The frame of a triangle from three direction pairs: the most coherent choice of one of +-X1,
// +-X2 per pair, its mean taking the role (first or second direction) of the averages it is
// closest to.
Frame FrameOfTriple(const Frame in[3], const QVRMathVector& n) {
  // These plain averages serve to decide the role and sign of the merged direction, not its line.
  const QVRMathVector avg1 = Normalized((in[0].d1 + in[1].d1 + in[2].d1) / 3.0);
  const QVRMathVector avg2 = Normalized((in[0].d2 + in[1].d2 + in[2].d2) / 3.0);
  QVRMathVector cand[3][4];
  for (int i = 0; i < 3; ++i) {
    cand[i][0] = in[i].d1; cand[i][1] = -in[i].d1; cand[i][2] = in[i].d2; cand[i][3] = -in[i].d2;
  }
  double best = -1e20;
  QVRMathVector a, b, c;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) {
        // The sum of three pairwise cosines reaches 3 when unit candidates coincide. First
        // directions x, -x, x select +, -, + and score 3. Negating a whole triple scores the same,
        // so the sign is settled afterwards against the averages.
        const double score = cand[0][i].Dot(cand[1][j]) + cand[2][k].Dot(cand[1][j]) + cand[2][k].Dot(cand[0][i]);
        if (score > best) {
          best = score; a = cand[0][i]; b = cand[1][j]; c = cand[2][k];
        }
      }
  const QVRMathVector m = Normalized((a + b + c) / 3.0);
  double theta1 = m.GetAngleTo(avg1), s1 = 1.0;
  // Directions are compared as lines: 170 degrees becomes 10 degrees with a sign of -1.
  if (theta1 > (0.5 * QVRPI)) { theta1 = QVRPI - theta1; s1 = -1.0; }
  double theta2 = m.GetAngleTo(avg2), s2 = 1.0;
  if (theta2 > (0.5 * QVRPI)) { theta2 = QVRPI - theta2; s2 = -1.0; }
  Frame f;
  // The closer average names the role, a tie going to the first direction. Both branches yield d1,
  // d2 and n in right-handed order.
  if (theta2 < theta1) {
    f.d2 = Normalized(InPlane(m * s2, n));
    f.d1 = Normalized(f.d2.Cross(n));
  } else {
    f.d1 = Normalized(InPlane(m * s1, n));
    f.d2 = Normalized(n.Cross(f.d1));
  }
  return f;
}
}  // namespace

void QVRTqmQuadCoverFrameTools::ComputeCurvatureFrames(const std::vector<QVRMathVector>& normals,
                                                       std::vector<QVRMathVector>& frame1,
                                                       std::vector<QVRMathVector>& frame2,
                                                       std::vector<double>& weight1, std::vector<double>& weight2) {
  if (!m_mesh || !m_neighbourhood) return;
  const int nv = m_neighbourhood->GetNbVertices(), nt = m_neighbourhood->GetNbTriangles();
  // One normal per triangle is required; on a mismatch the output vectors are left untouched.
  if (static_cast<int>(normals.size()) != nt) return;
  std::vector<Frame> vd(nv);
  std::vector<double> k1(nv, 0.0), k2(nv, 0.0);
  {
    QVRTqmQuadCoverCurvature curvature(m_factory, m_mesh);
    // Evaluating the whole mesh first makes the per-vertex calls below plain lookups.
    curvature.EvalAllCurvatureDirections();
    for (int v = 1; v <= nv; ++v) {
      double a = 0.0, b = 0.0;
      QVRMathVector d1, d2;
      // A failed vertex keeps zero curvatures, which still enter the means over three corners.
      if (curvature.EvalVertexCurvatureDirection(v, a, b, d1, d2) != 0) continue;
      vd[v - 1].d1 = Normalized(d1); vd[v - 1].d2 = Normalized(d2);
      k1[v - 1] = a; k2[v - 1] = b;
    }
  }
  std::vector<Frame> tf(nt);
  weight1.assign(nt, 0.0);
  weight2.assign(nt, 0.0);
  for (int t = 1; t <= nt; ++t) {
    int c[3];
    if (!m_neighbourhood->GetCorners(t, c)) continue;
    const Frame in[3] = {vd[c[0] - 1], vd[c[1] - 1], vd[c[2] - 1]};
    tf[t - 1] = FrameOfTriple(in, normals[t - 1]);
    weight1[t - 1] = (k1[c[0] - 1] + k1[c[1] - 1] + k1[c[2] - 1]) / 3.0;
    weight2[t - 1] = (k2[c[0] - 1] + k2[c[1] - 1] + k2[c[2] - 1]) / 3.0;
  }
  // One averaging pass over the triangles with three neighbours, from the frames above.
  std::vector<Frame> averaged = tf;
  for (int t = 1; t <= nt; ++t) {
    const int* across = m_neighbourhood->GetNeighbourTriangles(t);
    // Triangles on a border keep their first frame. Reading from tf and writing to averaged makes
    // the result independent of triangle order.
    if (!across[0] || !across[1] || !across[2]) continue;
    const Frame in[3] = {tf[across[0] - 1], tf[across[1] - 1], tf[across[2] - 1]};
    averaged[t - 1] = FrameOfTriple(in, normals[t - 1]);
  }
  frame1.resize(nt);
  frame2.resize(nt);
  for (int t = 0; t < nt; ++t) {
    frame1[t] = averaged[t].d1;
    frame2[t] = averaged[t].d2;
  }
}
