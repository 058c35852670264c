/*
 * Gives range-checked access to a stored point, reporting a bad index through the fatal-error call
 * before any indexing.
 */
#include "QVRMathSetOfPoints.h"

#include "QVRPWXError.h"

QVRMathPoint& QVRMathSetOfPoints::GetPoint(int k) {
  if (!(k >= 0 && k < GetNbPoints())) QVRFatalErrorSimple("iPos >= 0 && iPos < _Size");
  return m_points[k];
}

const QVRMathPoint& QVRMathSetOfPoints::GetPoint(int k) const {
  if (!(k >= 0 && k < GetNbPoints())) QVRFatalErrorSimple("iPos >= 0 && iPos < _Size");
  return m_points[k];
}
