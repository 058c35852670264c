/*
 * Holds a point with three coordinates, a flow type and a position on a polygon kept as three
 * integers. The creation function tests for null coordinates, which the constructor reads
 * directly. Holders share the object through AddRef and Release, and the last Release deletes it.
 */
#include "QVRTqmP2QFlowImposedPoint.h"

#include <new>

QVRTqmP2QFlowImposedPoint::QVRTqmP2QFlowImposedPoint(double* const coordinates, QVRTqmTypeOfFlow type)
    : _Coordinates{coordinates[0], coordinates[1], coordinates[2]}, _Type(type) {}

// Copies the position too but not the reference count, as the copy has holders of its own.
QVRTqmP2QFlowImposedPoint::QVRTqmP2QFlowImposedPoint(const QVRTqmP2QFlowImposedPoint& other)
    : _Coordinates{other._Coordinates[0], other._Coordinates[1], other._Coordinates[2]},
      _Type(other._Type),
      _Position{other._Position[0], other._Position[1], other._Position[2]} {}

QVRTqmP2QFlowImposedPoint& QVRTqmP2QFlowImposedPoint::operator=(const QVRTqmP2QFlowImposedPoint& other) {
  for (int i = 0; i < 3; ++i) {
    _Coordinates[i] = other._Coordinates[i];
    _Position[i] = other._Position[i];
  }
  _Type = other._Type;
  return *this;
}

QVRTqmP2QFlowImposedPoint::~QVRTqmP2QFlowImposedPoint() = default;

void QVRTqmP2QFlowImposedPoint::SetPositionOnPolygon(int kind, int first, int second) {
  _Position[0] = kind;
  _Position[1] = first;
  _Position[2] = second;
}

void QVRTqmP2QFlowImposedPoint::GetPositionOnPolygon(int& kind, int& first, int& second) const {
  kind = _Position[0];
  first = _Position[1];
  second = _Position[2];
}

int QVRTqmP2QFlowImposedPoint::AddRef() { return ++_RefCount; }

// The object must come from new, and must not be touched after a Release that brings the count to
// zero.
void QVRTqmP2QFlowImposedPoint::Release() {
  if (--_RefCount <= 0) delete this;
}

// Returns null for null coordinates and also when memory runs out.
QVRTqmP2QFlowImposedPoint* QVRTqmCreateP2QFlowImposedPoint(double* const coordinates, QVRTqmTypeOfFlow type) {
  if (!coordinates) return nullptr;
  return new (std::nothrow) QVRTqmP2QFlowImposedPoint(coordinates, type);
}
