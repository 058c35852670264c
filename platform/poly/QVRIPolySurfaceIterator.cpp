/*
 * Tests numbers one by one from 1 up to a bound read from the shared storage at every step; only
 * the current number is kept. The constructor, Begin and Next stop on a live number or past the
 * bound.
 */
#include "QVRIPolySurfaceIterator.h"

#include "QVRPolyMeshStore.h"

QVRIPolySurfaceIterator::QVRIPolySurfaceIterator(std::shared_ptr<const QVRPolyMeshStore> store, Kind kind)
    : m_store(std::move(store)), m_kind(kind) {
  Begin();
}

QVRIPolySurfaceIterator::~QVRIPolySurfaceIterator() = default;

long QVRIPolySurfaceIterator::AddRef() { return ++m_refs; }

long QVRIPolySurfaceIterator::Release() {
  long left = --m_refs;
  if (left <= 0) delete this;
  return left;
}

bool QVRIPolySurfaceIterator::IsLive(int number) const {
  return m_kind == Kind::Vertices ? m_store->IsPoint(number) : m_store->IsTriangle(number);
}

int QVRIPolySurfaceIterator::Bound() const {
  return m_kind == Kind::Vertices ? m_store->PointBound() : m_store->TriangleBound();
}

// With 1, 2 and 4 live and a bound of 4, Next from 2 passes over 3 and stops on 4.
void QVRIPolySurfaceIterator::SkipDead() {
  while (m_current <= Bound() && !IsLive(m_current)) ++m_current;
}

void QVRIPolySurfaceIterator::Begin() {
  m_current = 1;
  SkipDead();
}

// A current number removed meanwhile does not end the walk: Next goes on from it.
bool QVRIPolySurfaceIterator::End() const { return m_current > Bound(); }

void QVRIPolySurfaceIterator::Next() {
  ++m_current;
  SkipDead();
}

int QVRIPolySurfaceIterator::Get() const { return IsLive(m_current) ? m_current : 0; }
