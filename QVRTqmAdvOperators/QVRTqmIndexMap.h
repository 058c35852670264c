#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

/// Map of 64-bit keys to int values in one array, for the small maps the fill steps rebuild for
/// every hole: no allocation per entry. Keys are probed in turn from the slot a key hashes to; a
/// removed entry has the entries after it moved back over its slot, so no marks are left. The key
/// ~0 is not allowed.
class QVRTqmIndexMap {
public:
  /// The value of `key`, -1 when it is not there.
  int Find(std::uint64_t key) const {
    if (m_keys.empty()) return -1;
    for (std::size_t i = Slot(key);; i = (i + 1) & m_mask) {
      if (m_keys[i] == key) return m_values[i];
      if (m_keys[i] == kEmpty) return -1;
    }
  }

  /// Adds the entry; false, the map unchanged, when the key is there already.
  bool Insert(std::uint64_t key, int value) {
    if (2 * (m_count + 1) > m_keys.size()) Grow(std::max<std::size_t>(64, 2 * m_keys.size()));
    std::size_t i = Slot(key);
    for (; m_keys[i] != kEmpty; i = (i + 1) & m_mask)
      if (m_keys[i] == key) return false;
    m_keys[i] = key;
    m_values[i] = value;
    ++m_count;
    return true;
  }

  /// Removes the entry of `key`, if any.
  void Erase(std::uint64_t key) {
    if (m_keys.empty()) return;
    std::size_t i = Slot(key);
    for (; m_keys[i] != key; i = (i + 1) & m_mask)
      if (m_keys[i] == kEmpty) return;
    for (std::size_t j = (i + 1) & m_mask; m_keys[j] != kEmpty; j = (j + 1) & m_mask) {
      // An entry whose own slot is not between the gap and it moves into the gap.
      if (((j - Slot(m_keys[j])) & m_mask) >= ((j - i) & m_mask)) {
        m_keys[i] = m_keys[j];
        m_values[i] = m_values[j];
        i = j;
      }
    }
    m_keys[i] = kEmpty;
    --m_count;
  }

  std::size_t Size() const { return m_count; }

  /// Makes room for `entries` entries in all without growing again.
  void Reserve(std::size_t entries) {
    std::size_t room = 64;
    while (room < 2 * entries) room *= 2;
    if (room > m_keys.size()) Grow(room);
  }

  /// Empties the map, keeping its room.
  void Clear() {
    std::fill(m_keys.begin(), m_keys.end(), kEmpty);
    m_count = 0;
  }

private:
  static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

  std::size_t Slot(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32) & m_mask;
  }

  void Grow(std::size_t room) {
    std::vector<std::uint64_t> keys(room, kEmpty);
    std::vector<int> values(keys.size(), -1);
    keys.swap(m_keys);
    values.swap(m_values);
    m_mask = m_keys.size() - 1;
    m_count = 0;
    for (std::size_t k = 0; k < keys.size(); ++k)
      if (keys[k] != kEmpty) Insert(keys[k], values[k]);
  }

  std::vector<std::uint64_t> m_keys;
  std::vector<int> m_values;
  std::size_t m_mask = 0, m_count = 0;
};
