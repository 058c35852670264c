#pragma once

#include "QVRPolyModOper.h"
#include "QVRRawColl.h"

/// Repairs triangles with a small angle in the mesh set by SetMesh. A triangle is small-angled
/// when its smallest angle is below the tolerance (radians) or it has no area. A needle (its
/// largest angle at most 120 degrees) loses its shortest side, whose two ends merge into one vertex
/// (at the border end when one of them is on the border, else at their midpoint); a cap (an angle
/// above 120 degrees) has its longest side flipped. A repair is made only when it keeps the mesh
/// manifold, folds no triangle over and, for a flip, makes the smallest angle larger; triangles
/// that cannot be repaired stay. Repairs remove and add triangles: numbers change, and removed
/// vertices leave gaps until the mesh is compacted.
class QVRPolyFixSmallAngleTrianglesOper : public QVRPolyModOper {
public:
  /// Smallest admissible angle in radians (default 0.01).
  void SetTolerance(double angle) { m_angle = angle; }
  double GetTolerance() const { return m_angle; }
  /// The live small-angle triangles in increasing number into the emptied list; their count (0
  /// without mesh).
  int GetSmallAngleTriangles(QVRRawCollint& triangles) const;
  /// Repairs the listed triangles that are still live and small-angled, in list order. Returns the
  /// number of repairs made, or a negative value without mesh.
  int RunOnSelectedTriangles(const QVRRawCollint& triangles);

private:
  double m_angle = 0.01;
};
