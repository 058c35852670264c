/*
 * Maps a parameter pair (s, t) of one face to a point of a 3D triangle mesh, in one of two modes
 * set by the constructor. With parameterisation the corners are UV points: the interpolated UV is
 * located in the flat mesh, then carried to the 3D mesh by triangle index and weights. Without it
 * the corners are 3D points, and the interpolated point is projected straight onto the 3D mesh.
 * Both modes share InterpolateCorners and a projection operator built at the first evaluation.
 * Corners are read at each evaluation, so they must be in place before it.
 */
#include "QVRTqmP2QSubdivisionMappingFaceAttribute.h"

#include "QVRTqmP2QAttributeIds.h"
#include "QVRTqmP2QPrint.h"
#include "QVRTqmPlatformGuard.h"

#include "QVRIPolyMesh.h"
#include "QVRPWXError.h"
#include "QVRPolyMeshProjectionOperator.h"

namespace {

// The corners go round the quad: q1 at (0, 0), q2 at (1, 0), q3 at (1, 1), q4 at (0, 1). At s =
// 0.5, t = 0 the weights are 0.5, 0.5, 0, 0, the middle of side q1 q2.
QVRMathPoint Bilinear(double s, double t, const QVRMathPoint& q1, const QVRMathPoint& q2, const QVRMathPoint& q3,
                      const QVRMathPoint& q4) {
  return q1 * ((1.0 - s) * (1.0 - t)) + q2 * (s * (1.0 - t)) + q3 * (s * t) + q4 * ((1.0 - s) * t);
}

}  // namespace

QVRTqmP2QSubdivisionMappingFaceAttribute::QVRTqmP2QSubdivisionMappingFaceAttribute(QVRIPolyMesh* domain3D,
                                                                                   QVRIPolyMesh* domain2D, bool quad,
                                                                                   int faceIdentifier)
    : QVRDylAttributes(QVRTqmP2QFaceAttributeId, 0),
      m_domain3D(QVRTqmRefHolder<QVRIPolyMesh>::Share(domain3D)),
      m_domain2D(QVRTqmRefHolder<QVRIPolyMesh>::Share(domain2D)),
      m_faceIdentifier(faceIdentifier),
      m_quad(quad),
      m_useParameterisation(true) {
  if (quad) {
    m_corners[0] = QVRMathPoint(0.0, 0.0, 0.0);
    m_corners[1] = QVRMathPoint(1.0, 0.0, 0.0);
    m_corners[2] = QVRMathPoint(1.0, 1.0, 0.0);
    m_corners[3] = QVRMathPoint(0.0, 1.0, 0.0);
  } else {
    // Corner 0 keeps its member default. With it at the origin and a constant of 2 - sqrt(3), the
    // three sides have the same squared length, 8 - 4 sqrt(3): an equilateral triangle inside the
    // unit square.
    m_corners[1] = QVRMathPoint(1.0, kTwoMinusSqrt3, 0.0);
    m_corners[2] = QVRMathPoint(kTwoMinusSqrt3, 1.0, 0.0);
  }
}

QVRTqmP2QSubdivisionMappingFaceAttribute::QVRTqmP2QSubdivisionMappingFaceAttribute(QVRIPolyMesh* domain3D,
                                                                                   const QVRMathPoint* corners,
                                                                                   bool quad, int faceIdentifier)
    : QVRDylAttributes(QVRTqmP2QFaceAttributeId, 0),
      m_domain3D(QVRTqmRefHolder<QVRIPolyMesh>::Share(domain3D)),
      m_faceIdentifier(faceIdentifier),
      m_quad(quad),
      m_useParameterisation(false) {
  // A null array leaves the corners at their defaults; a triangle reads three points only.
  if (corners)
    for (int k = 0; k < (quad ? 4 : 3); ++k) m_corners[k] = corners[k];
}

QVRTqmP2QSubdivisionMappingFaceAttribute::~QVRTqmP2QSubdivisionMappingFaceAttribute() = default;

void QVRTqmP2QSubdivisionMappingFaceAttribute::SetCornerUV(int iVertexIndex, double u, double v) {
  // The index is 1-based. UV values are refused in the other mode, where the same array holds 3D
  // points.
  if (!(iVertexIndex > 0 && iVertexIndex <= 4 && m_useParameterisation))
    QVRFatalErrorSimple("iVertexIndex>0 && iVertexIndex<=4 && _UseParameterisation");
  m_corners[iVertexIndex - 1][0] = u;
  m_corners[iVertexIndex - 1][1] = v;
  m_cornersGiven = true;
}

QVRMathPoint QVRTqmP2QSubdivisionMappingFaceAttribute::InterpolateCorners(double s, double t, int subQuad) const {
  const QVRMathPoint* c = m_corners;
  if (m_quad) return Bilinear(s, t, c[0], c[1], c[2], c[3]);
  // Adjacent sub-quads share these points, so they meet without a gap: side s = 1 of sub-quad 1
  // and side s = 0 of sub-quad 2 both run from m12 to g.
  const QVRMathPoint m12 = (c[0] + c[1]) * 0.5, m23 = (c[1] + c[2]) * 0.5, m13 = (c[0] + c[2]) * 0.5;
  const QVRMathPoint g = (c[0] + c[1] + c[2]) / 3.0;
  switch (subQuad) {
    case 1: return Bilinear(s, t, c[0], m12, g, m13);
    case 2: return Bilinear(s, t, m12, c[1], m23, g);
    case 3: return Bilinear(s, t, g, m23, c[2], m13);
    default: return QVRMathPoint();
  }
}

QVRDylDiag QVRTqmP2QSubdivisionMappingFaceAttribute::EnsureProjection(QVRIPolyMesh* mesh) {
  // Once the operator exists it is reused and the mesh argument is no longer looked at.
  if (m_projection) return QVRDylDiag_OK;
  if (!mesh) return QVRDylDiag_OperatorNotCreated;
  const int made = QVRTqmGuardedCall(0, [&] {
    m_projection = std::make_unique<QVRPolyMeshProjectionOperator>(mesh, m_tolerance);
    return 1;
  });
  return made ? QVRDylDiag_OK : QVRDylDiag_OperatorNotCreated;
}

QVRDylDiag QVRTqmP2QSubdivisionMappingFaceAttribute::EvalOnQuadFace(double s, double t, double* out) {
  // The 0 is a filler: InterpolateCorners ignores the sub-quad when m_quad is set.
  return m_useParameterisation ? EvalOnFlattenDomain(s, t, 0, out) : EvalOnSupportDomain(s, t, 0, out);
}

QVRDylDiag QVRTqmP2QSubdivisionMappingFaceAttribute::EvalOnTriangularFace(double s, double t, int subQuad,
                                                                          double* out) {
  return m_useParameterisation ? EvalOnFlattenDomain(s, t, subQuad, out) : EvalOnSupportDomain(s, t, subQuad, out);
}

// The UV point is located in the flattened patch; its weights in that triangle give the point of
// the same triangle of the 3D patch.
QVRDylDiag QVRTqmP2QSubdivisionMappingFaceAttribute::EvalOnFlattenDomain(double s, double t, int subQuad,
                                                                         double* out) {
  if (!out) return QVRDylDiag_MissingArgument;
  if (QVRDylDiag diag = EnsureProjection(m_domain2D.Get())) return diag;
  QVRMathPoint uv = InterpolateCorners(s, t, subQuad);
  // Keeps the query in the plane z = 0, whatever z the corners carry.
  uv[2] = 0.0;
  int triangle = 0;
  double w[3] = {0.0, 0.0, 0.0};
  QVRMathPoint p[3];
  // Triangle numbers must agree between the two meshes, because the index found in the flat one is
  // used directly in the 3D one. Weights (0.5, 0.5, 0) give the middle of side p[0] p[1] there.
  if (m_projection->ComputeProjection(uv, triangle, w[0], w[1], w[2]) < 0 || !m_domain3D ||
      !m_domain3D->GetTrianglePositions(triangle, p[0], p[1], p[2])) {
    QVRTqmP2QAlwaysOut() << "@@@@ Erreur lors de la projection sur le domaine 2D\n";
    return QVRDylDiag_OperationFailed;
  }
  (p[0] * w[0] + p[1] * w[1] + p[2] * w[2]).GetCoord(out);
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmP2QSubdivisionMappingFaceAttribute::EvalOnSupportDomain(double s, double t, int subQuad,
                                                                         double* out) {
  if (!out) return QVRDylDiag_MissingArgument;
  if (QVRDylDiag diag = EnsureProjection(m_domain3D.Get())) return diag;
  QVRMathPoint projected;
  // The interpolated point generally lies off a curved patch; the projection brings it back.
  if (m_projection->ComputeProjection(InterpolateCorners(s, t, subQuad), projected) < 0) {
    QVRTqmP2QAlwaysOut() << "@@@@ Erreur lors de la projection sur le domaine 3D\n";
    return QVRDylDiag_OperationFailed;
  }
  projected.GetCoord(out);
  return QVRDylDiag_OK;
}
