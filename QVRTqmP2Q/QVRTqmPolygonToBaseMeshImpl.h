#pragma once

#include "QVRTqmPolygonToBaseMesh.h"

#include "QVRTqmBaseMeshGeneration.h"
#include "QVRTqmCriticalPointLists.h"
#include "QVRTqmFieldMeshData.h"
#include "QVRTqmFlowLinesComputation.h"
#include "QVRTqmFlowSet.h"
#include "QVRTqmImposeNbFlows.h"
#include "QVRTqmRefHolder.h"
#include "QVRTqmTriangleFieldVectors.h"

#include "QVRKyvSubdivisionMappingOperator.h"
#include "QVRRawColl.h"

#include <memory>
#include <vector>

class QVRTqmHarmonicField;
class QVRTqmFlowLinesTracer;

/// The hidden implementation of QVRTqmPolygonToBaseMesh. It owns the engines it drives and
/// relays data between them. Each topic of runs keeps its members in a section of its own and
/// its bodies in QVRTqmPolygonToBaseMeshImpl_<Topic>.cpp.
class QVRTqmPolygonToBaseMeshImpl : public QVRTqmPolygonToBaseMesh {
public:
  QVRTqmPolygonToBaseMeshImpl(QVRGeoFactory* factory, QVRFyrPolygon* polygon, QVRSoftwareConfiguration* configuration);
  ~QVRTqmPolygonToBaseMeshImpl() override;
  QVRTqmPolygonToBaseMeshImpl(const QVRTqmPolygonToBaseMeshImpl&) = delete;
  QVRTqmPolygonToBaseMeshImpl& operator=(const QVRTqmPolygonToBaseMeshImpl&) = delete;

  void SetAutoConstraintMode(bool mode) override;
  void SetNbFlows(int type, int number) override;
  void SetDistance(int type, double distance) override;
  void SetNbFlowsAndValues(int type, int number, double* values) override;
  void SetHoleFillingMode(int mode) override;
  void SetFillOneHoleMode(bool mode) override;
  void SetDiscretizationBoundary(bool discretize) override;
  int AddConstraint(QVRTqmP2QConstraint* constraint) override;
  void AddInsertionPoint(QVRTqmP2QFlowInsertionPoint* point) override;
  void AddRemovingPoint(QVRTqmP2QFlowRemovingPoint* point) override;
  int ComputeFlowThroughPoint(const double point[3], int type, int& count, QVRMathPoint*& points) override;
  int RunImposedFlows(QVRListPtrQVRTqmP2QFlowImposedPoint* points, bool insert) override;
  void SetScanSet(QVRFyrSetOfScans* scans) override;
  void SetLocalisationPass(bool pass) override;
  void SetDiscardHoleFill(bool discard) override;
  void SetSplitOptions(bool split, double snapDistance) override;
  void SetFittingMode(bool fitting) override;
  void SetComputeP2QMapping() override;
  void SetFittingThreshold(int type, double threshold) override;
  void SetFlowTypeFlag(int type, bool flag) override;
  void SetRepairOption() override;

  int Run_ComputeField() override;
  int Run_ComputeFlowLines() override;
  int Run_ComputeFlowLinesWithImposedPoints(QVRListPtrQVRTqmP2QFlowImposedPoint* points, bool flag) override;
  int RunGrd() override;
  int RunIso() override;
  int Run_Intersection() override;
  int Run_CreateBaseMesh(bool withMapping) override;
  int Run_ComputeMapping() override;

  const double* GetFieldValues(int& vertexCount, QVRRawCollint& fillTriangles) override;
  void GetHoleFillTriangles(QVRRawCollint& triangles) override;
  void GetTriangleFieldVectors(int& count, QVRMathVector*& gradients, QVRMathVector*& isoVectors,
                               QVRMathPoint*& centroids) override;
  void GetCriticalPoints(QVRRawCollint& maxima, QVRRawCollint& minima, QVRRawCollint& saddles) override;
  double GetDistance(int type) override;
  void GetGrdFlows(int& count, int*& pointCounts, QVRMathPoint***& points) override;
  void GetIsoFlows(int& count, int*& pointCounts, QVRMathPoint***& points) override;
  void GetInitialFlows(int& count, int*& pointCounts, QVRMathPoint***& points) override;
  void GetFlowVertexList(QVRRawCollint& vertices) override;
  void GetValueGroups(int& count, QVRRawColldouble*& groups) override;
  void GetNodeCoordinates(QVRRawCollfloat& coordinates) override;
  QVRDylMesh* GetBaseMesh() override;
  int GetNbHoles() override;
  int GetNbConstraints() override;
  void GetAutoConstraints(QVRListPtrQVRTqmP2QConstraint& constraints) override;
  int GetConstraints(QVRListPtrQVRTqmP2QConstraint& constraints) override;
  int GetInsertionPoints(QVRListPtrQVRTqmP2QFlowInsertionPoint& points) override;
  int GetRemovingPoints(QVRListPtrQVRTqmP2QFlowRemovingPoint& points) override;
  int GetImposedFlowEndPoints(QVRListPtrQVRTqmP2QFlowImposedPoint& points) override;
  QVRKyvSubdivisionMappingOperator* GetMappingOperator() override;
  void Reserved() override;

  /// Position of a type in the per-type settings: 0 for gradient (1), 1 for any other value.
  static int TypeSlot(int type) { return type == 1 ? 0 : 1; }

private:
  // Result codes of Run_ComputeField (see there); a failing field run gives its own code.
  static constexpr int kRunDone = 0;
  static constexpr int kRunFailed = 1;

  void ChooseConfiguration(QVRSoftwareConfiguration* configuration);
  // Steps of the flow run.
  void BuildInteriorExtrema();
  void DiscretizeBoundary();
  int RunFlowLinesComputation();
  void AppendCriticalPointConstraints();
  void CopyFieldResults();
  void ReleaseRecords();
  /// The field's critical-point constraint groups and their values, freed with the holder.
  struct CriticalGroups {
    int count = 0;
    std::unique_ptr<QVRRawCollint[]> groups;
    std::unique_ptr<double[]> values;
  };
  CriticalGroups CriticalPointGroups() const;

  // Borrowed inputs.
  QVRGeoFactory* m_factory;
  QVRFyrPolygon* m_polygon;

  // Configuration in use (borrowed, or the one this object created). Declared before the
  // engines so that they, which may keep it, are destroyed first.
  QVRTqmRefHolder<QVRSoftwareConfiguration> m_ownedConfiguration;
  QVRSoftwareConfiguration* m_configuration = nullptr;
  /// 1 when the engines of the flow run are built with the configuration.
  int m_engineConfiguration = 0;

  // Field engine and the views of its results (the arrays stay the engine's).
  std::unique_ptr<QVRTqmHarmonicField> m_field;
  int m_vertexCount = 0;
  const double* m_values = nullptr;
  QVRTqmFieldMeshData m_meshData;
  QVRTqmTriangleFieldVectors m_fieldVectors;
  QVRRawCollint m_maxima;
  QVRRawCollint m_minima;
  QVRRawCollint m_saddles;
  QVRRawCollint m_constrainedVertices;
  /// Hole-fill triangles as the vertex-values getter gives them.
  QVRRawCollint m_valueFillTriangles;
  bool m_fieldEngineRan = false;
  int m_fieldResult = 1;

  // Flow-count settings per type slot (0 gradient, 1 iso).
  double m_distance[2] = {2.0, 2.0};
  int m_nbValues[2] = {0, 0};
  bool m_valuesMode[2] = {false, false};
  double* m_givenValues[2] = {nullptr, nullptr};
  bool m_numberMode[2] = {false, false};
  int m_nbFlows[2] = {0, 0};
  double m_fittingThreshold[2] = {0.0, 0.0};
  bool m_flowTypeFlag[2] = {false, false};

  // Done flags.
  bool m_gradientCountsDone = false;
  bool m_isoCountsDone = false;
  bool m_intersectionDone = false;
  bool m_baseMeshRefused = false;  // the last base mesh failed the validity report
  bool m_fieldDone = false;
  /// Set by the flow run once it has added the field's critical-point groups to the constraints.
  bool m_criticalGroupsAdded = false;

  // Records; every entry holds one reference of this object.
  QVRListPtrQVRTqmP2QConstraint m_constraints;
  QVRListPtrQVRTqmP2QFlowInsertionPoint m_insertionPoints;
  QVRListPtrQVRTqmP2QFlowRemovingPoint m_removingPoints;
  QVRListPtrQVRTqmP2QFlowImposedPoint m_imposedPointsCopy;
  QVRListPtrQVRTqmP2QFlowImposedPoint m_flowEndPoints;

  // Settings.
  bool m_autoConstraintMode = false;
  int m_holeFillingMode = 1;
  bool m_fillOneHoleMode = false;
  bool m_discretizeBoundary = false;
  QVRFyrSetOfScans* m_scanSet = nullptr;
  bool m_localisationPass = true;
  bool m_discardHoleFill = false;
  bool m_faceSplit = true;
  double m_borderSnapDistance = 0.0;
  bool m_fittingMode = false;
  bool m_computeP2QMapping = false;
  bool m_repairOption = false;

  // Flow run: the flow-lines computation of the last flow run and its three flow sets (shared
  // with the engines that read them), the interior extrema, and the boundary discretisation
  // (points per triangle, made once).
  std::unique_ptr<QVRTqmFlowLinesComputation> m_flowLines;
  QVRTqmFlowSetPtr m_grdFlows;
  QVRTqmFlowSetPtr m_isoFlows;
  QVRTqmFlowSetPtr m_borderFlows;
  unsigned char m_grdConfusionFlag = 0;
  unsigned char m_isoConfusionFlag = 0;
  QVRRawCollint m_interiorExtrema;
  bool m_boundaryDiscretized = false;
  std::vector<int> m_boundaryPointCounts;
  std::vector<std::vector<QVRMathPoint>> m_boundaryPointStore;
  std::vector<const QVRMathPoint*> m_boundaryPoints;

  // Imposed-point mode of the flow run; the list is the copy held in m_imposedModeList.
  bool m_imposedPointMode = false;
  QVRListPtrQVRTqmP2QFlowImposedPoint* m_imposedPoints = nullptr;
  unsigned char m_imposedKeptByte = 0;

  // Flow counts: the flow-count engine of the last flow run (its bodies in _Counts.cpp).
  /// Forgets the counts of an earlier flow run: deletes the flow-count engine and clears the
  /// gradient, iso and intersection done flags. The flow run calls it before anything else.
  void DiscardCounts();
  /// Creates the flow-count engine and feeds it the flow sets of the flow run; 1 when memory
  /// fails (no engine then).
  int CreateFlowCountEngine();
  /// The count run of one internal flow code (1 gradient, 2 iso).
  int RunCounts(int code);
  std::unique_ptr<QVRTqmImposeNbFlows> m_flowCount;

  // Mapping run (its bodies in _Mapping.cpp).
  /// Keeps the base-mesh engine's mapping operator, releasing the one kept before.
  void KeepMappingOperator();
  bool RefuseInvalidBaseMesh(bool mapped);
  /// The kept mapping operator, with the reference this object holds on it; empty when none is kept.
  QVRTqmRefHolder<QVRKyvSubdivisionMappingOperator> m_mappingOperator;

  // Base mesh: the base-mesh generation engine of the last flow run (its bodies in _BaseMesh.cpp).
  /// Deletes the base-mesh engine of an earlier flow run; the flow run calls it before anything else.
  void DiscardBaseMeshEngine();
  /// Creates the base-mesh engine and feeds it the field data, the flow sets and the settings of the
  /// flow run; 1 when memory fails (no engine then).
  int CreateBaseMeshEngine();
  std::unique_ptr<QVRTqmBaseMeshGeneration> m_baseMeshEngine;

  // Inserted, removed and imposed flows (their bodies in _FlowPoints.cpp).
  /// The field's mesh description as the tracers take it (number bound 0).
  QVRTqmFieldMeshData TracerMeshData() const;
  /// The stop triangles of the flow-lines computation; empty without it.
  void ReadStopTriangles(QVRRawCollint& triangles) const;
  /// Feeds a newer tracer the field results, the start point of the QVRTqmTypeOfFlow type and the
  /// stop triangles, and the boundary points when `pointTables` and they exist.
  void PrepareTracer(QVRTqmFlowLinesTracer& tracer, const QVRMathPoint& point, int type,
                     const QVRRawCollint& stopTriangles, bool pointTables);
  /// The kept-flow lists of the flow-count engine; empty without it.
  void ReadKeptFlows(QVRRawCollint& grdKept, QVRRawCollint& isoKept) const;
  /// Gives the tracer the flows of the internal code as existing flows.
  void GiveExistingFlows(QVRTqmFlowLinesTracer& tracer, int code, int firstKeptAway);
  void TakeDistancesFromFlowCount();
  /// The flow-count engine's flow sets to the object, then to the base-mesh engine and the
  /// flow-lines computation.
  void RefreshFlowSets();
  void ReleaseFlowEndPoints();
  void RecordFlowEnds(const QVRTqmFlowLinesTracer& tracer);
  /// Whether a start at that cell may be traced for the QVRTqmTypeOfFlow type.
  bool PassesBorderRule(int type, int kind, int first, int second) const;
  /// Replaces the imposed-point copy, taking one reference per non-null entry.
  void CopyImposedPoints(const QVRListPtrQVRTqmP2QFlowImposedPoint& points);
  bool TraceImposedPoint(const QVRTqmP2QFlowImposedPoint& point, const QVRRawCollint& stopTriangles,
                         int firstKeptAway, QVRTqmFlowLinesTracer& tracer, int& result);
  int RunImposedFlowsWithInsertion(QVRListPtrQVRTqmP2QFlowImposedPoint* points);
  int ComputeImposedFlowEnds(QVRListPtrQVRTqmP2QFlowImposedPoint* points);
  /// The imposed-point list of the flow runs: a copy whose records are held here.
  std::vector<QVRTqmRefHolder<QVRTqmP2QFlowImposedPoint>> m_imposedModeReferences;
  QVRListPtrQVRTqmP2QFlowImposedPoint m_imposedModeList;
};
