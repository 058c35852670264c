#include "QVRPolyMeshProjectionOperator.h"

#include "QVRIPolyMesh.h"
#include "QVRPolyPointMeshDistance.h"
#include "QVRPolyPointMeshDistanceAccelerator.h"
#include "QVRTolerance.h"

QVRPolyMeshProjectionOperator::QVRPolyMeshProjectionOperator(QVRIPolyMesh* mesh, const QVRTolerance* tolerance)
    : m_mesh(mesh) {
  if (!m_mesh) return;
  m_mesh->AddRef();
  m_accelerator = QVRPolyPointMeshDistanceAccelerator::New(m_mesh, nullptr);
  if (tolerance && tolerance->IsValid()) m_snapLength = tolerance->GetLength();
}

QVRPolyMeshProjectionOperator::~QVRPolyMeshProjectionOperator() {
  if (m_accelerator) m_accelerator->Release();
  if (m_mesh) m_mesh->Release();
}

int QVRPolyMeshProjectionOperator::ComputeProjection(const QVRMathPoint& point, int& triangle, double& w1, double& w2,
                                                     double& w3) const {
  if (!m_accelerator) return -1;
  QVRPolyPointMeshDistanceRecord record;
  if (QVRPolyPointMeshDistance(m_snapLength, 0.0).Run(point, *m_accelerator, record) < 0) return -1;
  triangle = record.triangle;
  w1 = record.weights[0];
  w2 = record.weights[1];
  w3 = record.weights[2];
  return 0;
}

int QVRPolyMeshProjectionOperator::ComputeProjection(const QVRMathPoint& point, QVRMathPoint& projected) const {
  if (!m_accelerator) return -1;
  QVRPolyPointMeshDistanceRecord record;
  if (QVRPolyPointMeshDistance(0.0, 0.0).Run(point, *m_accelerator, record) < 0) return -1;
  projected = record.foot;
  return 0;
}
