#pragma once

#include <memory>

#include "QVRTqmExport.h"

class QVRIPolyMesh;
class QVRIPolySurfaceIterator;
class QVRMathPoint;
class QVRPolyMeshProjectionOperator;
class QVRTolerance;

/// Closest-point projection of points onto a poly mesh: the closest triangle with the barycentric
/// weights of the closest point, and/or that point. The search structure is built from the mesh
/// as it is at the first query and kept for the following ones (later edits of the mesh are not
/// seen). The mesh and the tolerance are borrowed: both must outlive the operator.
///
/// Results: 0 success; 0x80004003 when the first query could not prepare the search (the mesh
/// gives no triangle iterator, or memory ran out), for that query and every later one (the
/// preparation is not tried again); 0x80004005 when a projection fails (a non-finite point, a mesh
/// without triangle), with "@@@@ Erreur lors de la projection" on the debug stream. The outputs
/// are written only on success.
class QVRTQM_API QVRTqmPolyMeshProjectionOperator {
public:
  /// Nothing is built here. A null tolerance stands for the platform's default tolerance, whose
  /// confusion length then snaps the weights of feet that lie on a corner or a side.
  QVRTqmPolyMeshProjectionOperator(const QVRIPolyMesh& mesh, QVRTolerance* tolerance);
  ~QVRTqmPolyMeshProjectionOperator();
  QVRTqmPolyMeshProjectionOperator(const QVRTqmPolyMeshProjectionOperator&) = delete;
  QVRTqmPolyMeshProjectionOperator& operator=(const QVRTqmPolyMeshProjectionOperator&) = delete;

  /// The closest triangle (the mesh's 1-based number) and the weights u, v, w of the closest
  /// point with respect to the triangle's first, second and third corner (u + v + w = 1).
  long ComputeProjection(const QVRMathPoint& point, int& triangle, double& u, double& v, double& w);
  /// The closest point: u P1 + v P2 + w P3 of the closest triangle.
  long ComputeProjection(const QVRMathPoint& point, QVRMathPoint& projected);
  /// Both of the above.
  long ComputeProjection(const QVRMathPoint& point, QVRMathPoint& projected, int& triangle, double& u, double& v,
                         double& w);

private:
  /// Builds the search structure once; 0 or 0x80004003.
  long InitProjection();
  /// Combines the corners of the triangle with the weights; false when the triangle is gone.
  bool Combine(int triangle, double u, double v, double w, QVRMathPoint& projected) const;

  const QVRIPolyMesh* m_mesh;
  bool m_initialised = false;
  QVRIPolySurfaceIterator* m_triangleIterator = nullptr;
  std::unique_ptr<QVRPolyMeshProjectionOperator> m_projection;
  QVRTolerance* m_tolerance;
};
