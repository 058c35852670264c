#pragma once

#include "QVRRawColl.h"

class QVRIPolyMesh;

/// Checker of a poly mesh: finds its topological and geometric defects without changing it.
/// Construct on a mesh (not owned, no reference taken), Run, then read the lists. Every list holds
/// 1-based numbers of the mesh, in increasing order.
///   - non-manifold bars: edges carried by more than two triangles (GetNonManifoldBars gives their
///     two ends, the smaller number first);
///   - non-manifold vertices: vertices whose triangles fall into more than one fan, two triangles
///     of a vertex being in one fan when a chain of triangles of the vertex joins them across
///     sides through the vertex (a bow-tie vertex);
///   - unreferenced vertices: live vertices that no triangle uses;
///   - degenerate triangles: a repeated corner or a zero area;
///   - bad triangles: a corner with a non-finite position;
///   - duplicate triangles: the same three corners (in any order) as a lower-numbered triangle.
class QVRPolyMeshChecker {
public:
  explicit QVRPolyMeshChecker(const QVRIPolyMesh* mesh) : m_mesh(mesh) {}

  /// Runs every test. Returns 0, or a negative value without a mesh (the lists are then empty).
  int Run();

  int GetNbNonManifoldBars() const { return m_nonManifoldBars.Size() / 2; }
  /// The ends of every non-manifold bar: bar k is (ends[2k - 1], ends[2k]).
  void GetNonManifoldBars(QVRRawCollint& ends) const { ends = m_nonManifoldBars; }
  int GetNbNonManifoldVertices() const { return m_nonManifoldVertices.Size(); }
  void GetNonManifoldVertices(QVRRawCollint& vertices) const { vertices = m_nonManifoldVertices; }
  int GetNbUnreferencedVertices() const { return m_unreferencedVertices.Size(); }
  void GetUnreferencedVertices(QVRRawCollint& vertices) const { vertices = m_unreferencedVertices; }
  int GetNbDegenerateTriangles() const { return m_degenerateTriangles.Size(); }
  void GetDegenerateTriangles(QVRRawCollint& triangles) const { triangles = m_degenerateTriangles; }
  int GetNbBadTriangles() const { return m_badTriangles.Size(); }
  void GetBadTriangles(QVRRawCollint& triangles) const { triangles = m_badTriangles; }
  int GetNbDuplicateTriangles() const { return m_duplicateTriangles.Size(); }
  void GetDuplicateTriangles(QVRRawCollint& triangles) const { triangles = m_duplicateTriangles; }

private:
  void Clear();
  void CheckBars();
  void CheckVertices();
  void CheckTriangles();

  const QVRIPolyMesh* m_mesh;
  QVRRawCollint m_nonManifoldBars;
  QVRRawCollint m_nonManifoldVertices;
  QVRRawCollint m_unreferencedVertices;
  QVRRawCollint m_degenerateTriangles;
  QVRRawCollint m_badTriangles;
  QVRRawCollint m_duplicateTriangles;
};
