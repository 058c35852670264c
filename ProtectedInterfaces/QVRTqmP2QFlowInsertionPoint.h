#pragma once

#include "QVRTqmP2QFlowModificationPoint.h"

/// Request to insert a flow line through a point.
class QVRTQM_API QVRTqmP2QFlowInsertionPoint : public QVRTqmP2QFlowModificationPoint {
public:
  QVRTqmP2QFlowInsertionPoint(double* const coordinates, QVRTqmTypeOfFlow type);
  QVRTqmFlowModificationType GetModificationType() override { return QVRTqmFlowInsertion; }

protected:
  ~QVRTqmP2QFlowInsertionPoint() override;
};

/// A new insertion point with one reference, or null when memory is exhausted.
QVRTQM_API QVRTqmP2QFlowInsertionPoint* QVRTqmCreateP2QFlowInsertionPoint(double* const coordinates, QVRTqmTypeOfFlow type);

using QVRListPtrQVRTqmP2QFlowInsertionPoint = QVRListPtr<QVRTqmP2QFlowInsertionPoint>;
