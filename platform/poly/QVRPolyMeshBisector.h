#pragma once

class QVRIPolyMesh;
class QVRPolyNeighbourIterator;
class QVRPolyBarFilter;
class QVRPolySplitVertexCalculator;

/// Conforming bisection of single triangles of a poly mesh: the longest side of the triangle (the
/// first of equal ones, in the order v1v2, v2v3, v3v1) is split at its midpoint, and so is every
/// other triangle on that side, so the mesh stays conforming. Each split triangle (a, b, c) on the
/// side a-b, taken in its own corner order, is replaced by (a, m, c) and (m, b, c): orientations
/// are kept. The replaced triangles' numbers become dead (until the mesh is compacted) and the new
/// ones come after the highest number, the halves of the given triangle first.
class QVRPolyMeshBisector {
public:
  /// The neighbour iterator, bar filter and split-vertex calculator are accepted for compatibility;
  /// the bisector works without them (null).
  QVRPolyMeshBisector(QVRPolyNeighbourIterator* neighbours = nullptr, QVRPolyBarFilter* barFilter = nullptr,
                      QVRPolySplitVertexCalculator* splitVertex = nullptr);

  /// Splits triangle t of the mesh. True when it was split; false, mesh unchanged, for a null mesh,
  /// a dead triangle, a triangle with a repeated corner or a non-finite corner, or one whose
  /// longest side has zero length.
  bool Run(QVRIPolyMesh* mesh, int t);
};
