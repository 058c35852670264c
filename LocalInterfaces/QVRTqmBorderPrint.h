#pragma once

#include "QVRTqmSwitches.h"

#include "QVRPWXOutput.h"

/// Debug stream of the border-driven conversion and the extrapolation:
///   if (QVRPWXOutput* out = QVRTqmBorderTqmPrintOut()) *out << " text " << value << "\n";

/// The debug stream, whatever the switches: reports every run prints.
inline QVRPWXOutput& QVRTqmBorderAlwaysOut() { return QVRPWXOutput::GetOut(); }
/// The debug stream when "Activate_TqmPrint" is set, else null.
inline QVRPWXOutput* QVRTqmBorderTqmPrintOut() { return QVRTqmPrintActive() ? &QVRPWXOutput::GetOut() : nullptr; }
/// The debug stream when `always` holds or "Activate_TqmPrint" is set, else null.
inline QVRPWXOutput* QVRTqmBorderTqmPrintOut(bool always) {
  return always ? &QVRPWXOutput::GetOut() : QVRTqmBorderTqmPrintOut();
}
