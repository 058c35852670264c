#pragma once

#include "QVRMathPoint.h"
#include "QVRMathVector.h"
#include "QVRRawColl.h"

/// 1-based lists of values of the mathematics classes.
using QVRListValQVRMathPoint = QVRRawColl<QVRMathPoint>;
using QVRListValQVRMathVector = QVRRawColl<QVRMathVector>;
