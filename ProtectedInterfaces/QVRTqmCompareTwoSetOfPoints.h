#pragma once

#include "QVRTqmExport.h"

#include "QVRMathPoint.h"
#include "QVRMathPointSetTree.h"

#include <utility>
#include <vector>

class QVRSoftwareConfiguration;
class QVRTolerance;

/// Distance of every point of a set A to a set B: to the nearest point of B (point-point mode) or
/// to the nearest point of the open polyline through B in its order (segment mode, the default).
/// run measures the points of A in parallel. Indices are 0-based positions in A and B; an index of
/// B is -1 when no point or segment of B qualifies, its distance then sqrt(QVRMathInfinite).
/// One object must not run twice at once, nor be set or read while it runs.
class QVRTQM_API QVRTqmCompareTwoSetOfPoints {
public:
  /// Copies of both sets; confusion distance 0.001, scale 1.0.
  QVRTqmCompareTwoSetOfPoints(std::vector<QVRMathPoint>& a, std::vector<QVRMathPoint>& b);
  /// As above; with a tolerance the confusion distance is its confusion length. Both pointers are
  /// stored and not owned.
  QVRTqmCompareTwoSetOfPoints(QVRSoftwareConfiguration* configuration, QVRTolerance* tolerance,
                              std::vector<QVRMathPoint>& a, std::vector<QVRMathPoint>& b);
  virtual ~QVRTqmCompareTwoSetOfPoints();
  QVRTqmCompareTwoSetOfPoints(const QVRTqmCompareTwoSetOfPoints&) = delete;
  QVRTqmCompareTwoSetOfPoints& operator=(const QVRTqmCompareTwoSetOfPoints&) = delete;

  /// Segments of B shorter than this distance are skipped in segment mode.
  void SetConfusedPts(double distance);
  void SetPointPointMode(bool pointPoint);
  /// Measures every point of A; a second run recomputes everything.
  void run();

  /// Results of point i of A. An i outside 0 .. |A| - 1 gives the distance -1.0 and the index -1,
  /// and leaves the projected point as it is. The projected point (nearest point of the polyline)
  /// is filled by segment-mode runs only.
  double getDistance(int i);
  void getDistance(int i, double& distance, int& index);
  void getDistance(int i, double& distance, QVRMathPoint& projected, int& index);
  /// Largest distance and its point of A, the first of equal ones; (0.0, 0) for an empty A.
  std::pair<double, int> getMaxDistance();

private:
  void BuildTree();
  void MeasurePointPoint(int i);
  void MeasureSegments(int i);

  std::vector<QVRMathPoint> m_a;
  std::vector<QVRMathPoint> m_b;
  std::vector<double> m_distances;
  std::vector<int> m_indices;
  bool m_pointPoint = false;
  std::vector<QVRMathPoint> m_projected;
  double m_confusion = 0.001;
  double m_squaredThreshold = 1e-6;
  QVRSoftwareConfiguration* m_configuration = nullptr;
  QVRTolerance* m_tolerance = nullptr;
  double m_scale = 1.0;
  // Point-point mode: the finite points of the second set and their positions in it.
  QVRMathPointSetTree m_tree;
  std::vector<int> m_treeIndices;
};
