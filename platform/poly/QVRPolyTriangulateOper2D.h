#pragma once

#include "QVRPolyExactArithmetic.h"

class QVRPolyPolygon2D;
class QVRPolyRegularizeOper2D;

/// Triangulation of the faces of a planar polygon (QVRPolyPolygon2D), exact on the grid of the
/// arithmetic frame. Every face that is not a triangle is replaced, at its place in the face
/// list, by triangle faces that cover it exactly, with its sides as edges and, unless they are
/// ignored, its free vertices as corners; no vertex is added. The new edges become bars of tag -1.
/// Triangles run counter-clockwise.
class QVRPolyTriangulateOper2D {
public:
  explicit QVRPolyTriangulateOper2D(const QVRPolyExactArithmetic& arithmetic) : m_arithmetic(arithmetic) {}

  /// Regulariser applied to each face's triangulation (not owned; null for none).
  void SetRegularizer(const QVRPolyRegularizeOper2D* regularizer) { m_regularizer = regularizer; }
  /// Free vertices are left out of the triangles (they stay vertices of the polygon).
  void SetIgnoreFreeVertices(bool ignore) { m_ignoreFreeVertices = ignore; }

  /// Returns QVR_S_OK; QVR_E_FAIL for a face whose sides name no vertex of the polygon, whose
  /// vertices share a grid point or are all on one line, whose sides cross, or that does not lie
  /// on the left of its sides. The faces triangulated before a failure stay triangulated; the
  /// failing face and those after it are left as they were.
  long Run(QVRPolyPolygon2D& polygon) const;

  /// Bar tag of the edges that the triangulation adds.
  static constexpr int kDiagonalTag = -1;

private:
  QVRPolyExactArithmetic m_arithmetic;
  const QVRPolyRegularizeOper2D* m_regularizer = nullptr;
  bool m_ignoreFreeVertices = false;
};
