/*
 * Stores the control net behind range checks: a write outside the range changes nothing and
 * returns false, while a read there gives a default value that looks like any other.
 */
#include "QVRPolyMathPNTriangleData.h"

bool QVRPolyMathPNTriangleData::SetControlPoint(int i, const QVRMathPoint& p) {
  if (i < 0 || i >= kNbControlPoints) return false;
  m_points[i] = p;
  return true;
}

bool QVRPolyMathPNTriangleData::SetControlNormal(int i, const QVRMathVector& n) {
  if (i < 0 || i >= kNbControlNormals) return false;
  m_normals[i] = n;
  return true;
}

QVRMathPoint QVRPolyMathPNTriangleData::GetControlPoint(int i) const {
  return i >= 0 && i < kNbControlPoints ? m_points[i] : QVRMathPoint();
}

QVRMathVector QVRPolyMathPNTriangleData::GetControlNormal(int i) const {
  return i >= 0 && i < kNbControlNormals ? m_normals[i] : QVRMathVector();
}
