#pragma once

#include "QVRTqmSwitches.h"

#include "QVRPWXOutput.h"

/// The debug stream when the services' print switch (Print_For_Tqm_services) is on, else null:
///   if (QVRPWXOutput* out = QVRTqmServicesOut()) *out << " text " << value << "\n";
inline QVRPWXOutput* QVRTqmServicesOut() { return Print_For_Tqm_services ? &QVRPWXOutput::GetOut() : nullptr; }

/// Reports bad input of a service on the debug stream, whatever the switch:
/// " <service> : <problem>\n".
inline void QVRTqmReportBadInput(const char* service, const char* problem) {
  QVRPWXOutput::GetOut() << " " << service << " : " << problem << "\n";
}
