/*
 * Keeps a graph as its own heap copies of edges and vertex numbers, plus an optional table of the
 * edges meeting at each vertex. The table stores positions in the edge list, so it must be rebuilt
 * after edges or vertices change. Edge queries by vertex go through this table and find nothing
 * until it is built.
 */
#include "QVRTqmQuadCoverGraph.h"

QVRTqmQuadCoverGraph::~QVRTqmQuadCoverGraph() {
  RemoveVertexEdgesList();
  QVRTqmFreeVertices(_Vertices);
  QVRTqmFreeEdges(_Edges);
}

int QVRTqmQuadCoverGraph::FindEdge(const QVRTqmQuadCoverEdge& edge) const { return FindEdgeInList(edge, _Edges); }

int QVRTqmQuadCoverGraph::FindVertex(int vertex) const { return FindVertexInList(vertex, _Vertices); }

void QVRTqmQuadCoverGraph::AppendVertex(int vertex) { _Vertices.Append(new int(vertex)); }

void QVRTqmQuadCoverGraph::AppendEdge(const QVRTqmQuadCoverEdge& edge) { _Edges.Append(new QVRTqmQuadCoverEdge(edge)); }

void QVRTqmQuadCoverGraph::AddEdge(const QVRTqmQuadCoverEdge& edge) {
  // Self-loops and pairs already present are dropped here; SetFromEdgeList copies its non-null
  // input edges without that filter.
  if (edge._Min == edge._Max || FindEdge(edge)) return;
  AppendEdge(edge);
  if (!FindVertex(edge._Min)) AppendVertex(edge._Min);
  if (!FindVertex(edge._Max)) AppendVertex(edge._Max);
}

void QVRTqmQuadCoverGraph::RemoveAllEdges() { QVRTqmFreeEdges(_Edges); }

void QVRTqmQuadCoverGraph::SetFromEdgeList(const QVRTqmListOfEdge& edges) {
  RemoveAllEdges();
  QVRTqmFreeVertices(_Vertices);
  for (const QVRTqmQuadCoverEdge* e : edges) {
    if (!e) continue;
    AppendEdge(*e);
    if (!FindVertex(e->_Min)) AppendVertex(e->_Min);
    if (!FindVertex(e->_Max)) AppendVertex(e->_Max);
  }
}

int QVRTqmQuadCoverGraph::PositionOf(int vertex, const int* vertexIndex) const {
  // The optional table is indexed by vertex number minus 1 and holds 1-based positions; a negative
  // entry falls back to the linear search.
  if (vertexIndex && vertex >= 1 && vertexIndex[vertex - 1] >= 0) return vertexIndex[vertex - 1];
  return FindVertex(vertex);
}

void QVRTqmQuadCoverGraph::buildVertexEdgesList(const int* vertexIndex) {
  m_vertexEdges.assign(_Vertices.Size(), QVRRawCollint());
  m_built = true;
  for (int k = 1; k <= _Edges.Size(); ++k) {
    const QVRTqmQuadCoverEdge* e = _Edges[k];
    for (int v : {e->_Min, e->_Max}) {
      const int p = PositionOf(v, vertexIndex);
      // An endpoint missing from the vertex list has position 0 and is skipped.
      if (p >= 1 && p <= static_cast<int>(m_vertexEdges.size())) m_vertexEdges[p - 1].Append(k);
    }
  }
}

void QVRTqmQuadCoverGraph::RemoveVertexEdgesList() {
  m_vertexEdges.clear();
  m_built = false;
}

const QVRRawCollint* QVRTqmQuadCoverGraph::GetVertexEdgePositions(int p) const {
  if (!m_built || p < 1 || p > static_cast<int>(m_vertexEdges.size())) return nullptr;
  return &m_vertexEdges[p - 1];
}

void QVRTqmQuadCoverGraph::GetEdgesOfVertex(int vertex, QVRTqmListOfEdge& out, const int* vertexIndex) const {
  out.RemoveAll();
  const QVRRawCollint* edges = GetVertexEdgePositions(PositionOf(vertex, vertexIndex));
  if (!edges) return;
  // The caller receives new edge objects and must free them, for example with QVRTqmFreeEdges.
  for (int i = 1; i <= edges->Size(); ++i) out.Append(new QVRTqmQuadCoverEdge(*_Edges[(*edges)[i]]));
}
