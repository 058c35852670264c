#pragma once

#include "QVRTqmExport.h"
#include "QVRTqmQuadCoverEdge.h"

#include "QVRRawColl.h"

#include <vector>

/// Graph of the quad-cover code: distinct vertex numbers in order of first insertion, edge records
/// in order of insertion and, once built, per vertex the 1-based positions of its edges. The graph
/// owns its vertex and edge records.
///
/// A vertex index, where a user keeps one, holds one int per vertex number (entry v-1): -1 for a
/// vertex not in the graph, else its 1-based position in the vertex list.
class QVRTQM_API QVRTqmQuadCoverGraph {
public:
  QVRTqmQuadCoverGraph() = default;
  ~QVRTqmQuadCoverGraph();
  QVRTqmQuadCoverGraph(const QVRTqmQuadCoverGraph&) = delete;
  QVRTqmQuadCoverGraph& operator=(const QVRTqmQuadCoverGraph&) = delete;

  /// Adds a copy unless its pair is already there or its two ends are equal; new ends join the
  /// vertex list.
  void AddEdge(const QVRTqmQuadCoverEdge& edge);
  /// Frees and empties the edges; vertices and adjacency stay.
  void RemoveAllEdges();
  /// Replaces vertices and edges by copies of `edges` (no check) and their ends.
  void SetFromEdgeList(const QVRTqmListOfEdge& edges);
  /// Builds the adjacency; a former one is dropped first.
  void buildVertexEdgesList(const int* vertexIndex);
  void RemoveVertexEdgesList();
  /// Copies of the edges of a vertex into `out` (emptied first; its records are the caller's);
  /// empty for a vertex not in the graph or before the adjacency is built.
  void GetEdgesOfVertex(int vertex, QVRTqmListOfEdge& out, const int* vertexIndex) const;
  /// 1-based positions of the edges of the vertex at position p (adjacency built), or null.
  const QVRRawCollint* GetVertexEdgePositions(int p) const;

  /// Linear searches of the public lists (first match, 0 when none): they read the lists as they
  /// are, whoever changed them.
  int FindEdge(const QVRTqmQuadCoverEdge& edge) const;
  int FindVertex(int vertex) const;
  /// Appends a vertex record (no check).
  void AppendVertex(int vertex);
  /// Appends a copy of an edge (no check); its ends are not added.
  void AppendEdge(const QVRTqmQuadCoverEdge& edge);

  QVRTqmListOfVertex _Vertices;
  QVRTqmListOfEdge _Edges;

private:
  int PositionOf(int vertex, const int* vertexIndex) const;
  std::vector<QVRRawCollint> m_vertexEdges;
  bool m_built = false;
};
