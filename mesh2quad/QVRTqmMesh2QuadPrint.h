#pragma once

#include "QVRTqmSwitches.h"

#include "QVRPWXOutput.h"

/// Debug stream of the quad-remesher front end:
///   if (QVRPWXOutput* out = QVRTqmMesh2QuadOut()) *out << " text " << value << "\n";

/// The debug stream, whatever the switches: reports every run prints.
inline QVRPWXOutput& QVRTqmMesh2QuadAlwaysOut() { return QVRPWXOutput::GetOut(); }
/// The debug stream when the Mesh2Quad print switch (Print_For_Debug_Mesh2Quad) is on, else null.
inline QVRPWXOutput* QVRTqmMesh2QuadOut() { return Print_For_Debug_Mesh2Quad ? &QVRPWXOutput::GetOut() : nullptr; }
