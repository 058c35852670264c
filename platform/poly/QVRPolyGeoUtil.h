#pragma once

#include "QVRMathVector.h"

class QVRIPolyMesh;

/// Normals of a poly mesh. The utility holds no reference: the mesh must outlive it.
class QVRPolyGeoUtil {
public:
  explicit QVRPolyGeoUtil(QVRIPolyMesh* mesh) : m_mesh(mesh) {}
  QVRIPolyMesh* GetMesh() const { return m_mesh; }

  /// Unit normal (p1 - p0) x (p2 - p0) of triangle t; zero for a triangle without area. False
  /// (n untouched) without mesh or for a dead triangle.
  bool GetTriangleNormal(int t, QVRMathVector& n) const;
  /// Unit normal of vertex v: the sum of the area-weighted normals of its triangles, normalised
  /// (zero when they cancel). False (n untouched) without mesh, for a dead vertex or one without
  /// triangle. The flag is accepted for compatibility.
  bool GetVertexNormal(int v, QVRMathVector& n, int flag = 0) const;
  /// Largest corner angle of triangle t, in radians. False (angle untouched) without mesh or for a
  /// dead triangle.
  bool GetMaximumAngle(int t, double& angle) const;

private:
  QVRIPolyMesh* m_mesh;
};
