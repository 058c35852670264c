#pragma once

#include "QVRMathPoint.h"
#include "QVRRefHolder.h"

class QVRIPolyMesh;
class QVRPolyPointMeshDistanceAccelerator;
class QVRTolerance;

/// Closest-point projection on a poly mesh, through a tree built from the mesh as it is when the
/// operator is made (later edits are not seen). Holds a reference on the mesh.
///
/// With a tolerance, a foot that lies within its confusion length of a triangle corner gets that
/// corner's weight 1 exactly, else one within it of a side gets the weights of its closest point
/// on that side (the barycentric form); without one, the weights are the foot's own. The point
/// form always gives the foot itself.
class QVRPolyMeshProjectionOperator {
public:
  /// `tolerance` is borrowed and may be null. Memory failure throws std::bad_alloc.
  QVRPolyMeshProjectionOperator(QVRIPolyMesh* mesh, const QVRTolerance* tolerance);
  ~QVRPolyMeshProjectionOperator();
  QVRPolyMeshProjectionOperator(const QVRPolyMeshProjectionOperator&) = delete;
  QVRPolyMeshProjectionOperator& operator=(const QVRPolyMeshProjectionOperator&) = delete;

  /// Closest point: its triangle (mesh number) and barycentric weights in the triangle's corner
  /// order. 0; negative (outputs untouched) without mesh, for an empty mesh or a non-finite point.
  int ComputeProjection(const QVRMathPoint& point, int& triangle, double& w1, double& w2, double& w3) const;
  /// Closest point of the mesh; same results.
  int ComputeProjection(const QVRMathPoint& point, QVRMathPoint& projected) const;

private:
  QVRRefHolder<QVRIPolyMesh> m_mesh;
  QVRRefHolder<QVRPolyPointMeshDistanceAccelerator> m_accelerator;
  double m_snapLength = 0.0;
};
