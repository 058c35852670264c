#pragma once

#include "QVRPolyDebugFactoryItf.h"

class QVRGeoFactory;

/// Debug drawing of the curve-network operator through a geometry factory: a point becomes a
/// factory point, a segment a factory line, given the requested colour. Without factory nothing
/// is drawn.
class QVRTqmP2QDebugFactory : public QVRPolyDebugFactoryItf {
public:
  /// The factory is borrowed and may be null.
  explicit QVRTqmP2QDebugFactory(QVRGeoFactory* factory) : m_factory(factory) {}

  int DrawPoint(const double point[3], int red, int green, int blue) override;
  int DrawPoint(const QVRMathPoint& point, int red, int green, int blue) override;
  int DrawSegment(const double start[3], const double end[3], int red, int green, int blue) override;
  int DrawSegment(const QVRMathPoint& start, const QVRMathPoint& end, int red, int green, int blue) override;

private:
  QVRGeoFactory* m_factory;
};
