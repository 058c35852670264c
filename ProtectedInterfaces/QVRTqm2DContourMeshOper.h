#pragma once

#include "QVRTqmExport.h"

#include "QVRRawColl.h"

class QVRFyrBody;
class QVRFyrPolygon;
class QVRGeoFactory;
class QVRIPolyMesh;
class QVRMathPoint2D;
class QVRPolyExactArithmetic;
class QVRPolyPolygon2D;

/// Planar contour mesher: triangulates, in the x-y plane, the region inside a frame slightly
/// larger than the box of a set of contours, with every contour segment as an edge, then drops the
/// frame. Each vertex keeps its point's z as its height. The contours are the scan cells
/// (0x0D212005) of a body, read in order, each joined from point to point; a point met again (same
/// x and y in single precision) is the vertex made for it first, so a contour that repeats its
/// first point at its end is closed and contours that share a point meet there. Contours that
/// cross each other are meshed without a vertex at the crossing. Triangles whose three points have
/// one height are flipped where a neighbour steps across them, contour segments excepted. The
/// result holds every triangle among contour points, including those inside closed contours and,
/// where no flip took them away, in their concave pockets; callers trim what they do not want.
///   QVRTqm2DContourMeshOper mesher(factory);
///   mesher.SetScan(body);
///   QVRFyrPolygon* mesh = nullptr;
///   if (mesher.Run(mesh) == 0) { ... factory->Remove(mesh); }
class QVRTQM_API QVRTqm2DContourMeshOper {
public:
  /// Keeps the factory (not owned), the source of the flatness tolerance and of the result.
  explicit QVRTqm2DContourMeshOper(QVRGeoFactory* factory);
  /// Copies every field, the two lists by value.
  QVRTqm2DContourMeshOper(const QVRTqm2DContourMeshOper& other);
  QVRTqm2DContourMeshOper& operator=(const QVRTqm2DContourMeshOper& other);
  ~QVRTqm2DContourMeshOper();

  /// The body whose contour cells are meshed (not owned).
  void SetScan(QVRFyrBody* body);
  /// Meshes the contours. Returns 0 with `out` a new polygon of the factory (its vertices are the
  /// distinct contour points, numbered from 1 in the order met; the caller removes it through the
  /// factory). On failure `out` is null and the result is QVR_E_FAIL: no factory or body, no point,
  /// no contour cell, a non-finite coordinate, contours whose frame has no area (all on one
  /// vertical line), a failed overlay or triangulation, or a platform error. The body is only read.
  long Run(QVRFyrPolygon*& out);

private:
  long ComputeOverlayNDO(QVRMathPoint2D* points, int size, int count, QVRPolyExactArithmetic* arithmetic,
                         QVRPolyPolygon2D* polygon);
  long CheckPolygonIsTriangular(QVRPolyPolygon2D* polygon, QVRPolyExactArithmetic* arithmetic);
  long RunPolygon2DToMesh(QVRPolyPolygon2D* polygon, QVRPolyExactArithmetic* arithmetic, QVRIPolyMesh* view);
  long AddTriangles(QVRPolyPolygon2D* polygon, QVRIPolyMesh* view);
  long FlipEdges(QVRIPolyMesh* view);

  void ReadContours(QVRMathPoint2D* points, int size, const QVRMathPoint2D unused);
  long MeshContours(QVRMathPoint2D* points, int size, QVRFyrPolygon*& out);

  QVRGeoFactory* m_factory;
  QVRGeoFactory* m_protectedFactory;
  QVRFyrBody* m_body = nullptr;
  double m_xOffset = 0.0;
  double m_yOffset = 0.0;
  /// One height per 2D point, in point order, the four frame points first.
  QVRRawColldouble _ListeZ;
  /// Pairs of 0-based point indices, two entries per contour segment.
  QVRRawCollint m_segments;
};
