#pragma once

class QVRIPolyMesh;

/// Tells whether a poly mesh is closed: it has triangles and no border bar (a side that no other
/// triangle side lies on).
class QVRPolyMeshOpenOrCloseChecker {
public:
  /// Whether the mesh is closed; false for a null mesh. When `nbBorderBars` is given it receives
  /// the number of border bars (0 for a null mesh).
  static bool IsMeshClosed(const QVRIPolyMesh* mesh, int* nbBorderBars = nullptr);
};
