/*
 * Computes an order of the indices 1 to m_count in which those with a fixed vertex number come
 * last, both groups staying in increasing order; without vertex numbers or fixed vertices it is
 * the plain sequence.
 */
#include "QVRTqmUnknownsOrdering.h"

#include <unordered_set>

QVRTqmUnknownsOrdering::QVRTqmUnknownsOrdering(int count, int* vertexNumbers, const QVRRawCollint& fixed)
    : m_count(count), m_fixed(fixed), m_fixedCount(0), m_vertexNumbers(vertexNumbers) {
  m_fixed.RemoveDuplicates();
  m_fixedCount = m_fixed.Size();
}

QVRTqmUnknownsOrdering::~QVRTqmUnknownsOrdering() {
  m_fixed.RemoveAll();
  m_order.RemoveAll();
}

int QVRTqmUnknownsOrdering::Compute() {
  m_order.RemoveAll();
  m_order.Reserve(m_count);
  if (m_fixedCount == 0 || !m_vertexNumbers) {
    for (int i = 1; i <= m_count; ++i) m_order.Append(i);
    return 0;
  }
  const std::unordered_set<int> fixed(m_fixed.Vector().begin(), m_fixed.Vector().end());
  QVRRawCollint setAside;
  for (int i = 1; i <= m_count; ++i) {
    // Vertex numbers 7, 4, 9 with 4 fixed give the order 1, 3, 2.
    if (fixed.count(m_vertexNumbers[i - 1]))
      setAside.Append(i);
    else
      m_order.Append(i);
  }
  m_order.Append(setAside);
  return 0;
}
