#pragma once

#include "QVRRefHolder.h"

class QVRDylMesh;
class QVRIPolyMesh;
class QVRMathPoint;
class QVRPolyPointMeshDistanceAccelerator;

/// Largest distance between a base mesh and the triangle surface it stands for, approximated from
/// both sides: from the mesh's vertices, edge midpoints and face centres to the surface, and from
/// the surface's vertices to the mesh's faces cut into fans around their centres. A lost part of
/// the surface is far from the mesh; a face straying off it is far from the surface.
class QVRSurfaceDistance {
public:
  /// Keeps the surface (not owned) and a search tree over it.
  explicit QVRSurfaceDistance(QVRIPolyMesh* surface);
  ~QVRSurfaceDistance();
  QVRSurfaceDistance(const QVRSurfaceDistance&) = delete;
  QVRSurfaceDistance& operator=(const QVRSurfaceDistance&) = delete;

  /// The distance, or -1 when it cannot be measured (no face, no tree).
  double To(QVRDylMesh* mesh) const;

private:
  double ToSurface(const QVRMathPoint& p) const;

  QVRIPolyMesh* m_surface;
  QVRRefHolder<QVRPolyPointMeshDistanceAccelerator> m_tree;
};
