#pragma once

#include <atomic>
#include <memory>

#include "QVRMathPoint.h"

class QVRPolyMeshStore;

/// Per-vertex positions of a poly mesh, read and written in the mesh's storage (a view, not a
/// copy: it sees every edit of the mesh). Reference counted: handed out with one reference,
/// deleted by its last Release; it keeps the storage alive.
class QVRIPolySurfaceVertexPositionLayer {
public:
  explicit QVRIPolySurfaceVertexPositionLayer(std::shared_ptr<QVRPolyMeshStore> store);
  QVRIPolySurfaceVertexPositionLayer(const QVRIPolySurfaceVertexPositionLayer&) = delete;
  QVRIPolySurfaceVertexPositionLayer& operator=(const QVRIPolySurfaceVertexPositionLayer&) = delete;

  long AddRef();
  /// Drops one reference; deletes the layer at 0. Returns the remaining count.
  long Release();

  /// The position of vertex v; false (p untouched) when v is not a vertex.
  bool GetPosition(int v, QVRMathPoint& p) const;
  /// Moves vertex v; false when v is not a vertex.
  bool SetPosition(int v, const QVRMathPoint& p);

private:
  ~QVRIPolySurfaceVertexPositionLayer();

  std::shared_ptr<QVRPolyMeshStore> m_store;
  std::atomic<long> m_refs{1};
};
