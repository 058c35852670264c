#pragma once

#include <functional>

#include "QVRRawColl.h"
#include "QVRTestMeshes.h"

class QVRFyrPolygon;

/// Triangle meshes with holes cut out of known surfaces, for the polygon hole-filling tests.
namespace QVRTestPolygonHoles {

/// The mesh without the triangles whose centroid satisfies `cut`; points no triangle uses are
/// dropped and the others renumbered in their order.
QVRTestMesh Without(const QVRTestMesh& mesh, const std::function<bool(const QVRMathPoint&)>& cut);
/// An n x n grid of [-1, 1]^2 (each square split in two) laid on the surface point(u, v).
QVRTestMesh Patch(int n, const std::function<QVRMathPoint(double, double)>& point);

/// Largest distance from the vertices and triangle centroids of the polygon to a surface given by
/// its distance function.
double LargestDistance(QVRFyrPolygon* polygon, const std::function<double(const QVRMathPoint&)>& distance);
/// Smallest cosine between a triangle's normal and the surface's normal at its centroid (1 for a
/// patch that follows the surface without folds, negative where a triangle is turned over);
/// slivers, whose normal means little, are not counted.
double SmallestNormalCosine(QVRFyrPolygon* polygon, const std::function<QVRMathVector(const QVRMathPoint&)>& normal);
/// Number of border loops of the polygon.
int BorderCount(QVRFyrPolygon* polygon);
/// The shortest border loop of the polygon, as vertex numbers with the first repeated last.
QVRRawCollint ShortestBorderLoop(QVRFyrPolygon* polygon);

/// Of the triangles numbered above `after`: the largest distance of their corners (and of their
/// centroids, when asked) to a surface given by its distance function, and their smallest angle
/// in degrees.
struct NewTriangles {
  double farthest = 0.0;
  double smallestAngle = 180.0;
};
NewTriangles MeasureNewTriangles(QVRFyrPolygon* polygon, int after,
                                 const std::function<double(const QVRMathPoint&)>& distance, bool centroids);

}  // namespace QVRTestPolygonHoles
