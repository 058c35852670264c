#include "QVRTqmP2QConstraint.h"

QVRTqmP2QConstraint::QVRTqmP2QConstraint() = default;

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

int QVRTqmP2QConstraint::GetVerticesNum(const QVRRawCollint*& vertices) const {
  vertices = _Vertices.Size() ? &_Vertices : nullptr;
  return _Vertices.Size();
}

int QVRTqmP2QConstraint::Locate(int vertexNum) const { return _Vertices.Locate(vertexNum); }

void QVRTqmP2QConstraint::ReplaceVertexNum(int position, int vertexNum) { _Vertices[position] = vertexNum; }
