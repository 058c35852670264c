#pragma once

#include <memory>
#include <vector>

#include "QVRTqmExport.h"

#include "QVRRawColl.h"

class QVRFyrPolygon;

/// Tells whether a point-cloud polygon is a clean open triangle mesh: no triangle with a repeated
/// corner, neighbours that agree across every edge, at least one border edge, and round every
/// vertex a single fan of triangles (closed or open). The polygon is read, never changed.
class QVRTQM_API QVRTqmMeshTopologyChecker {
public:
  /// Keeps the polygon (not owned; may be null).
  explicit QVRTqmMeshTopologyChecker(QVRFyrPolygon* polygon);
  virtual ~QVRTqmMeshTopologyChecker();
  QVRTqmMeshTopologyChecker(const QVRTqmMeshTopologyChecker&) = delete;
  QVRTqmMeshTopologyChecker& operator=(const QVRTqmMeshTopologyChecker&) = delete;

  /// True when the polygon passes every test, and when no polygon was given; false at the first
  /// failing test, with one line on the debug stream for the vertex tests and the closed mesh.
  bool Run();

private:
  // True means an error: a degenerate or isolated triangle, or neighbours that disagree, or no
  // border edge at all.
  bool CheckTriangles() const;
  bool CheckVertexFan(int vertexIdx) const;
  void ReadArrays();

  QVRFyrPolygon* m_polygon;
  int m_nbVertices = 0;
  int m_nbTriangles = 0;
  // Three 0-based vertex indices per triangle (ranks of the live points).
  std::vector<int> m_triangles;
  // Entry 3t + k: the 0-based triangle across edge k (corner k to corner k + 1), -1 on a border.
  std::vector<int> m_neighbours;
  // Per vertex, the triangles using it in increasing order.
  std::unique_ptr<QVRRawCollint[]> m_incidence;
};
