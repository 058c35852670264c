#pragma once

#include "QVRTqmExport.h"

/// Empty base through which the per-vertex and per-triangle records of the segmentation are kept
/// in a poly-mesh attribute layer. A pointer read back from a layer is turned into its record with
/// static_cast (the records derive from this class).
class QVRTQM_API QVRTqmPolyMeshAttribute {};
