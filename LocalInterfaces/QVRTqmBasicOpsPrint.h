#pragma once

#include "QVRPWXOutput.h"

/// The debug stream of the basic operators on meshes, whatever the switches: the layer reads none (its
/// operators' own verbose flags, where they have one, stay at the call).
inline QVRPWXOutput& QVRTqmBasicOpsAlwaysOut() { return QVRPWXOutput::GetOut(); }
