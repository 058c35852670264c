#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmP2QConstraint.h"
#include "QVRTqmP2QFlowImposedPoint.h"

#include "QVRMathPoint.h"
#include "QVRRawColl.h"

#include <vector>

class QVRFyrPolygon;
class QVRTqmMeshRegionBoundary;

/// Working data of one region in the two-pass imposed-flow generation: its imposed points (one
/// reference each), the far ends of the flows traced from them, its constraints (one reference
/// each) and the samples of its boundaries. Two positions are one point when their squared
/// distance is below 1e-6.
class QVRTQM_API QVRTqmAdvP2QQhnData {
public:
  explicit QVRTqmAdvP2QQhnData(QVRFyrPolygon* polygon) : m_polygon(polygon) {}
  virtual ~QVRTqmAdvP2QQhnData();
  QVRTqmAdvP2QQhnData(const QVRTqmAdvP2QQhnData&) = delete;
  QVRTqmAdvP2QQhnData& operator=(const QVRTqmAdvP2QQhnData&) = delete;

  QVRFyrPolygon* GetPolygon() const { return m_polygon; }
  /// All region polygons (borrowed).
  void SetSource(int count, QVRFyrPolygon** polygons);
  /// Copies the region's boundaries and makes one empty sample slot per boundary; nothing when
  /// n < 1, the array is null or there is no polygon.
  void SetBoundaries(int n, const QVRTqmMeshRegionBoundary** boundaries);
  /// Keeps a copy of the samples of one of the region's boundaries, the first time only.
  void AddPoints(const QVRTqmMeshRegionBoundary* boundary, int count, const QVRMathPoint* samples);
  bool HasFlaggedBoundary() const;
  /// The samples of every sampled boundary, boundary after boundary, gathered again.
  void GatherFlaggedPoints();
  const std::vector<QVRMathPoint>& GetGatheredPoints() const { return m_gathered; }
  /// Keeps every non-null constraint of the list with one more reference.
  void AddConstraint(QVRListPtrQVRTqmP2QConstraint* list);
  /// The constraints, or null when there is none.
  void GetConstraints(QVRListPtrQVRTqmP2QConstraint*& list);
  /// Keeps a new imposed point for every record of the list whose position is no recorded flow
  /// end and no kept imposed point of the same kind (gradient or not).
  void AddImposedPoints(const QVRListPtrQVRTqmP2QFlowImposedPoint& list);
  void GetImposedPoints(QVRListPtrQVRTqmP2QFlowImposedPoint*& list) { list = &m_imposed; }
  /// Records the position of every record of the list that is not recorded yet.
  void RecordFlowEnds(const QVRListPtrQVRTqmP2QFlowImposedPoint& list);
  int GetNbFlowEnds() const { return m_flowEnds.Size() / 3; }

private:
  static bool Holds(const QVRRawColldouble& positions, const double* p);

  QVRFyrPolygon* m_polygon = nullptr;
  int m_nbPolygons = 0;
  QVRFyrPolygon** m_polygons = nullptr;
  std::vector<const QVRTqmMeshRegionBoundary*> m_boundaries;
  QVRListPtrQVRTqmP2QFlowImposedPoint m_imposed;
  QVRRawColldouble m_imposedPositions;
  QVRRawCollint m_imposedTypes;
  QVRRawColldouble m_flowEnds;
  QVRListPtrQVRTqmP2QConstraint m_constraints;
  std::vector<unsigned char> m_sampled;
  std::vector<std::vector<QVRMathPoint>> m_samples;
  std::vector<QVRMathPoint> m_gathered;
};
