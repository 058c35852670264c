// Convex hulls of border loops and of carried points in a plane.

#include "QVRTqmPolygonGeometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "QVRTqmPolygonSession.h"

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

void AddProjection(const QVRMathPlane& plane, const QVRMathPoint& p, QVRPolyPolygon2D& polygon) {
  double u = 0.0, v = 0.0;
  plane.Project(p, u, v);
  polygon.AddVertex(u, v);
}

// Hull of the projected points, mapped back onto the plane as a closed loop into `hull`.
int HullOnPlane(const QVRMathPlane& plane, const QVRPolyPolygon2D& projected, QVRMathSetOfPoints*& hull) {
  double extent = 0.0;
  for (const QVRMathPoint2D& q : projected.Vertices()) extent = std::max({extent, std::fabs(q.x()), std::fabs(q.y())});
  QVRPolyPolygon2D corners;
  if (QVRPolyConvexHullOper2D(QVRPolyExactArithmetic::ForExtent(extent)).Run(projected, corners) < 0 ||
      corners.GetNbVertices() < 3)
    return 1;
  delete hull;
  const int n = corners.GetNbVertices();
  hull = new QVRMathSetOfPoints(n + 1);
  for (int k = 0; k < n; ++k) {
    const QVRMathPoint2D& q = corners.Vertices()[k];
    hull->SetPoint(k, plane.EvalPoint(q.x(), q.y()));
  }
  hull->SetPoint(n, hull->GetPoint(0));
  return 0;
}

// Releases a reference-counted platform object at the end of a scope.
template <class T>
struct ReleaseAtEnd {
  T* object;
  ~ReleaseAtEnd() {
    if (object) object->Release();
  }
};

}  // namespace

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

int MappedPointsConvexHull2D_(QVRGeoFactory* factory, QVRMathPlane const& plane, QVRFyrPolygon* source,
                              QVRFyrPolygon* target, int n, const double* xyz, QVRMathSetOfPoints*& hull) {
  if (!factory || !source || !target || !xyz || n < 1) return 1;
  struct Carried {
    int triangle;
    double w[3];
  };
  std::vector<Carried> carried;
  {
    QVRTqmPolygonSession session(source);
    QVRIPolyMesh* mesh = nullptr;
    if (!source->GetPolyMesh(mesh, 0) || !mesh) return 1;
    ReleaseAtEnd<QVRIPolyMesh> meshHolder{mesh};
    QVRIPolySurfaceIterator* triangles = nullptr;
    if (mesh->GetTriangleIterator(triangles) != 0 || !triangles) return 1;
    ReleaseAtEnd<QVRIPolySurfaceIterator> iteratorHolder{triangles};
    QVRPolyPointMeshDistanceAccelerator* accelerator = QVRPolyPointMeshDistanceAccelerator::New(mesh, triangles);
    if (!accelerator) return 1;
    ReleaseAtEnd<QVRPolyPointMeshDistanceAccelerator> acceleratorHolder{accelerator};
    const QVRTolerance* tolerance = factory->GetToleranceObject();
    const QVRPolyPointMeshDistance distance(tolerance->GetResolution(), 0.0);
    for (int i = 0; i < n; ++i) {
      QVRPolyPointMeshDistanceRecord record;
      if (distance.Run(QVRMathPoint(xyz + 3 * i), *accelerator, record) < 0) return 1;
      Carried c{record.triangle, {record.weights[0], record.weights[1], record.weights[2]}};
      for (double& w : c.w)
        if (std::fabs(w) < 1e-9) w = 0.0;
      carried.push_back(c);
    }
  }
  QVRTqmPolygonSession session(target);
  QVRIPolyMesh* mesh = nullptr;
  if (!target->GetPolyMesh(mesh, 0) || !mesh) return 1;
  ReleaseAtEnd<QVRIPolyMesh> meshHolder{mesh};
  QVRPolyPolygon2D projected;
  for (const Carried& c : carried) {
    QVRMathPoint p[3];
    if (!mesh->GetTrianglePositions(c.triangle, p[0], p[1], p[2])) return 1;
    AddProjection(plane, p[0] * c.w[0] + p[1] * c.w[1] + p[2] * c.w[2], projected);
  }
  return HullOnPlane(plane, projected, hull);
}
