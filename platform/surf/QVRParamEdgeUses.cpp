/*
 * Builds an edge table by counting sort: sides are counted per lower vertex, the counts become
 * bucket offsets, and each side then finds its edge's slot or claims the next one.
 */
#include "QVRParamEdgeUses.h"

#include <algorithm>

namespace {

int NextCorner(int i) { return i % 3 == 2 ? i - 2 : i + 1; }

}  // namespace

QVRParamEdgeUses::QVRParamEdgeUses(const std::vector<int>& triangles, int vertexCount)
    : m_start(static_cast<std::size_t>(vertexCount > 0 ? vertexCount : 0) + 1, 0) {
  const int sides = static_cast<int>(triangles.size() / 3) * 3;
  for (int i = 0; i < sides; ++i) ++m_start[std::min(triangles[i], triangles[NextCorner(i)]) + 1];
  for (std::size_t v = 1; v < m_start.size(); ++v) m_start[v] += m_start[v - 1];
  // Buckets have room for every side, so shared edges leave spare places: (0,1,2), (2,1,3) give
  // vertex 1 three places for edges 1-2 and 1-3.
  m_end.assign(m_start.begin(), m_start.end() - 1);
  m_higher.resize(sides);
  m_uses.resize(sides);
  for (int i = 0; i < sides; ++i) {
    const int a = triangles[i], b = triangles[NextCorner(i)];
    const int lo = std::min(a, b), hi = std::max(a, b);
    int slot = Find(lo, hi);
    if (slot < 0) {
      slot = m_end[lo]++;
      m_higher[slot] = hi;
    }
    Use& use = m_uses[slot];
    // Later sides are counted but not recorded, so a count above 2 still shows.
    if (use.count < 2) {
      use.triangle[use.count] = i / 3;
      use.forward[use.count] = a < b;
    }
    ++use.count;
  }
}
