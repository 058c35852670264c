/*
 * Answers closest-point queries by running QVRPolyPointMeshDistance on an accelerator built once
 * in the constructor. Without a mesh the accelerator stays empty, and both query forms test for
 * that and return -1.
 */
#include "QVRPolyMeshProjectionOperator.h"

#include "QVRIPolyMesh.h"
#include "QVRPolyPointMeshDistance.h"
#include "QVRPolyPointMeshDistanceAccelerator.h"
#include "QVRTolerance.h"

QVRPolyMeshProjectionOperator::QVRPolyMeshProjectionOperator(QVRIPolyMesh* mesh, const QVRTolerance* tolerance)
    : m_mesh(QVRRefHolder<QVRIPolyMesh>::Share(mesh)) {
  if (!m_mesh) return;
  m_accelerator =
      QVRRefHolder<QVRPolyPointMeshDistanceAccelerator>::Adopt(QVRPolyPointMeshDistanceAccelerator::New(mesh, nullptr));
  // A missing or invalid tolerance leaves the length at 0, so the weights are not snapped.
  if (tolerance && tolerance->IsValid()) m_snapLength = tolerance->GetLength();
}

QVRPolyMeshProjectionOperator::~QVRPolyMeshProjectionOperator() = default;

int QVRPolyMeshProjectionOperator::ComputeProjection(const QVRMathPoint& point, int& triangle, double& w1, double& w2,
                                                     double& w3) const {
  if (!m_accelerator) return -1;
  QVRPolyPointMeshDistanceRecord record;
  if (QVRPolyPointMeshDistance(m_snapLength, 0.0).Run(point, *m_accelerator.Get(), record) < 0) return -1;
  // The outputs are written from the local record only after Run has succeeded, which keeps them
  // untouched on failure.
  triangle = record.triangle;
  w1 = record.weights[0];
  w2 = record.weights[1];
  w3 = record.weights[2];
  return 0;
}

int QVRPolyMeshProjectionOperator::ComputeProjection(const QVRMathPoint& point, QVRMathPoint& projected) const {
  if (!m_accelerator) return -1;
  QVRPolyPointMeshDistanceRecord record;
  // The snap length is 0 here whatever the tolerance, so the point returned is the foot itself.
  if (QVRPolyPointMeshDistance(0.0, 0.0).Run(point, *m_accelerator.Get(), record) < 0) return -1;
  projected = record.foot;
  return 0;
}
