#pragma once

#include "QVRTqmSwitches.h"

#include "QVRPWXOutput.h"

/// The debug stream when the Mesh2Quad print switch (Print_For_Debug_Mesh2Quad) is on, else null:
///   if (QVRPWXOutput* out = QVRTqmMesh2QuadOut()) *out << " text " << value << "\n";
inline QVRPWXOutput* QVRTqmMesh2QuadOut() { return Print_For_Debug_Mesh2Quad ? &QVRPWXOutput::GetOut() : nullptr; }
