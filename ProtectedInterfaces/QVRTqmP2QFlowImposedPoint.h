#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmTypeOfFlow.h"

#include "QVRListPtr.h"

/// Point through which a flow line of the given type must pass. Its position on the polygon
/// (three ints, -1 until the point is located) is set by the code that locates it.
/// Reference counted like QVRTqmP2QConstraint; a copy starts with its own count of 1.
class QVRTQM_API QVRTqmP2QFlowImposedPoint {
public:
  QVRTqmP2QFlowImposedPoint(double* const coordinates, QVRTqmTypeOfFlow type);
  QVRTqmP2QFlowImposedPoint(const QVRTqmP2QFlowImposedPoint& other);
  QVRTqmP2QFlowImposedPoint& operator=(const QVRTqmP2QFlowImposedPoint& other);

  const double* GetCoordinates() const { return _Coordinates; }
  QVRTqmTypeOfFlow GetType() const { return _Type; }
  void SetPositionOnPolygon(int kind, int first, int second);
  void GetPositionOnPolygon(int& kind, int& first, int& second) const;

  int AddRef();
  void Release();

protected:
  virtual ~QVRTqmP2QFlowImposedPoint();

private:
  double _Coordinates[3];
  QVRTqmTypeOfFlow _Type;
  int _Position[3] = {-1, -1, -1};
  int _RefCount = 1;
};

/// A new imposed point with one reference, or null when memory is exhausted.
QVRTQM_API QVRTqmP2QFlowImposedPoint* QVRTqmCreateP2QFlowImposedPoint(double* const coordinates, QVRTqmTypeOfFlow type);

using QVRListPtrQVRTqmP2QFlowImposedPoint = QVRListPtr<QVRTqmP2QFlowImposedPoint>;
