#pragma once

class QVRPolyPolygon2D;

/// Queries on the faces of planar polygons.
class QVRPolyPolygonTools2D {
public:
  QVRPolyPolygonTools2D() = delete;

  /// Whether every face is a triangle (also true without faces).
  static bool IsTriangular(const QVRPolyPolygon2D& polygon);
  /// The corners of face k (1-based) when it is a triangle, in the order of its sides; false
  /// (corners untouched) otherwise.
  static bool GetTriangularFace(const QVRPolyPolygon2D& polygon, int k, int corners[3]);
};
