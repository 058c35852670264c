#pragma once

#include "QVRTqmExport.h"

#include "QVRDylDiag.h"

class QVRTqmMeshForCurvature;

/// What the mixed-area estimator gives at one vertex: the Gaussian curvature K, the mean
/// curvature H (>= 0) and the principal curvatures k1 = H - sqrt(max(H^2 - K, 0)) <= k2 =
/// H + sqrt(max(H^2 - K, 0)), with whether the one-ring was closed (as many neighbours as
/// incident triangles).
struct QVRTqmMixedAreaCurvatures {
  double k1 = 0.0;
  double k2 = 0.0;
  double gaussian = 0.0;
  double mean = 0.0;
  unsigned char closed = 0;
};

/// The mixed-area estimator at `vertex`: K = (2 pi - the angles at the vertex) / A and H = |S / 2A|
/// / 2 with S the sum of (cot alpha + cot beta) (Pw - P) over the neighbours w, A the mixed area of
/// the one-ring (Voronoi parts of its non-obtuse triangles, half or a quarter of the obtuse ones).
/// A border vertex (one neighbour more than triangles) completes its ring with a ghost point
/// mirrored from the midpoints of its opposite edges. 0; 51 without mesh; 50 for a failed
/// neighbour query, another one-ring or a ring without area. `result` is reset first.
QVRTQM_API QVRDylDiag QVRTqmComputeMixedAreaCurvatures(QVRTqmMeshForCurvature* mesh, int vertex,
                                                      QVRTqmMixedAreaCurvatures& result);
/// The same, then averaged with the non-sharp neighbours' values (k1, k2, K and H) unless the
/// vertex itself is sharp (bit 0 of its QVRTqmMeshClusterElement); neighbours whose estimate fails
/// are left out.
QVRTQM_API QVRDylDiag QVRTqmComputeMixedAreaCurvaturesTwoRings(QVRTqmMeshForCurvature* mesh, int vertex,
                                                              QVRTqmMixedAreaCurvatures& result);
