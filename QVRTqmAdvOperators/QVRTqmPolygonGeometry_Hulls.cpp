// Convex hulls of border loops and of carried points in a plane.

#include "QVRTqmPolygonGeometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "QVRTqmCarriedPoints.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmRefHolder.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRIPolySurfaceIterator.h"
#include "QVRMathPlane.h"
#include "QVRMathSetOfPoints.h"
#include "QVRPolyConvexHullOper2D.h"
#include "QVRPolyPointMeshDistance.h"
#include "QVRPolyPointMeshDistanceAccelerator.h"

namespace {

// The (u, v) pair is in the plane's own coordinates, the same frame HullOnPlane feeds to EvalPoint
// to get back to space; both steps must therefore use the same plane.
void AddProjection(const QVRMathPlane& plane, const QVRMathPoint& p, QVRPolyPolygon2D& polygon) {
  double u = 0.0, v = 0.0;
  plane.Project(p, u, v);
  polygon.AddVertex(u, v);
}

// Hull of the projected points, mapped back onto the plane as a closed loop into `hull`.
int HullOnPlane(const QVRMathPlane& plane, const QVRPolyPolygon2D& projected, QVRMathSetOfPoints*& hull) {
  // The largest absolute coordinate sets up the exact arithmetic of the hull operator: points (2,
  // -7) and (3, 4) give 7. It stays 0 when no point was projected.
  double extent = 0.0;
  for (const QVRMathPoint2D& q : projected.Vertices()) extent = std::max({extent, std::fabs(q.x()), std::fabs(q.y())});
  QVRPolyPolygon2D corners;
  // Fewer than three corners, as from collinear or too few points, is a failure. Returning before
  // the delete leaves the caller's previous hull untouched.
  if (QVRPolyConvexHullOper2D(QVRPolyExactArithmetic::ForExtent(extent)).Run(projected, corners) < 0 ||
      corners.GetNbVertices() < 3)
    return 1;
  // The caller owns `hull` and passes it in either null or pointing to a set made with new, since
  // it is replaced here.
  delete hull;
  const int n = corners.GetNbVertices();
  // One extra slot closes the loop: 4 corners give 5 points, with point 4 repeating point 0.
  hull = new QVRMathSetOfPoints(n + 1);
  for (int k = 0; k < n; ++k) {
    const QVRMathPoint2D& q = corners.Vertices()[k];
    hull->SetPoint(k, plane.EvalPoint(q.x(), q.y()));
  }
  hull->SetPoint(n, hull->GetPoint(0));
  return 0;
}

}  // namespace

// Vertices of the loop whose coordinates cannot be read are skipped, so the hull covers the
// remaining ones. Returns 0 on success, 1 otherwise.
int BorderConvexHull2D_(QVRGeoFactory* factory, QVRMathPlane const& plane, QVRFyrPolygon* polygon,
                        const QVRRawCollint& loop, QVRMathSetOfPoints*& hull) {
  if (!factory || !polygon) return 1;
  QVRPolyPolygon2D projected;
  for (int v : loop.Vector()) {
    QVRMathPoint p;
    if (polygon->GetVertexCoordinates(v, p)) AddProjection(plane, p, projected);
  }
  return HullOnPlane(plane, projected, hull);
}

// Expresses each point as a triangle of `source` plus three corner weights, in the order of
// `points`. `source` must not be null. After a failure `carried` may hold only the first entries.
int QVRTqmLocatePoints(QVRFyrPolygon* source, double snap, const std::vector<QVRMathPoint>& points,
                       std::vector<QVRTqmCarriedPoint>& carried) {
  carried.clear();
  QVRTqmPolygonSession session(source);
  QVRIPolyMesh* mesh = nullptr;
  if (!source->GetPolyMesh(mesh, 0) || !mesh) return 1;
  // Holders are destroyed in reverse order: accelerator, iterator, mesh, then the session.
  const auto meshHolder = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(mesh);
  QVRIPolySurfaceIterator* triangles = nullptr;
  if (mesh->GetTriangleIterator(triangles) != 0 || !triangles) return 1;
  const auto iteratorHolder = QVRTqmRefHolder<QVRIPolySurfaceIterator>::Adopt(triangles);
  QVRPolyPointMeshDistanceAccelerator* accelerator = QVRPolyPointMeshDistanceAccelerator::New(mesh, triangles);
  if (!accelerator) return 1;
  const auto acceleratorHolder = QVRTqmRefHolder<QVRPolyPointMeshDistanceAccelerator>::Adopt(accelerator);
  const QVRPolyPointMeshDistance distance(snap, 0.0);
  for (const QVRMathPoint& p : points) {
    QVRPolyPointMeshDistanceRecord record;
    if (distance.Run(p, *accelerator, record) < 0) return 1;
    QVRTqmCarriedPoint c;
    c.triangle = record.triangle;
    // Weights within 1e-9 of zero become exactly 0, so 3e-10 drops that corner's influence; the
    // other weights are not rescaled.
    for (int k = 0; k < 3; ++k) c.w[k] = std::fabs(record.weights[k]) < 1e-9 ? 0.0 : record.weights[k];
    carried.push_back(c);
  }
  return 0;
}

// Triangle numbers found on the source are looked up directly in `target`, so both meshes must
// number corresponding triangles and their corners alike.
int QVRTqmPlacePoints(QVRFyrPolygon* target, const std::vector<QVRTqmCarriedPoint>& carried,
                      std::vector<QVRMathPoint>& points) {
  points.clear();
  QVRTqmPolygonSession session(target);
  QVRIPolyMesh* mesh = nullptr;
  if (!target->GetPolyMesh(mesh, 0) || !mesh) return 1;
  const auto meshHolder = QVRTqmRefHolder<QVRIPolyMesh>::Adopt(mesh);
  for (const QVRTqmCarriedPoint& c : carried) {
    QVRMathPoint p[3];
    if (!mesh->GetTrianglePositions(c.triangle, p[0], p[1], p[2])) return 1;
    // Weights (0.5, 0.5, 0) give the midpoint of the triangle's first side.
    points.push_back(p[0] * c.w[0] + p[1] * c.w[1] + p[2] * c.w[2]);
  }
  return 0;
}

// `xyz` holds 3 * n doubles; point 2 starts at xyz + 6.
int MappedPointsConvexHull2D_(QVRGeoFactory* factory, QVRMathPlane const& plane, QVRFyrPolygon* source,
                              QVRFyrPolygon* target, int n, const double* xyz, QVRMathSetOfPoints*& hull) {
  if (!factory || !source || !target || !xyz || n < 1) return 1;
  std::vector<QVRMathPoint> points;
  for (int i = 0; i < n; ++i) points.emplace_back(xyz + 3 * i);
  std::vector<QVRTqmCarriedPoint> carried;
  if (QVRTqmLocatePoints(source, factory->GetToleranceObject()->GetResolution(), points, carried) != 0) return 1;
  // `points` is reused: the source positions are replaced by those on the target, and only the
  // latter are projected.
  if (QVRTqmPlacePoints(target, carried, points) != 0) return 1;
  QVRPolyPolygon2D projected;
  for (const QVRMathPoint& p : points) AddProjection(plane, p, projected);
  return HullOnPlane(plane, projected, hull);
}
