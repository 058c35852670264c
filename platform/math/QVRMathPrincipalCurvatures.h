#pragma once

#include "QVRMathVector.h"

/// Principal curvatures of a parametric surface point from its first derivatives su, sv and its
/// second derivatives suu, suv, svv, signed along the normal su x sv: k1 <= k2, with their
/// directions as parameter increments (u, v) (dir1 for k1, dir2 for k2; at an umbilic point the
/// parameter axes made orthogonal). False (outputs untouched) when su and sv are parallel or a
/// value is not finite.
bool QVRMathPrincipalCurvatures(const QVRMathVector& su, const QVRMathVector& sv, const QVRMathVector& suu,
                                const QVRMathVector& suv, const QVRMathVector& svv, double& k1, double& k2,
                                double dir1[2], double dir2[2]);
