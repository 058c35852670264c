/*
 * Forms the base of the insertion and removing points: it keeps three coordinates and a flow type,
 * and deletes itself when the last reference is released.
 */
#include "QVRTqmP2QFlowModificationPoint.h"

// Reads three doubles, so coordinates must not be null; the derived classes' creation functions
// test that first.
QVRTqmP2QFlowModificationPoint::QVRTqmP2QFlowModificationPoint(double* const coordinates, QVRTqmTypeOfFlow type)
    : _Coordinates{coordinates[0], coordinates[1], coordinates[2]}, _Type(type) {}

QVRTqmP2QFlowModificationPoint::QVRTqmP2QFlowModificationPoint(const QVRTqmP2QFlowModificationPoint& other)
    : _Coordinates{other._Coordinates[0], other._Coordinates[1], other._Coordinates[2]}, _Type(other._Type) {}

// _RefCount stays as it is, since assignment does not change who holds the target.
QVRTqmP2QFlowModificationPoint& QVRTqmP2QFlowModificationPoint::operator=(const QVRTqmP2QFlowModificationPoint& other) {
  for (int i = 0; i < 3; ++i) _Coordinates[i] = other._Coordinates[i];
  _Type = other._Type;
  return *this;
}

QVRTqmP2QFlowModificationPoint::~QVRTqmP2QFlowModificationPoint() = default;

int QVRTqmP2QFlowModificationPoint::AddRef() { return ++_RefCount; }

void QVRTqmP2QFlowModificationPoint::Release() {
  if (--_RefCount <= 0) delete this;
}
