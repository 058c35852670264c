#pragma once

#include "QVRMathPoint.h"

class QVRPolyPointMeshDistanceAccelerator;

/// Result of a point-to-mesh distance: the closest triangle (mesh number, 0 when none), the
/// distance, the foot and its barycentric weights in the triangle's corner order. `flags` is
/// accepted for compatibility (7: triangle, distance and weights); everything is always computed.
/// `position` tells where the foot lies from the weights that are exactly 0: 0 inside the
/// triangle, 1, 2, 3 on its side of corners 1-2, 2-3, 1-3, 4, 5, 6 at corner 1, 2, 3; 7 until a
/// run fills the record.
struct QVRPolyPointMeshDistanceRecord {
  int triangle = 0;
  double distance = -1.0;
  QVRMathPoint foot;
  double weights[3] = {0.0, 0.0, 0.0};
  int flags = 7;
  int position = 7;
};

/// Distance from a point to a poly mesh through an accelerator.
class QVRPolyPointMeshDistance {
public:
  /// `snapLength`: a foot within it of a corner or a side gets the weights of that corner or side
  /// exactly (the other weights 0). `maximumDistance`: points farther than it are refused; 0 or
  /// less means no limit.
  QVRPolyPointMeshDistance(double snapLength, double maximumDistance)
      : m_snapLength(snapLength), m_maximumDistance(maximumDistance) {}

  /// Fills the record for p. Returns 0; a negative value (record untouched) for an empty
  /// accelerator, a non-finite point or a point beyond the maximum distance.
  int Run(const QVRMathPoint& p, const QVRPolyPointMeshDistanceAccelerator& accelerator,
          QVRPolyPointMeshDistanceRecord& record) const;

private:
  double m_snapLength;
  double m_maximumDistance;
};
