#pragma once

#include "QVRTqmExport.h"

#include "QVRRawColl.h"

#include <vector>

class QVRFyrPolygon;

/// Tells whether a point-cloud polygon is a clean open triangle mesh: no degenerate triangle,
/// consistent edge neighbours, at least one border, and around every vertex a single fan of
/// triangles (closed or open). Failures are named by one line on the debug stream.
///   QVRTqmMeshTopologyChecker checker(polygon);
///   if (!checker.Run()) ...
class QVRTQM_API QVRTqmMeshTopologyChecker {
public:
  /// Keeps the polygon (not owned); it is only read.
  explicit QVRTqmMeshTopologyChecker(QVRFyrPolygon* polygon) : m_polygon(polygon) {}
  virtual ~QVRTqmMeshTopologyChecker() = default;
  QVRTqmMeshTopologyChecker(const QVRTqmMeshTopologyChecker&) = delete;
  QVRTqmMeshTopologyChecker& operator=(const QVRTqmMeshTopologyChecker&) = delete;

  /// True when the polygon passes every test, also without polygon; false at the first failure.
  bool Run();

private:
  /// Triangle and neighbour arrays (indices from 0; -1 across a border edge) and incidence lists.
  void ReadTopology();
  /// The tests of the triangle and neighbour arrays; true means an error.
  bool CheckTriangles() const;
  /// Whether the triangles of vertex v form one fan.
  bool CheckFan(int v) const;
  /// Walks the fan of v (n triangles) from triangle t0 across its edge k; adds the triangles met
  /// to `count`. 1 when the walk closes on t0 through its edge from v to `closing`, 0 when it ends
  /// on a border, -1 on an error.
  int WalkFan(int v, int t0, int k, int n, int closing, int& count) const;

  QVRFyrPolygon* m_polygon;
  int m_vertexCount = 0;
  int m_triangleCount = 0;
  std::vector<int> m_triangles;
  std::vector<int> m_neighbours;
  std::vector<QVRRawCollint> m_incidence;
};
