#pragma once

#include <memory>
#include <vector>

/// Key of a planar point in QVRTqmContourPointSet: the point's x and y in single precision and the
/// number of keys the set held when the key was made. Two keys are equal when their coordinates
/// are; the hash is the bit pattern of the single-precision sum x + y (a zero of either sign is
/// taken as +0, so that equal keys hash alike).
class QVRTqmContourPointKey {
public:
  QVRTqmContourPointKey(float x, float y, int count);
  virtual ~QVRTqmContourPointKey() = default;
  virtual unsigned int Hash() const { return m_hash; }
  virtual bool IsEqual(const QVRTqmContourPointKey& other) const;
  int GetCount() const { return m_count; }

private:
  float m_x;
  float m_y;
  float m_z = 0.0f;
  int m_count;
  unsigned int m_hash;
};

/// Hash set of point keys with a fixed number of buckets, chained through a pool of entries that
/// grows by a fixed step (doubling when the step is 0). It owns the keys it holds.
class QVRTqmContourPointSet {
public:
  /// Buckets: 16 for a hint below 31, else (hint + 1) / 2, doubled once; pool: `capacity` entries
  /// (8 when below 1) grown once at once. Running out of memory raises the platform's null-pointer
  /// error (also later, when the pool grows).
  QVRTqmContourPointSet(int bucketHint, int capacity, int growth);
  ~QVRTqmContourPointSet();
  QVRTqmContourPointSet(const QVRTqmContourPointSet&) = delete;
  QVRTqmContourPointSet& operator=(const QVRTqmContourPointSet&) = delete;

  /// Links the key at the end of its bucket's chain and takes it (`key` becomes null): true. False
  /// when an equal key is held: `key` stays the caller's and `held` names the key of the set.
  bool Insert(std::unique_ptr<QVRTqmContourPointKey>& key, const QVRTqmContourPointKey*& held);
  int GetNbEntries() const { return m_nbEntries; }
  int GetNbBuckets() const { return static_cast<int>(m_buckets.size()); }
  int GetCapacity() const { return m_capacity; }
  /// Deletes every key held.
  void Clear();
  /// Releases the buckets and the pool (after Clear).
  void Free();

private:
  struct Entry {
    std::unique_ptr<QVRTqmContourPointKey> key;
    int next;
  };
  void GrowPool();

  std::vector<int> m_buckets;  // first entry of each chain, -1 when empty
  std::vector<Entry> m_pool;
  int m_nbEntries = 0;
  int m_capacity = 0;
  int m_growth = 0;
  int m_bucketGrowth = 0;
  int m_poolGrowths = 0;
  int m_bucketGrowths = 0;
};
