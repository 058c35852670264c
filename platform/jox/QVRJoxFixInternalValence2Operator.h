#pragma once

#include "QVRDylDiag.h"
#include "QVRJoxSubdivisionMeshOperator.h"

class QVRDylVertex;
class QVRJoxMeshTopoModifOperator;

/// Repair of the inner vertices of valence two of a base mesh: such a vertex is taken out, its two
/// edges being replaced in both of its faces by one edge between its two neighbours. A vertex
/// whose faces would fall below three edges, or whose new faces the mesh refuses, stays as it was.
/// Made by QVRJoxCreateFixInternalValence2Operator.
class QVRJoxFixInternalValence2Operator : public QVRJoxSubdivisionMeshOperator {
public:
  /// Repairs every inner vertex of valence two. 0 when none is left; 52 without mesh, 62 when the
  /// mesh gives no vertex list, 41 when some could not be repaired.
  QVRDylDiag Run();
  /// Number of vertices the last run took out.
  int GetNbRemovedVertices() const { return m_removed; }

private:
  friend QVRJoxFixInternalValence2Operator* QVRJoxCreateFixInternalValence2Operator(QVRDylMesh*,
                                                                                   QVRJoxMeshTopoModifOperator*);
  explicit QVRJoxFixInternalValence2Operator(QVRDylMesh* mesh) : QVRJoxSubdivisionMeshOperator(mesh) {}
  bool Repair(QVRDylVertex* vertex);

  int m_removed = 0;
};

/// A new repair operator on the mesh (not owned), deleted by the caller; the topology operator
/// may be null and is not used. Null without mesh or memory.
QVRJoxFixInternalValence2Operator* QVRJoxCreateFixInternalValence2Operator(QVRDylMesh* mesh,
                                                                          QVRJoxMeshTopoModifOperator* topology);
