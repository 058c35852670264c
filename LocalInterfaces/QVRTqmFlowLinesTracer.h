#pragma once

#include "QVRTqmFlowLineWalker.h"

class QVRMathPoint;

/// Traces one flow line of the harmonic field through a given point, without recomputing the
/// flow network: a gradient line (mode 1) or an iso line (mode 0). A user builds one tracer on
/// its stack for one flow and calls, in this order: SetCriticalPoints, SetInputs, SetConstraints,
/// SetTriangleFieldVectors, SetStartPoint, SetStopTriangles, optionally SetMarkedTriangles and
/// SetPointTables, InitTracing (optional), Run, then the getters.
///
/// A run locates the start point (snapped to a close vertex or edge), refuses a start on a segment
/// end of an excluded flow, walks the flow forwards and backwards, joins the two halves, orients
/// open flows along the field, keeps either the closed or the open flows and snaps open ends to
/// the boundary point tables. Everything given is borrowed; the only change made to it is the
/// closed flag of the constraints.
class QVRTQM_API QVRTqmFlowLinesTracer : public QVRTqmFlowLineWalker {
public:
  /// Factory (may be null: the tracer then traces but Run returns 1) and polygon are borrowed.
  QVRTqmFlowLinesTracer(QVRGeoFactory* factory, QVRFyrPolygon* polygon);
  ~QVRTqmFlowLinesTracer() override;

  /// The field's mesh description (lists copied, arrays borrowed); its triangle count is not used.
  void SetInputs(const QVRTqmFieldMeshData& data);
  /// Keeps the list (borrowed, may be null). With a polygon, every non-null constraint of fewer
  /// than 3 vertices, or whose first and last vertices share no polygon edge, is set not closed.
  void SetConstraints(QVRListPtrQVRTqmP2QConstraint* constraints);
  /// The start point and the mode: 1 gradient, 0 iso (any other mode makes Run return 1).
  void SetStartPoint(const double point[3], int mode);
  void SetStopTriangles(const QVRRawCollint& triangles);
  /// Triangles where a start skips the closure test of its first step (the hole-fill triangles).
  void SetMarkedTriangles(const QVRRawCollint& triangles);
  /// Per-triangle boundary points (entry t-1 for triangle t: count and array; borrowed). Used only
  /// when both are given.
  void SetPointTables(const int* counts, const QVRMathPoint* const* points);
  /// The existing flows of the traced type (borrowed; may be null). Flows with an index of at
  /// least `firstKeptAway` are kept away from the new flow near the `listed` flows; a start on a
  /// segment end of an `excluded` flow is refused. The proximity distance is the larger of
  /// 0.25 x `distance` and 10 x the resolution. `confusion` turns the keep-away test off.
  void InitTracing(int firstKeptAway, int existingCount, const QVRTqmFlowSet* existing, const QVRRawCollint& listed,
                   const QVRRawCollint& excluded, double distance, unsigned char confusion);

  /// 0 success; 1 without polygon or factory, start point not located, mode other than 0 and 1,
  /// field vectors missing, no flow traced or more flows than triangles; -1 start point refused
  /// (on a segment end of an excluded flow) or working sets not allocated. The polygon's session
  /// is opened when none is open and closed again before returning.
  int Run();

  /// The number of flows and the result set (owned by the tracer, valid until it goes or runs
  /// again). Emptied slots keep their numbers.
  void GetFlows(int& count, const QVRTqmFlowSet*& flows) const;
  /// Whether the start point lay on a segment end of an existing (not excluded) flow; `flow` is
  /// that flow's index, -1 when none.
  bool GetStartOnExistingFlow(int& flow) const;
  /// The start and far ends of a single flow that runs from the boundary (pointers to three
  /// doubles owned by the tracer; null when not recorded) and the far end's located position
  /// (kind 0 vertex, 1 edge, 2 triangle, with its numbers); -1 three times without a far end or
  /// when it cannot be located.
  void GetLastPointPosition(const double*& startEnd, const double*& farEnd, int& kind, int& first, int& second) const;

protected:
  bool ExistingFlowsAllow(int f, int t, const QVRMathPoint& p, const QVRMathPoint& q) const override;

private:
  // Result codes of Run, besides those of its steps.
  static constexpr int kRunDone = 0;
  static constexpr int kRunFailed = 1;

  int Prepare();
  bool LocateStartOnExistingFlows();
  int Trace(int type);
  int PostProcess(int type, int n);
  void GatherCandidateTriangles(int kind, int first, int second, QVRRawCollint& triangles) const;
  bool SnapToPointTables(const QVRRawCollint& triangles, QVRMathPoint& point) const;
  void SnapBoundaryEnds();
  void RecordEndPoints(int n);
  bool TriangleTouchesInitialLoops(int t) const;

  int m_firstKeptAway = 0;
  std::vector<unsigned char> m_isExcluded;
  int m_mode = 0;
  bool m_startOnFlow = false;
  int m_startFlow = -1;
  bool m_hasStartEnd = false;
  bool m_hasFarEnd = false;
  double m_startEnd[3] = {0.0, 0.0, 0.0};
  double m_farEnd[3] = {0.0, 0.0, 0.0};
  const int* m_pointCounts = nullptr;
  const QVRMathPoint* const* m_points = nullptr;
  QVRRawCollint m_markedTriangles;
};
