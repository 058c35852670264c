#pragma once

class QVRMathPoint;
class QVRMathVector;

/// Per-triangle directions of the harmonic field, entry t-1 for triangle t. The arrays are the
/// field engine's and stay valid until it is destroyed; receivers never free them. Entries of
/// degenerate triangles, and of triangles that never got a direction, are zero vectors; their
/// centroids are set all the same.
struct QVRTqmTriangleFieldVectors {
  int m_triangleCount = 0;
  /// Unit direction of the field's gradient.
  QVRMathVector* m_gradients = nullptr;
  /// Unit vector normal x gradient, reversed on fill and densification triangles whose polygon
  /// flag is false.
  QVRMathVector* m_isoVectors = nullptr;
  /// Mean of the three corners.
  QVRMathPoint* m_centroids = nullptr;
};
