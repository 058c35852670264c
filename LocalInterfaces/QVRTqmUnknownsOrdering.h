#pragma once

#include "QVRTqmExport.h"

#include "QVRRawColl.h"

/// Order of the unknowns of a field solve: the free field indices first, then the fixed ones.
/// Field indices are given 1-based here (index i names entry i-1 of the vertex-number array).
class QVRTQM_API QVRTqmUnknownsOrdering {
public:
  /// `vertexNumbers` holds `count` polygon vertex numbers and is borrowed (it must outlive the
  /// ordering); `fixed` lists the fixed vertex numbers and is copied without its repeats.
  QVRTqmUnknownsOrdering(int count, int* vertexNumbers, const QVRRawCollint& fixed);
  ~QVRTqmUnknownsOrdering();
  QVRTqmUnknownsOrdering(const QVRTqmUnknownsOrdering&) = delete;
  QVRTqmUnknownsOrdering& operator=(const QVRTqmUnknownsOrdering&) = delete;

  /// Builds the order: the indices whose vertex is not fixed in increasing order, then those whose
  /// vertex is fixed, in increasing order. Always 0.
  int Compute();
  /// The k-th index of the order (k from 1; outside 1..size the list's fatal stop).
  int GetIndex(int k) const { return m_order[k]; }
  /// Number of entries of the order (the count, once computed).
  int GetSize() const { return m_order.Size(); }
  /// Number of distinct fixed vertices given.
  int GetFixedCount() const { return m_fixedCount; }

private:
  int m_count;
  QVRRawCollint m_fixed;
  int m_fixedCount;
  QVRRawCollint m_order;
  int* m_vertexNumbers;
};
