#pragma once

#include "QVRTqmP2QFlowModificationPoint.h"

/// Request to remove the flow line through a point.
class QVRTQM_API QVRTqmP2QFlowRemovingPoint : public QVRTqmP2QFlowModificationPoint {
public:
  QVRTqmP2QFlowRemovingPoint(double* const coordinates, QVRTqmTypeOfFlow type);
  QVRTqmFlowModificationType GetModificationType() override { return QVRTqmFlowRemoving; }

protected:
  ~QVRTqmP2QFlowRemovingPoint() override;
};

/// A new removing point with one reference, or null when memory is exhausted.
QVRTQM_API QVRTqmP2QFlowRemovingPoint* QVRTqmCreateP2QFlowRemovingPoint(double* const coordinates, QVRTqmTypeOfFlow type);

using QVRListPtrQVRTqmP2QFlowRemovingPoint = QVRListPtr<QVRTqmP2QFlowRemovingPoint>;
