#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "QVRTqmMeshClusterElement.h"
#include "QVRTqmMeshRegionImpl_FyrPoly.h"
#include "QVRTqmMeshRegionImpl_PolyMesh.h"
#include "QVRTqmMeshTriangleAttribute.h"
#include "QVRTqmPolyMeshTrianglePAttributeLayer.h"
#include "QVRTqmPolyMeshVertexPAttributeLayer.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRTestMeshes.h"

/// A tiny mesh cut into regions by one label (1..k) per triangle, as the segmentation leaves it:
/// an element per vertex and a record per triangle, attached to a point-cloud polygon or kept in
/// the two layers of a poly mesh; region k holds the triangles labelled k in triangle order.
class QVRTqmRegionTestMesh {
public:
  QVRTqmRegionTestMesh(const QVRTestMesh& mesh, const std::vector<int>& labels, bool polyMesh)
      : m_elements(mesh.points.size()), m_records(mesh.triangles.size()) {
    if (polyMesh) {
      m_mesh = QVRTestMeshes::ToPolyMesh(mesh);
      m_vertexLayer = QVRCreatePolyMeshVertexPAttributeLayer(*m_mesh);
      m_triangleLayer = QVRCreatePolyMeshTrianglePAttributeLayer(*m_mesh);
    } else {
      m_polygon = QVRTestMeshes::ToPolygon(m_factory, mesh);
    }
    for (size_t i = 0; i < m_elements.size(); ++i) {
      m_elements[i].SetVertexNum(static_cast<int>(i) + 1);
      AttachVertex(static_cast<int>(i) + 1, &m_elements[i]);
    }
    int regions = 0;
    for (int label : labels) regions = std::max(regions, label);
    for (int k = 1; k <= regions; ++k) m_regions.push_back(NewRegion(static_cast<unsigned int>(k)));
    for (size_t t = 0; t < labels.size(); ++t) {
      QVRTqmMeshRegionImpl* region = m_regions[labels[t] - 1];
      region->AppendTriangle(static_cast<int>(t) + 1);
      m_records[t].SetData(static_cast<int>(t) + 1, nullptr, nullptr, 0.0, nullptr);
      m_records[t].SetContainingRegion(region);
      AttachTriangle(static_cast<int>(t) + 1, &m_records[t]);
    }
  }
  ~QVRTqmRegionTestMesh() {
    for (QVRTqmMeshRegionImpl* region : m_regions)
      if (region) region->Release();
    if (m_vertexLayer) m_vertexLayer->Release();
    if (m_triangleLayer) m_triangleLayer->Release();
    if (m_mesh) m_mesh->Release();
    if (m_polygon) m_factory.Remove(m_polygon, 0);
  }
  QVRTqmRegionTestMesh(const QVRTqmRegionTestMesh&) = delete;
  QVRTqmRegionTestMesh& operator=(const QVRTqmRegionTestMesh&) = delete;

  QVRTqmMeshRegionImpl* Region(int label) const { return m_regions[label - 1]; }
  /// Hands the region's reference to the caller (the fixture no longer releases it).
  QVRTqmMeshRegionImpl* TakeRegion(int label) {
    QVRTqmMeshRegionImpl* region = m_regions[label - 1];
    m_regions[label - 1] = nullptr;
    return region;
  }
  /// Forgets a region released by someone else.
  void ForgetRegion(QVRTqmMeshRegionImpl* region) {
    for (QVRTqmMeshRegionImpl*& r : m_regions)
      if (r == region) r = nullptr;
  }
  QVRRawCollPV RegionList() const {
    QVRRawCollPV list;
    for (QVRTqmMeshRegionImpl* region : m_regions) list.Append(region);
    return list;
  }
  QVRTqmMeshClusterElement& Element(int v) { return m_elements[v - 1]; }
  QVRTqmMeshTriangleAttribute& Record(int t) { return m_records[t - 1]; }
  void AttachTriangle(int t, QVRTqmMeshTriangleAttribute* record) {
    if (m_triangleLayer) m_triangleLayer->SetTriangleAttribute(t, record, 1);
    else m_polygon->SetTriangleAttribute(t, record);
  }
  void AttachVertex(int v, QVRTqmMeshClusterElement* element) {
    if (m_vertexLayer) m_vertexLayer->SetVertexAttribute(v, element, 1);
    else m_polygon->SetVertexAttribute(v, element);
  }
  void SetAllCurvatures(double k1, double k2) {
    for (QVRTqmMeshClusterElement& e : m_elements) e.SetCurvatureValues(k1, k2);
  }
  QVRFyrPolygon* Polygon() const { return m_polygon; }
  QVRIPolyMesh* Mesh() const { return m_mesh; }
  QVRTqmPolyMeshVertexPAttributeLayer* VertexLayer() const { return m_vertexLayer; }
  QVRTqmPolyMeshTrianglePAttributeLayer* TriangleLayer() const { return m_triangleLayer; }
  QVRGeoFactory& Factory() { return m_factory; }

private:
  QVRTqmMeshRegionImpl* NewRegion(unsigned int label) {
    if (m_mesh) return new QVRTqmMeshRegionImpl_PolyMesh(m_mesh, m_vertexLayer, m_triangleLayer, label);
    return new QVRTqmMeshRegionImpl_FyrPoly(m_polygon, label);
  }

  QVRGeoFactory m_factory;
  QVRFyrPolygon* m_polygon = nullptr;
  QVRIPolyMesh* m_mesh = nullptr;
  QVRTqmPolyMeshVertexPAttributeLayer* m_vertexLayer = nullptr;
  QVRTqmPolyMeshTrianglePAttributeLayer* m_triangleLayer = nullptr;
  std::vector<QVRTqmMeshClusterElement> m_elements;
  std::vector<QVRTqmMeshTriangleAttribute> m_records;
  std::vector<QVRTqmMeshRegionImpl*> m_regions;
};

/// Labels of the triangles of QVRTestMeshes::Grid(n) or QVRTestSurfaces::Rectangle(n, ...): 1 for
/// the squares left of column `split`, 2 for the others.
inline std::vector<int> QVRTqmSplitLabels(int nx, int ny, int split) {
  std::vector<int> labels;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) labels.insert(labels.end(), 2, i < split ? 1 : 2);
  return labels;
}

/// Labels of the triangles of an nx x ny grid cut in columns of `width` squares: 1, 2, ... from x = 0.
inline std::vector<int> QVRTqmColumnLabels(int nx, int ny, int width) {
  std::vector<int> labels;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) labels.insert(labels.end(), 2, i / width + 1);
  return labels;
}
