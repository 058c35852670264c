/*
 * Compares the direction pairs of adjacent triangles and finds the vertices around which they fail
 * to close up. ComputeRotations writes one block per triangle: slots 0 to 2 hold the neighbours, 3
 * to 5 the quarter-turn matches and 6 to 8 the angles. FindBranchPoints then sums the matches
 * around interior vertices, while the smoothing step reads the angles.
 */
#include "QVRTqmQuadCoverTools.h"

#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRMathTransformation.h"
#include "QVRPolyGeoUtil.h"
#include "QVRPolyTopoUtil.h"

#include <cmath>

QVRTqmQuadCoverMeshTools::QVRTqmQuadCoverMeshTools(QVRIPolyMesh* mesh)
    : m_mesh(mesh), m_neighbourhood(QVRTqmQuadCoverNeighbourhood::Make(mesh)) {
  if (!mesh) return;
  m_topoUtil = std::make_unique<QVRPolyTopoUtil>(mesh);
  m_geoUtil = std::make_unique<QVRPolyGeoUtil>(mesh);
}

QVRTqmQuadCoverMeshTools::~QVRTqmQuadCoverMeshTools() = default;

namespace {
// Signed angle from a to b about n (positive counter-clockwise seen from n).
double SignedAngle(const QVRMathVector& a, const QVRMathVector& b, const QVRMathVector& n) {
  double angle = a.GetAngleTo(b);
  // With a along x, b along y and n along z the result is -pi/2. The angle is thus a's heading
  // minus b's, the sign SmoothAngles needs when it adds it to the triangle's own rotation.
  if (std::fabs(a.Dot(b)) < 1.0 && a.Cross(b).Dot(n) > 0.0) angle = -angle;
  return angle;
}
}  // namespace

void ComputeMatching(const QVRMathVector& d1t, const QVRMathVector& /*d2t*/, const QVRMathVector& d1s,
                     const QVRMathVector& d2s, const QVRMathVector& nt, const QVRMathVector& ns, int& k,
                     double& angle) {
  QVRMathVector e1 = d1s, e2 = d2s;
  // A cosine above 0.96, about 16 degrees between normals, is treated as coplanar and the frame is
  // used as it is.
  if (nt.Dot(ns) <= 0.96) {
    // Turn the neighbour's frame into t's plane.
    const QVRMathTransformation r = QVRMathTransformation::Rotation(QVRMathPoint(), ns.Cross(nt), nt.GetAngleTo(ns));
    e1 = r * d1s;
    e2 = r * d2s;
  }
  const double a1 = SignedAngle(d1t, e1, nt), a2 = SignedAngle(d1t, e2, nt);
  // Angles to the reversed directions, shifted by half a turn so as to stay within -pi to pi.
  const double a3 = a1 >= 0.0 ? a1 - QVRPI : a1 + QVRPI;
  const double a4 = a2 >= 0.0 ? a2 - QVRPI : a2 + QVRPI;
  const double m[4] = {std::fabs(a1), std::fabs(a2), std::fabs(a3), std::fabs(a4)};
  k = 0;
  // With a1 = -1.5 and a2 = -3.07, a3 is 1.64 and a4 is 0.07, so k becomes 3. Ties keep the lower
  // index.
  for (int i = 1; i < 4; ++i)
    if (m[i] < m[k]) k = i;
  // The angle to the first direction is returned whatever k is; the smoothing energy repeats every
  // quarter turn, so it does not need k.
  angle = a1;
}

void QVRTqmQuadCoverMeshTools::ComputeRotations(const std::vector<QVRMathVector>& d1,
                                                const std::vector<QVRMathVector>& d2,
                                                const std::vector<QVRMathVector>& normals,
                                                std::vector<QVRTqmRotationBlock>& blocks) const {
  if (!m_neighbourhood) return;
  const int nt = m_neighbourhood->GetNbTriangles();
  if (static_cast<int>(d1.size()) != nt || static_cast<int>(d2.size()) != nt ||
      static_cast<int>(normals.size()) != nt)
    return;
  blocks.assign(nt, QVRTqmRotationBlock{});
  for (int t = 1; t <= nt; ++t) {
    const int* across = m_neighbourhood->GetNeighbourTriangles(t);
    QVRTqmRotationBlock& b = blocks[t - 1];
    for (int j = 0; j < 3; ++j) {
      const int s = across[j];
      // No neighbour across this side: its slots keep their initial values.
      if (!s) continue;
      int k = 0;
      double angle = 0.0;
      ComputeMatching(d1[t - 1], d2[t - 1], d1[s - 1], d2[s - 1], normals[t - 1], normals[s - 1], k, angle);
      b[j] = s;
      b[3 + j] = k;
      b[6 + j] = angle;
    }
  }
}

void QVRTqmQuadCoverMeshTools::FindBranchPoints(const std::vector<QVRTqmRotationBlock>& blocks,
                                                QVRRawCollint& out) const {
  if (!m_mesh || !m_topoUtil || !m_geoUtil || !m_neighbourhood) return;
  const int nv = m_neighbourhood->GetNbVertices();
  if (static_cast<int>(blocks.size()) != m_neighbourhood->GetNbTriangles()) return;
  QVRMathPoint p, pa, pb;
  for (int v = 1; v <= nv; ++v) {
    const std::vector<int>& tris = m_neighbourhood->GetTrianglesOfVertex(v);
    // Border vertices have no closed ring of triangles to sum over.
    if (tris.empty() || m_neighbourhood->IsBorderVertex(v)) continue;
    m_mesh->GetVertexPosition(v, p);
    // Edge vectors (A, B) of each triangle seen from v, counter-clockwise about its normal.
    const std::size_t n = tris.size();
    std::vector<QVRMathVector> A(n), B(n);
    for (std::size_t i = 0; i < n; ++i) {
      int a = 0, b = 0;
      QVRMathVector normal;
      m_topoUtil->GetOppositeBar(tris[i], v, a, b);
      m_geoUtil->GetTriangleNormal(tris[i], normal);
      m_mesh->GetVertexPosition(a, pa);
      m_mesh->GetVertexPosition(b, pb);
      A[i] = pa - p;
      B[i] = pb - p;
      // Swapping gives every triangle the same turning sense, so one triangle's B is the next
      // one's A.
      if (A[i].Cross(B[i]).Dot(normal) < 0.0) std::swap(A[i], B[i]);
      A[i].Normalize();
      B[i].Normalize();
    }
    std::vector<int> fan{0};
    std::vector<unsigned char> placed(n, 0);
    placed[0] = 1;
    while (fan.size() < n) {
      std::size_t next = n;
      for (std::size_t i = 0; i < n && next == n; ++i)
        if (!placed[i] && A[i] == B[fan.back()]) next = i;
      if (next == n) break;  // the fan cannot be continued: count what was reached
      placed[next] = 1;
      fan.push_back(static_cast<int>(next));
    }
    int sum = 0;
    for (std::size_t i = 0; i < fan.size(); ++i) {
      // The modulo closes the ring, making the first triangle the successor of the last.
      const int t = tris[fan[i]], succ = tris[fan[(i + 1) % fan.size()]];
      const QVRTqmRotationBlock& b = blocks[t - 1];
      int j = 0;
      for (int q = 0; q < 3; ++q)
        if (static_cast<int>(b[q]) == succ) { j = q; break; }
      sum += static_cast<int>(b[3 + j]);
    }
    // Matches of 0, 1, 3, 0 add up to 4, a full turn, and close; 1, 0, 0, 0 leave a quarter turn
    // and mark the vertex.
    if (sum % 4 != 0) out.Append(v);
  }
}
