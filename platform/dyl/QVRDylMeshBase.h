#pragma once

#include <atomic>

/// Reference-counted base of base meshes. A new mesh holds one reference, its creator's. Release
/// deletes the mesh once the count reaches 0 or less. GetNbLiveMeshes counts the meshes not yet
/// deleted in the process (for leak checks).
class QVRDylMeshBase {
public:
  QVRDylMeshBase(const QVRDylMeshBase&) = delete;
  QVRDylMeshBase& operator=(const QVRDylMeshBase&) = delete;

  /// Adds a reference; returns the new count.
  int AddRef();
  /// Drops a reference; deletes the mesh at 0 or below. Returns the remaining count.
  int Release();
  int GetRefCount() const { return m_refCount.load(); }

  static int GetNbLiveMeshes();

protected:
  QVRDylMeshBase();
  virtual ~QVRDylMeshBase();

private:
  std::atomic<int> m_refCount{1};
};
