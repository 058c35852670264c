#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmMeshBoundaryVertex.h"

class QVRTqmMeshRegionBoundary;

/// The segmentation's boundary vertex. Its boundary list is borrowed: every boundary listed holds
/// a reference on the vertex, not the other way round.
class QVRTQM_API QVRTqmMeshBoundaryVertexImpl : public QVRTqmMeshBoundaryVertex {
public:
  explicit QVRTqmMeshBoundaryVertexImpl(int index);

  int AddRef() override;
  void Release() override;
  int GetIndex() const override { return m_index; }
  int GetAllBoundaries(const QVRRawCollPV*& boundaries) const override;
  int GetValence() const override { return m_boundaries.Size(); }
  void SetQVRVertex(QVRVertex* vertex) override { m_vertex = vertex; }
  QVRVertex* GetQVRVertex() override { return m_vertex; }

  /// Appends the boundary (repeats allowed); null is ignored.
  void AddBoundary(QVRTqmMeshRegionBoundary* boundary);
  /// Removes its first occurrence; nothing when absent.
  void RemoveBoundary(QVRTqmMeshRegionBoundary* boundary);

protected:
  ~QVRTqmMeshBoundaryVertexImpl() override;

private:
  int m_refCount = 1;
  int m_index;
  QVRRawCollPV m_boundaries;
  QVRVertex* m_vertex = nullptr;
};
