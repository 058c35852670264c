#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmRefHolder.h"

#include "QVRDylAttributes.h"
#include "QVRDylDiag.h"
#include "QVRMathPoint.h"

#include <memory>

class QVRIPolyMesh;
class QVRPolyMeshProjectionOperator;
class QVRTolerance;

/// P2Q mapping of one base-mesh face, attached to the face under the P2Q face attribute id (key
/// 0). It evaluates a point (s, t) of the face (0 <= s, t <= 1; on a triangular face, of one of
/// its three sub-quads) on the face's patch of the input mesh, in one of two forms:
/// - parameterised: the corners are UV points of the flattened patch (2D domain mesh, same vertex
///   and triangle numbers as the 3D patch); the UV point interpolated from them is located in the
///   flattened patch and carried to the 3D patch by its barycentric weights;
/// - projection: the corners are 3D points; the interpolated point is projected on the 3D patch.
///
/// Corner interpolation: a quad face is bilinear in c1..c4; a triangular face c1 c2 c3 is split
/// through its edge midpoints m12, m23, m13 and its centroid g into sub-quad 1 (c1, m12, g, m13),
/// 2 (m12, c2, m23, g) and 3 (g, m23, c3, m13), each bilinear; another sub-quad number gives the
/// origin.
///
/// Holds one reference on each patch mesh. Evaluations return 0 and write three doubles, or a
/// diagnostic with `out` untouched: 1 no output, 50 the projection failed, 73 the projection
/// operator could not be made.
class QVRTQM_API QVRTqmP2QSubdivisionMappingFaceAttribute : public QVRDylAttributes {
public:
  /// 2 - sqrt(3): the corners (0, 0), (1, 2 - sqrt(3)), (2 - sqrt(3), 1) make an equilateral
  /// triangle.
  static constexpr double kTwoMinusSqrt3 = 0.2679491924311228;

  /// Parameterised form. Corners start as the unit square (quad) or the equilateral triangle
  /// above (triangle), at z = 0.
  QVRTqmP2QSubdivisionMappingFaceAttribute(QVRIPolyMesh* domain3D, QVRIPolyMesh* domain2D, bool quad,
                                           int faceIdentifier);
  /// Projection form: copies three corners (four for a quad).
  QVRTqmP2QSubdivisionMappingFaceAttribute(QVRIPolyMesh* domain3D, const QVRMathPoint* corners, bool quad,
                                           int faceIdentifier);

  /// UV of corner 1..4 of a parameterised attribute. Any other corner, or a projection-form
  /// attribute, is a programming error and stops the process.
  void SetCornerUV(int corner, double u, double v);
  /// Tolerance (borrowed, may be null) of the projection operator made at the first evaluation.
  void SetTolerance(const QVRTolerance* tolerance) { m_tolerance = tolerance; }

  QVRDylDiag EvalOnQuadFace(double s, double t, double* out);
  QVRDylDiag EvalOnTriangularFace(double s, double t, int subQuad, double* out);
  /// Parameterised evaluation (the quad form ignores the sub-quad).
  QVRDylDiag EvalOnFlattenDomain(double s, double t, int subQuad, double* out);
  /// Projection evaluation.
  QVRDylDiag EvalOnSupportDomain(double s, double t, int subQuad, double* out);

  /// The interpolation of the corners at (s, t) (see the class comment).
  QVRMathPoint InterpolateCorners(double s, double t, int subQuad) const;

  int GetFaceIdentifier() const { return m_faceIdentifier; }
  bool IsQuad() const { return m_quad; }
  bool UsesParameterisation() const { return m_useParameterisation; }
  /// True for a parameterised attribute whose corners kept their starting values: its patch was
  /// flattened onto the face's own parameter domain, so its edges map onto the patch's border.
  /// Corners given by SetCornerUV (a patch shared by several faces) and the projection form map
  /// an edge from the chord between its corners.
  bool FollowsItsPatchBorder() const { return m_useParameterisation && !m_cornersGiven; }
  /// Corner 1..4 (UV at z = 0, or 3D).
  const QVRMathPoint& GetCorner(int corner) const { return m_corners[corner - 1]; }
  QVRIPolyMesh* GetDomain3D() const { return m_domain3D.Get(); }
  QVRIPolyMesh* GetDomain2D() const { return m_domain2D.Get(); }

protected:
  ~QVRTqmP2QSubdivisionMappingFaceAttribute() override;

private:
  QVRDylDiag EnsureProjection(QVRIPolyMesh* mesh);

  QVRTqmRefHolder<QVRIPolyMesh> m_domain3D;
  QVRTqmRefHolder<QVRIPolyMesh> m_domain2D;
  int m_faceIdentifier;
  bool m_quad;
  bool m_useParameterisation;
  bool m_cornersGiven = false;
  QVRMathPoint m_corners[4];
  std::unique_ptr<QVRPolyMeshProjectionOperator> m_projection;
  const QVRTolerance* m_tolerance = nullptr;
};
