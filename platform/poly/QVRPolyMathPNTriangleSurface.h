#pragma once

#include "QVRMathPoint.h"
#include "QVRMathVector.h"
#include "QVRPolyMathPNTriangleData.h"

/// Curved point-normal triangle: the cubic Bezier triangle that interpolates the three corners
/// and is tangent there to the planes of their normals, with a quadratic normal field.
class QVRPolyMathPNTriangleSurface {
public:
  /// With `fullNet` 0, the inner control points and normals are computed from the corners and
  /// the directions of their normals (control points 0, 6, 9 and normals 0, 3, 5 of `data`; a
  /// zero normal leaves its corner's sides straight); otherwise the whole net of `data` is taken
  /// as given.
  QVRPolyMathPNTriangleSurface(const QVRPolyMathPNTriangleData& data, int fullNet);

  /// Point at barycentric coordinates (u, v, w) of the first, second and third corners.
  QVRMathPoint Evaluate(double u, double v, double w) const;
  /// Unit normal at (u, v, w) from the quadratic normal field; zero where it vanishes.
  QVRMathVector EvaluateNormal(double u, double v, double w) const;
  const QVRPolyMathPNTriangleData& GetData() const { return m_net; }

private:
  QVRPolyMathPNTriangleData m_net;
};
