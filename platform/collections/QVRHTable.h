#pragma once

#include <unordered_map>

/// Hash table of the platform: Insert(key, data) stores or overwrites, Locate(key) gives the
/// data or a default value (0 / null) when the key is absent. Callers never store the default
/// value as a meaningful datum.
template <class K, class D>
class QVRHTable_K_D {
public:
  QVRHTable_K_D() = default;
  explicit QVRHTable_K_D(int reserve) { if (reserve > 0) m_map.reserve(reserve); }

  void Insert(const K& key, const D& data) { m_map[key] = data; }
  D Locate(const K& key) const {
    auto it = m_map.find(key);
    return it == m_map.end() ? D() : it->second;
  }
  bool Contains(const K& key) const { return m_map.count(key) != 0; }
  /// Removes a key; true when it was present.
  bool Remove(const K& key) { return m_map.erase(key) != 0; }
  void RemoveAll() { m_map.clear(); }
  int Size() const { return static_cast<int>(m_map.size()); }

  typename std::unordered_map<K, D>::const_iterator begin() const { return m_map.begin(); }
  typename std::unordered_map<K, D>::const_iterator end() const { return m_map.end(); }

private:
  std::unordered_map<K, D> m_map;
};

using QVRMapOfIntToInt = QVRHTable_K_D<int, int>;
using QVRHTableOfIntInt = QVRMapOfIntToInt;
using QVRMapOfIntToFloat = QVRHTable_K_D<int, float>;
using QVRMapOfPtrToInt = QVRHTable_K_D<const void*, int>;
using QVRMapOfPtrToPtr = QVRHTable_K_D<const void*, void*>;
