#pragma once

#include <atomic>
#include <memory>

#include "QVRMathVector.h"

class QVRPolyMeshStore;

/// Per-vertex normals of a poly mesh, kept by the mesh's storage (they follow Compact). Reference
/// counted: handed out with one reference, deleted by its last Release.
class QVRIPolySurfaceVertexNormalLayer {
public:
  explicit QVRIPolySurfaceVertexNormalLayer(std::shared_ptr<QVRPolyMeshStore> store);
  QVRIPolySurfaceVertexNormalLayer(const QVRIPolySurfaceVertexNormalLayer&) = delete;
  QVRIPolySurfaceVertexNormalLayer& operator=(const QVRIPolySurfaceVertexNormalLayer&) = delete;

  long AddRef();
  /// Drops one reference; deletes the layer at 0. Returns the remaining count.
  long Release();

  /// The normal of vertex v; false (n untouched) when v is not a vertex or has no normal yet.
  bool GetNormal(int v, QVRMathVector& n) const;
  /// Stores the normal of vertex v as given; false when v is not a vertex.
  bool SetNormal(int v, const QVRMathVector& n);

private:
  ~QVRIPolySurfaceVertexNormalLayer();

  std::shared_ptr<QVRPolyMeshStore> m_store;
  std::atomic<long> m_refs{1};
};
