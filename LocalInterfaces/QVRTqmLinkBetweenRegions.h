#pragma once

#include "QVRTqmExport.h"

#include "QVRDylDiag.h"
#include "QVRRefHolder.h"

class QVRFyrPolygon;
class QVRIPolyMesh;
class QVRTqmImplicitQuadricSurface;
class QVRTqmMeshRegionImpl;

/// Weighted link of the region adjacency graph between two regions that share a triangle edge.
/// The regions are borrowed. Reference counted: born with the count 1 (the graph's), each region
/// holding it takes one more; Release deletes it when the count falls below 1.
class QVRTQM_API QVRTqmLinkBetweenRegions {
public:
  QVRTqmLinkBetweenRegions(QVRTqmMeshRegionImpl* first, QVRTqmMeshRegionImpl* second);
  QVRTqmLinkBetweenRegions(const QVRTqmLinkBetweenRegions&) = delete;
  QVRTqmLinkBetweenRegions& operator=(const QVRTqmLinkBetweenRegions&) = delete;

  /// The new count.
  int AddRef();
  void Release();

  QVRTqmMeshRegionImpl* GetFirstRegion() const { return m_first; }
  QVRTqmMeshRegionImpl* GetSecondRegion() const { return m_second; }
  void SetFirstRegion(QVRTqmMeshRegionImpl* region) { m_first = region; }
  void SetSecondRegion(QVRTqmMeshRegionImpl* region) { m_second = region; }
  /// The region at the other end, or null when `region` is neither end.
  QVRTqmMeshRegionImpl* GetOtherRegion(const QVRTqmMeshRegionImpl* region) const;
  /// Whether `region` is one of the two ends.
  bool Links(const QVRTqmMeshRegionImpl* region) const { return region && (region == m_first || region == m_second); }
  float GetWeight() const { return m_weight; }
  void SetWeight(float weight) { m_weight = weight; }
  int GetIndex() const { return m_index; }
  void SetIndex(int index) { m_index = index; }

  /// The quadric fitted to both regions, with a new reference for the caller; null before.
  QVRTqmImplicitQuadricSurface* GetQuadricSurface();
  /// Fits a quadric to the vertices of both regions' triangles (coordinates divided by the
  /// coefficient) and keeps it, the previous one released first. 1 without mesh, 51 for a missing
  /// region, a failed fit or vertex read (with a message); otherwise the extraction's code.
  QVRDylDiag ComputeMergedQuadric(QVRFyrPolygon* polygon, double coefficient);
  QVRDylDiag ComputeMergedQuadric(QVRIPolyMesh* mesh, double coefficient);
  /// Weight := the first region's merging distance with curvature term to the second
  /// (QVRTqmMeshRegionImpl::GetDistance); 51 for a missing region, else that call's code.
  QVRDylDiag ComputeWeight(double minArea, double coefficient, double sharpAngle);
  /// Weight := 0.03 x the merging distance without curvature term, with as coefficient 10 times
  /// the smaller mean orthogonal error of each region's vertices to the other region's quadric.
  /// 1 without mesh, 51 for a missing region or quadric or a failed vertex read.
  QVRDylDiag ComputeQuadricWeight(QVRFyrPolygon* polygon, double minArea, double coefficient, double sharpAngle);
  QVRDylDiag ComputeQuadricWeight(QVRIPolyMesh* mesh, double minArea, double coefficient, double sharpAngle);

protected:
  /// Releases the merged quadric.
  virtual ~QVRTqmLinkBetweenRegions();

private:
  template <class Mesh>
  QVRDylDiag MergedQuadric(Mesh* mesh, double coefficient);
  template <class Mesh>
  QVRDylDiag QuadricWeight(Mesh* mesh, double minArea, double coefficient, double sharpAngle);

  QVRTqmMeshRegionImpl* m_first;
  QVRTqmMeshRegionImpl* m_second;
  float m_weight = 0.0f;
  int m_refCount = 1;
  int m_index = 0;
  QVRRefHolder<QVRTqmImplicitQuadricSurface> m_mergedQuadric;
};
