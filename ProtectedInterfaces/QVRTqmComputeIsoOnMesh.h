#pragma once

#include "QVRTqmExport.h"

#include "QVRMathPoint.h"
#include "QVRRawColl.h"

#include <memory>
#include <vector>

class QVRFyrPolygon;
class QVRGeoFactory;
class QVRIPolyMesh;
class QVRIPolySurfaceIterator;
class QVRPolyPointMeshDistance;
class QVRPolyPointMeshDistanceAccelerator;
class QVRSoftwareConfiguration;

/// Iso-lines of a per-vertex scalar on a triangle polygon at evenly spaced values, traced through
/// the triangles, chained into polylines and numbered as internal edges.
///
/// Numbering: iso numbers and internal-edge numbers are 1-based; triangles in the results are
/// 0-based (triangle number - 1). Values follow the polygon's vertex order (increasing vertex
/// numbers): value i belongs to the i-th vertex. Polylines are stored in pairs of points (p1 p2,
/// p2 p3, ...), three doubles per point. The polygon, the factory and the values are borrowed
/// and must outlive the last Run; a polygon session opened by the constructor stays open until
/// the destructor. Readers given a number outside 1..count leave their outputs untouched.
class QVRTQM_API QVRTqmComputeIsoOnMesh {
public:
  QVRTqmComputeIsoOnMesh(QVRGeoFactory* factory, QVRFyrPolygon* polygon, double* values, double step);
  /// The configuration is kept (borrowed) when "Config_rhp_subdiv_oper" is set or its level
  /// reaches the subdivision-operator level; otherwise a default one is made and owned.
  QVRTqmComputeIsoOnMesh(QVRGeoFactory* factory, QVRFyrPolygon* polygon, double* values, double step,
                         QVRSoftwareConfiguration* configuration);
  virtual ~QVRTqmComputeIsoOnMesh();
  // The object holds a mesh reference, a session and owned arrays: it cannot be copied.
  QVRTqmComputeIsoOnMesh(const QVRTqmComputeIsoOnMesh&) = delete;
  QVRTqmComputeIsoOnMesh& operator=(const QVRTqmComputeIsoOnMesh&) = delete;

  /// 0 done (also with no iso value: a constant field or a negative step); 1 without polygon or
  /// values, with a step of 0.0, or when memory runs out. A second Run rebuilds everything.
  int Run();
  void SetBranchPoints(int n, QVRMathPoint* points);
  void SetColor(int color) { m_color = color; }
  /// Adds triangles (numbers) that the tracing leaves out; calls add up.
  void SetDisabledTriangles(QVRRawCollint& triangles);

  /// Number of iso values; one equal to 0.0 is counted but never traced.
  int GetNbIso() const { return m_nbIso; }
  /// Appends the triangles, the points (pairs) and the polyline ranges (1-based first and last
  /// stored point of each polyline) of an iso number.
  void GetIso(int iso, QVRRawCollint& triangles, QVRRawColldouble& points, QVRRawCollint& ranges) const;
  /// Number of pieces: runs of stored segments each starting where the former one ended.
  void GetIso(int iso, int& count) const;
  /// The pieces as a new array of `count` lists (each point once); the caller deletes [] it.
  void GetIso(int iso, int& count, QVRRawColldouble*& pieces) const;
  /// The piece holding the point (else the last piece), its 1-based number and its points: its
  /// first segment, then the second point of each further segment.
  void GetIso(QVRMathPoint& point, int iso, int& component, QVRRawColldouble& piece) const;
  int GetInternalNbEdges() const { return static_cast<int>(m_edgePoints.size()); }
  /// Appends the triangles of an internal edge.
  void GetInternalEdge(int edge, QVRRawCollint& triangles) const;
  /// Replaces the lists by the triangles and the points (pairs) of an internal edge.
  void GetInternalEdge(int edge, QVRRawCollint& triangles, QVRRawColldouble& points) const;
  /// For each triangle t (0-based), appends its segments (six doubles) to segments[t] and their
  /// internal-edge numbers to numbers[t]; both arrays hold one list per triangle.
  void GetResults(QVRRawColldouble* segments, QVRRawCollint* numbers) const;
  /// Mean of the first point of every segment and of the very last point of a pair-stored
  /// polyline; the origin for fewer than six doubles.
  static void GetMeanPoints(const QVRRawColldouble& points, QVRMathPoint& mean);
  /// Crossing of the segments (first[0], first[1]) and (second[0], second[1]), lengths divided by
  /// `scale`: 1 with the point of the first segment closest to the second when the two are within
  /// `maximumDistance`; 0 for parallel or distant segments.
  int Intersect_Segments(double scale, const QVRMathPoint* first, const QVRMathPoint* second, double maximumDistance,
                         QVRMathPoint& result) const;

  /// Splits the hole loops of the mesh (a mesh cut open along a cut graph: seams are pairs of
  /// coincident loop edges) at their singular vertices (ends and branchings of the cut, and the
  /// branch points on real borders) into segments; segment s gives border edge 2s+1 (its own
  /// side) and 2s+2 (its twin across the seam, or itself on a real border), both with the length
  /// of the own side. 0 done (also without holes); 1 without factory, polygon or mesh, or when
  /// the hole finder fails.
  int RunBorderSegments();
  int GetBorderNbEdges() const { return static_cast<int>(m_borderVertices.size()); }
  /// Replaces the list by the triangles along the mesh edges of a border edge.
  void GetBorderEdge(int edge, QVRRawCollint& triangles) const;
  /// Replaces the lists by the triangles and the points (pairs) of a border edge.
  void GetBorderEdge(int edge, QVRRawCollint& triangles, QVRRawColldouble& points) const;
  /// Replaces the list by the vertex numbers of a border edge; its length.
  void GetBorderEdges(int edge, QVRRawCollint& vertices, double& length) const;
  /// The twin of the loop edge first-second across its seam, its first vertex at the position of
  /// `first`; (0, 0) for a real border edge or before RunBorderSegments.
  void GetMappingEdgesOnCutGrah(int first, int second, int& twinFirst, int& twinSecond) const;

  /// The working objects, still owned by the operator (no new reference). The accelerator covers
  /// every live triangle, so no triangle iterator is kept: `triangles` is null.
  void GetPolyMeshAndAccel(QVRIPolyMesh*& mesh, QVRIPolySurfaceIterator*& triangles,
                           QVRPolyPointMeshDistanceAccelerator*& accelerator, QVRPolyPointMeshDistance*& distance) const {
    mesh = m_polyMesh;
    triangles = nullptr;
    accelerator = m_accelerator;
    distance = m_distance.get();
  }
  /// Lays a polyline (x, y, z per point) on the mesh and rewrites it with its vertices on mesh
  /// edges or at mesh vertices, stored in pairs in `points`, each segment crossing one triangle;
  /// `triangles` gets the triangle (0-based) of each segment, both triangles of a segment lying
  /// on a mesh edge. Both outputs are emptied first; nothing without polygon or mesh.
  void ProjectFlow(QVRRawColldouble& flow, QVRRawCollint& triangles, QVRRawColldouble& points) const;
  /// Replaces the points and triangles of internal edge `edge` by the polyline laid on the mesh:
  /// with `walk`, as ProjectFlow (one triangle per segment); without, each projected point is
  /// kept (inner points twice) with its triangle.
  void UpdateInternalEdge(int edge, QVRRawColldouble& points, unsigned char walk);
  /// Cuts the listed internal edges where they pass through border vertices (of the border
  /// edges of RunBorderSegments) at inner points, renumbers the internal edges and rebuilds the
  /// per-triangle results.
  void UpdateResult(QVRRawCollint& edges);
  /// Debug curves through the vertices of a border edge or the points of an internal edge
  /// (pairs); nothing is drawn. A set of points that gives no curve (repeated points) is reported
  /// on the debug stream and the call returns.
  void DebugBorderEdge(QVRRawCollint& vertices) const;
  void DebugInternalEdge(QVRRawColldouble& points, int mode) const;

private:
  int InitData();
  int Visualize();
  int ComputeIsoValues(const std::vector<double>& values);
  void TraceTriangles();
  void ChainIso(int iso);
  void SearchNextPointOnIso(const double* p, int iso, const std::vector<int>& triangles,
                            std::vector<double>& points, std::vector<int>& pointTriangles) const;
  bool Near(const double* a, const double* b) const;
  bool NearAny(const double* p, const std::vector<double>& points) const;
  /// Whether two triangles (0-based) are one or share a side.
  bool Touching(int t1, int t2) const;
  void BuildInternalEdges();
  bool Twin(int u, int v, int& w, int& x) const;
  void FindSingularVertices(const std::vector<unsigned char>& onBorder, int& capacity);
  std::vector<std::vector<int>> SplitLoops(const std::vector<unsigned char>& onBorder, int capacity) const;
  void BuildBorderEdges(const std::vector<std::vector<int>>& segments);
  QVRMathPoint Position(int v) const;
  // Closest point of the mesh: its triangle, barycentric weights, position code (0 inside, 1 to
  // 3 on the sides 1-2, 2-3, 1-3, 4 to 6 at the corners), the projection and the corners.
  struct Projection {
    int triangle = 0;
    double weights[3] = {2.0, 2.0, 2.0};
    int code = 7;
    QVRMathPoint point;
    QVRMathPoint corners[3];
  };
  bool Query(const QVRMathPoint& p, Projection& q) const;
  int ProjectPtOnMesh(const QVRMathPoint& point, QVRMathPoint& projection) const;
  void Step(const QVRRawColldouble& flow, bool intermediate, std::vector<QVRMathPoint>& stepped,
            std::vector<int>& steppedTriangles) const;
  void Walk(const std::vector<QVRMathPoint>& stepped, std::vector<QVRMathPoint>& pieces) const;
  std::vector<QVRMathPoint> Clean(const std::vector<QVRMathPoint>& pieces) const;
  static void StorePairs(const std::vector<QVRMathPoint>& line, QVRRawColldouble& points);
  bool ChordParameters(const std::vector<QVRMathPoint>& points) const;
  int TriangleAlong(int a, int b) const;

  QVRGeoFactory* m_factory;
  QVRFyrPolygon* m_polygon;
  QVRIPolyMesh* m_polyMesh = nullptr;
  QVRPolyPointMeshDistanceAccelerator* m_accelerator = nullptr;
  std::unique_ptr<QVRPolyPointMeshDistance> m_distance;
  bool m_openedSession = false;
  const double* m_values;
  double m_step;
  int m_color = 1;
  double m_tol = 0.001;
  double m_squareTol = 1e-6;
  QVRSoftwareConfiguration* m_configuration = nullptr;
  bool m_ownsConfiguration = false;
  std::vector<QVRMathPoint> m_branchPoints;
  std::vector<int> m_disabled;  // flag per triangle number (1-based), grown on demand

  int m_nbIso = 0;
  std::vector<int> m_vertexIndex;
  std::vector<double> m_coordinates;
  std::vector<int> m_triangles;
  int m_nbTriangles = 0;
  double m_minValue = 1e40, m_maxValue = -1e40;
  std::vector<double> m_isoValues;
  double m_minIsoValue = 0.0, m_maxIsoValue = 0.0;
  int m_firstIsoNumber = 0;
  std::vector<QVRRawColldouble> m_triangleSegments;
  std::vector<QVRRawCollint> m_triangleNumbers;
  std::vector<QVRRawColldouble> m_isoPoints;
  std::vector<QVRRawCollint> m_isoTriangles, m_isoRanges;
  std::vector<QVRRawColldouble> m_edgePoints;
  std::vector<QVRRawCollint> m_edgeTriangles;

  std::vector<std::vector<int>> m_loops;  // hole loops, each vertex once
  std::vector<int> m_singular;            // singular loop vertices, in order
  std::vector<unsigned char> m_isSingular;
  std::vector<QVRRawCollint> m_borderVertices, m_borderTriangles;
  std::vector<QVRRawColldouble> m_borderPoints;
  std::vector<double> m_borderLengths;
};
