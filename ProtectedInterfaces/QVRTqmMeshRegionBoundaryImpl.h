#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmMeshRegionBoundary.h"

#include "QVRRefHolder.h"

class QVRTqmMeshBoundaryVertex;

/// The segmentation's region boundary. It borrows its side regions and holds one reference on
/// each of its two boundary vertices.
class QVRTQM_API QVRTqmMeshRegionBoundaryImpl : public QVRTqmMeshRegionBoundary {
public:
  QVRTqmMeshRegionBoundaryImpl(QVRTqmMeshRegion* first, QVRTqmMeshRegion* second);

  int AddRef() override;
  void Release() override;
  int Size() const override { return m_indexes.Size(); }
  double GetLength() const override { return m_length; }
  void GetSideRegions(QVRTqmMeshRegion*& first, QVRTqmMeshRegion*& second) const override;
  int GetVerticesIndexes(const QVRRawCollint*& indexes) const override;
  void GetBoundaryVertices(int& first, int& second) const override;
  unsigned char IsClosed() const override;
  int GetIndex() const override { return m_index; }
  int GetIndex(int i) const override;
  void SetQVREdge(QVREdge* edge) override { m_edge = edge; }
  QVREdge* GetQVREdge() override { return m_edge; }

  /// Appends a point number.
  void AppendIndex(int index) { m_indexes.Append(index); }
  /// Only when both are non-null: each vertex lists this boundary and one reference is taken on
  /// each (those held before are released); otherwise nothing changes.
  void SetBoundaryVertices(QVRTqmMeshBoundaryVertex* first, QVRTqmMeshBoundaryVertex* second);
  QVRTqmMeshBoundaryVertex* GetFirstBoundaryVertex() const { return m_firstVertex.Get(); }
  QVRTqmMeshBoundaryVertex* GetSecondBoundaryVertex() const { return m_secondVertex.Get(); }
  void SetIndex(int index) { m_index = index; }
  void SetLength(double length) { m_length = length; }

protected:
  /// Releases both boundary vertices, which no longer list the boundary.
  ~QVRTqmMeshRegionBoundaryImpl() override;

private:
  /// Each boundary vertex held drops this boundary from its list and is released.
  void GiveUpVertices();

  QVRTqmMeshRegion* m_firstRegion;
  QVRTqmMeshRegion* m_secondRegion;
  QVRRefHolder<QVRTqmMeshBoundaryVertex> m_firstVertex;
  QVRRefHolder<QVRTqmMeshBoundaryVertex> m_secondVertex;
  QVRRawCollint m_indexes;
  double m_length = -1.0;
  int m_refCount = 1;
  int m_index = 0;
  QVREdge* m_edge = nullptr;
};
