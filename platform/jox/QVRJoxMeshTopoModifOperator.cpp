/*
 * Forwards to the mesh's own checks and hands their diagnostics back unchanged; a structural
 * failure ends GetDiagnostic before validity is looked at, so the caller sees the first failure
 * only.
 */
#include "QVRJoxMeshTopoModifOperator.h"

#include "QVRDylMesh.h"

#include <new>

QVRDylDiag QVRJoxMeshTopoModifOperator::Check(int) {
  QVRDylMesh* mesh = GetMesh();
  return mesh ? mesh->Check() : QVRDylDiag_NoMesh;
}

QVRDylDiag QVRJoxMeshTopoModifOperator::GetDiagnostic(int mode) {
  QVRDylMesh* mesh = GetMesh();
  if (!mesh) return QVRDylDiag_NoMesh;
  const QVRDylDiag diag = Check(mode);
  return diag != QVRDylDiag_OK ? diag : mesh->CheckValidity();
}

QVRJoxMeshTopoModifOperator* QVRJoxCreateMeshTopoModifOperator(QVRDylMesh* mesh) {
  if (!mesh) return nullptr;
  return new (std::nothrow) QVRJoxMeshTopoModifOperator(mesh);
}
