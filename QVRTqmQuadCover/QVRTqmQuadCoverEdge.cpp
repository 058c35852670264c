/*
 * Frees and searches lists of heap-allocated edges and vertex numbers, and orders edges by length.
 * The searches are linear and return 1-based positions, with 0 for not found, so callers can test
 * the result as a condition.
 */
#include "QVRTqmQuadCoverEdge.h"

#include <cmath>

void QVRTqmFreeEdges(QVRTqmListOfEdge& list) {
  for (QVRTqmQuadCoverEdge* e : list) delete e;
  list.RemoveAll(1);
}

void QVRTqmFreeVertices(QVRTqmListOfVertex& list) {
  for (int* v : list) delete v;
  list.RemoveAll(1);
}

int FindEdgeInList(const QVRTqmQuadCoverEdge& edge, const QVRTqmListOfEdge& list) {
  for (int i = 1; i <= list.Size(); ++i)
    if (list[i] && list[i]->SamePair(edge)) return i;
  return 0;
}

int FindEdgeWithLength(const QVRTqmQuadCoverEdge& edge, const QVRTqmListOfEdge& list) {
  for (int i = 1; i <= list.Size(); ++i) {
    // A null entry ends this search, whereas FindEdgeInList steps over it.
    if (!list[i]) return 0;
    if (list[i]->SamePair(edge) && list[i]->_Length == edge._Length) return i;
  }
  return 0;
}

int FindVertexInList(int vertex, const QVRTqmListOfVertex& list) {
  for (int i = 1; i <= list.Size(); ++i)
    if (list[i] && *list[i] == vertex) return i;
  return 0;
}

int CompareEdgesByLength(const QVRTqmQuadCoverEdge* a, const QVRTqmQuadCoverEdge* b) {
  const double la = a->_Length, lb = b->_Length;
  // Lengths closer than 1e-5 count as equal, and the vertex numbers decide.
  if ((la == 0.0 && lb == 0.0) || std::fabs(la - lb) < 1e-5) {
    if (a->_Min != b->_Min) return a->_Min < b->_Min ? -1 : 1;
    return a->_Max < b->_Max ? -1 : 1;
  }
  return lb > la ? -1 : 1;
}
