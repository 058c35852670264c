#pragma once

#include "QVRTqmCriticalPointLists.h"
#include "QVRTqmExport.h"
#include "QVRTqmFieldMeshData.h"
#include "QVRTqmP2QConstraint.h"
#include "QVRTqmRefHolder.h"
#include "QVRTqmTriangleFieldVectors.h"

#include "QVRHTable.h"
#include "QVRMathPoint.h"
#include "QVRMathVector.h"
#include "QVRRawColl.h"

#include <memory>
#include <unordered_set>
#include <vector>

class QVRFyrPolygon;
class QVRGeoFactory;
class QVRIPolyMesh;
class QVRSoftwareConfiguration;
class QVRTqmCotangentField;

/// Harmonic (constraint-value) field of a polygon-to-quad conversion. One run prepares the
/// caller's polygon (removal of non-manifold vertices, splitting of edges between differently
/// valued constraints, closing of the holes that carry no constraint), solves the field with the
/// constraint values fixed (or an opening field when the constraints give no contrast), finds its
/// critical points and computes one gradient and one iso direction per triangle.
///
/// The polygon is edited in place and stays edited: removed non-manifold vertices and split edges
/// are not restored, and when a removal renumbers the polygon, the vertex numbers of the given
/// constraint records, of the constrained vertices and of the hole lists are renumbered with it.
/// The vertices and triangles added to close holes are removed again by the destructor, whether
/// or not Run succeeded.
///
/// Vertex and triangle numbers are the polygon's (1-based); field indices are 0-based. Arrays
/// handed out stay owned by the engine and valid until it is destroyed.
class QVRTQM_API QVRTqmHarmonicField {
public:
  /// Factory and polygon are borrowed. The configuration is kept (borrowed) when
  /// "Config_rhp_subdiv_oper" is set or when it is not null and its level reaches the
  /// subdivision-operator level; otherwise the engine creates and owns a default one.
  QVRTqmHarmonicField(QVRGeoFactory* factory, QVRFyrPolygon* polygon, QVRSoftwareConfiguration* configuration);
  virtual ~QVRTqmHarmonicField();
  QVRTqmHarmonicField(const QVRTqmHarmonicField&) = delete;
  QVRTqmHarmonicField& operator=(const QVRTqmHarmonicField&) = delete;

  /// The owner's constraint list (borrowed, may be null), read by Run. Run writes the value and
  /// clears the auto-compute flag of automatic constraints, and renumbers the vertex lists when
  /// the clean-up renumbers the polygon.
  void SetP2QConstraints(QVRListPtrQVRTqmP2QConstraint* constraints);
  /// With `add`, fixes the vertex at the value (a vertex already listed keeps its first value);
  /// without, frees it.
  void SetConstraintValue(int vertex, double value, bool add);
  /// Holes are still closed for the solve, but their records are not handed out.
  void SetDiscardHoleFill(bool discard);
  /// 1 (default): centre-vertex fan; 2: the platform's hole filler with the fan as fallback; any
  /// other value: the one-hole filler, then the platform's filler.
  void SetHoleFillingMode(int mode);
  void SetAutoConstraintMode(bool mode);
  /// The caller has just found the polygon manifold: the clean-up skips its search for broken
  /// fans, which could find none, and keeps the rest of its work.
  void SetKnownManifold(bool known);

  /// The whole computation: 0 on success; 1 for a missing polygon, factory or poly mesh, an
  /// unreadable border, a failed densification or a mismatch of the constrained lists; otherwise
  /// the code of the failing solve (1 or the sparse solver's code). Runs once: a later call
  /// returns the first call's result and changes nothing.
  int Run();

  /// Vertex count and the value array (by field index); the list is emptied and receives the
  /// triangles added by hole closing.
  void GetVertexValues(int& count, double*& values, QVRRawCollint& fillTriangles);
  /// The mesh description; with hole-fill discarding set the fill lists of `data` are left as
  /// they were and no closed border is handed out.
  void GetMeshData(QVRTqmFieldMeshData& data);
  void GetTriangleFieldVectors(QVRTqmTriangleFieldVectors& vectors);
  /// Replaces the vertex lists of `lists` and appends to its value lists.
  void GetCriticalPoints(QVRTqmCriticalPointLists& lists);
  /// New constraint candidates after an opening solve: one group per hole holding a free extremum
  /// (the whole hole) and one per free extremum away from constraints. Both arrays are allocated
  /// with new[] for the caller, who frees them with delete[]; null with a count of 0 when there
  /// is none, or when the last run took no opening solve.
  void GetCriticalPointConstraints(int& count, QVRRawCollint*& groups, double*& values);
  /// The coordinates of the closed borders, one group per border (x, y, z of each vertex). The
  /// array stays the engine's and is replaced at the next call.
  void GetValueGroups(int& count, QVRRawColldouble*& groups);

private:
  // Result codes of Run (see Run); a failing solve gives its own code.
  static constexpr int kRunDone = 0;
  static constexpr int kRunFailed = 1;

  // Steps of Run.
  int RunSteps();
  void FindHoles();
  void RemoveNonManifoldVertices();
  // Vertices (outside the kept ones) whose fan is broken in two places or more, and their triangles.
  void FindBrokenFans(QVRRawCollint& removedVertices, QVRRawCollint& removedTriangles) const;
  int ComputeVertexOnBoundary(QVRRawCollint& loops);
  int DensificationOfMesh();
  void ClosedPolygone();
  void CloseLoop(const QVRRawCollint& points);
  int FillHole(QVRRawCollint& loop, int pointCount, float* coordinates);
  int FillHoleWithFillHoleOper(QVRRawCollint& loop, int pointCount, float* coordinates);
  int FillHoleWithOneHoleFiller(QVRRawCollint& loop);
  int WriteConstraintValues();
  int ChooseAndRunSolve();
  bool ConstraintsWithoutContrast() const;
  int RunSkyLine();
  int RunSkyLine_AutoOpen();
  void ReportSolveFailure(int result);
  void ComputeExtrema(QVRRawCollint& maxima, QVRRawCollint& minima, QVRRawCollint& saddles);
  void RemoveExtremaWithBoundaryRing(QVRRawCollint& extrema);
  int ComputeAutoConstraintValues();
  int ComputeFlattestVertex(QVRRawCollint& result, bool& flag);
  int ComputeAutoOpeningVertex(int vertex, double value, int mode);
  struct FieldVectorSweep;
  void ComputeFieldVectors();
  bool SweepTriangle(int t, FieldVectorSweep& sweep);
  QVRMathVector IsoAlongOpenLoop(const int corners[3], const int neighbours[3], const std::unordered_set<int>& openLoops,
                                 const QVRMathVector& iso) const;
  void CheckFieldOrientation(QVRMathVector* gradients, QVRMathVector* isoVectors);
  void ShowCriticalPoints(QVRGeoFactory* factory);
  void CompactPolygon();
  void Renumber(const std::vector<int>& vertexMap, const std::vector<int>& triangleMap);
  bool IsConstrained(int vertex) const;

  QVRGeoFactory* m_factory;
  QVRFyrPolygon* m_polygon;
  QVRTqmRefHolder<QVRIPolyMesh> m_polyMesh;  // the polygon's poly-mesh view
  std::unique_ptr<QVRTqmCotangentField> m_field;

  QVRRawCollint m_constrainedVertices;
  QVRRawColldouble m_constrainedValues;
  std::unordered_set<int> m_constrainedSet;
  QVRRawCollint m_openingSet;
  QVRRawCollint m_openLoops;
  QVRRawCollint m_initialLoops;
  int m_openLoopCount = 0;
  int m_borderCount = 0;
  QVRRawCollint m_maxima;
  QVRRawCollint m_minima;
  QVRRawCollint m_saddles;
  bool m_autoConstraintMode = false;
  bool m_knownManifold = false;
  bool m_openingUsed = false;

  std::vector<QVRMathPoint> m_centroids;
  std::vector<QVRMathVector> m_gradients;
  std::vector<QVRMathVector> m_isoVectors;

  QVRRawCollint m_fillTriangles;
  QVRRawCollint m_fillVertices;
  QVRRawCollint m_densificationTriangles;
  int m_closedBorderCount = 0;
  std::vector<QVRRawCollint> m_closedBorders;
  int m_openingVertex = 0;
  QVRListPtrQVRTqmP2QConstraint* m_constraints = nullptr;
  bool m_discardHoleFill = false;
  int m_holeFillingMode = 1;
  std::unique_ptr<QVRMapOfIntToInt> m_holeMap;
  std::vector<QVRRawCollint> m_holes;
  double m_separator = 1.0e23;
  QVRRawColldouble m_closedBorderCoordinates;
  std::vector<QVRRawColldouble> m_groups;

  QVRTqmRefHolder<QVRSoftwareConfiguration> m_ownedConfiguration;
  QVRSoftwareConfiguration* m_configuration = nullptr;

  bool m_runDone = false;
  int m_runResult = 1;
};
