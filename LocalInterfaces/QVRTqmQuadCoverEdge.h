#pragma once

#include "QVRTqmExport.h"

#include "QVRTqmQuadCoverList.h"

/// Edge record of the quad-cover cut graph: a vertex (or dual node) pair kept with _Min <= _Max,
/// a length whose meaning is the user's, and a mark (-1 unless a user gives it a meaning). Records
/// are plain heap objects handled by pointer; lists never own them.
class QVRTQM_API QVRTqmQuadCoverEdge {
public:
  QVRTqmQuadCoverEdge() = default;
  QVRTqmQuadCoverEdge(int a, int b, double length)
      : _Min(a < b ? a : b), _Max(a < b ? b : a), _Length(length) {}
  /// Stores the pair ordered; the length and the mark stay.
  void SetVertices(int a, int b) {
    _Min = a < b ? a : b;
    _Max = a < b ? b : a;
  }
  bool SamePair(const QVRTqmQuadCoverEdge& o) const { return _Min == o._Min && _Max == o._Max; }

  int _Min = 0;
  int _Max = 0;
  double _Length = 0.0;
  int _Mark = -1;
};

/// The two 1-based pointer lists of the quad-cover code. The vertex record is a heap int holding
/// one vertex or dual-node number. Whoever fills a list frees its records.
using QVRTqmListOfEdge = QVRTqmQuadCoverList<QVRTqmQuadCoverEdge>;
using QVRTqmListOfVertex = QVRTqmQuadCoverList<int>;

/// Frees every record of the list, then empties it.
QVRTQM_API void QVRTqmFreeEdges(QVRTqmListOfEdge& list);
QVRTQM_API void QVRTqmFreeVertices(QVRTqmListOfVertex& list);

/// A list that owns its records: those still in it when it goes are freed with it, so that an
/// early return cannot leak them. Freeing it earlier (QVRTqmFreeEdges) empties it. Not copyable.
template <class T>
class QVRTqmOwningQuadCoverList final : public QVRTqmQuadCoverList<T> {
public:
  QVRTqmOwningQuadCoverList() = default;
  QVRTqmOwningQuadCoverList(const QVRTqmOwningQuadCoverList&) = delete;
  QVRTqmOwningQuadCoverList& operator=(const QVRTqmOwningQuadCoverList&) = delete;
  ~QVRTqmOwningQuadCoverList() override {
    for (T* record : *this) delete record;
    this->RemoveAll(1);
  }
};
using QVRTqmOwnedListOfEdge = QVRTqmOwningQuadCoverList<QVRTqmQuadCoverEdge>;
using QVRTqmOwnedListOfVertex = QVRTqmOwningQuadCoverList<int>;

/// 1-based position of the first record with the same pair, 0 when none.
QVRTQM_API int FindEdgeInList(const QVRTqmQuadCoverEdge& edge, const QVRTqmListOfEdge& list);
/// The same with exactly the same length too; a null element met first ends the search with 0.
QVRTQM_API int FindEdgeWithLength(const QVRTqmQuadCoverEdge& edge, const QVRTqmListOfEdge& list);
/// 1-based position of the first vertex record holding the same number, 0 when none.
QVRTQM_API int FindVertexInList(int vertex, const QVRTqmListOfVertex& list);
/// Rank by length (-1: a before b), ties (both 0.0 or within 1e-5) by pair; never 0.
QVRTQM_API int CompareEdgesByLength(const QVRTqmQuadCoverEdge* a, const QVRTqmQuadCoverEdge* b);
