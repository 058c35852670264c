#pragma once

#include <vector>

#include "QVRTqmExport.h"

#include "QVRMathPoint.h"
#include "QVRRawColl.h"

class QVRFyrPolygon;
class QVRGeoFactory;
class QVRIPolyMesh;
class QVRIPolySurfaceIterator;
class QVRPolyGetHolesOper;
class QVRPolyPointMeshDistance;
class QVRPolyPointMeshDistanceAccelerator;
class QVRSoftwareConfiguration;

/// Iso-lines of a per-vertex scalar over a triangle mesh, at values `step` apart centred in the
/// scalar's range, chained into polylines (the internal edges); border and seam loops of a mesh
/// cut open along a cut graph split into paired border edges; projection of polylines onto the
/// mesh edges; per-triangle results.
///   QVRTqmComputeIsoOnMesh iso(factory, polygon, values, 0.1);
///   if (iso.Run() == 0) for (int e = 1; e <= iso.GetInternalNbEdges(); ++e) iso.GetInternalEdge(e, tr, pts);
///
/// `values` holds one value per vertex in the polygon's vertex order (increasing vertex numbers),
/// borrowed until the last Run. The factory (may be null: resolution 0.001) and the polygon are
/// borrowed and must outlive the object; the polygon's session is opened for the object's life
/// when it was not open. Iso, internal-edge and border-edge numbers are 1-based; triangles in the
/// results are 0-based (triangle number - 1). Points "in pairs" are polylines stored segment by
/// segment (p1 p2, p2 p3, ...). Readers given a number outside their range leave their outputs
/// untouched. Progress lines go to the debug stream. The object cannot be copied.
class QVRTQM_API QVRTqmComputeIsoOnMesh {
public:
  QVRTqmComputeIsoOnMesh(QVRGeoFactory* factory, QVRFyrPolygon* polygon, double* values, double step);
  /// The configuration (borrowed) is kept when "Config_rhp_subdiv_oper" is set or its level reaches
  /// the subdivision-operator level; otherwise a default one is made. Only the debug curves use it.
  QVRTqmComputeIsoOnMesh(QVRGeoFactory* factory, QVRFyrPolygon* polygon, double* values, double step,
                         QVRSoftwareConfiguration* configuration);
  QVRTqmComputeIsoOnMesh(const QVRTqmComputeIsoOnMesh&) = delete;
  QVRTqmComputeIsoOnMesh& operator=(const QVRTqmComputeIsoOnMesh&) = delete;
  virtual ~QVRTqmComputeIsoOnMesh();

  /// Traces, chains and numbers the iso-lines. Two segments chain where they cross the same side
  /// of the mesh (whatever the resolution), so a line that crosses a seam of a cut-open mesh ends
  /// on both sides of it. 0 on success (also with no iso value: a constant
  /// field or a negative step); 1 without polygon or values, for a step of 0.0, or when memory
  /// runs out. A second Run rebuilds every result.
  int Run();
  /// Points (n of them) at which border edges must also start and end on real borders.
  void SetBranchPoints(int n, QVRMathPoint* points);
  void SetColor(int color) { _Color = color; }
  /// Triangle numbers that the tracing leaves out; added to those of earlier calls.
  void SetDisabledTriangles(QVRRawCollint& triangles);

  /// Number of iso values (one equal to 0.0 is counted but never traced).
  int GetNbIso() { return _NbIso; }
  /// Appends the triangles, points (in pairs) and polyline ranges (first and last stored point
  /// number, counting points of three doubles) of an iso number.
  void GetIso(int iso, QVRRawCollint& triangles, QVRRawColldouble& points, QVRRawCollint& ranges);
  /// Number of pieces of an iso-line: runs of stored segments that follow one another.
  void GetIso(int iso, int& count);
  /// The pieces as a new array of `count` lists (points once each, x y z); the caller deletes it
  /// with delete[]. Null with a count of 0 for an iso without segment.
  void GetIso(int iso, int& count, QVRRawColldouble*& pieces);
  /// The piece that holds the point (the last piece when none does), its 1-based number and its
  /// points (the first segment, then the second point of each following one).
  void GetIso(QVRMathPoint& point, int iso, int& component, QVRRawColldouble& piece);
  int GetInternalNbEdges() { return _InternalTotalNbEdges; }
  /// Appends the triangles of internal edge e.
  void GetInternalEdge(int e, QVRRawCollint& triangles);
  /// The triangles and the points (in pairs) of internal edge e; both lists are emptied first.
  void GetInternalEdge(int e, QVRRawCollint& triangles, QVRRawColldouble& points);
  int GetBorderNbEdges() { return _BorderNbEdges; }
  void GetBorderEdge(int b, QVRRawCollint& triangles);
  void GetBorderEdge(int b, QVRRawCollint& triangles, QVRRawColldouble& points);
  /// The vertex numbers of border edge b and its length.
  void GetBorderEdges(int b, QVRRawCollint& vertices, double& length);
  /// For each triangle t (0-based), appends its segments (six doubles each) to segments[t] and
  /// their internal-edge numbers to numbers[t]; both arrays hold one list per triangle number.
  void GetResults(QVRRawColldouble* segments, QVRRawCollint* numbers);
  /// Mean of the first point of every segment of a polyline in pairs and of its very last point;
  /// (0, 0, 0) for fewer than six doubles.
  void GetMeanPoints(QVRRawColldouble& points, QVRMathPoint& mean);
  /// The working objects; no new reference, the operator keeps them.
  void GetPolyMeshAndAccel(QVRIPolyMesh*& mesh, QVRIPolySurfaceIterator*& triangles,
                           QVRPolyPointMeshDistanceAccelerator*& accelerator, QVRPolyPointMeshDistance*& distance);
  /// The twin of loop edge first-second across a seam, its first vertex at the place of `first`;
  /// (0, 0) for a real border edge or before RunBorderSegments.
  void GetMappingEdgesOnCutGrah(int first, int second, int& twinFirst, int& twinSecond);

  /// Splits the hole loops at their singular vertices (ends and branchings of the cut, branch
  /// points on real borders) into segments, each giving two border edges: its own side (2s + 1)
  /// and its twin across the seam (2s + 2). 0 done (also without hole); 1 without factory, polygon
  /// or poly mesh, when the hole finder fails or memory runs out.
  int RunBorderSegments();
  /// Lays a polyline (x y z per point) on the mesh: `points` (in pairs) has its vertices on mesh
  /// edges or at mesh vertices, `triangles` one triangle per segment (two for a segment on a mesh
  /// edge). Both are emptied first. The operator is not changed.
  void ProjectFlow(QVRRawColldouble& flow, QVRRawCollint& triangles, QVRRawColldouble& points);
  /// Replaces the points of internal edge e by the polyline laid on the mesh; without `walk`, the
  /// projected points are kept as they are, one triangle each.
  void UpdateInternalEdge(int e, QVRRawColldouble& points, unsigned char walk);
  /// Cuts the listed internal edges at the inner points where they touch a border edge,
  /// renumbers the internal edges and rebuilds the per-triangle results.
  void UpdateResult(QVRRawCollint& edges);
  /// Debug drawing of a border edge's vertices or of an internal edge's points (mode 1 blue, 2 red,
  /// else yellow) in the factory's debug display; nothing is drawn where there is none.
  void DebugBorderEdge(QVRRawCollint& vertices);
  void DebugInternalEdge(QVRRawColldouble& points, int mode);

  /// Crossing of segments first[0]-first[1] and second[0]-second[1] (points divided by `scale`):
  /// 1 with the crossing in `result` when the closest points of their lines lie on both segments
  /// and closer than `maximum`; 0 for parallel or distant segments.
  int Intersect_Segments(double scale, QVRMathPoint* first, QVRMathPoint* second, double maximum,
                         QVRMathPoint& result);

private:
  friend class QVRTqmComputeIsoOnMeshAccess;
  // Result codes of Run, RunBorderSegments and their steps.
  static constexpr int kIsoDone = 0;
  static constexpr int kIsoFailed = 1;
  using Segments = std::vector<QVRRawColldouble>;
  using Numbers = std::vector<QVRRawCollint>;
  /// An edge of a hole loop: its ends and midpoint, in loop order.
  struct LoopEdge {
    int first, second;
    QVRMathPoint middle;
  };

  void Construct(QVRSoftwareConfiguration* configuration, bool withConfiguration);
  int InitData();
  int Visualize();
  int ComputeIsoValues(const QVRRawColldouble& list);
  int TraceTriangle(const double* coordinates, int nbCoordinates, const int* triangles, int nbTriangles,
                    const double* values);
  void ChainIso(int iso);
  /// Whether two triangles (0-based) are one or share a side.
  void MakeInternalEdges();
  void SearchPoint(double x, double y, double z, QVRRawColldouble& points, int* mask, QVRRawCollint& found);
  int ProjectPtOnMesh(QVRMathPoint& point, QVRMathPoint& projection);
  bool Query(const QVRMathPoint& point, int& triangle, int& position, double weights[3], QVRMathPoint& projection);
  void GetProjInfos(int code, int triangle, int& type, int& index1, int& index2);
  unsigned char Intersect(double scale, double tol, QVRMathPoint& a, QVRMathPoint& b, QVRMathPoint& c,
                          QVRMathVector& direction, double& t, QVRMathPoint& result, unsigned char rejectAtC);
  unsigned char Intersect_NormalScale(double tol, QVRMathPoint& a, QVRMathPoint& b, QVRMathPoint& c,
                                      QVRMathVector& direction, double& t, QVRMathPoint& result,
                                      unsigned char rejectAtC);
  void SearchMappingEdgesOnCutGrah(QVRIPolyMesh* mesh, int first, int second, int& twinFirst, int& twinSecond);
  bool FindTwin(int u, int v, int& twinFirst, int& twinSecond) const;
  int TriangleAlong(int a, int b) const;
  /// Steps of RunBorderSegments.
  struct LoopSplit;
  void ResetBorderSegments();
  void ReadBorderLoops(const QVRPolyGetHolesOper& holes);
  void MarkRealBorderVertices(LoopSplit& split) const;
  void FindSingularVertices(LoopSplit& split);
  bool IsSingularVertex(int v) const;
  void SplitLoopsIntoSegments(LoopSplit& split) const;
  bool TakeSegment(const QVRRawCollint& loop, LoopSplit& split) const;
  void FillBorderEdges(const std::vector<QVRRawCollint>& segments);
  void FillBorderEdgePair(int s, const QVRRawCollint& segment);
  void StepFlow(QVRRawColldouble& flow, bool intermediate, QVRRawColldouble& stepped, QVRRawCollint& triangles);
  void WalkFlow(const QVRRawColldouble& stepped, QVRRawColldouble& walked);
  void CleanFlow(const QVRRawColldouble& walked, QVRRawColldouble& points);
  void ClearResults();

  QVRGeoFactory* _Factory = nullptr;
  QVRFyrPolygon* _Polygon = nullptr;
  QVRIPolyMesh* _PolyMesh = nullptr;
  bool _PolygonWasInSession = true;
  QVRIPolySurfaceIterator* _TriangleIterator = nullptr;
  QVRPolyPointMeshDistanceAccelerator* _Accelerator = nullptr;
  QVRPolyPointMeshDistance* _PointMeshDistance = nullptr;
  int _NbBorderLoops = 0;
  Numbers _BorderVertices;
  std::vector<LoopEdge> _LoopEdges;    // every loop edge, loops in order
  std::vector<int> _LoopEdgesAlongX;   // their indices by increasing midpoint x
  QVRRawCollint _SingularVertices;
  std::vector<int> _SingularVertexRank;  // by vertex number, 0 when not singular
  int _Color = 1;
  int _NbVertices = 0;
  const double* _Values = nullptr;
  double _Step = 0.0;
  int _NbIso = 0;
  double _Tol = 0.001;
  double _SquareTol = 1e-6;
  QVRRawCollint _DisabledTriangles;
  std::vector<int> _VertexNumbers;
  std::vector<int> _VertexIndex;
  std::vector<double> _Coordinates;
  int _NbTriangles = 0;
  std::vector<int> _Triangles;
  double _MinValue = 1e40;
  double _MaxValue = -1e40;
  double _ReferenceValue = 0.0;
  QVRRawColldouble _IsoValues;
  double _MinIsoValue = 0.0;
  double _MaxIsoValue = 0.0;
  Segments _TriangleSegments;
  Numbers _TriangleSegmentSides;  // per segment, the vertex pairs of the two sides its ends lie on
  Numbers _TriangleNumbers;
  int _FirstIsoNumber = 0;
  Segments _IsoPoints;
  Numbers _IsoTriangles;
  Numbers _IsoRanges;
  int _InternalTotalNbEdges = 0;
  Segments _InternalEdgePoints;
  Numbers _InternalEdgeTriangles;
  int _BorderNbEdges = 0;
  Segments _BorderEdgePoints;
  Numbers _BorderEdgeTriangles;
  Numbers _BorderEdgeVertices;
  std::vector<double> _BorderEdgeLengths;
  std::vector<QVRMathPoint> _BranchPoints;
  QVRSoftwareConfiguration* _Configuration = nullptr;
  bool _OwnsConfiguration = false;
};
