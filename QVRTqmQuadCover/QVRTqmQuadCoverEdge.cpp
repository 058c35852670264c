#include "QVRTqmQuadCoverEdge.h"

#include <cmath>

void QVRTqmFreeEdges(QVRTqmListOfEdge& list) {
  for (QVRTqmQuadCoverEdge* e : list.Vector()) delete e;
  list.RemoveAll(1);
}

void QVRTqmFreeVertices(QVRTqmListOfVertex& list) {
  for (int* v : list.Vector()) delete v;
  list.RemoveAll(1);
}

int FindEdgeInList(const QVRTqmQuadCoverEdge& edge, const QVRTqmListOfEdge& list) {
  const auto& v = list.Vector();
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i] && v[i]->SamePair(edge)) return static_cast<int>(i) + 1;
  return 0;
}

int FindEdgeWithLength(const QVRTqmQuadCoverEdge& edge, const QVRTqmListOfEdge& list) {
  const auto& v = list.Vector();
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (!v[i]) return 0;
    if (v[i]->SamePair(edge) && v[i]->_Length == edge._Length) return static_cast<int>(i) + 1;
  }
  return 0;
}

int FindVertexInList(int vertex, const QVRTqmListOfVertex& list) {
  const auto& v = list.Vector();
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i] && *v[i] == vertex) return static_cast<int>(i) + 1;
  return 0;
}

int CompareEdgesByLength(const QVRTqmQuadCoverEdge* a, const QVRTqmQuadCoverEdge* b) {
  const double la = a->_Length, lb = b->_Length;
  if ((la == 0.0 && lb == 0.0) || std::fabs(la - lb) < 1e-5) {
    if (a->_Min != b->_Min) return a->_Min < b->_Min ? -1 : 1;
    return a->_Max < b->_Max ? -1 : 1;
  }
  return lb > la ? -1 : 1;
}
