#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmP2QConstraint.h"
#include "QVRTqmP2QFlowImposedPoint.h"
#include "QVRTqmP2QFlowInsertionPoint.h"
#include "QVRTqmP2QFlowRemovingPoint.h"

#include "QVRRawColl.h"

class QVRDylMesh;
class QVRFyrPolygon;
class QVRFyrSetOfScans;
class QVRGeoFactory;
class QVRKyvSubdivisionMappingOperator;
class QVRMathPoint;
class QVRMathVector;
class QVRSoftwareConfiguration;

/// Polygon-to-quad conversion of a point-cloud polygon into a subdivision base mesh. Made by
/// QVRTqmCreatePolygonToBaseMesh and deleted through its virtual destructor.
///
/// Settings are given through the setters, then the runs are called in their order: field, flows
/// (which runs the field when it was not), gradient and iso counts (either order), intersection,
/// base mesh, mapping. Every run returns 0 on success, 1 when what it needs is missing, otherwise
/// the failing engine's code. Getters never fail: before their source exists they return null or
/// 0 or leave their outputs untouched.
///
/// Flow types: the int type argument is 1 for gradient and any other value for iso; the records'
/// QVRTqmTypeOfFlow is 1 gradient, 0 iso, and a record of another type is ignored.
///
/// The conversion edits the polygon in place (removal of non-manifold vertices, edge splits
/// between differently valued constraints); the records it holds are renumbered with it.
class QVRTQM_API QVRTqmPolygonToBaseMesh {
public:
  virtual ~QVRTqmPolygonToBaseMesh();

  /// Lets the field choose its constraints itself (an open border, or an opening from the
  /// flattest vertex of a closed polygon).
  virtual void SetAutoConstraintMode(bool mode) = 0;
  /// Imposes the number of flows of the type (number mode on, values mode off).
  virtual void SetNbFlows(int type, int number) = 0;
  /// Spacing of the flows of the type (default 2.0); number and values modes off.
  virtual void SetDistance(int type, double distance) = 0;
  /// Imposes the number of flows of the type with their field values, or null (values mode on,
  /// number mode off). The values are borrowed and must outlive the count runs.
  virtual void SetNbFlowsAndValues(int type, int number, double* values) = 0;
  /// How the field closes the polygon's holes: 1 (default) centre-vertex fan, 2 the platform's
  /// hole filler, any other value the one-hole filler.
  virtual void SetHoleFillingMode(int mode) = 0;
  /// Whether the remeshing of base-mesh holes uses the one-hole filler (default off).
  virtual void SetFillOneHoleMode(bool mode) = 0;
  /// Discretises the polygon's border (25 points per border edge) at the next flow run.
  virtual void SetDiscretizationBoundary(bool discretize) = 0;
  /// Fixes the record's value on its vertices, takes one reference and keeps the record. 0; -1
  /// (nothing kept) for a null record or without field engine. A record added twice is kept
  /// twice, with two references.
  virtual int AddConstraint(QVRTqmP2QConstraint* constraint) = 0;
  /// Traces one more flow through the record's point; the record is kept with one reference.
  virtual void AddInsertionPoint(QVRTqmP2QFlowInsertionPoint* point) = 0;
  /// Removes the flow found at the record's point; ignored before the flow run.
  virtual void AddRemovingPoint(QVRTqmP2QFlowRemovingPoint* point) = 0;
  /// Traces one flow of the type (0 iso, 1 gradient) through the point without keeping it. The
  /// points are allocated with new[] for the caller, who frees them with delete[]; on failure the
  /// array is null and the count 0. 0; 1 for a type above 1 or a failed trace; or the tracer's
  /// negative code.
  virtual int ComputeFlowThroughPoint(const double point[3], int type, int& count, QVRMathPoint*& points) = 0;
  /// Traces one flow through each imposed point; with `insert` the flows are added to the flow
  /// network, without it only their far ends are recorded (GetImposedFlowEndPoints). 0 or 1.
  virtual int RunImposedFlows(QVRListPtrQVRTqmP2QFlowImposedPoint* points, bool insert) = 0;
  /// Scans whose points the base mesh must follow; borrowed, must outlive the flow runs.
  virtual void SetScanSet(QVRFyrSetOfScans* scans) = 0;
  /// Localisation pass of the flow counts (default on).
  virtual void SetLocalisationPass(bool pass) = 0;
  /// The field drops its hole-fill records after closing the holes (default off).
  virtual void SetDiscardHoleFill(bool discard) = 0;
  /// Face splitting (default on) and border snap distance (default 0.0) of the base mesh.
  virtual void SetSplitOptions(bool split, double snapDistance) = 0;
  virtual void SetFittingMode(bool fitting) = 0;
  /// Turns the P2Q mapping on (there is no way to turn it off).
  virtual void SetComputeP2QMapping() = 0;
  /// Fitting threshold of the type; used only when above 0.
  virtual void SetFittingThreshold(int type, double threshold) = 0;
  /// Kept per type and handed to the flow computation, which does not use it.
  virtual void SetFlowTypeFlag(int type, bool flag) = 0;
  /// Turns the base-mesh repair on (there is no way to turn it off).
  virtual void SetRepairOption() = 0;

  /// Field run: 0; 1 without polygon or field engine, or for a polygon that is not manifold;
  /// otherwise the field's failure code. Done once: a later call returns the first result.
  virtual int Run_ComputeField() = 0;
  virtual int Run_ComputeFlowLines() = 0;
  /// Keeps a copy of the list, holding one reference on each record until the next call or the
  /// operator's end, when it holds 4 points or more, else none; a true flag is kept. Then the
  /// flow run; its result. Later flow runs use the kept copy.
  virtual int Run_ComputeFlowLinesWithImposedPoints(QVRListPtrQVRTqmP2QFlowImposedPoint* points, bool flag) = 0;
  virtual int RunGrd() = 0;
  virtual int RunIso() = 0;
  virtual int Run_Intersection() = 0;
  /// Base-mesh run: 1 before a successful intersection run, or when a platform error is raised
  /// inside; otherwise the creation's result (0; 1; -1 for a mesh refused or failing its final
  /// checks, the validity report included: non-manifold edge, pinched vertex, repeated corner,
  /// face without area or fold, named on the debug stream; GetBaseMesh then gives null) or, with
  /// `withMapping` and the mapping setting on, the mapping step's (0, or the diagnostic of a
  /// mapping that could not be made). The base mesh is read with GetBaseMesh.
  virtual int Run_CreateBaseMesh(bool withMapping) = 0;
  virtual int Run_ComputeMapping() = 0;

  /// Field value per field index (the field's array, null before the field run); the list is
  /// emptied and receives the hole-fill triangles.
  virtual const double* GetFieldValues(int& vertexCount, QVRRawCollint& fillTriangles) = 0;
  /// Empties the list and appends the hole-fill triangles.
  virtual void GetHoleFillTriangles(QVRRawCollint& triangles) = 0;
  /// The field's per-triangle arrays (entry t-1 for triangle t; owned by the operator); outputs
  /// untouched before the field run.
  virtual void GetTriangleFieldVectors(int& count, QVRMathVector*& gradients, QVRMathVector*& isoVectors,
                                       QVRMathPoint*& centroids) = 0;
  /// Vertex numbers of the field's maxima, minima and saddles (lists replaced).
  virtual void GetCriticalPoints(QVRRawCollint& maxima, QVRRawCollint& minima, QVRRawCollint& saddles) = 0;
  /// Spacing of the flows of the type: the flow-count engine's when it exists, else the setting.
  virtual double GetDistance(int type) = 0;
  /// Kept gradient flows: per entry its point count and an array of points, null pairs between
  /// disjoint pieces. Owned by the operator, valid until the next run that rebuilds them.
  virtual void GetGrdFlows(int& count, int*& pointCounts, QVRMathPoint***& points) = 0;
  /// Kept iso flows, as GetGrdFlows.
  virtual void GetIsoFlows(int& count, int*& pointCounts, QVRMathPoint***& points) = 0;
  /// Border flows as new arrays that the caller frees with delete[]: per flow its point count and
  /// an array of pointers to separately allocated points.
  virtual void GetInitialFlows(int& count, int*& pointCounts, QVRMathPoint***& points) = 0;
  /// Empties the list and appends the flow computation's vertex list (always empty).
  virtual void GetFlowVertexList(QVRRawCollint& vertices) = 0;
  /// The field's closed-border coordinates, one group per border (owned by the operator).
  virtual void GetValueGroups(int& count, QVRRawColldouble*& groups) = 0;
  /// Copy of the intersection nodes' coordinates (three floats per node).
  virtual void GetNodeCoordinates(QVRRawCollfloat& coordinates) = 0;
  /// The base mesh with one more reference, which the caller releases; null before it exists and
  /// after a base-mesh run that refused it.
  virtual QVRDylMesh* GetBaseMesh() = 0;
  /// Holes found in the last generated base mesh.
  virtual int GetNbHoles() = 0;
  /// Constraints held plus the critical-point groups the field offers and the flow run has not
  /// added yet.
  virtual int GetNbConstraints() = 0;
  /// Appends (without emptying the list) one new constraint per critical-point group, each with
  /// one reference owned by the caller.
  virtual void GetAutoConstraints(QVRListPtrQVRTqmP2QConstraint& constraints) = 0;
  /// Empties the list (without releasing) and appends every kept constraint with one more
  /// reference, which the caller releases; the list's size.
  virtual int GetConstraints(QVRListPtrQVRTqmP2QConstraint& constraints) = 0;
  /// As GetConstraints, for the insertion points.
  virtual int GetInsertionPoints(QVRListPtrQVRTqmP2QFlowInsertionPoint& points) = 0;
  /// As GetConstraints, for the removing points.
  virtual int GetRemovingPoints(QVRListPtrQVRTqmP2QFlowRemovingPoint& points) = 0;
  /// As GetConstraints, for the flow-end points of the last RunImposedFlows.
  virtual int GetImposedFlowEndPoints(QVRListPtrQVRTqmP2QFlowImposedPoint& points) = 0;
  /// The kept mapping operator with one more reference, which the caller releases; or null.
  virtual QVRKyvSubdivisionMappingOperator* GetMappingOperator() = 0;
  /// Reserved; no effect.
  virtual void Reserved() = 0;

protected:
  QVRTqmPolygonToBaseMesh() = default;
  QVRTqmPolygonToBaseMesh(const QVRTqmPolygonToBaseMesh&) = default;
  QVRTqmPolygonToBaseMesh& operator=(const QVRTqmPolygonToBaseMesh&) = default;
};

/// A new operator on the polygon, or null when memory is exhausted. Factory, polygon and
/// configuration (which may be null) are borrowed, neither checked nor referenced: the caller
/// keeps them alive for the operator's life.
QVRTQM_API QVRTqmPolygonToBaseMesh* QVRTqmCreatePolygonToBaseMesh(QVRGeoFactory* factory, QVRFyrPolygon* polygon,
                                                                   QVRSoftwareConfiguration* configuration);
