#pragma once

#include "QVRPWXOutput.h"

/// The debug stream of the segmentation, the fitting and the feature lines, whatever the
/// switches: the layer reads none (its operators' own verbose flags, where they have one, stay at
/// the call).
inline QVRPWXOutput& QVRTqmSegmentationAlwaysOut() { return QVRPWXOutput::GetOut(); }
