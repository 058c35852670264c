#pragma once

#include "QVRTqmExport.h"

class QVRFyrPolygon;
class QVRGeoFactory;

/// Split of one point-cloud polygon by another, with Laplacian smoothing of the piece.
class QVRTQM_API QVRTqmPolySmoothBoolean {
public:
  /// How a polygon takes part in the split: 1 with its triangles reversed, any other value as it is.
  enum OrientationMesh : int { KeepOrientation = 0, ReverseOrientation = 1 };

  QVRTqmPolySmoothBoolean() = default;
  QVRTqmPolySmoothBoolean(const QVRTqmPolySmoothBoolean&) = default;
  QVRTqmPolySmoothBoolean& operator=(const QVRTqmPolySmoothBoolean&) { return *this; }
  virtual ~QVRTqmPolySmoothBoolean() = default;

  /// Splits `first` by `second` through the base-mesh services' split and smooths the piece in
  /// place with `smoothingSteps` Laplacian passes of weight 0.5 (none for 0 or less). The two
  /// inputs end with the orientation they came with; their points do not move. `result` is set to
  /// null first and receives the piece, a new polygon of the factory that the caller removes
  /// through it (any other piece the split made is removed). Returns 0; 1 for a null factory or
  /// polygon, polygons the factory does not own, or when the split gave no polygon.
  static int CallPolySplitOperator(QVRGeoFactory* factory, QVRFyrPolygon* first, OrientationMesh firstOrientation,
                                   QVRFyrPolygon* second, OrientationMesh secondOrientation, int smoothingSteps,
                                   QVRFyrPolygon*& result);

private:
  /// `steps` Gauss-Seidel passes moving each vertex to w x (mean of its neighbours) + (1 - w) x
  /// itself, in vertex number order; a vertex without neighbour stays. Nothing for a null polygon.
  static void BasicLaplacianIter(double weight, QVRFyrPolygon* polygon, int steps);
  /// Swaps the second and third corner of every triangle, then refreshes the polygon.
  static void ReverseTriangles(QVRFyrPolygon* polygon);
};
