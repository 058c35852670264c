#pragma once

#include "QVRPolyFixSmallAngleTrianglesOper.h"

/// Repairs thin triangles (needles and caps) of a poly mesh: the same detection and repair as
/// QVRPolyFixSmallAngleTrianglesOper, under the name of the thin-triangle fixer.
class QVRPolyFixThinTrianglesOperator : public QVRPolyFixSmallAngleTrianglesOper {};
