/*
 * Keeps contour points unique: a key handed to Insert is either linked into the set or answered
 * with the equal key already held. The hash picks a bucket, and the bucket's chain runs through
 * the pool by index, so the links stay valid when the pool grows and its entries move. Clear
 * empties the set for reuse; after Free there are no buckets and Insert refuses every key.
 */
#include "QVRTqmContourPointSet.h"

#include "QVRPWXError.h"

#include <cstring>
#include <new>

QVRTqmContourPointKey::QVRTqmContourPointKey(float x, float y, int count)
    : m_x(x + 0.0f), m_y(y + 0.0f), m_count(count) {
  // The sum ignores the order of the coordinates: (1, 2) and (2, 1) share a bucket, and IsEqual
  // has to separate them.
  const float sum = m_x + m_y;
  std::memcpy(&m_hash, &sum, sizeof m_hash);
}

bool QVRTqmContourPointKey::IsEqual(const QVRTqmContourPointKey& other) const {
  return m_x == other.m_x && m_y == other.m_y && m_z == other.m_z;
}

QVRTqmContourPointSet::QVRTqmContourPointSet(int bucketHint, int capacity, int growth) {
  const int buckets = bucketHint < 31 ? 16 : (bucketHint + 1) / 2;
  m_capacity = capacity < 1 ? 8 : capacity;
  m_growth = growth < 1 ? 0 : growth;
  try {
    m_pool.reserve(m_capacity);
    m_buckets.assign(buckets, -1);
  } catch (const std::bad_alloc&) {
    QVRPWXnull<void>(nullptr);
  }
  GrowPool();
  try {
    m_buckets.assign(2 * buckets, -1);
  } catch (const std::bad_alloc&) {
    QVRPWXnull<void>(nullptr);
  }
  ++m_bucketGrowths;
}

QVRTqmContourPointSet::~QVRTqmContourPointSet() {
  Clear();
  Free();
}

void QVRTqmContourPointSet::GrowPool() {
  const int capacity = m_growth > 0 ? m_capacity + m_growth : 2 * m_capacity;
  try {
    m_pool.reserve(capacity);
  } catch (const std::bad_alloc&) {
    QVRPWXnull<void>(nullptr);
  }
  m_capacity = capacity;
  ++m_poolGrowths;
}

bool QVRTqmContourPointSet::Insert(std::unique_ptr<QVRTqmContourPointKey>& key, const QVRTqmContourPointKey*& held) {
  held = nullptr;
  // False with a null `held` means nothing was searched; a duplicate sets `held`.
  if (!key || m_buckets.empty()) return false;
  const size_t bucket = key->Hash() % m_buckets.size();
  int last = -1;
  for (int e = m_buckets[bucket]; e >= 0; e = m_pool[e].next) {
    if (m_pool[e].key->IsEqual(*key)) {
      held = m_pool[e].key.get();
      return false;
    }
    last = e;
  }
  if (m_nbEntries == m_capacity) GrowPool();
  m_pool.push_back({std::move(key), -1});
  const int entry = m_nbEntries++;
  if (last < 0) m_buckets[bucket] = entry;
  else m_pool[last].next = entry;
  return true;
}

void QVRTqmContourPointSet::Clear() {
  m_pool.clear();
  for (int& head : m_buckets) head = -1;
  m_nbEntries = 0;
}

void QVRTqmContourPointSet::Free() {
  std::vector<int>().swap(m_buckets);
  std::vector<Entry>().swap(m_pool);
  m_capacity = 0;
}
