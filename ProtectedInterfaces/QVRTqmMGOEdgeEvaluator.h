#pragma once

#include "QVRTqmExport.h"

/// Length of the step between two mesh vertices used by the geodesic operator. Reference
/// counted: born with the count 1, AddRef adds one, Release deletes the evaluator through its
/// virtual destructor when the count falls to 0 or below.
class QVRTQM_API QVRTqmMGOEdgeEvaluator {
public:
  /// Length used between two vertices (1-based numbers of the operator's mesh).
  virtual double Evaluate(int vertex1, int vertex2) = 0;

  /// The new count.
  int AddRef() { return ++m_refCount; }
  void Release() {
    if (--m_refCount <= 0) delete this;
  }

protected:
  QVRTqmMGOEdgeEvaluator() = default;
  QVRTqmMGOEdgeEvaluator(const QVRTqmMGOEdgeEvaluator&) = delete;
  QVRTqmMGOEdgeEvaluator& operator=(const QVRTqmMGOEdgeEvaluator&) = delete;
  virtual ~QVRTqmMGOEdgeEvaluator() = default;

private:
  int m_refCount = 1;
};
