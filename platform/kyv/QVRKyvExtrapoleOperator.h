#pragma once

#include "QVRJoxSubdivisionMeshOperator.h"

class QVRJoxMeshTopoModifOperator;

/// Extrapolates a base mesh beyond its borders: every border loop gets one row of quads outside
/// it, in the tangent plane of the border faces, each quad about as wide as the border edges
/// beside it. Made by QVRKyvCreateExtrapole on a mesh it does not own; one object serves one Run.
class QVRKyvExtrapoleOperator : public QVRJoxSubdivisionMeshOperator {
public:
  ~QVRKyvExtrapoleOperator() override = default;

  /// Adds the rows. 0 when the mesh holds them (also for a mesh without border, left as it was);
  /// otherwise the mesh is as it was and the result is 52 without mesh, 64 when a border vertex
  /// has more than two border edges (it lies on two border loops), or the mesh's refusal of a new
  /// cell.
  int Run();
  /// Number of faces the last successful Run added.
  int GetNbNewFaces() const { return m_nbNewFaces; }

private:
  friend QVRKyvExtrapoleOperator* QVRKyvCreateExtrapole(QVRDylMesh*, QVRJoxMeshTopoModifOperator*);
  explicit QVRKyvExtrapoleOperator(QVRDylMesh* mesh) : QVRJoxSubdivisionMeshOperator(mesh) {}
  int m_nbNewFaces = 0;
};

/// New extrapolation operator on the mesh (the topology operator is accepted for compatibility
/// and not used); null when memory runs out. The caller deletes it.
QVRKyvExtrapoleOperator* QVRKyvCreateExtrapole(QVRDylMesh* mesh, QVRJoxMeshTopoModifOperator* topology);
