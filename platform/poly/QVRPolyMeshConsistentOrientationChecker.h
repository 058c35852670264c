#pragma once

class QVRIPolyMesh;

/// Orientation of the triangles of a poly mesh: two triangles across an edge of exactly two
/// agree when they run the edge in opposite directions.
class QVRPolyMeshConsistentOrientationChecker {
public:
  /// The number of edges of exactly two triangles whose triangles disagree: 0 for a consistently
  /// oriented mesh (and without mesh). The flag is accepted for compatibility.
  static int Check(const QVRIPolyMesh* mesh, bool = false);
  /// Turns triangles so that each connected component (across edges of two triangles) agrees with
  /// the orientation of the majority of its triangles, the lowest-numbered breaking ties. Returns
  /// the number of triangles turned; 0 without mesh.
  static int MakeConsistent(QVRIPolyMesh* mesh);
};
