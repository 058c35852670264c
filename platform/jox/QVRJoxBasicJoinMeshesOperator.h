#pragma once

#include "QVRDylDiag.h"
#include "QVRDylLists.h"

class QVRDylMesh;

/// Joins a border loop of a base mesh to another border loop of the same number of edges by a
/// strip of quads, one per pair of facing edges. The second loop may belong to another mesh: its
/// faces are then copied into the first mesh, reversed when needed so that the strip can be
/// oriented with both sides. The loops are paired from the vertex of the second loop nearest to
/// the first loop's first vertex, in the direction where facing vertices lie nearer. The
/// operator holds no reference: the meshes must outlive Run.
class QVRJoxBasicJoinMeshesOperator {
public:
  QVRJoxBasicJoinMeshesOperator() = default;
  virtual ~QVRJoxBasicJoinMeshesOperator() = default;
  QVRJoxBasicJoinMeshesOperator(const QVRJoxBasicJoinMeshesOperator&) = delete;
  QVRJoxBasicJoinMeshesOperator& operator=(const QVRJoxBasicJoinMeshesOperator&) = delete;

  /// Border `first` of `mesh` joined to border `second` of `other` (copied into `mesh`; `other`
  /// is not changed). The edge lists are copied; any order of their edges is accepted.
  void SetBoundaries(QVRDylMesh* mesh, const QVRListPtrQVRDylEdge& first, QVRDylMesh* other,
                     const QVRListPtrQVRDylEdge& second);
  /// Both borders in `mesh`.
  void SetBoundaries(QVRDylMesh* mesh, const QVRListPtrQVRDylEdge& first, const QVRListPtrQVRDylEdge& second);

  /// Makes the join. Returns 0; 52 without mesh; 54 for an empty loop or a null entry; 101 for an
  /// edge that is not a live border edge (one face) of its mesh; 28 for a list that is not one
  /// closed loop; 63 for loops of different sizes; 50 for loops of one mesh that share a vertex or
  /// run the same way round (the strip could not be oriented); 53 when the mesh refuses a face.
  /// The mesh is unchanged on every failure.
  QVRDylDiag Run();

private:
  QVRDylMesh* m_mesh = nullptr;
  QVRDylMesh* m_other = nullptr;
  QVRListPtrQVRDylEdge m_first;
  QVRListPtrQVRDylEdge m_second;
};
