#pragma once

#include <numeric>
#include <utility>
#include <vector>

/// Disjoint sets over 0..n-1 (union-find with path halving); each set is represented by its
/// lowest element.
class QVRDisjointSets {
public:
  explicit QVRDisjointSets(int n) : m_parent(n > 0 ? n : 0) { std::iota(m_parent.begin(), m_parent.end(), 0); }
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
