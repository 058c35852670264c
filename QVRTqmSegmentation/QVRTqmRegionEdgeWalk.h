#pragma once

#include "QVRTqmMeshRegionImpl.h"
#include "QVRTqmMeshTriangleAttribute.h"
#include "QVRTqmSegmentationPrint.h"

/// Walk over the border edges of a region: for each of its triangles in list order, the sides
/// (a,b), (b,c), (c,a) whose triangle across has a record with a region other than the walked one.
/// Triangles carrying the no-border-edge mark are skipped.
class QVRTqmRegionEdgeWalk {
public:
  struct Side {
    int triangle;
    int a;
    int b;
    int neighbour;
    QVRTqmMeshRegionImpl* across;  // null when the neighbour's record has no region
  };

  explicit QVRTqmRegionEdgeWalk(QVRTqmMeshRegionImpl& region) : m_region(region) {}

  /// Calls visit(side) -> QVRDylDiag for every border edge; a non-zero result stops the walk and
  /// is returned. With `mark`, a triangle without border edge gets the no-border-edge mark. A
  /// triangle without record gives 51, after "@@@@@ Pointer null\n" when `report` is set.
  template <class Visit>
  QVRDylDiag ForEachBorderEdge(Visit visit, bool mark = true, bool report = true) {
    QVRRawCollint* triangles = nullptr;
    m_region.GetAllTriangles(triangles);
    for (int t : triangles->Vector()) {
      QVRTqmMeshTriangleAttribute* record = m_region.GetTriangleAttribute(t);
      if (!record) {
        if (report) QVRTqmSegmentationAlwaysOut() << "@@@@@ Pointer null\n";
        return QVRDylDiag_NoMemory;
      }
      if (record->GetTrianglePosition() == QVRTqmMeshTrianglePosition_NoBorderEdge) continue;
      int v[3] = {0, 0, 0}, n[3] = {0, 0, 0};
      m_region.GetTriangle(t, v, n);
      bool bordered = false;
      for (int s = 0; s < 3; ++s) {
        QVRTqmMeshTriangleAttribute* across = n[s] > 0 ? m_region.GetTriangleAttribute(n[s]) : nullptr;
        if (!across || across->GetContainingRegion() == &m_region) continue;
        bordered = true;
        const Side side{t, v[s], v[(s + 1) % 3], n[s], static_cast<QVRTqmMeshRegionImpl*>(across->GetContainingRegion())};
        if (QVRDylDiag diag = visit(side)) return diag;
      }
      if (mark && !bordered) record->SetTrianglePosition(QVRTqmMeshTrianglePosition_NoBorderEdge);
    }
    return QVRDylDiag_OK;
  }

private:
  QVRTqmMeshRegionImpl& m_region;
};
