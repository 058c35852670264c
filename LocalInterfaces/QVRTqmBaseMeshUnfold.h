#pragma once

#include <unordered_set>
#include <vector>

#include "QVRTqmExport.h"

#include "QVRMathPoint.h"

class QVRDylFace;
class QVRDylMesh;
class QVRDylVertex;
class QVRIPolyMesh;

/// Local relaxation of a base mesh that follows a surface, and the relaxation of its folded
/// neighbours. A surface argument is not owned; null (or one without triangle) means no surface.
class QVRTQM_API QVRTqmBaseMeshUnfold {
public:
  /// The live faces in creation order.
  static std::vector<QVRDylFace*> LiveFaces(QVRDylMesh* mesh);
  /// Live faces with a neighbour across an edge whose normal points more than 150 degrees away.
  static std::vector<QVRDylFace*> FoldedFaces(QVRDylMesh* mesh);
  /// Live faces that cross themselves (QVRMeshValidity::CrossesItself).
  static std::vector<QVRDylFace*> CrossedFaces(QVRDylMesh* mesh);
  /// Every corner of the faces, then the corners of the faces around them, each once.
  static std::vector<QVRDylVertex*> RingAround(const std::vector<QVRDylFace*>& faces);
  /// The border vertices and those on a crease or a corner (two edges sharper than 30 degrees),
  /// judged on the faces that are not listed as excluded.
  static std::unordered_set<const QVRDylVertex*> FixedVertices(QVRDylMesh* mesh,
                                                               const std::vector<QVRDylFace*>& excluded);
  /// Halfway from the vertex to the mean of the other ends of its edges.
  static QVRMathPoint HalfwayToNeighbours(const QVRDylVertex* vertex);
  /// The listed inner vertices that are not fixed, moved `passes` times halfway to their
  /// neighbours, each time onto the closest point of the surface when there is one.
  static void Relax(const std::vector<QVRDylVertex*>& vertices, const std::unordered_set<const QVRDylVertex*>& fixed,
                    QVRIPolyMesh* surface, int passes);
  /// Largest distance from the centres of the faces to the surface; 0 without surface.
  static double Distance(const std::vector<QVRDylFace*>& faces, QVRIPolyMesh* surface);
  /// Folded neighbours relaxed out onto the surface: the vertices of the folded faces and of the
  /// faces around them are relaxed (5 passes), fixed vertices kept; a round is kept only when it
  /// leaves fewer folded faces and brings the relaxed faces no farther from the surface (5 %
  /// slack), else it is undone and the relaxation stops. Folds left then get MoveOutOfFolds, again
  /// while it moves a vertex; then the faces crossing themselves get the same moves, each lowering
  /// their count without adding a fold, all undone when faces then overlap that did not. At most
  /// `rounds` rounds of each; nothing moves without surface. Returns the number of folded faces
  /// left.
  static int Run(QVRDylMesh* mesh, QVRIPolyMesh* surface, int rounds = 4);
  /// Each inner corner of the folded faces that is not fixed, in turn, goes to the point of the
  /// surface closest to one of the points at tenths of the way along its edges that leaves the
  /// fewest folded edges across the edges of its faces, the nearest to the surface among those:
  /// only when that is fewer than before, adds no face without area, face crossing itself or
  /// corner turned against its face, and brings its faces' centres no farther from the surface.
  /// Returns the number of vertices moved.
  static int MoveOutOfFolds(const std::vector<QVRDylFace*>& folded, const std::unordered_set<const QVRDylVertex*>& fixed,
                            QVRIPolyMesh* surface);

private:
  /// MoveOutOfFolds, or with `crossings` the same moves lowering the faces crossing themselves
  /// instead of the folded edges (and adding no folded edge).
  static int MoveCorners(const std::vector<QVRDylFace*>& faces, const std::unordered_set<const QVRDylVertex*>& fixed,
                         QVRIPolyMesh* surface, bool crossings);
};
