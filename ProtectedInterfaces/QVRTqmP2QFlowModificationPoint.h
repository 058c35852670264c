#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmFlowModificationType.h"
#include "QVRTqmTypeOfFlow.h"

#include "QVRListPtr.h"

/// Request to insert or remove a flow line of a type through a point. Reference counted: created
/// with one reference; Release at a count of 0 or below destroys it.
class QVRTQM_API QVRTqmP2QFlowModificationPoint {
public:
  virtual QVRTqmFlowModificationType GetModificationType() = 0;
  virtual QVRTqmTypeOfFlow GetType() { return _Type; }
  const double* GetCoordinates() const { return _Coordinates; }

  int AddRef();
  void Release();

protected:
  QVRTqmP2QFlowModificationPoint(double* const coordinates, QVRTqmTypeOfFlow type);
  QVRTqmP2QFlowModificationPoint(const QVRTqmP2QFlowModificationPoint& other);
  QVRTqmP2QFlowModificationPoint& operator=(const QVRTqmP2QFlowModificationPoint& other);
  virtual ~QVRTqmP2QFlowModificationPoint();

private:
  int _RefCount = 1;
  double _Coordinates[3];
  QVRTqmTypeOfFlow _Type;
};

using QVRListPtrQVRTqmP2QFlowModificationPoint = QVRListPtr<QVRTqmP2QFlowModificationPoint>;
