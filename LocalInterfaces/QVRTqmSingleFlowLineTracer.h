#pragma once

#include "QVRTqmFlowLineWalker.h"

/// The earlier single flow-line tracer, used to insert a flow through an insertion point when the
/// fitting mode is off. It walks like QVRTqmFlowLinesTracer but projects the insertion point with
/// the polygon's own closest-point query and snaps it to a close border vertex, has no stop
/// triangles, point tables, excluded flows or end points, uses a coarser parameter tolerance, and
/// drops a traced flow that repeats a listed flow. Calling order: SetCriticalPoints, SetMeshData,
/// SetP2QConstraints, SetTriangleFieldVectors, SetInsertionPoint, SetFlowSet (optional), Run,
/// GetResult. Everything given is borrowed; only the constraints' closed flags change.
class QVRTQM_API QVRTqmSingleFlowLineTracer : public QVRTqmFlowLineWalker {
public:
  /// Factory (may be null) and polygon are borrowed.
  QVRTqmSingleFlowLineTracer(QVRGeoFactory* factory, QVRFyrPolygon* polygon);
  ~QVRTqmSingleFlowLineTracer() override;

  /// The field's mesh description (lists copied, arrays borrowed).
  void SetMeshData(const QVRTqmFieldMeshData& data);
  /// As QVRTqmFlowLinesTracer::SetConstraints.
  void SetP2QConstraints(QVRListPtrQVRTqmP2QConstraint* constraints);
  /// The insertion point and its QVRTqmTypeOfFlow value (0 iso, 1 gradient; any other type makes
  /// Run trace nothing).
  void SetInsertionPoint(const double point[3], int type);
  /// The existing flows of the type (borrowed): the new flow keeps away from them near the
  /// listed flows, and is dropped when it repeats a listed flow. The proximity distance is the
  /// larger of 0.25 x `distance` and 10 x the resolution.
  void SetFlowSet(int existingCount, const QVRTqmFlowSet* existing, const QVRRawCollint& listed, double distance,
                  unsigned char confusion);

  /// 0 when the tracing ran (it may have traced nothing: the result count is then 0); 1 without
  /// polygon, when the insertion point cannot be projected, for a type other than 0 and 1, or when
  /// the field vectors are missing.
  int Run();
  /// The number of flows and the result set (owned by the tracer).
  void GetResult(int& count, const QVRTqmFlowSet*& flows) const;

protected:
  bool ExistingFlowsAllow(int f, int t, const QVRMathPoint& p, const QVRMathPoint& q) const override;

private:
  // Result codes of Run.
  static constexpr int kRunDone = 0;
  static constexpr int kRunFailed = 1;

  bool StartFlow();
  bool StartsOnBoundary(int kind, int first) const;
  void SnapNearBorder(int& kind, int& first, int second, QVRMathPoint& projection) const;
  int TraceFlow(int type);
  int PostProcess(int type, int n);
  void RemoveRepeatedFlows();

  int m_minimumLength = 0;
  QVRMathPoint m_insertionPoint;
  int m_typeOfFlow = 0;
  bool m_startOnBoundary = false;
};
