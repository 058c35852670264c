#pragma once

#include "QVRDylDiag.h"
#include "QVRDylLists.h"

#include <utility>
#include <vector>

class QVRDylMesh;
class QVRDylVertex;

/// Joins a border loop of a base mesh to another border loop of the same number of edges by a
/// strip of quads, one per pair of facing edges. The second loop may belong to another mesh: its
/// faces are then copied into the first mesh, reversed when needed so that the strip can be
/// oriented with both sides. The loops are paired from the vertex of the second loop nearest to
/// the first loop's first vertex, in the direction where facing vertices lie nearer. The
/// operator holds no reference: the meshes must outlive Run.
///
/// Merge mode (SetJustMergeWhenSymmetric): two borders of one mesh that run along the same curve
/// (the two sides of a seam) are welded into one instead of being bridged: the faces along both
/// borders are rebuilt on one common row of vertices, so that the seam becomes inner edges. The
/// borders are open chains between given end vertices (the first chain's ends are kept, the
/// second's merge into them) or closed loops (paired from the second loop's vertex nearest to
/// the first loop's first vertex, running against the first loop as their faces run; loops
/// whose faces do not tell go in the direction where facing vertices lie nearer). Vertices
/// of the two sides that lie within a quarter of the shorter neighbouring edge are one vertex;
/// with SetInsertVerticesMode the other vertices are inserted into the faces of the opposite
/// side (a face gains a corner), in the order of their feet on the first border (on a tie, a
/// vertex of the second border comes first when its successor is one with the first's);
/// otherwise borders whose vertices do not all face each other are refused. With SetEnableVerticesResampling a welded pair moves to its midpoint, otherwise it
/// stays where the first border has it. A vertex of the welded row round which faces then fold
/// over (FoldsAround) goes to the first of its other places that folds fewer: either side's own
/// place, the opposite side's border, the chord between its row neighbours, or halfway there.
/// Where faces still fold, inner corners of the faces round it (off the row, on no border) move a
/// quarter or half of the way to a neighbour off the row while that takes folds away.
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

  /// Open chains of `mesh` between their end vertices (merge mode only).
  void SetBoundaries(QVRDylMesh* mesh, QVRDylVertex* firstStart, const QVRListPtrQVRDylEdge& first,
                     QVRDylVertex* firstEnd, QVRDylVertex* secondStart, const QVRListPtrQVRDylEdge& second,
                     QVRDylVertex* secondEnd);
  /// Unmatched vertices are inserted into the opposite side (merge mode).
  void SetInsertVerticesMode() { m_insertVertices = true; }
  /// Open chains are accepted where loops are expected (merge mode reads the chains' ends).
  void SetIgnoreInvalidConnexityError() { m_ignoreConnexity = true; }
  /// Weld instead of bridging.
  void SetJustMergeWhenSymmetric() { m_merge = true; }
  /// Welded pairs move to their midpoint.
  void SetEnableVerticesResampling() { m_resample = true; }

  /// Makes the join. Returns 0; 52 without mesh; 54 for an empty loop or a null entry; 101 for an
  /// edge that is not a live border edge (one face) of its mesh; 28 for a list that is not one
  /// closed loop; 63 for loops of different sizes; 50 for loops of one mesh that share a vertex or
  /// run the same way round (the strip could not be oriented); 53 when the mesh refuses a face.
  /// The mesh is unchanged on every failure. In merge mode: 0; 52 without mesh; 54 an empty or
  /// null entry; 101 an edge that is no live border edge of the mesh; 28 a chain whose edges do
  /// not follow each other (or do not run between its given ends); 63 vertices that do not face
  /// each other without the insert mode; 53 when the mesh refuses a rebuilt face (the join is
  /// then left partly made).
  QVRDylDiag Run();
  /// After a merge: each vertex of the second border that merged away, with the vertex that
  /// replaces it. Edges of the mesh at a merged-away vertex were replaced by edges at its
  /// replacement.
  const std::vector<std::pair<QVRDylVertex*, QVRDylVertex*>>& GetReplacedVertices() const { return m_replaced; }

  /// Edges of the faces round `v` whose two faces fold over each other, as the validity check
  /// counts them (QVRMeshValidity::Folded: faces without area left out).
  static int FoldsAround(const QVRDylVertex* v);

private:
  QVRDylDiag RunMerge();

  QVRDylMesh* m_mesh = nullptr;
  QVRDylMesh* m_other = nullptr;
  QVRListPtrQVRDylEdge m_first;
  QVRListPtrQVRDylEdge m_second;
  QVRDylVertex* m_ends[4] = {nullptr, nullptr, nullptr, nullptr};
  bool m_open = false;
  bool m_insertVertices = false;
  bool m_ignoreConnexity = false;
  bool m_merge = false;
  bool m_resample = false;
  std::vector<std::pair<QVRDylVertex*, QVRDylVertex*>> m_replaced;
};
