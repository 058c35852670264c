#pragma once

#include "QVRTqmExport.h"

#include "QVRListPtr.h"
#include "QVRRawColl.h"

class QVRFyrPolygon;

/// Constraint of the polygon-to-quad conversion: a chain or loop of polygon vertex numbers (1-based
/// numbers of the polygon it is given with) carrying a value of the constraint-value field.
/// Reference counted: created with one reference; Release at a count of 0 or below destroys it.
/// A copy starts with its own count of 1.
class QVRTQM_API QVRTqmP2QConstraint {
public:
  QVRTqmP2QConstraint();
  QVRTqmP2QConstraint(const QVRTqmP2QConstraint& other);
  /// Copies every field but the reference count, which stays the target's own.
  QVRTqmP2QConstraint& operator=(const QVRTqmP2QConstraint& other);

  /// Adds a reference; returns the new count.
  int AddRef();
  /// Drops a reference; destroys the record at 0 or below.
  void Release();

  /// Appends a vertex number (no check against a polygon, repeats allowed).
  void AddVertex(int vertexNum);
  int GetNbVertices() const;
  /// Vertex count; `vertices` points at the record's own list, or null when it is empty.
  int GetVerticesNum(const QVRRawCollint*& vertices) const;
  /// 1-based position of the first entry equal to vertexNum, 0 when absent.
  int Locate(int vertexNum) const;
  /// Overwrites the entry at position 1..count (outside: the list's fatal stop).
  void ReplaceVertexNum(int position, int vertexNum);

  void SetValue(double value) { _Value = value; }
  double GetValue() const { return _Value; }
  void SetClosed(unsigned char closed) { _Closed = closed; }
  unsigned char IsClosed() const { return _Closed; }
  void AutoComputeValue(unsigned char autoCompute) { _AutoCompute = autoCompute; }
  unsigned char IsAutoCompute() const { return _AutoCompute; }

  /// 1 when every step of the chain (and the closing step of a closed constraint) is an edge of
  /// the polygon; 0 for a null polygon, an empty constraint or a step that is no edge.
  unsigned char Check(QVRFyrPolygon* polygon);

protected:
  virtual ~QVRTqmP2QConstraint();

private:
  QVRRawCollint _Vertices;
  double _Value = 0.0;
  unsigned char _Closed = 0;
  int _RefCount = 1;
  unsigned char _AutoCompute = 0;
};

using QVRListPtrQVRTqmP2QConstraint = QVRListPtr<QVRTqmP2QConstraint>;
