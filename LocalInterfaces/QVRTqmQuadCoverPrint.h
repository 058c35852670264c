#pragma once

#include "QVRPWXOutput.h"

/// The debug stream of the quad cover and the iso tracer, whatever the switches: the layer reads none (its
/// operators' own verbose flags, where they have one, stay at the call).
inline QVRPWXOutput& QVRTqmQuadCoverAlwaysOut() { return QVRPWXOutput::GetOut(); }
