#pragma once

#include "QVRTqmExport.h"

class QVRFyrPolygon;
class QVRGeoFactory;
class QVRIPolyMesh;

/// Cleaning of triangle meshes: merge of confused (coincident) points, repair of corrupted and
/// duplicated triangles, closing of small button holes. The poly-mesh forms work on the mesh in
/// place; the polygon forms convert the polygon to a poly mesh, clean that and replace the
/// caller's polygon by a new polygon of the factory made from it (the old one is removed through
/// the factory, so the argument points to a new object afterwards). All return 0 done, or 1 for
/// bad input (nothing touched then) or a failure named below; what the cleaning itself manages to
/// fix is not reported. A polygon form returns 1, the caller's polygon being kept, when the
/// cleaned mesh could not be turned back into a polygon.
class QVRTQM_API QVRTqmCleanPolygonWUD {
public:
  QVRTqmCleanPolygonWUD() = default;
  QVRTqmCleanPolygonWUD(const QVRTqmCleanPolygonWUD&) = default;
  QVRTqmCleanPolygonWUD& operator=(const QVRTqmCleanPolygonWUD&) = default;
  virtual ~QVRTqmCleanPolygonWUD() = default;

  /// Confused points, then corrupted triangles, then duplicated triangles. 0, also for a null mesh.
  static int FixeAllDefaults(QVRIPolyMesh*& mesh);
  /// Polygon form of the above; 1 for a null factory or polygon, or a polygon of another factory.
  static int FixeAllDefaults(QVRGeoFactory* factory, QVRFyrPolygon*& polygon);
  /// Closes button holes whose sides lie within `d` of each other (coincident border vertices are
  /// merged on a grid of step d); the vertices keep their positions. 1 for a null mesh or a `d`
  /// that is negative or not finite, and when the fixer fails (a mesh without triangles, a border
  /// that cannot be chained), the changes made before the failure staying; 0 otherwise.
  static int FixeButtonHoles(double d, QVRIPolyMesh*& mesh);
  /// Merges the confused points; when none is left but the first hole of the mesh has two
  /// consecutive vertices within `tol`, or when some could not be merged, closes the button holes
  /// within `tol`. 0; 1 for a `tol` that is negative or not finite, or when the button-hole fixer
  /// fails (0 for a null mesh).
  static int FixeConfusedPoints(QVRIPolyMesh*& mesh, double tol);
  /// Polygon form of the above; 1 also for a null factory or polygon, or a polygon of another
  /// factory.
  static int FixeConfusedPoints(QVRGeoFactory* factory, QVRFyrPolygon*& polygon, double tol);
  /// Removes the duplicated triangles (the same three vertices as a lower-numbered triangle). 0.
  static int FixeDuplicatedTriangles(QVRIPolyMesh*& mesh);
};
