/*
 * Computes normals and the largest corner angle from the mesh's current positions, keeping no
 * results between calls. Every output is written only once its value is complete, so a failed call
 * leaves the caller's variable as it was.
 */
#include "QVRPolyGeoUtil.h"

#include <algorithm>

#include "QVRIPolyMesh.h"

namespace {

bool TriangleCross(const QVRIPolyMesh* mesh, int t, QVRMathVector& n) {
  QVRMathPoint p0, p1, p2;
  if (!mesh->GetTrianglePositions(t, p0, p1, p2)) return false;
  n = (p1 - p0).Cross(p2 - p0);
  return true;
}

}  // namespace

bool QVRPolyGeoUtil::GetTriangleNormal(int t, QVRMathVector& n) const {
  QVRMathVector cross;
  if (!m_mesh || !TriangleCross(m_mesh, t, cross)) return false;
  cross.Normalize();
  n = cross;
  return true;
}

bool QVRPolyGeoUtil::GetVertexNormal(int v, QVRMathVector& n, int /*flag*/) const {
  QVRRawCollint triangles;
  if (!m_mesh || !m_mesh->GetTrianglesAroundVertex(v, triangles) || triangles.IsEmpty()) return false;
  QVRMathVector sum, cross;
  // Cross products are summed before normalising. Each is twice its triangle's area long, so a
  // triangle of area 3 pulls the normal three times as hard as one of area 1.
  for (int t : triangles.Vector())
    if (TriangleCross(m_mesh, t, cross)) sum += cross;
  sum.Normalize();
  n = sum;
  return true;
}

bool QVRPolyGeoUtil::GetMaximumAngle(int t, double& angle) const {
  QVRMathPoint c[3];
  if (!m_mesh || !m_mesh->GetTrianglePositions(t, c[0], c[1], c[2])) return false;
  double largest = 0.0;
  for (int k = 0; k < 3; ++k) largest = std::max(largest, (c[(k + 1) % 3] - c[k]).GetAngleTo(c[(k + 2) % 3] - c[k]));
  angle = largest;
  return true;
}
