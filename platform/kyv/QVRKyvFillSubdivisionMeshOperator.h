#pragma once

#include <vector>

#include "QVRDylLists.h"
#include "QVRJoxSubdivisionMeshOperator.h"

class QVRDylEdge;
class QVRDylFace;
class QVRDylVertex;
class QVRJoxMeshTopoModifOperator;
class QVRMathPoint;
class QVRTolerance;
struct QVRKyvHolePatch;

/// Fills one hole of a base mesh with a patch of quads (and one triangle where the hole's number
/// of edges is odd) built into the mesh. The patch is found by cutting the hole along short chords
/// into quads; its inner vertices then solve a fairing problem, so that the patch follows the shape
/// of the border: by default it continues the surface round the hole (the bi-Laplace equation with
/// the border and the ring of vertices round it fixed); in sharp mode the border is a crease (the
/// Laplace equation with the border fixed) and the former border edges get the value 100. A patch
/// that would fold a face over (against its neighbours in the patch, or across the border against
/// the mesh) is refused. Made by QVRKyvCreateFillSubdivisionMeshOperator; one object serves one
/// hole:
///   SetTolerance, SetHoleToFill, [SetSharpBorder,] Run, GetNewVertices, delete.
class QVRKyvFillSubdivisionMeshOperator : public QVRJoxSubdivisionMeshOperator {
public:
  ~QVRKyvFillSubdivisionMeshOperator() override;

  /// Tolerance (not owned, may be null): a hole whose border points all lie within its confusion
  /// length of each other is refused.
  void SetTolerance(const QVRTolerance* tolerance) { m_tolerance = tolerance; }
  /// The hole: mode 1 with a non-empty list takes the listed border edges as the hole's loop (in
  /// any order); otherwise the loop is walked from the seed border edge along the border edges.
  void SetHoleToFill(QVRDylEdge* seed, const QVRListPtrQVRDylEdge& edges, int mode);
  /// Sharp mode: the border becomes a crease.
  void SetSharpBorder() { m_sharp = true; }
  /// Fills the hole. Returns 0 when the mesh holds the patch; otherwise the mesh is as it was and
  /// the result is 52 without mesh, 54 without seed, 64 when the seed or a listed edge is not a
  /// border edge of the mesh or the loop cannot be walked (a vertex with more than two border
  /// edges), 55 for an edge without both ends, 50 when no sound patch exists (a degenerate or
  /// pinched loop, or every patch folds), or the mesh's refusal of a patch cell.
  int Run();
  /// Empties `out` and appends the vertices the last successful run created.
  void GetNewVertices(QVRListPtrQVRDylVertex& out) const;

private:
  friend QVRKyvFillSubdivisionMeshOperator* QVRKyvCreateFillSubdivisionMeshOperator(QVRDylMesh*,
                                                                                   QVRJoxMeshTopoModifOperator*);
  explicit QVRKyvFillSubdivisionMeshOperator(QVRDylMesh* mesh) : QVRJoxSubdivisionMeshOperator(mesh) {}

  struct Loop;
  int FindLoop(Loop& loop) const;
  int WalkFromSeed(Loop& loop) const;
  int ChainListedEdges(Loop& loop) const;
  int OrientLoop(Loop& loop) const;
  bool LoopIsDegenerate(const Loop& loop) const;
  bool MakePatch(const Loop& loop, QVRKyvHolePatch& patch) const;
  int BuildIntoMesh(const Loop& loop, const QVRKyvHolePatch& patch);
  void RollBack(std::vector<QVRDylFace*>& faces, std::vector<QVRDylEdge*>& edges,
                std::vector<QVRDylVertex*>& vertices);

  const QVRTolerance* m_tolerance = nullptr;
  QVRDylEdge* m_seed = nullptr;
  QVRListPtrQVRDylEdge m_edges;
  int m_mode = 0;
  bool m_sharp = false;
  QVRListPtrQVRDylVertex m_newVertices;
};

/// A new fill operator on the mesh (not owned), deleted by the caller through its virtual
/// destructor; the topology operator is not used. Null only when memory runs out.
QVRKyvFillSubdivisionMeshOperator* QVRKyvCreateFillSubdivisionMeshOperator(QVRDylMesh* mesh,
                                                                           QVRJoxMeshTopoModifOperator* topology);
