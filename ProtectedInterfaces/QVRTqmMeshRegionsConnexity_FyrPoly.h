#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmMeshRegionsConnexity.h"

#include "QVRRefHolder.h"

#include <memory>

class QVRFyrPolygon;
class QVRTqmRegionsConnexityCore;

/// Region model over a point-cloud polygon. Every region must carry its sub-polygon; a boundary
/// is filed under the regions whose sub-polygons its side regions carry.
///
/// Construction takes a reference on every region and takes over the two lists (with the
/// references their objects were born with; the boundary-vertex list may be null). Its failures
/// are kept in the diagnostic, which Run and the getters then report: 1 null polygon, null
/// boundary list or allocation failure, 16 no region, 51 a null region or one without
/// sub-polygon. The destructor releases everything it holds and, unless SetDontRemoveSubPolygons
/// was called, removes the regions' sub-polygons through their factory.
class QVRTQM_API QVRTqmMeshRegionsConnexity_FyrPoly : public QVRTqmMeshRegionsConnexity {
public:
  QVRTqmMeshRegionsConnexity_FyrPoly(QVRFyrPolygon* polygon, const QVRRawCollPV& regions, QVRRawCollPV* boundaries,
                                     QVRRawCollPV* boundaryVertices);

  int AddRef() override;
  void Release() override;
  QVRDylDiag GetDiag() override;
  int GetNbMaxBoundaries() const override;
  int GetNbBoundaries() const override;
  int GetAllRegions(QVRTqmMeshRegion**& regions) override;
  int GetBoundaries(QVRTqmMeshRegion* region, const QVRTqmMeshRegionBoundary**& boundaries, int capacity) const override;
  QVRDylDiag GetConnexComponentsOfRegionBoundary(QVRTqmMeshRegion* region, int& count,
                                                 QVRRawCollPV*& components) override;
  int GetAllBoundaries(QVRRawCollPV*& boundaries) const override;
  int GetAllBoundaryVertices(const QVRRawCollPV*& vertices) const override;
  int SortBoundaries(QVRRawCollPV* boundaries) override;
  const QVRTqmMeshRegionBoundary* GetBoundary(int index) const override;
  int GetBoundary(QVRTqmMeshRegion* first, QVRTqmMeshRegion* second,
                  const QVRTqmMeshRegionBoundary**& boundaries, int capacity) const override;
  const QVRIPolyMesh* GetPolyhedralSupport() const override { return m_polyMesh.Get(); }
  void* GetFyrPolyImpl() override { return this; }

  /// Measures every boundary (sum of the distances between consecutive points), files it under
  /// its side regions and numbers the list. Prints "Calcul de la connexité entre les
  /// régions...\n". 0; a diagnostic already set is returned as it is; a second run does nothing.
  /// 51 for an allocation failure or a null boundary, 62 without boundary list, 66 for a side
  /// region that is not one of the connexity's.
  QVRDylDiag Run();
  /// The destructor then leaves the regions' sub-polygons alone (their owner removes them).
  void SetDontRemoveSubPolygons() { m_removeSubPolygons = false; }
  QVRFyrPolygon* GetPolygon() const { return m_polygon; }

protected:
  virtual ~QVRTqmMeshRegionsConnexity_FyrPoly();

private:
  int Locate(const QVRFyrPolygon* subPolygon) const;

  QVRFyrPolygon* m_polygon;
  QVRRefHolder<QVRIPolyMesh> m_polyMesh;
  std::unique_ptr<QVRTqmRegionsConnexityCore> m_core;
  bool m_removeSubPolygons = true;
};
