#pragma once

#include "QVRTqmExport.h"

#include "QVRRawColl.h"

class QVREdge;
class QVRTqmMeshRegion;

/// A chain of mesh points shared by two regions of a segmented mesh: open when it runs between
/// two boundary vertices, closed when it is a loop without any. Its indexes are point numbers of
/// the segmented mesh (vertex numbers on a poly mesh). Reference counted: born with the count 1,
/// Release deletes it when the count falls below 1. The model edge is the caller's.
class QVRTQM_API QVRTqmMeshRegionBoundary {
public:
  QVRTqmMeshRegionBoundary(const QVRTqmMeshRegionBoundary&) = delete;
  QVRTqmMeshRegionBoundary& operator=(const QVRTqmMeshRegionBoundary&) = delete;

  /// The new count.
  virtual int AddRef() = 0;
  virtual void Release() = 0;
  /// Number of indexes.
  virtual int Size() const = 0;
  /// Length measured by the connexity's run; -1.0 before.
  virtual double GetLength() const = 0;
  /// The regions on both sides (borrowed); either may be null.
  virtual void GetSideRegions(QVRTqmMeshRegion*& first, QVRTqmMeshRegion*& second) const = 0;
  /// The boundary's own index list (null when empty) and its size.
  virtual int GetVerticesIndexes(const QVRRawCollint*& indexes) const = 0;
  /// Point numbers of the two boundary vertices, -1 each for a closed boundary.
  virtual void GetBoundaryVertices(int& first, int& second) const = 0;
  /// 1 when a boundary vertex is missing.
  virtual unsigned char IsClosed() const = 0;
  /// 1-based place in the connexity's boundary list, 0 before numbering.
  virtual int GetIndex() const = 0;
  /// The i-th index (1-based); -1 outside 1..Size().
  virtual int GetIndex(int i) const = 0;
  virtual void SetQVREdge(QVREdge* edge) = 0;
  virtual QVREdge* GetQVREdge() = 0;

protected:
  QVRTqmMeshRegionBoundary() = default;
  virtual ~QVRTqmMeshRegionBoundary() = default;
};
