#pragma once

#include "QVRMathPoint.h"
#include "QVRRefHolder.h"

#include <vector>

class QVRDylFace;
class QVRDylMesh;
class QVRIPolyMesh;
class QVRPolyPointMeshDistanceAccelerator;

/// Largest distance between a mesh and the triangle surface it stands for, approximated from both
/// sides: from the mesh's vertices, edge midpoints and face centres to the surface, and from the
/// surface's vertices to the mesh's faces (a base mesh's faces cut into fans around their centres).
/// A lost part of the surface is far from the mesh; a face straying off it is far from the surface.
/// The points are measured on the worker threads (a thousand or fewer on the calling thread); the
/// result does not depend on their number.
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

  /// A point and its nearest point on the surface (`foot`), `distance` apart; -1 when none.
  struct Far {
    double distance = -1.0;
    QVRMathPoint at, foot;
  };
  /// The point farthest from the surface, with its foot; distance -1 without point or tree.
  Far FarthestOf(const std::vector<QVRMathPoint>& points) const;

  /// Samples of a face at most `spacing` apart (above 0), each triangle on a grid: the triangles of
  /// its fan round its centre (as To reads it) and, for a quad, the two triangles of its flatter
  /// split (along the diagonal whose triangles' area vectors have the larger scalar product).
  static void SampleFace(const QVRDylFace* face, double spacing, std::vector<QVRMathPoint>& samples);
  /// The faces of a base mesh as fans of triangles round their centres (as To reads them), or with
  /// `split` its quads as their flatter split; null without face.
  static QVRRefHolder<QVRIPolyMesh> Fans(QVRDylMesh* mesh, bool split = false);

private:
  QVRIPolyMesh* m_surface;
  QVRRefHolder<QVRPolyPointMeshDistanceAccelerator> m_tree;
};
