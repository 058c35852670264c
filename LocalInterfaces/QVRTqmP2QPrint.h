#pragma once

#include "QVRTqmSwitches.h"

#include "QVRPWXOutput.h"

/// Debug stream of the base-mesh generation, the mapping, the fields and the flow lines:
///   if (QVRPWXOutput* out = QVRTqmP2QTqmPrintOut()) *out << " text " << value << "\n";

/// The debug stream, whatever the switches: reports every run prints.
inline QVRPWXOutput& QVRTqmP2QAlwaysOut() { return QVRPWXOutput::GetOut(); }
/// The debug stream when "Activate_TqmPrint" is set, else null.
inline QVRPWXOutput* QVRTqmP2QTqmPrintOut() { return QVRTqmPrintActive() ? &QVRPWXOutput::GetOut() : nullptr; }
/// The debug stream when `always` holds or "Activate_TqmPrint" is set, else null.
inline QVRPWXOutput* QVRTqmP2QTqmPrintOut(bool always) {
  return always ? &QVRPWXOutput::GetOut() : QVRTqmP2QTqmPrintOut();
}
