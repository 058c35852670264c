#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmFieldMeshData.h"
#include "QVRTqmFlowSet.h"
#include "QVRTqmP2QConstraint.h"

#include "QVRMathPoint.h"
#include "QVRMathVector.h"
#include "QVRRawColl.h"

#include <functional>
#include <vector>

class QVRFyrPolygon;
class QVRGeoFactory;

/// Where a flow line stands between two steps of its walk across the polygon.
struct QVRTqmFlowPosition {
  /// 1 on a polygon vertex, 2 inside an edge, 0 no position.
  int kind = 0;
  QVRMathPoint point;
  /// Kind 1: the vertex.
  int vertex = 0;
  /// Kind 2: the edge the point lies on. Kind 1: the edge the flow came along or crossed last.
  int edge[2] = {0, 0};
  /// Kind 2: the triangle beyond the edge that the next step enters (0 on a border edge).
  int nextTriangle = 0;
  /// The triangle the step went through.
  int crossedTriangle = 0;
  /// 1 when the step produced a position.
  int found = 0;
};

/// The walk of one flow line of the harmonic field, shared by the two single flow-line tracers
/// (QVRTqmFlowLinesTracer and QVRTqmSingleFlowLineTracer): the steps from an edge point and from a
/// vertex, the arrival rules, the recording of segments in the two working flow sets (forward half
/// and backward half) with their conflict tests, the tracing of both halves from a point or a
/// vertex, and the continuations across sink edges and interior extrema.
///
/// Numbers: vertex and triangle numbers are the polygon's (1-based); flow indices 0-based. The
/// field arrays, the polygon, the constraints and the existing flows are borrowed; the only change
/// made to them is the closed flag of the constraints (SetConstraints of the tracers).
///
/// Step results: StepFromEdge gives 0 go on, 1 stop, 2 no exit, 66 the iso field points back,
/// 77 sink edge of the gradient; StepFromVertex 0 go on, 1 stop. A missing polygon makes every step
/// stop. Default visibility so that the tests reach the steps; the header stays private to the
/// library.
class QVRTQM_API QVRTqmFlowLineWalker {
public:
  virtual ~QVRTqmFlowLineWalker();
  QVRTqmFlowLineWalker(const QVRTqmFlowLineWalker&) = delete;
  QVRTqmFlowLineWalker& operator=(const QVRTqmFlowLineWalker&) = delete;

  /// Copies the vertex lists of the field's maxima, minima and saddles.
  void SetCriticalPoints(const QVRRawCollint& maxima, const QVRRawCollint& minima, const QVRRawCollint& saddles);
  /// Per-triangle unit gradient and iso directions and centroids (borrowed, entry t-1 for
  /// triangle t). The count is the size of every per-triangle table of the tracer.
  void SetTriangleFieldVectors(int triangleCount, const QVRMathVector* gradients, const QVRMathVector* isoVectors,
                               const QVRMathPoint* centroids);

  // Steps of the walk. `sign` is +1 or -1, `type` 1 (gradient vectors) or 2 (iso vectors);
  // `lastStep` holds on entry the triangles the next step must not enter again and on a found
  // position the triangles this step touched.

  /// From point p of edge (a, b) across triangle t.
  int StepFromEdge(int sign, int type, int t, int a, int b, const QVRMathPoint& p, QVRRawCollint& lastStep,
                   double tolerance, QVRTqmFlowPosition& out);
  /// From vertex v; `previous` is the previous direction or null. `passed` is set when no triangle
  /// gave an exit and the vertex was passed along an edge.
  int StepFromVertex(int sign, int type, int v, const QVRMathVector* previous, QVRRawCollint& lastStep,
                     double tolerance, QVRTqmFlowPosition& out, bool& passed);
  /// Leaves v along an edge within the angle threshold of a triangle's field vector. 1 without a
  /// neighbour ring, else 0 whether or not an edge was found.
  int LeaveVertexAlongEdge(int sign, int type, int v, QVRRawCollint& lastStep, QVRTqmFlowPosition& out);
  /// Goes on to the neighbour of v that best continues the last segment. 1 without a ring, else 0.
  int PassVertexStraight(int v, QVRRawCollint& lastStep, QVRTqmFlowPosition& out);
  /// Goes on to a neighbour of v whose two edge triangles both lead back onto the edge. 1 without a
  /// ring, on an inconsistent ring or when no neighbour qualifies, else 0.
  int PassVertexAlongValley(int sign, int v, QVRRawCollint& lastStep, double distance, QVRTqmFlowPosition& out);
  /// Negates `sign` when the field turns back across the regular, consistently oriented edge (a, b).
  void CrossEdge(int type, int a, int b, int& sign) const;
  /// Arrival at vertex a (kind 1) or on edge (a, b) (kind 2): `stop`, and `interiorExtremum` for an
  /// extremum away from the border.
  void CheckArrival(int kind, int a, int b, bool& stop, bool& interiorExtremum) const;
  /// Whether v lies on an open loop or a closed border; `position` is its 1-based position in the
  /// open loops, or in the first closed border that holds it (0 when none).
  bool IsBorderVertex(int v, int& position) const;
  /// The first non-null constraint holding v that has no vertex on the open loops, or null.
  QVRTqmP2QConstraint* FindConstraintOfVertex(int v) const;

  // Segment recording into a working set.

  /// Records segment p-q of flow f in the triangles `triangles`, or extends f's last segment when
  /// the flow stays in its last triangle. Nothing is recorded on fill triangles.
  void RecordSegment(const QVRMathPoint& p, const QVRMathPoint& q, int f, const QVRRawCollint& triangles,
                     QVRTqmFlowSet& set, bool& stop);
  /// Appends segment p-q of flow f in every triangle of `triangles` unless a conflict test refuses
  /// it (then `stop` is set). A flow index outside the set's slots sets `stop` and records nothing.
  void AppendSegment(const QVRMathPoint& p, const QVRMathPoint& q, int f, const QVRRawCollint& triangles,
                     QVRTqmFlowSet& set, bool& stop);
  /// Whether segment p-q of flow f may be recorded in triangle t.
  bool CheckSegment(double resolution, int f, int t, const QVRMathPoint& p, const QVRMathPoint& q) const;
  /// Whether a continuation segment in t leaves the flow f - 1 it must follow.
  bool SegmentLeavesFlow(double resolution, int f, int t, const QVRMathPoint& p, const QVRMathPoint& q) const;

  /// Index maps of the inputs (border positions, extrema, fill and stop triangles) that the steps
  /// read. Run builds them; a caller of the steps alone builds them first. False, with a line on
  /// the debug stream, without polygon or when the field vectors do not cover its triangles.
  bool BuildLookups();

protected:
  /// `olderRules` selects the walk of the older tracer: passes always along the valley with the
  /// opposite sign, quiet warnings, and short flows dropped.
  QVRTqmFlowLineWalker(QVRGeoFactory* factory, QVRFyrPolygon* polygon, bool olderRules);

  // Pending continuation of one half, and the continuation being traced.
  struct Continuation {
    QVRRawCollint lastStep;
    int kind = 2;
    int vertex = 0;
    QVRMathVector step;
    QVRMathPoint point;
    int edge[2] = {0, 0};
    int triangle = 0;
    int sign = 1;
    double tolerance = 1.0e-6;
    int flow = 0;
    bool followCheck = false;
    QVRTqmFlowSet* target = nullptr;
    int targetEdge[2] = {0, 0};
    QVRMathPoint targetPoint;
  };

  // Inputs.
  void StoreInputs(const QVRTqmFieldMeshData& data);
  void StoreConstraints(QVRListPtrQVRTqmP2QConstraint* constraints);
  void StoreListedFlows(int existingCount, const QVRTqmFlowSet* existing, const QVRRawCollint& listed,
                        double distance, unsigned char confusion);

  bool IsOnOpenLoops(int v) const;
  bool IsOnInitialLoops(int v) const;
  bool IsFillTriangle(int t) const;
  bool IsStopTriangle(int t) const;
  bool IsMaximum(int v) const;
  bool IsMinimum(int v) const;
  QVRMathVector FieldVector(int type, int t, int sign) const;
  bool Position(int v, QVRMathPoint& p) const;
  bool IsListedFlow(int f) const;
  /// Number of points (coordinates / 3) of both halves of flow f.
  int HalfPointCount(int f) const;
  /// The triangle beside edge (a, b) that is not t.
  int OtherTriangle(int a, int b, int t) const;

  // Working sets.
  void FreeWorkingSets();
  /// Sizes both working sets for `capacity` flows; false when memory fails.
  bool AllocateWorkingSets(int capacity);
  void EmptyWorkingSets();

  /// Places the start at `point`, located on vertex `first` (kind 0), edge (first, second) (kind 1)
  /// or in triangle `first` (kind 2): the start vertex or triangle, the triangles that hold it and
  /// the start count (2, or the triangles around the vertex). False when no triangle holds it.
  bool PlaceStart(int kind, int first, int second, const QVRMathPoint& point);
  /// Empties the working sets and traces both halves from the placed start; the number of flows.
  int TraceFromStart(int type, double tolerance);

  // Halves and continuations. Both return through `count` the number of flows traced.
  void TraceFromPoint(int type, double tolerance, int& count);
  void TraceFromVertex(int type, int v, double tolerance, int& count);
  /// Traces the continuation m_continuation into its target set; `index` advances when it starts.
  void TraceContinuation(int type, int& index);
  /// Removes the shorter half of flow f when both halves start the same way.
  void DropDuplicateHalf(int f, bool& forwardPending, bool& backwardPending);

  // Joining of the halves into the result set, orientation of the open flows and the choice
  // between closed and open flows (the post-processing steps both tracers share). 1 when there
  // is nothing to join (no flow, no triangle, more flows than triangles, no memory); the number of
  // closed flows goes to `closedCount` when given.
  int JoinHalves(int type, int n, int* closedCount);

  /// The existing-flow part of the conflict test.
  virtual bool ExistingFlowsAllow(int f, int t, const QVRMathPoint& p, const QVRMathPoint& q) const = 0;
  /// False when segment p-q meets, or comes within the proximity distance of, the segment in t of
  /// an existing flow for which `tested` holds.
  bool KeptAwayFromExisting(int t, const QVRMathPoint& p, const QVRMathPoint& q,
                            const std::function<bool(int)>& tested) const;

  // 1. - 9.
  QVRGeoFactory* m_factory;
  QVRFyrPolygon* m_polygon;
  int m_vertexCount = 0;
  int m_triangleCount = 0;
  const int* m_vertexNumbers = nullptr;
  QVRRawCollint m_openLoops;
  QVRRawCollint m_initialLoops;
  int m_openLoopCount = 0;
  int m_borderCount = 0;
  QVRRawCollint m_maxima;
  QVRRawCollint m_minima;
  QVRRawCollint m_saddles;
  const QVRMathPoint* m_centroids = nullptr;
  const QVRMathVector* m_gradients = nullptr;
  const QVRMathVector* m_isoVectors = nullptr;

  // Result.
  QVRTqmFlowSet m_result;
  int m_resultCount = 0;

  // Existing flows of the traced type (borrowed) and what the conflict test reads of them.
  int m_existingCount = 0;
  const QVRTqmFlowSet* m_existing = nullptr;
  std::vector<int> m_listedMarks;
  std::vector<unsigned char> m_isListed;
  double m_proximity = 0.0;
  unsigned char m_confusion = 0;
  bool m_fillTriangleFlag = false;

  // Working sets: flow i of a run owns half i in each.
  QVRTqmFlowSet m_forward;
  QVRTqmFlowSet m_backward;
  int m_stepLimit = 10000;

  QVRRawCollint m_fillTriangles;
  QVRRawCollint m_fillVertices;
  const int* m_inverseMap = nullptr;
  int m_numberBound = 0;
  int m_closedBorderCount = 0;
  const QVRRawCollint* m_closedBorders = nullptr;

  Continuation m_continuation;

  // Start.
  QVRMathPoint m_startPoint;
  bool m_startOnVertex = false;
  int m_startVertex = 0;
  int m_startTriangle = 0;
  int m_startCount = 1;
  QVRRawCollint m_startTriangles;
  bool m_allStartMarked = false;

  QVRListPtrQVRTqmP2QConstraint* m_constraints = nullptr;
  QVRMathVector m_lastSegment;
  QVRRawCollint m_stopTriangles;

  double m_tolerance = 0.0;
  double m_resolution = 0.0;
  double m_resolution2 = 0.0;
  double m_angleThreshold = 0.01;

  bool m_olderRules;

private:
  struct Half;
  struct VertexExit;
  int FindEdgeExit(const int v[3], int a, int b, const QVRMathPoint& p, const QVRMathVector& f, double tolerance,
                   double& u, QVRMathPoint& hit) const;
  int FinishEdgeStep(int t, int a, int b, QVRRawCollint& lastStep, QVRTqmFlowPosition& out) const;
  int ArriveAlongEdge(int v, const QVRRawCollint& along, QVRRawCollint& lastStep, QVRTqmFlowPosition& out) const;
  /// False without a neighbour ring or on an inconsistent one.
  bool CollectVertexExits(int sign, int type, int v, const QVRRawCollint& lastStep, double tolerance,
                          std::vector<VertexExit>& exits) const;
  /// Index of the chosen exit, -1 for none; the vertex it reaches (0 for none) and its point.
  int ChooseVertexExit(int v, const QVRMathVector* previous, double tolerance, const std::vector<VertexExit>& exits,
                       int& reached, QVRMathPoint& point) const;
  void TakeVertexExit(int v, const VertexExit& exit, int reached, const QVRMathPoint& point, QVRRawCollint& lastStep,
                      QVRTqmFlowPosition& out) const;
  int PassVertex(int sign, int v, QVRRawCollint& lastStep, QVRTqmFlowPosition& out);
  bool StopsAfterVertexStep(const QVRTqmFlowPosition& out) const;
  int FirstExits(int t0, double tolerance, const QVRMathVector& f, QVRTqmFlowPosition exits[2]);
  void StartHalfAtExit(Half& half, const QVRTqmFlowPosition& exit, int t0);
  void ArriveAt(Half& half, const QVRTqmFlowPosition& at, const QVRRawCollint& lastStep);
  void MakePending(Half& half, const QVRTqmFlowPosition& at, const QVRRawCollint& lastStep);
  void WalkHalf(int type, double tolerance, Half& half);
  void FinishFlow(int type, double tolerance, int n, Half& forward, Half& backward, const QVRRawCollint& closedFlows,
                  const QVRRawCollint& otherFlows, int& count);
  bool RunPendingContinuation(int type, double tolerance, int n, Half& half, Half& other, int count);
  void SelectClosedOrOther(const QVRRawCollint& closedFlows, const QVRRawCollint& otherFlows);
  void OrientOpenFlows(int type, int n);
  int KeepClosedOrOpenFlows(int n);
  void Warn(const char* text) const;
  void CollectExcludedVertices(const QVRRawCollint& lastStep, QVRRawCollint& excluded) const;
  void SetTrianglesOfEdge(int a, int b, QVRRawCollint& triangles) const;
  void PassToNeighbour(int v, int w, QVRRawCollint& lastStep, QVRTqmFlowPosition& out) const;

  // Index maps (vertex or triangle number -> value), rebuilt by BuildLookups.
  std::vector<int> m_openLoopPosition;      // first 1-based position in the open loops, 0 none
  std::vector<int> m_closedBorderPosition;  // first position in the first closed border, 0 none
  std::vector<unsigned char> m_vertexFlags; // bit 1 maximum, 2 minimum, 4 initial loops
  std::vector<unsigned char> m_triangleFlags; // bit 1 fill, 2 stop
};
