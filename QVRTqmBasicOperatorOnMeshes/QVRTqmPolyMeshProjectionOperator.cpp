/*
 * Projects points onto a mesh and returns the triangle hit, its three weights and, if wanted, the
 * projected point. The platform projection object is built on the first request by InitProjection
 * and reused afterwards. The overloads build on one another: the one returning a point calls the
 * one returning triangle and weights, then Combine turns these into coordinates.
 */
#include "QVRTqmPolyMeshProjectionOperator.h"

#include "QVRTqmBasicOpsPrint.h"

#include "QVRIPolyMesh.h"
#include "QVRIPolySurfaceIterator.h"
#include "QVRMathPoint.h"
#include "QVRPolyMeshProjectionOperator.h"
#include "QVRResult.h"
#include "QVRTolerance.h"

#include <new>

// Both pointers are stored without taking a reference, so mesh and tolerance must outlive this
// object. A null tolerance selects the default one in InitProjection.
QVRTqmPolyMeshProjectionOperator::QVRTqmPolyMeshProjectionOperator(const QVRIPolyMesh& mesh, QVRTolerance* tolerance)
    : m_mesh(&mesh), m_tolerance(tolerance) {}

QVRTqmPolyMeshProjectionOperator::~QVRTqmPolyMeshProjectionOperator() {
  m_projection.reset();
  if (m_triangleIterator) m_triangleIterator->Release();
}

long QVRTqmPolyMeshProjectionOperator::InitProjection() {
  // Set before anything can fail, so a failed setup is not retried by ComputeProjection; later
  // calls find no projection and return QVR_E_POINTER.
  m_initialised = true;
  // The platform's queries are not const; the mesh itself is only read.
  QVRIPolyMesh* mesh = const_cast<QVRIPolyMesh*>(m_mesh);
  if (QVRFailed(mesh->GetTriangleIterator(m_triangleIterator)) || !m_triangleIterator) {
    m_triangleIterator = nullptr;
    return QVR_E_POINTER;
  }
  const QVRTolerance* tolerance = m_tolerance ? m_tolerance : QVRGetDefaultTolerance();
  if (!tolerance) return QVR_E_POINTER;
  // The projection reads the tolerance twice (its validity, then its confusion length).
  for (int read = 0; read < 2; ++read)
    if (!tolerance->IsValid()) QVRToleranceError(tolerance);
  try {
    m_projection = std::make_unique<QVRPolyMeshProjectionOperator>(mesh, tolerance);
  } catch (const std::bad_alloc&) {
    // Running out of memory is reported as QVR_E_POINTER, the same code as a missing iterator or
    // tolerance.
    m_projection.reset();
    return QVR_E_POINTER;
  }
  return QVR_S_OK;
}

long QVRTqmPolyMeshProjectionOperator::ComputeProjection(const QVRMathPoint& point, int& triangle, double& u,
                                                          double& v, double& w) {
  if (!m_initialised) {
    long hr = InitProjection();
    if (QVRFailed(hr)) return hr;
  }
  if (!m_projection) return QVR_E_POINTER;
  int t = 0;
  double weights[3] = {2.0, 2.0, 2.0};
  // A negative result is a failure; the caller's triangle and weights are written after this test
  // and so stay unchanged.
  if (m_projection->ComputeProjection(point, t, weights[0], weights[1], weights[2]) < 0) {
    QVRTqmBasicOpsAlwaysOut() << "@@@@ Erreur lors de la projection\n";
    return QVR_E_FAIL;
  }
  triangle = t;
  u = weights[0];
  v = weights[1];
  w = weights[2];
  return QVR_S_OK;
}

long QVRTqmPolyMeshProjectionOperator::ComputeProjection(const QVRMathPoint& point, QVRMathPoint& projected) {
  int triangle = 0;
  double u = 0.0, v = 0.0, w = 0.0;
  return ComputeProjection(point, projected, triangle, u, v, w);
}

long QVRTqmPolyMeshProjectionOperator::ComputeProjection(const QVRMathPoint& point, QVRMathPoint& projected,
                                                          int& triangle, double& u, double& v, double& w) {
  // Working in locals keeps all outputs untouched if either step fails, and lets point and
  // projected be the same object.
  int t = 0;
  double a = 0.0, b = 0.0, c = 0.0;
  long hr = ComputeProjection(point, t, a, b, c);
  if (QVRFailed(hr)) return hr;
  QVRMathPoint p;
  if (!Combine(t, a, b, c, p)) {
    QVRTqmBasicOpsAlwaysOut() << "@@@@ Erreur lors de la projection\n";
    return QVR_E_FAIL;
  }
  projected = p;
  triangle = t;
  u = a;
  v = b;
  w = c;
  return QVR_S_OK;
}

bool QVRTqmPolyMeshProjectionOperator::Combine(int triangle, double u, double v, double w,
                                               QVRMathPoint& projected) const {
  QVRMathPoint p1, p2, p3;
  if (!m_mesh->GetTrianglePositions(triangle, p1, p2, p3)) return false;
  // The weights apply to the corners in order: 0.5, 0.5, 0 gives the midpoint of the first side.
  projected = p1 * u + p2 * v + p3 * w;
  return true;
}
