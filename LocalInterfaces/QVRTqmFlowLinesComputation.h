#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmFlowSet.h"
#include "QVRTqmP2QConstraint.h"
#include "QVRTqmP2QFlowImposedPoint.h"
#include "QVRTqmRefHolder.h"

#include "QVRMathPoint.h"
#include "QVRMathVector.h"
#include "QVRRawColl.h"
#include "QVRSoftwareConfiguration.h"

#include <cstddef>
#include <vector>

class QVRFyrPolygon;
class QVRGeoFactory;
class QVRTqmFlowLinesTracer;

/// Traces the flow lines of a constraint-value field on a point-cloud polygon: all gradient flows
/// (type 1, along the field's gradient), all iso flows (type 2, along its level lines) and one
/// border flow along each border loop of the holes that the field closed. The polygon-to-base-
/// mesh operator makes one object per flow run, feeds it through the setters, runs
/// ComputeAllFlowLines once and reads the three flow sets.
///
/// Numbers: vertex and triangle numbers are the polygon's (1-based); flow indices are 0-based;
/// per-triangle arrays are indexed by triangle number minus one. Every pointer given to a setter
/// is borrowed and must stay valid until the run is over; lists are copied. The flow sets are
/// shared (QVRTqmFlowSetPtr): the object keeps its own reference to each, so a set handed out
/// stays valid after the object goes, and a set stored with mode 0 replaces the held one without
/// leaving it to two owners. A type holds at most as many flows as the polygon has triangles.
///
/// Default visibility so that the tests reach it; the header stays private to the library.
class QVRTQM_API QVRTqmFlowLinesComputation {
public:
  /// Factory and polygon are borrowed. With a factory, the tolerance object's length is the
  /// geometric scale of the tracing and the factory's resolution its closeness tolerance. A
  /// default software configuration is created and owned when the platform's level reaches the
  /// subdivision-operator level.
  QVRTqmFlowLinesComputation(QVRGeoFactory* factory, QVRFyrPolygon* polygon);
  /// The configuration is kept (borrowed) when "Config_rhp_subdiv_oper" is set or when it is not
  /// null and its level reaches the subdivision-operator level; otherwise a default one is created
  /// and owned.
  QVRTqmFlowLinesComputation(QVRGeoFactory* factory, QVRFyrPolygon* polygon, QVRSoftwareConfiguration* configuration);
  ~QVRTqmFlowLinesComputation() = default;
  QVRTqmFlowLinesComputation(const QVRTqmFlowLinesComputation&) = delete;
  QVRTqmFlowLinesComputation& operator=(const QVRTqmFlowLinesComputation&) = delete;

  // Inputs, in the order the operator gives them.
  /// Copies the four lists of vertex numbers.
  void SetCriticalPoints(const QVRRawCollint& maxima, const QVRRawCollint& minima, const QVRRawCollint& saddles,
                         const QVRRawCollint& constrained);
  /// Field value per field index (borrowed).
  void SetFieldValues(int vertexCount, const double* values);
  /// The field's mesh description: vertex numbers per field index and the inverse map (borrowed),
  /// the open boundary loops and the polygon's boundary loops (vertex numbers, -1 between loops),
  /// the hole-fill triangles and vertices (copied), and one vertex list per border loop of a hole
  /// the field closed (borrowed array of `nbBorderLoops` lists). The triangle count is not used.
  void SetMeshData(int vertexCount, const int* vertexIndices, int indexBound, const int* inverseIndices,
                   int triangleCount, int nbOpenBoundaryLoops, int nbHoles, const QVRRawCollint& openBoundaryLoops,
                   const QVRRawCollint& polygonBoundaryLoops, const QVRRawCollint& holeFillTriangles,
                   const QVRRawCollint& holeFillVertices, int nbBorderLoops, const QVRRawCollint* borderLoops);
  /// Keeps the list (borrowed). With a polygon, every non-null constraint of two vertices or fewer,
  /// or whose first and last vertices share no polygon edge, is set not closed (changed in place).
  void SetP2QConstraints(QVRListPtrQVRTqmP2QConstraint* constraints);
  /// Per-triangle unit gradient and iso directions and evaluation points (borrowed, entry t-1 for
  /// triangle t); the count is the size of every per-triangle table.
  void SetTriangleFieldVectors(int triangleCount, const QVRMathVector* gradients, const QVRMathVector* isoVectors,
                               const QVRMathPoint* trianglePoints);
  /// Per triangle, the number of fixed boundary points and their array (both borrowed); when both
  /// are given, open flow ends near the boundary are moved onto the nearest of them.
  void SetFixedBoundaryPoints(const int* counts, const QVRMathPoint* const* points);
  /// Replaces the marked vertices of the imposed-point run.
  void SetImposedVertices(const QVRRawCollint& vertices);
  /// Switches to the imposed-point run with that list (borrowed); a non-zero flag is kept.
  void SetImposedFlowPoints(QVRListPtrQVRTqmP2QFlowImposedPoint* points, unsigned char flag);
  /// Stores a byte for type 1 or for any other type; nothing reads it.
  void SetFlowTypeFlag(int type, unsigned char flag);

  /// Traces all gradient flows, then all iso flows, then the border flows. 0 on success; 1 without
  /// a polygon, for missing or non-finite field vectors, a triangle table smaller than the
  /// polygon, a type without any flow, or a border edge without a triangle of the polygon's own;
  /// in the imposed-point run also for a null or empty list or a point that cannot be
  /// projected. There each imposed point adds one flow of its type after the flows with points of
  /// the first seeding (moved to the lowest slots), and the first list of a type holds the two
  /// seeded flows nearest to its first imposed point. The first failing type leaves the later sets
  /// empty. The polygon is not changed.
  int ComputeAllFlowLines();

  // Results. The sets are never null.
  /// Mode non-zero: `flows` receives the gradient set (shared). Mode 0: the given set (null: an
  /// empty one) replaces the held set, which is released.
  void AccessGradientFlows(int mode, QVRTqmFlowSetPtr& flows);
  /// The same for the iso set, whose third list holds the closed flows.
  void AccessIsoFlows(int mode, QVRTqmFlowSetPtr& flows);
  /// The border set: one flow per border loop of a closed hole, two points per crossed triangle.
  void GetBorderFlows(QVRTqmFlowSetPtr& flows) const;
  /// Empties the list and appends a list that nothing fills.
  void GetSpareList(QVRRawCollint& list) const;
  /// Type 1: set when most gradient flows were closed loops; any other type: the same for iso.
  unsigned char GetConfusionFlag(int type) const;
  /// The list becomes a copy of the stop triangles of the last run.
  void GetStopTriangles(QVRRawCollint& list) const;
  /// The triangle count and the per-triangle marks of type 1 (gradient) or any other type (iso):
  /// 1 on the stop triangles. The array stays the object's and is reallocated by every run; null
  /// before the first run.
  void GetTriangleMarks(int type, int& count, int*& marks);

private:
  // Position of a flow head between steps.
  struct FlowHead {
    int kind = 0;                 // 1 at a vertex, 2 inside an edge
    int vertex = 0;               // kind 1
    int edge[2] = {0, 0};         // the edge the head lies on or came through
    int nextTriangle = 0;         // kind 2: the triangle beyond the edge
    QVRMathPoint point;
    QVRRawCollint stepTriangles;  // triangles crossed by the last step
    int stepTriangle = 0;
  };
  // Outputs of one step.
  struct StepResult {
    int found = 0;
    int kind = 0;
    int vertex = 0;
    int nextTriangle = 0;
    int edge[2] = {0, 0};
    QVRMathPoint point;
    int stepTriangle = 0;
    bool escaped = false;
  };
  // Where the line of a step from a vertex leaves one of its triangles: parameter u on the
  // opposite edge (a, b), the point, the triangle and the triangle beyond the edge.
  struct TriangleExit {
    double u;
    QVRMathPoint x;
    int a, b, triangle, beyond;
  };
  // One end of the seed segment of a triangle of the second pass: at a vertex (kind 1) or on an
  // edge (kind 2), with the edge it was found on.
  struct SeedEnd {
    int kind = 2;
    int vertex = 0;
    int edge[2] = {0, 0};
    QVRMathPoint point;
  };
  // Where a continued flow starts again (the continuation record).
  struct Continuation {
    int type = 0;
    QVRRawCollint stepTriangles;
    int kind = 0;
    int vertex = 0;
    QVRMathPoint point;
    int edge[2] = {0, 0};
    int nextTriangle = 0;
    int sign = 1;
    double snapTolerance = 0.0;
    int flowIndex = 0;
    unsigned char followsPreviousFlow = 0;
    QVRTqmFlowSet* half = nullptr;
    int targetEdge[2] = {0, 0};
    QVRMathPoint targetPoint;
  };
  // Extra rules of one walk.
  struct WalkRules {
    const QVRMathPoint* reference = nullptr;  // stop when the head comes back within the resolution
    bool endAtExtremumEdge = true;
    bool isContinuation = false;              // 77 only stops; no reference
    int closingTriangle = 0;                  // second pass: stop on an edge into this triangle
    bool closingAtVertex = false;             // ... or at a vertex of it
    QVRMathPoint closingPoint;                // the point that closes the flow there
    bool followPrevious = false;              // continuation that keeps to flow index - 1
    int targetEdge[2] = {0, 0};
    QVRMathPoint targetPoint;
  };
  // How a walk ended.
  struct WalkEnd {
    bool ran = false;
    bool reversal = false;
    bool extremumEdge = false;
    bool closed = false;      // came back to the reference or the closing triangle
    bool leftPrevious = false;
    StepResult last;          // what the last step produced
    FlowHead head;            // the head when the walk ended (continuation point)
    int sign = 1;             // sign of a continuation from here
  };

  void ReadTolerances();

  // Run (ComputeAllFlowLines and its steps).
  int CheckInputs() const;
  void NewFlowSets();
  /// New flow sets, the tables and the stop triangles of a run.
  void PrepareRun();
  /// Empties the index lists of the type's set and marks the stop triangles in its triangle marks.
  void StartFlowsOfType(int type);
  void AllocateTables();
  void BuildLookups();
  int ComputeFlowLinesOfType(int type);
  void RemoveShortSecondPassFlows(int type, int firstPassCount, int count);
  int BuildBorderFlows();
  int ComputeFlowsFromImposedPoints();
  // Flows through imposed points (QVRTqmFlowLinesComputation_Imposed.cpp).
  int TraceImposedPoints(QVRRawCollint pairs[2], unsigned char closing[2], const bool twoNearest[2]);
  void MoveOffTheBoundary(int kind, int first, int second, int index, QVRMathPoint& start) const;
  void FeedImposedTracer(QVRTqmFlowLinesTracer& tracer, const QVRMathPoint& start, int publicType,
                         const QVRRawCollint& pairs, bool marked);
  void TraceFlowFromImposedPoint(int type, const QVRMathPoint& point, int publicType, QVRRawCollint& grdPairs,
                                 QVRRawCollint& isoPairs, unsigned char grdInsert, unsigned char isoInsert);

  // Steps through the triangles.
  // Read at every step: defined here so that they are inlined.
  bool IsOnOpenBoundary(int vertex) const {
    return vertex > 0 && vertex < static_cast<int>(m_onOpenBoundary.size()) && m_onOpenBoundary[vertex];
  }
  bool IsExtremum(int vertex) const {
    if (vertex <= 0) return false;
    bool isMax = vertex < static_cast<int>(m_isMaximum.size()) && m_isMaximum[vertex];
    bool isMin = vertex < static_cast<int>(m_isMinimum.size()) && m_isMinimum[vertex];
    return isMax || isMin;
  }
  /// The type's unit direction in the triangle; the zero vector beyond the table or without one.
  const QVRMathVector& FieldDirection(int type, int triangle) const {
    const QVRMathVector* field = type == 1 ? _GradientVectors : _IsoVectors;
    if (triangle < 1 || triangle > _NbTriangles || !field) return kNoDirection;
    return field[triangle - 1];
  }
  static const QVRMathVector kNoDirection;
  /// True when the two polygon vertices carry the same finite field value.
  bool IsLevelEdge(int a, int b) const;
  bool Position(int vertex, QVRMathPoint& p) const {
    if (vertex < 0 || vertex >= static_cast<int>(m_hasPosition.size())) return PolygonPosition(vertex, p);
    if (!m_hasPosition[vertex]) return false;
    p = QVRMathPoint(&m_positions[3 * static_cast<std::size_t>(vertex)]);
    return true;
  }
  /// The polygon's own answer, for a number the run's positions do not cover.
  bool PolygonPosition(int vertex, QVRMathPoint& p) const;
  int OtherTriangleOfEdge(int a, int b, int triangle) const;
  /// Empties both halves for the run's triangles.
  void ResetHalves();
  /// 1 for the first halves, 2 for the second halves, 0 for another set.
  unsigned char HalfBit(const QVRTqmFlowSet& half) const {
    if (&half == &_FirstHalves) return 1;
    return &half == &_SecondHalves ? 2 : 0;
  }
  void MarkHolding(int triangle, unsigned char bit) {
    if (triangle >= 1 && triangle <= static_cast<int>(m_halvesHolding.size())) m_halvesHolding[triangle - 1] |= bit;
  }
  /// AppendFlowPoints into a half, the triangles it reaches marked as held by the half.
  void AppendToHalf(int dst, QVRTqmFlowSet& half, int src, const QVRTqmFlowSet& srcSet);
  /// GetTrianglesAroundEdge of the edge (a, b), from m_sideTriangles when it is a side of triangle.
  void EdgeTriangles(int a, int b, int triangle, int& t1, int& t2) const;
  /// The vertex itself, then its neighbours; false when the polygon cannot list them.
  bool NeighbourRing(int vertex, QVRRawCollint& ring) const;
  /// The neighbours of NeighbourRing (the vertex left out), kept for the run: `size` entries of
  /// m_ringPool from `begin`, the triangles of the edge to entry i at 2i and 2i + 1 of
  /// m_ringEdgeTriangles. False when the polygon cannot list them.
  bool RingOf(int vertex, int& begin, int& size);
  void ReadRing(int vertex);
  void AppendRingEdgeTriangles(int first);
  void MarkVisited(const QVRRawCollint& triangles);
  int StepAlongAlignedEdge(int dir, int type, int vertex, QVRRawCollint& stepTriangles, StepResult& out);
  int StepInTriangle(int dir, int type, int vertex, QVRRawCollint& stepTriangles, double snap, StepResult& out);
  /// 1 on a triangle around the vertex that does not hold it; `clean` is the only clean exit or -1.
  int CollectTriangleExits(int dir, int type, int vertex, const QVRRawCollint& stepTriangles, double snap,
                           std::vector<TriangleExit>& exits, int& clean) const;
  /// Index of the chosen exit, -1 for none; its kind, vertex reached (kind 1) and point.
  int ChooseTriangleExit(int dir, int type, int vertex, const std::vector<TriangleExit>& exits, int clean,
                         double snap, int& kind, int& reached, QVRMathPoint& point) const;
  int EscapeFromVertex(int sign, int vertex, QVRRawCollint& stepTriangles, double tolerance, StepResult& out);
  int StepFromEdgePoint(int dir, int type, int triangle, const int edge[2], const QVRMathPoint& x,
                        QVRRawCollint& stepTriangles, double snap, StepResult& out);
  bool FindEdgePointExit(const int c[3], const int edge[2], const QVRMathPoint& x, const QVRMathVector& f, double snap,
                         int& e0, int& e1, double& u, QVRMathPoint& y) const;
  int FinishEdgePointStep(int triangle, int a, int b, QVRRawCollint& stepTriangles, StepResult& out);
  void IsFieldReversedAcrossEdge(int type, const int edge[2], int& sign) const;
  void AddFlowSegment(const QVRMathPoint& p, const QVRMathPoint& q, int flow, const QVRRawCollint& stepTriangles,
                      QVRTqmFlowSet& half, bool& stop);
  bool CanAddFlowSegment(double tolerance, int flow, int triangle, const QVRMathPoint& p, const QVRMathPoint& q) const;
  void ExtendOrAddFlowSegment(const QVRMathPoint& p, const QVRMathPoint& q, int flow,
                              const QVRRawCollint& stepTriangles, QVRTqmFlowSet& half, bool& stop);
  void CheckStopPosition(int a, int b, int kind, bool& stop, bool& extremumEdge) const;
  void ComputeStopTriangles();

  // Whole flows.
  /// The head a step produced, with the triangles it crossed.
  static FlowHead HeadAfter(const StepResult& step, const QVRRawCollint& steps);
  /// The head moved to where the step ended; its crossed triangles stay as they are.
  static void MoveHead(const StepResult& step, FlowHead& head);
  QVRTqmP2QConstraint* FindConstraintOfVertex(int vertex) const;
  QVRTqmP2QConstraint* FindClosedConstraintAtEnd(const StepResult& end) const;
  static bool EndTouchesConstraint(const StepResult& end, const QVRTqmP2QConstraint* constraint);
  /// One step from the head (StepInTriangle or StepFromEdgePoint, the latter again the other way
  /// on 66); the step's result.
  int TakeStep(int dir, int type, FlowHead& head, double snap, StepResult& out);
  /// The extra stops of a walk's rules on a new head; may move the new point q. True to stop.
  bool ApplyWalkRules(const WalkRules& rules, const FlowHead& head, const StepResult& out, int flow, QVRMathPoint& q,
                      WalkEnd& end) const;
  WalkEnd Walk(FlowHead head, int dir, int type, QVRTqmFlowSet& half, int flow, double snap, const WalkRules& rules);
  void TraceFlowFromVertex(int type, int vertex, double snap, int& count);
  void TraceFlowFromConstraint(int type, int v, int w, double parameter, QVRTqmP2QConstraint* constraint, int sign,
                               double snap, int& count);
  void AssembleConstraintFlow(int type, const WalkEnd& two, bool crossed, const QVRTqmP2QConstraint* constraint,
                              const QVRMathPoint& p0, double snap, int& count);
  /// The start point p0 on a closed constraint (vertex v when w < 0, else the point of edge v-w at
  /// the parameter) and the first step from it; false when no step leaves it.
  bool StartOnConstraint(int type, int v, int w, double parameter, int sign, double snap, QVRMathPoint& p0,
                         StepResult& first, QVRRawCollint& steps, int& farTriangle);
  void ContinueFlow();
  void FillContinuation(int type, const WalkEnd& end, double snap, int flowIndex, QVRTqmFlowSet& half);
  bool LeavesPreviousFlow(double tolerance, int flow, int triangle, const QVRMathPoint& p,
                          const QVRMathPoint& q) const;
  void DropDegenerateFlow(int type, int flow, bool& forwardContinues, bool& backwardContinues);
  // Continues a flow end as a flow of its own; merged back into `flow` when the end lies on a
  // closed constraint. True when merged.
  bool ContinueAndMerge(int type, const WalkEnd& end, double snap, int flow, bool forward, int& count);

  // Seeding along the boundary loops and the closed constraints.
  std::vector<QVRRawCollint> SplitOpenBoundaryLoops() const;
  void SeedFlowsOfType(int type, double step, int& count);
  void SeedBoundaryLoop(int type, const QVRRawCollint& loop, double step, int& count);
  void SeedGradientFlows(double step, int& count);
  void SeedIsoFlows(double step, int& count);
  void SeedFlowsFromClosedConstraints(int& count);
  void SeedIsoFlowsAlongClosedConstraints(int& count, const QVRRawCollint& critical);

  // Second pass.
  void SeedUnvisitedTriangles(int type, double step, unsigned char mode, int& count);
  bool SeedUnvisitedTriangle(int type, int triangle, double snap, int& count, QVRRawCollint& closedGroup,
                             QVRRawCollint& openGroup);
  /// The seed segment e0-e1 of a triangle, e1 ahead along the field; false when there is none.
  bool FindSeedSegment(int type, int triangle, double snap, SeedEnd& e0, SeedEnd& e1) const;
  void WalkSeedForward(int type, int triangle, double snap, int flow, const SeedEnd& e0, const SeedEnd& e1,
                       WalkEnd& forward, bool& continues);
  /// Continues an end of the seed flow `flow` up to the target; true when merged into the flow.
  bool ContinueSeedFlowEnd(int type, const WalkEnd& end, bool fromForward, int flow, const Continuation& target,
                           double snap, int& count);

  // Confusion of coincident flows.
  int ConfusionFlows(int type, int n, QVRTqmFlowSet& set);
  /// Moves the halves into the set; the halves are left emptied or as they were, the forward
  /// halves without per-triangle tables.
  void JoinHalves(int n, QVRTqmFlowSet& set);
  /// Whether both halves have a per-triangle list for each triangle of the run.
  bool HalvesCoverTriangles() const;
  void OrientFlows(int type, int n, QVRTqmFlowSet& set) const;
  void KeepOneKindOfFlow(int type, int n, QVRTqmFlowSet& set);
  void MergeCoincidentFlows(int n, QVRTqmFlowSet& set) const;
  void SnapEndsToFixedBoundaryPoints(int n, QVRTqmFlowSet& set) const;
  void MoveFlowEnd(QVRTqmFlowSet& set, int flow, int segment, bool start, const QVRMathPoint& old,
                   const QVRMathPoint& moved) const;
  bool IsFlowNearlyClosed(const QVRRawCollint& triangles) const;

  // 1. References given at construction.
  QVRGeoFactory* _Factory = nullptr;
  QVRFyrPolygon* _Polygon = nullptr;
  // 2. Mesh description from the harmonic field.
  int _NbVertices = 0;
  int _NbTriangles = 0;
  const int* _VertexIndices = nullptr;
  QVRRawCollint _OpenBoundaryLoops;
  QVRRawCollint _PolygonBoundaryLoops;
  int _NbOpenBoundaryLoops = 0;
  int _NbHoles = 0;
  const double* _FieldValues = nullptr;
  QVRRawCollint _Maxima, _Minima, _Saddles, _ConstrainedVertices;
  const QVRMathPoint* _TrianglePoints = nullptr;
  const QVRMathVector* _GradientVectors = nullptr;
  const QVRMathVector* _IsoVectors = nullptr;
  QVRRawCollint _HoleFillTriangles;
  QVRRawCollint _HoleFillVertices;
  const int* _InverseIndices = nullptr;
  int _IndexBound = 0;
  int _NbBorderLoops = 0;
  const QVRRawCollint* _BorderLoops = nullptr;
  // 3. Output sets.
  QVRTqmFlowSetPtr _GrdFlows;
  QVRTqmFlowSetPtr _IsoFlows;
  QVRTqmFlowSetPtr _BorderFlows;
  // 4. Working tables of one run.
  std::vector<int> _VisitedTriangles;
  QVRTqmFlowSet _FirstHalves;
  QVRTqmFlowSet _SecondHalves;
  int _MaxSteps = 10000;
  QVRRawCollint _StopTriangles;
  std::vector<int> _GrdTriangleMarks;
  std::vector<int> _IsoTriangleMarks;
  std::vector<int>* _TriangleMarks = nullptr;
  Continuation _Continuation;
  int _MaxBoundaryFlowSegments = 0;
  int _SeedsPerFlow = 0;
  // 5. Run flags.
  unsigned char _RetryFlag = 0;
  unsigned char _GrdConfusionFlag = 0;
  unsigned char _IsoConfusionFlag = 0;
  unsigned char _ClosedConstraintSeeded = 0;
  // 6. Options.
  QVRListPtrQVRTqmP2QConstraint* _Constraints = nullptr;
  const int* _FixedBoundaryPoints = nullptr;
  const QVRMathPoint* const* _FixedBoundaryPointArrays = nullptr;
  unsigned char _ImposedPointMode = 0;
  QVRListPtrQVRTqmP2QFlowImposedPoint* _ImposedPoints = nullptr;
  QVRRawCollint _ImposedVertices;
  QVRRawCollint _SpareList;
  unsigned char _ImposedPointsFlag = 0;
  unsigned char _GrdTypeFlag = 0;
  unsigned char _IsoTypeFlag = 0;
  // 7. Tolerances read at construction.
  double _Tolerance = 0.0;
  double _Resolution = 0.0;
  double _SeedAngleTolerance = 0.0;
  // 8. Configuration (an owned one is held by m_ownedConfiguration).
  QVRSoftwareConfiguration* _Configuration = nullptr;
  QVRTqmRefHolder<QVRSoftwareConfiguration> m_ownedConfiguration;

  // Lookups of one run, indexed by vertex or triangle number: membership flags that replace the
  // linear searches of the loop and critical lists, and the first closed-capable constraint of
  // each vertex (1-based position in _Constraints, 0 for none).
  std::vector<unsigned char> m_onOpenBoundary;
  std::vector<unsigned char> m_onPolygonBoundary;
  std::vector<unsigned char> m_isMaximum;
  std::vector<unsigned char> m_isMinimum;
  std::vector<unsigned char> m_isSaddle;
  std::vector<unsigned char> m_isHoleFillTriangle;
  std::vector<int> m_vertexConstraint;
  // Positions of the polygon's vertices during the run, three per vertex number, and whether the
  // number is a vertex; Position reads the polygon itself for a number beyond them.
  std::vector<unsigned char> m_hasPosition;
  std::vector<double> m_positions;
  // Neighbour rings met during the run, per vertex number: start in m_ringPool (-1 not read yet,
  // -2 no ring) and size; two edge triangles per pool entry.
  std::vector<int> m_ringBegin;
  std::vector<int> m_ringSize;
  std::vector<int> m_ringPool;
  std::vector<int> m_ringEdgeTriangles;
  QVRRawCollint m_ringScratch;
  QVRRawCollint m_fanScratch;
  std::vector<int> m_fanCorners;
  // Per triangle, the halves (HalfBit) that held an entry there since they were last emptied.
  static constexpr unsigned char kBothHalves = 3;
  std::vector<unsigned char> m_halvesHolding;
  // Per triangle and side s (corners s and s + 1), the first two triangles of the side at 6(t - 1)
  // + 2s, as GetTrianglesAroundEdge gives them.
  std::vector<int> m_sideTriangles;
};
