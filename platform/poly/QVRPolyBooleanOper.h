#pragma once

#include "QVRPolyExactArithmetic.h"

class QVRIPolyMesh;

/// Boolean operations of two triangle meshes in an exact-arithmetic frame (see
/// QVRPolyMeshNormalizeUtils and QVRPolyBooleanSegmentsOper). Operation 2, the only one offered,
/// splits the first mesh along its crossings with the second, in place: the triangles of the first
/// mesh that a crossing curve passes through are replaced by triangles whose sides run along the
/// curve (new vertices where the curve enters, leaves or turns, oriented as the triangle they
/// replace), and the mesh is cut open along the curve: each vertex of the curve gets one copy per
/// fan of triangles between two cut sides. The second mesh is only read. Replaced triangles leave
/// dead numbers until the mesh is compacted. The operator holds no reference.
class QVRPolyBooleanOper {
public:
  explicit QVRPolyBooleanOper(const QVRPolyExactArithmetic& exact) : m_exact(exact) {}

  /// With 1 the cut is opened only where it separates: the vertices of a curve get one copy per
  /// connected piece of the split surface, so a curve that leaves its piece in one part (a slit)
  /// stays closed. 0 by default.
  void SetOption(int on) { m_separatingCutsOnly = on != 0; }
  void SetOperation(int operation) { m_operation = operation; }

  /// Runs the operation. Returns 0 (also when the meshes do not cross: the first is unchanged);
  /// QVR_E_POINTER without a mesh; QVR_E_FAIL for an operation other than 2, or as
  /// QVRPolyBooleanSegmentsOper::Run (meshes unchanged on failure).
  long Run(QVRIPolyMesh* first, QVRIPolyMesh* second);

private:
  QVRPolyExactArithmetic m_exact;
  int m_operation = 2;
  bool m_separatingCutsOnly = false;
};
