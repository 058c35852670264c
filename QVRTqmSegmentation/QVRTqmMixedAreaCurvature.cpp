/*
 * Estimates the curvatures at a mesh vertex from the triangles around it. The Gaussian value is
 * the angle missing from a full turn divided by a mixed area, the mean value comes from a
 * cotangent-weighted sum of edge vectors, and the principal values follow from those two. A border
 * vertex gets a ghost point that closes its open ring. The two-ring variant averages the result
 * with those of the neighbours, leaving out sharp vertices.
 */
#include "QVRTqmMixedAreaCurvature.h"

#include "QVRTqmMeshClusterElement.h"
#include "QVRTqmMeshForCurvature.h"

#include "QVRMathConstants.h"
#include "QVRMathPoint.h"
#include "QVRMathVector.h"
#include "QVRRawColl.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

QVRMathPoint Position(QVRTqmMeshForCurvature* mesh, int vertex) {
  double xyz[3] = {0.0, 0.0, 0.0};
  mesh->GetCoordinates(vertex, xyz);
  return QVRMathPoint(xyz);
}

// Angle at `at` between the directions to a and to b.
double AngleAt(const QVRMathPoint& at, const QVRMathPoint& a, const QVRMathPoint& b) {
  // Using atan2 on sine and cosine parts needs no unit vectors, stays accurate near 0 and pi, and
  // gives an angle from 0 to pi.
  const QVRMathVector u = a - at, v = b - at;
  return std::atan2(u.Cross(v).Norm(), u.Dot(v));
}

double Cot(double angle) { return std::cos(angle) / std::sin(angle); }

// The mixed-area part of the triangle (p, q, r) at its corner p.
double MixedArea(const QVRMathPoint& p, const QVRMathPoint& q, const QVRMathPoint& r) {
  // With acute angles the part is the Voronoi area: an equilateral triangle of side 2 gives 0.577,
  // a third of its area. Otherwise the corner with the right or obtuse angle takes half and the
  // others a quarter, so the three parts still add up to the whole.
  const double ap = AngleAt(p, q, r), aq = AngleAt(q, r, p), ar = AngleAt(r, p, q);
  const double area = 0.5 * (q - p).Cross(r - p).Norm();
  const double right = QVRPI / 2.0;
  if (ap < right && aq < right && ar < right) {
    const double pr = (r - p).Norm(), pq = (q - p).Norm();
    return (pr * pr * Cot(aq) + pq * pq * Cot(ar)) / 8.0;
  }
  return ap >= right ? area / 2.0 : area / 4.0;
}

// The corner of the triangle that is neither a nor b; 0 when there is none.
int ThirdCorner(QVRTqmMeshForCurvature* mesh, int triangle, int a, int b) {
  if (triangle <= 0) return 0;
  int c[3] = {0, 0, 0};
  unsigned char orientation = 1;
  mesh->GetTriangle(triangle, c, orientation);
  for (int v : c)
    if (v != a && v != b) return v;
  return 0;
}

}  // namespace

QVRDylDiag QVRTqmComputeMixedAreaCurvatures(QVRTqmMeshForCurvature* mesh, int vertex,
                                           QVRTqmMixedAreaCurvatures& result) {
  result = QVRTqmMixedAreaCurvatures();
  if (!mesh) return QVRDylDiag_NoMemory;
  QVRRawCollint triangles, neighbours;
  mesh->GetTrianglesAroundVertex(vertex, triangles);
  if (!mesh->GetNeighbourVertices(vertex, neighbours)) return QVRDylDiag_OperationFailed;
  const int t = triangles.Size(), n = neighbours.Size();
  // A closed fan has as many neighbours as triangles and an open one has one more. Two separate
  // fans of 2 and 3 triangles give n = 7 and t = 5, and are refused.
  if (t < 1 || n - t > 1) return QVRDylDiag_OperationFailed;
  const bool closed = n == t;
  const QVRMathPoint p = Position(mesh, vertex);

  // A border vertex's ghost: P mirrored through the mean midpoint of its opposite edges.
  QVRMathPoint ghost = p;
  if (!closed) {
    QVRMathVector sum(0.0, 0.0, 0.0);
    for (int tri : triangles.Vector()) {
      int c[3] = {0, 0, 0};
      unsigned char orientation = 1;
      mesh->GetTriangle(tri, c, orientation);
      std::vector<QVRMathPoint> far;
      for (int v : c)
        if (v != vertex) far.push_back(Position(mesh, v));
      if (far.size() == 2) sum = sum + ((far[0] + far[1]) * 0.5 - p);
    }
    // The ghost lies opposite the surface: with P at the origin and a mean midpoint of (1,0,0) it
    // is (-1,0,0).
    ghost = p - sum / static_cast<double>(t);
  }

  double area = 0.0;
  for (int tri : triangles.Vector()) {
    int c[3] = {0, 0, 0};
    unsigned char orientation = 1;
    mesh->GetTriangle(tri, c, orientation);
    const int at = static_cast<int>(std::find(c, c + 3, vertex) - c);
    if (at == 3) return QVRDylDiag_OperationFailed;
    area += MixedArea(p, Position(mesh, c[(at + 1) % 3]), Position(mesh, c[(at + 2) % 3]));
  }

  // Mean-curvature vector and angle sum over the edges from P; the ghost's edges close the ring.
  QVRMathVector s(0.0, 0.0, 0.0);
  double angles = 0.0;
  std::vector<int> border;
  auto edge = [&](const QVRMathPoint& w, const QVRMathPoint& a1, const QVRMathPoint& a2) {
    // The two cotangents are taken at the corners facing the edge from P to `w`, one on either
    // side.
    s = s + (w - p) * (Cot(AngleAt(a1, p, w)) + Cot(AngleAt(a2, p, w)));
    angles += AngleAt(p, w, a1) + AngleAt(p, w, a2);
  };
  for (int w : neighbours.Vector()) {
    int t1 = 0, t2 = 0;
    mesh->GetEdgeTriangles(vertex, w, t1, t2);
    const int c1 = ThirdCorner(mesh, t1, vertex, w), c2 = ThirdCorner(mesh, t2, vertex, w);
    if (!c1 && !c2) return QVRDylDiag_OperationFailed;
    // A side without a triangle marks a border edge, which a closed ring cannot have; the ghost
    // then stands in for the absent corner.
    if (!c1 || !c2) {
      if (closed) return QVRDylDiag_OperationFailed;
      border.push_back(w);
    }
    edge(Position(mesh, w), c1 ? Position(mesh, c1) : ghost, c2 ? Position(mesh, c2) : ghost);
  }
  if (!closed) {
    if (border.empty()) return QVRDylDiag_OperationFailed;
    const QVRMathPoint b1 = Position(mesh, border.front()), b2 = Position(mesh, border.back());
    edge(ghost, b1, b2);
    area += MixedArea(ghost, b1, b2);
  }
  // A triangle's angle at P was added once for each of its two edges there, hence the half.
  angles /= 2.0;
  // Written as a negation so that a NaN area is refused too.
  if (!(area > 0.0)) return QVRDylDiag_OperationFailed;

  result.closed = closed ? 1 : 0;
  // A flat ring sums to 2 pi and gives 0; a cube corner sums to 3 pi / 2 and leaves pi / 2 to
  // divide by the area.
  result.gaussian = (2.0 * QVRPI - angles) / area;
  // Taking the norm drops the direction, so the mean value is not negative and does not tell
  // convex from concave.
  result.mean = (s / (2.0 * area)).Norm() / 2.0;
  // The discrete values can make the difference negative; it is then clamped to 0 and both
  // principal values equal the mean. For mean 1 and Gaussian 0.75 the root is 0.5, giving 0.5 and
  // 1.5.
  const double root = std::sqrt(std::max(result.mean * result.mean - result.gaussian, 0.0));
  result.k1 = result.mean - root;
  result.k2 = result.mean + root;
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmComputeMixedAreaCurvaturesTwoRings(QVRTqmMeshForCurvature* mesh, int vertex,
                                                   QVRTqmMixedAreaCurvatures& result) {
  if (QVRDylDiag diag = QVRTqmComputeMixedAreaCurvatures(mesh, vertex, result)) return diag;
  auto sharp = [mesh](int v) {
    const auto* element = dynamic_cast<const QVRTqmMeshClusterElement*>(mesh->GetVertexAttribute(v));
    return element && element->IsSharp();
  };
  // A sharp vertex keeps its own values, unsmoothed.
  if (sharp(vertex)) return QVRDylDiag_OK;
  QVRRawCollint neighbours;
  mesh->GetNeighbourVertices(vertex, neighbours);
  QVRTqmMixedAreaCurvatures sum = result;
  int contributors = 1;
  for (int w : neighbours.Vector()) {
    QVRTqmMixedAreaCurvatures other;
    // Neighbours that fail are skipped. The vertex itself counts, so the divisor is at least 1.
    if (sharp(w) || QVRTqmComputeMixedAreaCurvatures(mesh, w, other)) continue;
    sum.k1 += other.k1;
    sum.k2 += other.k2;
    sum.gaussian += other.gaussian;
    sum.mean += other.mean;
    ++contributors;
  }
  // The four values are averaged separately, so the Gaussian value need no longer equal k1 times
  // k2; `closed` stays that of the vertex itself.
  result.k1 = sum.k1 / contributors;
  result.k2 = sum.k2 / contributors;
  result.gaussian = sum.gaussian / contributors;
  result.mean = sum.mean / contributors;
  return QVRDylDiag_OK;
}
