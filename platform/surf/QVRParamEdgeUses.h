#pragma once

#include <array>
#include <vector>

/// The edges of a triangle list of vertices 0..vertexCount-1 (three per triangle), with the
/// triangles on each, bucketed by the edge's lower vertex.
class QVRParamEdgeUses {
public:
  struct Use {
    int count = 0;                              // triangle sides on the edge
    std::array<int, 2> triangle{-1, -1};        // the first two, in list order
    std::array<bool, 2> forward{false, false};  // true: run from the lower vertex to the higher
  };

  /// Every vertex must lie in 0..vertexCount-1.
  QVRParamEdgeUses(const std::vector<int>& triangles, int vertexCount);

  /// The uses of an edge of the list.
  const Use& At(int a, int b) const { return m_uses[Find(a < b ? a : b, a < b ? b : a)]; }

  /// Visits every edge once, by lower vertex.
  template <class Visit>
  void ForEach(Visit visit) const {
    for (std::size_t lo = 0; lo < m_end.size(); ++lo)
      for (int slot = m_start[lo]; slot < m_end[lo]; ++slot) visit(m_uses[slot]);
  }

private:
  int Find(int lo, int hi) const {
    for (int slot = m_start[lo]; slot < m_end[lo]; ++slot)
      if (m_higher[slot] == hi) return slot;
    return -1;
  }

  std::vector<int> m_start, m_end, m_higher;
  std::vector<Use> m_uses;
};
