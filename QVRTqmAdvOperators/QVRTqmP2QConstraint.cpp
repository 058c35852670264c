/*
 * Keeps a reference-counted list of vertex numbers, open or closed, with a value attached, and can
 * tell whether the list follows the edges of a polygon. Check does this by looking up each
 * vertex's successor in the first ring of that vertex. Positions in the list count from 1.
 */
#include "QVRTqmP2QConstraint.h"

#include "QVRTqmPolygonSession.h"

#include "QVRFyrPolygon.h"

QVRTqmP2QConstraint::QVRTqmP2QConstraint() = default;

// The reference count is left out, as it belongs to the holders of one object and not to its data.
QVRTqmP2QConstraint::QVRTqmP2QConstraint(const QVRTqmP2QConstraint& other)
    : _Vertices(other._Vertices), _Value(other._Value), _Closed(other._Closed), _AutoCompute(other._AutoCompute) {}

QVRTqmP2QConstraint& QVRTqmP2QConstraint::operator=(const QVRTqmP2QConstraint& other) {
  _Vertices = other._Vertices;
  _Value = other._Value;
  _Closed = other._Closed;
  _AutoCompute = other._AutoCompute;
  return *this;
}

QVRTqmP2QConstraint::~QVRTqmP2QConstraint() = default;

int QVRTqmP2QConstraint::AddRef() { return ++_RefCount; }

void QVRTqmP2QConstraint::Release() {
  if (--_RefCount <= 0) delete this;
}

void QVRTqmP2QConstraint::AddVertex(int vertexNum) { _Vertices.Append(vertexNum); }

int QVRTqmP2QConstraint::GetNbVertices() const { return _Vertices.Size(); }

// The pointer leads into this object's own list, or is null when the list is empty, so it must not
// outlive the constraint.
int QVRTqmP2QConstraint::GetVerticesNum(const QVRRawCollint*& vertices) const {
  vertices = _Vertices.Size() ? &_Vertices : nullptr;
  return _Vertices.Size();
}

int QVRTqmP2QConstraint::Locate(int vertexNum) const { return _Vertices.Locate(vertexNum); }

void QVRTqmP2QConstraint::ReplaceVertexNum(int position, int vertexNum) { _Vertices[position] = vertexNum; }

namespace {

// Whether b is in the first ring of a on the polygon.
bool IsEdge(QVRFyrPolygon* polygon, int a, int b) {
  QVRRawCollint ring;
  int* ringStarts = nullptr;
  int size = polygon->GetNeighbourVertices(a, 1, ring, ringStarts);
  delete[] ringStarts;
  // The list starts with a itself; its neighbours follow.
  return size > 1 && ring.Locate(b, 2) != 0;
}

}  // namespace

unsigned char QVRTqmP2QConstraint::Check(QVRFyrPolygon* polygon) {
  const int n = _Vertices.Size();
  if (!polygon || n == 0) return 0;
  QVRTqmPolygonSession session(polygon);
  // For 4, 7, 9 this tests 4-7 and 7-9; the closing pair 9-4 follows if _Closed is set. A single
  // open vertex has no pair to test and passes.
  for (int i = 1; i < n; ++i)
    if (!IsEdge(polygon, _Vertices[i], _Vertices[i + 1])) return 0;
  if (_Closed && !IsEdge(polygon, _Vertices[n], _Vertices[1])) return 0;
  return 1;
}
