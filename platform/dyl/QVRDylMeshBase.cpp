/*
 * Counts references per mesh and live meshes per process, both atomically.
 */
#include "QVRDylMeshBase.h"

namespace {
std::atomic<int> g_liveMeshes{0};
}  // namespace

QVRDylMeshBase::QVRDylMeshBase() { ++g_liveMeshes; }

QVRDylMeshBase::~QVRDylMeshBase() { --g_liveMeshes; }

int QVRDylMeshBase::AddRef() { return ++m_refCount; }

int QVRDylMeshBase::Release() {
  // Kept in a local because m_refCount is gone after the delete.
  int left = --m_refCount;
  if (left <= 0) delete this;
  return left;
}

int QVRDylMeshBase::GetNbLiveMeshes() { return g_liveMeshes.load(); }
