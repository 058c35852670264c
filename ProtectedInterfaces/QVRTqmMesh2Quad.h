#pragma once

#include "QVRTqmExport.h"

#include "QVRString.h"

/// Quad remesher front end.
class QVRTQM_API QVRTqmMesh2Quad {
public:
  /// Identifier of the operator, "QVRTqmMesh2Quad"; set at load, before any operator exists.
  static QVRString _OperatorId;

  virtual ~QVRTqmMesh2Quad();
};
