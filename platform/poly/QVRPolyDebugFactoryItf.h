#pragma once

class QVRMathPoint;

/// Drawing of debug points and segments for the poly-mesh operators, given in a colour (three
/// ints). Each returns non-zero when it drew, 0 otherwise.
class QVRPolyDebugFactoryItf {
public:
  virtual ~QVRPolyDebugFactoryItf() = default;
  virtual int DrawPoint(const double point[3], int red, int green, int blue) = 0;
  virtual int DrawPoint(const QVRMathPoint& point, int red, int green, int blue) = 0;
  virtual int DrawSegment(const double start[3], const double end[3], int red, int green, int blue) = 0;
  virtual int DrawSegment(const QVRMathPoint& start, const QVRMathPoint& end, int red, int green, int blue) = 0;

protected:
  QVRPolyDebugFactoryItf() = default;
  QVRPolyDebugFactoryItf(const QVRPolyDebugFactoryItf&) = default;
  QVRPolyDebugFactoryItf& operator=(const QVRPolyDebugFactoryItf&) = default;
};
