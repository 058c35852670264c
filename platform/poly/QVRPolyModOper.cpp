#include "QVRPolyModOper.h"

#include "QVRIPolyMesh.h"

QVRPolyModOper::~QVRPolyModOper() { SetMesh(nullptr); }

void QVRPolyModOper::SetMesh(QVRIPolyMesh* mesh) {
  if (mesh) mesh->AddRef();
  if (m_mesh) m_mesh->Release();
  m_mesh = mesh;
}
