#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "QVRMathPoint.h"

class QVRIPolyMesh;
class QVRIPolySurfaceIterator;
class QVRPolyMeshStore;
class QVRPolyTriangleTree;

/// Bounding-volume tree over triangles of a poly mesh for closest-point queries, taken from the
/// mesh as it is when the accelerator is made (later edits of the mesh are not seen). Reference
/// counted: New hands it out with one reference, the last Release deletes it.
class QVRPolyPointMeshDistanceAccelerator {
public:
  /// New accelerator over the triangles that the iterator visits, or over every live triangle for
  /// a null iterator; triangles with a non-finite corner are left out. Null for a null mesh.
  static QVRPolyPointMeshDistanceAccelerator* New(QVRIPolyMesh* mesh, QVRIPolySurfaceIterator* triangles);

  QVRPolyPointMeshDistanceAccelerator(const QVRPolyPointMeshDistanceAccelerator&) = delete;
  QVRPolyPointMeshDistanceAccelerator& operator=(const QVRPolyPointMeshDistanceAccelerator&) = delete;

  long AddRef();
  /// Drops one reference; deletes the accelerator at 0. Returns the remaining count.
  long Release();

  /// Number of triangles in the tree.
  int GetNbTriangles() const { return static_cast<int>(m_meshTriangle.size()); }
  /// Closest point of the tree's triangles to p: the mesh's triangle number, the positions of its
  /// corners in the triangle's order, the foot and the squared distance. False (outputs untouched)
  /// for an empty tree or a non-finite point. On equal distances the triangle listed first wins.
  bool Closest(const QVRMathPoint& p, int& triangle, QVRMathPoint corners[3], QVRMathPoint& foot,
               double& squareDistance) const;

private:
  QVRPolyPointMeshDistanceAccelerator();
  ~QVRPolyPointMeshDistanceAccelerator();

  std::unique_ptr<QVRPolyMeshStore> m_store;
  std::unique_ptr<QVRPolyTriangleTree> m_tree;
  std::vector<int> m_meshTriangle;  // mesh triangle number of each stored triangle
  std::atomic<long> m_refs{1};
};
