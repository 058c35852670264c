#pragma once

#include "QVRMathPoint.h"
#include "QVRMathVector.h"

/// Control net of a point-normal triangle: ten cubic control points and six quadratic control
/// normals, numbered row by row from the first corner. Control points 0, 6 and 9 are the corners
/// and control normals 0, 3 and 5 their normals; a surface built with its inner net computed only
/// reads those.
class QVRPolyMathPNTriangleData {
public:
  static constexpr int kNbControlPoints = 10;
  static constexpr int kNbControlNormals = 6;

  /// False (nothing set) outside 0..9.
  bool SetControlPoint(int i, const QVRMathPoint& p);
  /// False (nothing set) outside 0..5.
  bool SetControlNormal(int i, const QVRMathVector& n);
  /// The origin or the zero vector outside the range.
  QVRMathPoint GetControlPoint(int i) const;
  QVRMathVector GetControlNormal(int i) const;

private:
  QVRMathPoint m_points[kNbControlPoints];
  QVRMathVector m_normals[kNbControlNormals];
};
