#pragma once

class QVRIPolyMesh;

/// Loop subdivision of a triangle poly mesh into a new mesh: each step splits every triangle into
/// four, places the new edge points by Loop's masks (the midpoint on a border edge) and moves the
/// old vertices by Loop's masks (along the border by the border mask). The input is not changed
/// and holds no reference of the operator.
class QVRPolySmoothMeshByLoopSubdiv {
public:
  explicit QVRPolySmoothMeshByLoopSubdiv(QVRIPolyMesh* mesh) : m_mesh(mesh) {}
  /// Releases a result that GetResult never handed out.
  ~QVRPolySmoothMeshByLoopSubdiv();
  QVRPolySmoothMeshByLoopSubdiv(const QVRPolySmoothMeshByLoopSubdiv&) = delete;
  QVRPolySmoothMeshByLoopSubdiv& operator=(const QVRPolySmoothMeshByLoopSubdiv&) = delete;

  /// With 1 the border vertices keep their positions in every step.
  void FreezeBoundaries(int on) { m_freeze = on != 0; }

  /// Makes the result: `steps` subdivision steps of the input (a copy of it for fewer than one).
  /// Returns 0; QVR_E_POINTER without mesh; QVR_E_FAIL, without result, for an input that is not
  /// edge-manifold (an edge of more than two triangles or a triangle with a repeated corner) or
  /// whose positions are not finite. A new Run drops the result of the previous one unless it was
  /// handed out.
  long Run(int steps);
  /// The result of the last Run, or null. Once asked for, it belongs to the caller with its one
  /// reference (every call answers the same mesh).
  QVRIPolyMesh* GetResult();

private:
  QVRIPolyMesh* m_mesh;
  QVRIPolyMesh* m_result = nullptr;
  bool m_handedOut = false;
  bool m_freeze = false;
};
