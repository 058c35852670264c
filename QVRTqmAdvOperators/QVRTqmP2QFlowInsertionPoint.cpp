/*
 * Adds a creation function to the modification point, whose base class handles the coordinates,
 * flow type and reference count.
 */
#include "QVRTqmP2QFlowInsertionPoint.h"

#include <new>

QVRTqmP2QFlowInsertionPoint::QVRTqmP2QFlowInsertionPoint(double* const coordinates, QVRTqmTypeOfFlow type)
    : QVRTqmP2QFlowModificationPoint(coordinates, type) {}

QVRTqmP2QFlowInsertionPoint::~QVRTqmP2QFlowInsertionPoint() = default;

// A null result means null coordinates or no memory.
QVRTqmP2QFlowInsertionPoint* QVRTqmCreateP2QFlowInsertionPoint(double* const coordinates, QVRTqmTypeOfFlow type) {
  if (!coordinates) return nullptr;
  return new (std::nothrow) QVRTqmP2QFlowInsertionPoint(coordinates, type);
}
