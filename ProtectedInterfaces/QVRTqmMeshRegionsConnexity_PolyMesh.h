#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmMeshRegionsConnexity.h"

#include <memory>

class QVRTqmRegionsConnexityCore;

/// Region model over a poly mesh (borrowed, no reference; it may be null). A boundary is filed
/// under its side regions found by pointer. Construction, run and destruction as for
/// QVRTqmMeshRegionsConnexity_FyrPoly, without the polygon and the sub-polygons.
class QVRTQM_API QVRTqmMeshRegionsConnexity_PolyMesh : public QVRTqmMeshRegionsConnexity {
public:
  QVRTqmMeshRegionsConnexity_PolyMesh(QVRIPolyMesh* mesh, const QVRRawCollPV& regions, QVRRawCollPV* boundaries,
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
  const QVRIPolyMesh* GetPolyhedralSupport() const override { return m_mesh; }
  void* GetFyrPolyImpl() override { return nullptr; }

  /// As QVRTqmMeshRegionsConnexity_FyrPoly::Run.
  QVRDylDiag Run();

protected:
  virtual ~QVRTqmMeshRegionsConnexity_PolyMesh();

private:
  QVRIPolyMesh* m_mesh;
  std::unique_ptr<QVRTqmRegionsConnexityCore> m_core;
};
