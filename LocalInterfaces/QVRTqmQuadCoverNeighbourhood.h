#pragma once

#include "QVRTqmExport.h"

#include <memory>
#include <vector>

class QVRIPolyMesh;

/// Vertex neighbourhood of a triangle poly mesh whose vertices and triangles are numbered 1..V and
/// 1..T without gaps, read once from the mesh: the triangles around each vertex (increasing
/// numbers), its neighbour vertices (as many as its triangles at an inner vertex, one more at a
/// border vertex), and the triangles across the three sides of each triangle (0 where there is
/// none). Shared by the quad-cover holders; the mesh must not change while one is alive.
class QVRTQM_API QVRTqmQuadCoverNeighbourhood {
public:
  /// Null for a null mesh or one with numbering gaps.
  static std::shared_ptr<QVRTqmQuadCoverNeighbourhood> Make(QVRIPolyMesh* mesh);

  int GetNbVertices() const { return m_nbVertices; }
  int GetNbTriangles() const { return m_nbTriangles; }
  /// Empty for a number out of range.
  const std::vector<int>& GetTrianglesOfVertex(int v) const;
  const std::vector<int>& GetNeighboursOfVertex(int v) const;
  /// Triangles across the sides (c1 c2), (c2 c3), (c3 c1); zeros out of range.
  const int* GetNeighbourTriangles(int t) const;
  /// Triangles holding both a and b, increasing.
  std::vector<int> GetEdgeTriangles(int a, int b) const;
  /// A vertex whose triangle and neighbour counts differ lies on the border.
  bool IsBorderVertex(int v) const { return GetTrianglesOfVertex(v).size() != GetNeighboursOfVertex(v).size(); }
  /// Corners of triangle t (1-based numbers); false out of range.
  bool GetCorners(int t, int c[3]) const;

private:
  int m_nbVertices = 0;
  int m_nbTriangles = 0;
  std::vector<std::vector<int>> m_vertexTriangles;
  std::vector<std::vector<int>> m_vertexNeighbours;
  std::vector<int> m_corners;
  std::vector<int> m_across;
  std::vector<int> m_none;
};
