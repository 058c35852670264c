/*
 * Draws coloured points and segments through the geometry factory. The array overloads turn null
 * input into 0 and otherwise forward to the QVRMathPoint overloads, which create the object and
 * colour it.
 */
#include "QVRTqmP2QDebugFactory.h"

#include "QVRGeoFactory.h"
#include "QVRPWXDebug.h"

int QVRTqmP2QDebugFactory::DrawPoint(const double point[3], int red, int green, int blue) {
  return point ? DrawPoint(QVRMathPoint(point), red, green, blue) : 0;
}

int QVRTqmP2QDebugFactory::DrawPoint(const QVRMathPoint& point, int red, int green, int blue) {
  if (!m_factory) return 0;
  QVRGeoPoint* drawn = m_factory->CreatePoint(point);
  // Reached only with a created object, so a result of 1 means that it exists and has been given
  // its colour.
  if (!drawn) return 0;
  QVRPWXDebug::PutColor(drawn, red, green, blue);
  return 1;
}

int QVRTqmP2QDebugFactory::DrawSegment(const double start[3], const double end[3], int red, int green, int blue) {
  return start && end ? DrawSegment(QVRMathPoint(start), QVRMathPoint(end), red, green, blue) : 0;
}

int QVRTqmP2QDebugFactory::DrawSegment(const QVRMathPoint& start, const QVRMathPoint& end, int red, int green,
                                       int blue) {
  if (!m_factory) return 0;
  QVRGeoLine* drawn = m_factory->CreateLine(start, end);
  if (!drawn) return 0;
  QVRPWXDebug::PutColor(drawn, red, green, blue);
  return 1;
}
