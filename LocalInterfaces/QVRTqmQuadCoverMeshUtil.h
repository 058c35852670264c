#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmQuadCoverGraph.h"
#include "QVRTqmQuadCoverNeighbourhood.h"

#include "QVRMathPoint.h"
#include "QVRRawColl.h"

#include <memory>
#include <vector>

class QVRGeoFactory;
class QVRIPolyMesh;

/// Every edge of a triangle mesh once, as new records (min, max, 0.0, -1), ordered by smaller
/// vertex and, for one smaller vertex, by the first triangle that holds the edge. `out` is emptied
/// first (its former records are the caller's). The mesh must be numbered without gaps.
QVRTQM_API void BuildMeshEdgeList(QVRIPolyMesh* mesh, QVRTqmListOfEdge& out);

/// Cut-graph computation of the quad cover on a poly mesh numbered without gaps: edge-length
/// graph, angle defects and the cut graph that opens every connected component into a disc. The
/// factory and the mesh are borrowed.
class QVRTQM_API QVRTqmQuadCoverMeshUtil {
public:
  QVRTqmQuadCoverMeshUtil(QVRGeoFactory* factory, QVRIPolyMesh* mesh);
  virtual ~QVRTqmQuadCoverMeshUtil();
  QVRTqmQuadCoverMeshUtil(const QVRTqmQuadCoverMeshUtil&) = delete;
  QVRTqmQuadCoverMeshUtil& operator=(const QVRTqmQuadCoverMeshUtil&) = delete;

  /// Appends to the graph a record (min, max, length, -1) per edge: its Euclidean length, or a
  /// tenth of the resolution for an edge touching the border. With a vertex index (all -1 on
  /// entry), the vertices join the graph in order of first appearance.
  void BuildEdgeLengthGraph(const QVRTqmListOfEdge& edges, QVRTqmQuadCoverGraph& graph, int* vertexIndex) const;
  /// True when an end of the edge lies on the border, or without neighbourhood.
  bool IsBorderEdge(int a, int b) const;
  /// 1 - (angle sum at v) / 2 pi; 1.0 at a border vertex; value untouched without mesh.
  void ComputeAngleDefect(int v, double& value) const;
  /// The lowest vertex of largest angle defect above 0.0; `vertex` untouched when none is.
  void FindMaxAngleDefectVertex(int nbVertices, int& vertex) const;

  /// Cut graph joining the branch points and one vertex per hole, cutting every handle, computed
  /// for each connected component on its own. Outputs (new records, the caller frees them):
  /// the cut graph (emptied first), the shortest-path-tree edges and the crossed dual edges
  /// (appended), the terminal positions (replaced) and one vertex record per hole (appended).
  void ComputeCutGraph(int nbVertices, int nbTriangles, const QVRTqmListOfEdge& meshEdges,
                       const QVRRawCollint& branchPoints, QVRTqmListOfEdge& cutGraph, QVRTqmListOfEdge& treeEdges,
                       QVRTqmListOfEdge& cutPrimal, std::vector<QVRMathPoint>& terminalPoints,
                       QVRTqmListOfVertex& holeRepresentatives);

private:
  struct Component;
  void KeepCutFromSeparating(const QVRTqmListOfEdge& meshEdges, QVRTqmListOfEdge& cutGraph) const;
  void ComputeComponentCutGraph(const Component& component, QVRTqmListOfEdge& cutGraph, QVRTqmListOfEdge& treeEdges,
                                QVRTqmListOfEdge& cutPrimal, QVRRawCollint& terminals,
                                QVRTqmListOfVertex& holeRepresentatives);
  /// The vertex of largest angle defect above 0.0 among `vertices` (the first of equals), else 0.
  int MaxDefectVertex(const std::vector<int>& vertices) const;

  QVRGeoFactory* m_factory;
  QVRIPolyMesh* m_mesh;
  std::shared_ptr<QVRTqmQuadCoverNeighbourhood> m_neighbourhood;
  int m_nbTriangles = 0;
  std::vector<QVRRawCollint> m_holes;
};
