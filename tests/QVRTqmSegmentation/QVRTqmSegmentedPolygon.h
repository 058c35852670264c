/*
 * Builds a polygon from a test mesh, segments it in the constructor and keeps the result for a
 * test to query. Check Diag first: after a failed run the connexity stays null and Regions returns
 * an empty list.
 */
#pragma once

#include <memory>
#include <vector>

#include "QVRTqmMeshRegion.h"
#include "QVRTqmMeshRegionsConnexity.h"
#include "QVRTqmMeshSegmentationOperator.h"

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRTestMeshes.h"

/// A point-cloud polygon segmented with the default options, with its connexity (one reference
/// held) and its final regions.
class QVRTqmSegmentedPolygon {
public:
  explicit QVRTqmSegmentedPolygon(const QVRTestMesh& mesh) {
    m_polygon = QVRTestMeshes::ToPolygon(m_factory, mesh);
    m_op.reset(QVRTqmCreateMeshSegmentationOperator(m_polygon));
    m_diag = m_op->Run();
    if (m_diag == QVRDylDiag_OK) m_op->GetRegionsConnexity(m_connexity);
  }
  // The connexity reference and the operator go before the polygon they were made from, and the
  // factory, as a member, outlives all three.
  ~QVRTqmSegmentedPolygon() {
    if (m_connexity) m_connexity->Release();
    m_op.reset();
    m_factory.Remove(m_polygon, 0);
  }
  QVRTqmSegmentedPolygon(const QVRTqmSegmentedPolygon&) = delete;
  QVRTqmSegmentedPolygon& operator=(const QVRTqmSegmentedPolygon&) = delete;

  QVRDylDiag Diag() const { return m_diag; }
  QVRGeoFactory* Factory() { return &m_factory; }
  QVRFyrPolygon* Polygon() const { return m_polygon; }
  QVRTqmMeshRegionsConnexity* Connexity() const { return m_connexity; }
  // Copies the pointers out of the array and frees it. The regions are not given to the caller, so
  // use them only while this object lives.
  std::vector<QVRTqmMeshRegion*> Regions() const {
    std::vector<QVRTqmMeshRegion*> regions;
    QVRTqmMeshRegion** all = nullptr;
    const int n = m_connexity ? m_connexity->GetAllRegions(all) : 0;
    for (int i = 0; i < n; ++i) regions.push_back(all[i]);
    std::free(all);
    return regions;
  }

private:
  QVRGeoFactory m_factory;
  QVRFyrPolygon* m_polygon = nullptr;
  std::unique_ptr<QVRTqmMeshSegmentationOperator> m_op;
  QVRTqmMeshRegionsConnexity* m_connexity = nullptr;
  QVRDylDiag m_diag = QVRDylDiag_OK;
};
