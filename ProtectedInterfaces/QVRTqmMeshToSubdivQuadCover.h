#pragma once

#include "QVRTqmExport.h"

class QVRFyrPolygon;
class QVRGeoFactory;
class QVRIPolyMesh;
class QVRMathPoint;
class QVRMathVector;
class QVRSoftwareConfiguration;

/// Quad-cover parameterisation of a triangle poly mesh: cross field from the principal curvature
/// directions, smoothed; its branch points; a cut graph that opens each connected component into
/// a disc; the cut-open template mesh; and (u, v) per template vertex from a sparse least-squares
/// solve, whose gradients follow the combed frames. Made by QVRTqmCreateMeshToSubdivQuadCover and
/// deleted through its virtual destructor; one Run per object.
///
/// Arrays and polygons handed out by the getters stay owned by the operator and live until it is
/// destroyed. Before Run (or after a failed step) counts are 0 and arrays null.
class QVRTQM_API QVRTqmMeshToSubdivQuadCover {
public:
  virtual ~QVRTqmMeshToSubdivQuadCover() = default;

  /// The branch points are not used as terminals of the cut graph.
  virtual void SetIgnoreBranchPoints() = 0;
  /// 0 success (also when the cut graph is empty: then there is no template and no parameter
  /// domain); 1 failure: no mesh, a mesh with numbering gaps, no triangle or a non-finite position,
  /// a failed decimation (above 40000 triangles), orientation or solve, or a second Run. A failed
  /// first Run leaves every getter empty, as before Run. The input mesh is never changed.
  virtual int Run() = 0;
  /// Set 1: V vertex positions with their unit principal directions (zero where the estimate
  /// failed); set 2: V and null arrays; other sets write nothing.
  virtual void GetVertexFrames(int set, int& count, QVRMathVector*& directions1, QVRMathVector*& directions2,
                               QVRMathPoint*& points) = 0;
  /// T and the triangle centres; set 0 the frames before smoothing (unit), set 1 after smoothing
  /// (projected on each triangle's plane); other sets leave the directions untouched.
  virtual void GetTriangleFrames(int set, int& count, QVRMathVector*& directions1, QVRMathVector*& directions2,
                                 QVRMathPoint*& centres) = 0;
  /// Set 0 before smoothing; 1 the terminals of the cut graph (branch points after smoothing, hole
  /// representatives and added vertices); 2 an empty set; other sets write nothing.
  virtual void GetBranchPoints(int set, int& count, QVRMathPoint*& points) = 0;
  /// Two points per edge of the terminals' shortest-path trees.
  virtual void GetTreeSegments(int& count, QVRMathPoint*& points) = 0;
  /// Two points per edge of the cut graph.
  virtual void GetCutGraphSegments(int& count, QVRMathPoint*& points) = 0;
  /// Two points per mesh edge crossed by the dual graph left after hair removal.
  virtual void GetCutPrimalSegments(int& count, QVRMathPoint*& points) = 0;
  /// Polygon copy of the template mesh, or null (owned by the operator).
  virtual void GetTemplatePolygon(QVRFyrPolygon*& polygon) = 0;
  /// A new polygon copy of the parameter-domain mesh (vertices at (u, v, 0)), or null; only the
  /// newest copy is removed by the operator, earlier ones stay with the geometry factory.
  virtual void GetResultPolygon(QVRFyrPolygon*& polygon) = 0;
  /// Set 1: u (coordinate 1) or v per template vertex, with their count; extra receives 0. Set 2:
  /// the count and null. Other sets: values null.
  virtual void GetParameterCoordinatesAndCount(int set, int coordinate, int& count, double*& values, int& extra) = 0;
  virtual void GetParameterCoordinates(int set, int coordinate, int& count, double*& values) = 0;
  /// Transition data between the sides of the cut: not computed, so 0 and null (sets 1 to 3).
  virtual void GetTransitionArrays(int set, int& count, int*& first, int*& second) = 0;
  virtual void GetTransitionData(int& count, int*& a, int*& b, int*& c) = 0;
  /// Both arrays null; count 0 when the parameter domain exists.
  virtual void GetTransitionPoints(int set, double*& values, int& count, QVRMathPoint*& points) = 0;
  /// Mean distance between the centroids of the two triangles of each inner edge; 0.0 when the
  /// mesh has no inner edge or before Run.
  virtual double GetMeanBarLength() = 0;
};

/// New operator on the mesh (borrowed: it must outlive Run); null when memory runs out.
QVRTQM_API QVRTqmMeshToSubdivQuadCover* QVRTqmCreateMeshToSubdivQuadCover(QVRGeoFactory* factory, QVRIPolyMesh* mesh);
/// The same with a software configuration (borrowed when it is kept).
QVRTQM_API QVRTqmMeshToSubdivQuadCover* QVRTqmCreateMeshToSubdivQuadCover(QVRGeoFactory* factory,
                                                                          QVRSoftwareConfiguration* configuration,
                                                                          QVRIPolyMesh* mesh);
