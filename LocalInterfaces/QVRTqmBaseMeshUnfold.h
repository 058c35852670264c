#pragma once

#include <vector>

#include "QVRTqmExport.h"

class QVRDylFace;
class QVRDylMesh;
class QVRIPolyMesh;

/// Relaxes folded neighbours out of a base mesh that follows a surface: the vertices of the folded
/// faces and of the faces around them move by Laplacian steps, each followed by the closest point on
/// the surface; border vertices and vertices on a crease or a corner (two edges sharper than 30
/// degrees between unfolded faces) stay. A round is kept only when it leaves fewer folded faces and
/// brings the relaxed faces no farther from the surface (5 % slack); otherwise it is undone and the
/// relaxation stops.
class QVRTQM_API QVRTqmBaseMeshUnfold {
public:
  /// Live faces with a neighbour across an edge whose normal points more than 150 degrees away.
  static std::vector<QVRDylFace*> FoldedFaces(QVRDylMesh* mesh);
  /// At most `rounds` rounds on `mesh`, onto `surface` (not owned; null or empty: nothing moves).
  /// Returns the number of folded faces left.
  static int Run(QVRDylMesh* mesh, QVRIPolyMesh* surface, int rounds = 4);
};
