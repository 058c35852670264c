/*
 * Gives the modification point a removing variant with its own creation function, leaving data and
 * lifetime to the base class.
 */
#include "QVRTqmP2QFlowRemovingPoint.h"

#include <new>

QVRTqmP2QFlowRemovingPoint::QVRTqmP2QFlowRemovingPoint(double* const coordinates, QVRTqmTypeOfFlow type)
    : QVRTqmP2QFlowModificationPoint(coordinates, type) {}

QVRTqmP2QFlowRemovingPoint::~QVRTqmP2QFlowRemovingPoint() = default;

// A null result means null coordinates or no memory.
QVRTqmP2QFlowRemovingPoint* QVRTqmCreateP2QFlowRemovingPoint(double* const coordinates, QVRTqmTypeOfFlow type) {
  if (!coordinates) return nullptr;
  return new (std::nothrow) QVRTqmP2QFlowRemovingPoint(coordinates, type);
}
