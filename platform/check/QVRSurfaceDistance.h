#pragma once

#include "QVRRefHolder.h"

class QVRDylMesh;
class QVRIPolyMesh;
class QVRPolyPointMeshDistanceAccelerator;

/// Largest distance between a mesh and the triangle surface it stands for, approximated from both
/// sides: from the mesh's vertices, edge midpoints and face centres to the surface, and from the
/// surface's vertices to the mesh's faces (a base mesh's faces cut into fans around their centres).
/// A lost part of the surface is far from the mesh; a face straying off it is far from the surface.
/// The points are measured on the worker threads; the result does not depend on their number.
class QVRSurfaceDistance {
public:
  /// Keeps the surface (not owned) and a search tree over it.
  explicit QVRSurfaceDistance(QVRIPolyMesh* surface);
  ~QVRSurfaceDistance();
  QVRSurfaceDistance(const QVRSurfaceDistance&) = delete;
  QVRSurfaceDistance& operator=(const QVRSurfaceDistance&) = delete;

  /// The distance to a base mesh, or -1 when it cannot be measured (no face, no tree).
  double To(QVRDylMesh* mesh) const;
  /// The distance to a triangle mesh, or -1 when it cannot be measured (no triangle, no tree).
  double ToTriangles(QVRIPolyMesh* mesh) const;

private:
  QVRIPolyMesh* m_surface;
  QVRRefHolder<QVRPolyPointMeshDistanceAccelerator> m_tree;
};
