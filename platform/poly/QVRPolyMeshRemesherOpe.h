#pragma once

class QVRIPolyMesh;
class QVRTolerance;

/// Isotropic remesher of a triangle poly mesh, in place: rounds of splits of the edges longer than
/// 4/3 of the target length, collapses of the edges shorter than 4/5 of it (into a border end,
/// never joining two border vertices, never making an edge longer than 4/3 of it), flips towards
/// valence six (inner vertices) and four (border vertices) and tangential relaxation. Border
/// vertices never move and border edges are never collapsed or flipped. The operator holds no
/// reference: the mesh must outlive it.
class QVRPolyMeshRemesherOpe {
public:
  /// `length` is the target edge length. The tolerance (may be null: the default one) gives the
  /// confusion length below which a triangle counts as degenerate.
  QVRPolyMeshRemesherOpe(QVRIPolyMesh* mesh, double length, const QVRTolerance* tolerance);
  QVRPolyMeshRemesherOpe(const QVRPolyMeshRemesherOpe&) = delete;
  QVRPolyMeshRemesherOpe& operator=(const QVRPolyMeshRemesherOpe&) = delete;

  /// First option: the border edges are kept as they are (otherwise the long ones are split at
  /// their midpoints, which keeps the border's shape); a triangle on a kept border edge longer
  /// than 4/3 of the target is not split either, since that would only make it thinner. Off by
  /// default.
  void SetKeepBorders(bool on) { m_keepBorders = on; }
  /// Second option: every moved or new vertex is put back onto the surface the mesh had when Run
  /// started (its closest point). Off by default.
  void SetReprojectOnOriginalMesh(bool on) { m_reproject = on; }
  /// Steps of tangential relaxation per round; 1 by default, values below 1 give none.
  void SetNbRelaxationSteps(int steps) { m_relaxationSteps = steps; }

  /// Runs `rounds` rounds (at least one). The mesh is compacted and renumbered. Returns 0 (also
  /// for a mesh without triangles, left as it is), QVR_E_POINTER without mesh, QVR_E_FAIL for a
  /// target length that is not a positive finite number or so small that the result would pass
  /// 10^7 triangles, or for a mesh that is not an oriented edge-manifold one (an edge of more than
  /// two triangles or of two running it the same way, a triangle with a repeated corner, a used
  /// vertex at a non-finite position): the mesh is unchanged on failure.
  long Run(int rounds);

private:
  QVRIPolyMesh* m_mesh;
  double m_length;
  double m_confusion;
  bool m_keepBorders = false;
  bool m_reproject = false;
  int m_relaxationSteps = 1;
};
