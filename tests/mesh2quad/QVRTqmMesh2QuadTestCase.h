#pragma once

#include "QVRIPolyMesh.h"

/// Holds one reference on a poly mesh for a test's scope.
struct QVRTqmTestPolyMeshRef {
  QVRIPolyMesh* mesh;
  explicit QVRTqmTestPolyMeshRef(QVRIPolyMesh* m) : mesh(m) {}
  ~QVRTqmTestPolyMeshRef() {
    if (mesh) mesh->Release();
  }
  QVRTqmTestPolyMeshRef(const QVRTqmTestPolyMeshRef&) = delete;
  QVRTqmTestPolyMeshRef& operator=(const QVRTqmTestPolyMeshRef&) = delete;
};

/// Sets a use-time switch for a test's scope.
class QVRTqmTestEnv {
public:
  QVRTqmTestEnv(const char* name, const char* value);
  ~QVRTqmTestEnv();

private:
  const char* m_name;
};
