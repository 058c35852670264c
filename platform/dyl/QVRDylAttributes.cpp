/*
 * Counts references atomically; Release copies the count before the object may go.
 */
#include "QVRDylAttributes.h"

QVRDylAttributes::~QVRDylAttributes() = default;

int QVRDylAttributes::AddRef() { return ++m_refCount; }

int QVRDylAttributes::Release() {
  int left = --m_refCount;
  if (left <= 0) delete this;
  return left;
}
