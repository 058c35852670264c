#pragma once

#include "QVRTqmBorderPrint.h"
#include "QVRTqmSwitches.h"

#include "QVRFyrPolygon.h"
#include "QVRMathPoint.h"

/// Helpers shared by the steps of the extrapolation operator.
namespace QVRTqmExtrapoleSteps {

/// Position of a vertex of the polygon.
inline QVRMathPoint PositionOf(QVRFyrPolygon* polygon, int v) {
  QVRMathPoint p;
  polygon->GetVertexCoordinates(v, p);
  return p;
}

/// One line on the debug stream under "Activate_TqmPrint".
inline void Say(const char* text) {
  if (QVRPWXOutput* out = QVRTqmBorderTqmPrintOut()) *out << text << "\n";
}

}  // namespace QVRTqmExtrapoleSteps
