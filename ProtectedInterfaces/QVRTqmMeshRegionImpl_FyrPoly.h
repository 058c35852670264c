#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmMeshRegionImpl.h"

/// Region of a point-cloud polygon. The polygon and the region's sub-polygon are borrowed: the
/// sub-polygon is made by the segmentation and removed through its factory by the connexity.
class QVRTQM_API QVRTqmMeshRegionImpl_FyrPoly : public QVRTqmMeshRegionImpl {
public:
  QVRTqmMeshRegionImpl_FyrPoly(QVRFyrPolygon* polygon, unsigned int label);

  QVRFyrPolygon* GetSubPolygon() const override { return m_subPolygon; }
  void SetSubPolygon(QVRFyrPolygon* subPolygon) override { m_subPolygon = subPolygon; }
  QVRFyrPolygon* GetPolygon() const { return m_polygon; }

  void GetTriangle(int triangle, int* const vertices, int* const neighbours) override;
  QVRTqmMeshTriangleAttribute* GetTriangleAttribute(int triangle) override;
  QVRTqmMeshClusterElement* GetVertexAttribute(int vertex) override;
  void GetTriangleNormal(int triangle, double* const normal, unsigned char normalise) override;
  void GetVertexCoordinates(int count, const int* vertices, double* xyz) override;
  void GetVertexCoordinates(int vertex, double* const xyz) override;
  void GetNeighbours(int vertex, QVRRawCollint& triangles) override;

protected:
  ~QVRTqmMeshRegionImpl_FyrPoly() override;

private:
  QVRFyrPolygon* m_polygon;
  QVRFyrPolygon* m_subPolygon = nullptr;
};
