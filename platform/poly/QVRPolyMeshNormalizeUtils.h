#pragma once

#include "QVRMathBox.h"
#include "QVRPolyExactArithmetic.h"

class QVRIPolyMesh;

/// One exact-arithmetic frame for the two operands of a boolean operator.
class QVRPolyMeshNormalizeUtils {
public:
  /// The box of the vertices used by the triangles of both meshes, and its frame
  /// (QVRPolyNormalizeUtils::NormalizeBoundingBox). Returns 0; -1 for a null mesh; -2 when a used
  /// vertex has a non-finite position, neither mesh has a triangle or the box has no frame (outputs
  /// untouched).
  static long NormalizeOperands(QVRIPolyMesh* first, QVRIPolyMesh* second, QVRMathBox& box,
                                QVRPolyExactArithmetic& exact);
};
