#pragma once

#include "QVRTqmSwitches.h"

#include "QVRPWXOutput.h"

/// Debug stream of the base-mesh services and the hole filling, one helper per switch:
///   if (QVRPWXOutput* out = QVRTqmServicesOut()) *out << " text " << value << "\n";

/// The debug stream, whatever the switches: reports every run prints.
inline QVRPWXOutput& QVRTqmServicesAlwaysOut() { return QVRPWXOutput::GetOut(); }
/// The debug stream when the services' print switch (Print_For_Tqm_services) is on, else null.
inline QVRPWXOutput* QVRTqmServicesOut() { return Print_For_Tqm_services ? &QVRPWXOutput::GetOut() : nullptr; }
/// The debug stream when `always` holds or the services' print switch is on, else null.
inline QVRPWXOutput* QVRTqmServicesOut(bool always) { return always ? &QVRPWXOutput::GetOut() : QVRTqmServicesOut(); }
/// The debug stream when "Activate_TqmPrint" is set (hole filling, flattening), else null.
inline QVRPWXOutput* QVRTqmServicesTqmPrintOut() { return QVRTqmPrintActive() ? &QVRPWXOutput::GetOut() : nullptr; }

/// Reports bad input of a service on the debug stream, whatever the switch:
/// " <service> : <problem>\n".
inline void QVRTqmReportBadInput(const char* service, const char* problem) {
  QVRTqmServicesAlwaysOut() << " " << service << " : " << problem << "\n";
}
