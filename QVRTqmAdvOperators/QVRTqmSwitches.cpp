#include "QVRTqmSwitches.h"

#include "QVRPWXDebug.h"

bool QVRTqmSwitchIsSet(const char* name) { return QVRGetEnv(name) != nullptr; }

bool QVRTqmPrintActive() { return QVRTqmSwitchIsSet(QVRTqmSwitchNames::kActivateTqmPrint); }
