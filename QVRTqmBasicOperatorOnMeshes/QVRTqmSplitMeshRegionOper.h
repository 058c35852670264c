#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmSplitNormalCache.h"

#include "QVRMathVector.h"
#include "QVRRawColl.h"

#include <memory>
#include <random>
#include <vector>

class QVRIPolyMesh;
class QVRPolyGeoUtil;

/// Splits a triangle poly mesh into zones by a k-means of its smoothed facet normals, seeded at
/// evenly spaced triangles or at random ones (drawn from the operator's own generator with a fixed
/// seed, so that a run is repeatable). With two clusters, zones whose normals are parallel or
/// opposite within the angle are rejoined. Zones may then be split into connected components, and
/// zones below a size set aside and merged into neighbouring zones. The input mesh is borrowed.
class QVRTQM_API QVRTqmSplitMeshRegionOper {
public:
  explicit QVRTqmSplitMeshRegionOper(QVRIPolyMesh* mesh);
  QVRTqmSplitMeshRegionOper(const QVRTqmSplitMeshRegionOper&) = delete;
  QVRTqmSplitMeshRegionOper& operator=(const QVRTqmSplitMeshRegionOper&) = delete;
  virtual ~QVRTqmSplitMeshRegionOper();

  void SetNbClusters(int nbClusters) { m_nbClusters = nbClusters; }
  void SetRandomSeeds(bool random) { m_randomSeeds = random; }
  /// Degrees.
  void SetAngle(double angle) { m_angle = angle; }
  void SetSplitInConnexeAreas(bool split) { m_splitInConnexeAreas = split; }
  /// Zones below `nbMinOfTriangles` are set aside; with `merge` their facets join neighbouring zones.
  void SetFilterSmallZones(int nbMinOfTriangles, bool merge);

  /// 0, or 0x80004005 without mesh or when the copy or a tool cannot be made. A cluster count
  /// below 1 or a mesh without triangle gives no zone.
  long Run();
  int GetNbZones() const { return static_cast<int>(m_zones.size()); }
  /// Zone i (1-based) in input numbering; an empty list outside 1..GetNbZones().
  void GetZone(int i, QVRRawCollint& triangles) const;
  /// The set-aside facets that no zone took, in input numbering.
  void GetSmallZones(QVRRawCollint& triangles) const;

private:
  long RunSteps();
  void SplitByNormals(int nbClusters, const QVRRawCollint& seeds);
  const QVRMathVector& ComputeNormalTriangle(int t);
  QVRMathVector ComputeNormalWithNRings(int t, int rings);
  void ToInputNumbers(const QVRRawCollint& working, QVRRawCollint& input) const;

  QVRIPolyMesh* m_input;
  QVRIPolyMesh* m_work = nullptr;
  std::vector<int> m_oldTriangleNum;
  int m_nbTriangles = 0;
  std::unique_ptr<QVRPolyGeoUtil> m_geo;
  QVRTqmSplitNormalCache m_normals;
  std::vector<QVRRawCollint> m_zones;
  bool m_randomSeeds = true;
  int m_nbClusters = 25;
  double m_angle = 30.0;
  bool m_splitInConnexeAreas = false;
  int m_nbMinOfTriangles = 1;
  bool m_filterSmallZones = false;
  bool m_mergeSmallZones = false;
  QVRRawCollint m_smallZones;
  std::mt19937 m_random{20240611u};
};
