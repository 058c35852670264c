#include "QVRJoxMeshTopoModifOperator.h"

#include "QVRDylMesh.h"

#include <new>

QVRDylDiag QVRJoxMeshTopoModifOperator::Check(int) {
  QVRDylMesh* mesh = GetMesh();
  return mesh ? mesh->Check() : QVRDylDiag_NoMesh;
}

QVRJoxMeshTopoModifOperator* QVRJoxCreateMeshTopoModifOperator(QVRDylMesh* mesh) {
  if (!mesh) return nullptr;
  return new (std::nothrow) QVRJoxMeshTopoModifOperator(mesh);
}
