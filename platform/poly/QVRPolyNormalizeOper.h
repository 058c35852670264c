#pragma once

#include "QVRPolyExactArithmetic.h"
#include "QVRPolyModOper.h"

/// Normalises the mesh set by SetMesh to an exact arithmetic: every vertex position is moved to
/// the nearest point of the arithmetic's grid, so that the exact predicates of the operators run
/// on the positions the mesh holds.
class QVRPolyNormalizeOper : public QVRPolyModOper {
public:
  explicit QVRPolyNormalizeOper(const QVRPolyExactArithmetic& arithmetic) : m_arithmetic(arithmetic) {}

  /// Snaps every live vertex with a finite position (others are left as they are). Returns the
  /// number of vertices whose position changed; -1 without mesh.
  int Run();

private:
  QVRPolyExactArithmetic m_arithmetic;
};
