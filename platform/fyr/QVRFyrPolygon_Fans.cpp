/*
 * Combines the triangle queries of the polygon into a vertex normal, summed over the fan, and a
 * step across an edge.
 */
#include "QVRFyrPolygon.h"

bool QVRFyrPolygon::GetNormalAtVertex(int v, QVRMathVector& n, int) const {
  QVRRawCollint triangles;
  if (GetTrianglesAroundVertex(v, triangles) == 0) return false;
  QVRMathVector sum, cross;
  for (int t : triangles.Vector())
    if (GetTriangleNormal(t, cross, false)) sum += cross;
  sum.Normalize();
  n = sum;
  return true;
}

int QVRFyrPolygon::GetTriangleAcrossEdge(int t, int a, int b) const {
  int v[3], n[3];
  if (!GetTriangleNeighbours(t, v, n)) return 0;
  // Side k runs from corner k to corner k + 1, and n[k] lies across it; the edge matches in either
  // direction.
  for (int k = 0; k < 3; ++k) {
    const int p = v[k], q = v[(k + 1) % 3];
    if ((p == a && q == b) || (p == b && q == a)) return n[k];
  }
  return 0;
}
