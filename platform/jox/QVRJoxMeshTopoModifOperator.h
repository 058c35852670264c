#pragma once

#include "QVRDylDiag.h"
#include "QVRJoxSubdivisionMeshOperator.h"

/// Topology-modification operator of a base mesh: the context of the repair operators, which
/// check the mesh through it before they edit it. Made by QVRJoxCreateMeshTopoModifOperator.
class QVRJoxMeshTopoModifOperator : public QVRJoxSubdivisionMeshOperator {
public:
  /// The mesh's structural check (QVRDylMesh::Check); 52 without mesh. The mode is not read.
  QVRDylDiag Check(int mode);
  /// The mesh's diagnostic: its structural check, then, when that passes, its validity check
  /// (QVRDylMesh::CheckValidity: inner vertices of valence two, edges below the minimum length).
  /// 0 for a clean mesh; 52 without mesh. The mode is not read.
  QVRDylDiag GetDiagnostic(int mode);

private:
  friend QVRJoxMeshTopoModifOperator* QVRJoxCreateMeshTopoModifOperator(QVRDylMesh* mesh);
  explicit QVRJoxMeshTopoModifOperator(QVRDylMesh* mesh) : QVRJoxSubdivisionMeshOperator(mesh) {}
};

/// A new operator on the mesh (not owned), deleted by the caller; null without mesh or memory.
QVRJoxMeshTopoModifOperator* QVRJoxCreateMeshTopoModifOperator(QVRDylMesh* mesh);
