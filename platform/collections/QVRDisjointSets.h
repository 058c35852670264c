#pragma once

#include <numeric>
#include <utility>
#include <vector>

/// Disjoint sets over 0..n-1 (union-find with path halving); each set is represented by its
/// lowest element.
class QVRDisjointSets {
public:
  explicit QVRDisjointSets(int n = 0) : m_parent(n > 0 ? n : 0) { std::iota(m_parent.begin(), m_parent.end(), 0); }
  int Size() const { return static_cast<int>(m_parent.size()); }
  /// Drops every element (the storage is kept for reuse).
  void Clear() { m_parent.clear(); }
  /// A new element in a set of its own; its number.
  int Add() {
    m_parent.push_back(static_cast<int>(m_parent.size()));
    return static_cast<int>(m_parent.size()) - 1;
  }
  int Find(int i) {
    while (m_parent[i] != i) i = m_parent[i] = m_parent[m_parent[i]];
    return i;
  }
  void Join(int a, int b) {
    a = Find(a);
    b = Find(b);
    if (a > b) std::swap(a, b);
    m_parent[b] = a;
  }

private:
  std::vector<int> m_parent;
};
