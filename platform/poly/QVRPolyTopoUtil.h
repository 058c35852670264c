#pragma once

class QVRIPolyMesh;

/// Topology queries of a poly mesh around its triangles. The utility holds no reference: the mesh
/// must outlive it. Numbers are the mesh's (1-based).
class QVRPolyTopoUtil {
public:
  explicit QVRPolyTopoUtil(QVRIPolyMesh* mesh) : m_mesh(mesh) {}
  QVRIPolyMesh* GetMesh() const { return m_mesh; }

  /// The corner of triangle t that is neither a nor b; 0 without mesh, for a dead triangle or one
  /// that does not hold both a and b.
  int GetOppositeVertex(int t, int a, int b) const;
  /// The side of triangle t opposite its corner v, as the two other corners in the triangle's
  /// cyclic order after v. False (a, b untouched) without mesh, for a dead triangle or one that
  /// does not hold v.
  bool GetOppositeBar(int t, int v, int& a, int& b) const;
  /// Whether the mesh holds a live triangle on the three vertices a, b and c (in any order).
  bool IsTriangleValid(int a, int b, int c) const;

private:
  QVRIPolyMesh* m_mesh;
};
