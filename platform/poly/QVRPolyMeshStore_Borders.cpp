#include "QVRPolyMeshStore.h"


// Border loops follow the free sides (sides that no other triangle side lies on). A walk starts
// at the first unused free side in triangle and side order, runs it in the triangle's corner
// order, and at each vertex b turns around b through the fan it came from (across edges of
// exactly two triangles) to the next free side of that fan. On a consistently oriented mesh the
// loops therefore keep the triangles on their left: seen from the side the normals point to, an
// outer border runs counter-clockwise and a hole clockwise. Where the turn is ambiguous (an edge
// of three or more triangles, a repeated corner) the walk goes on with the first unused free side
// at b. A walk that passes a vertex twice (a pinched vertex, where several fans meet) is split
// there, so that every loop passes each of its vertices once; a walk that cannot come back to its
// start gives an open chain.

namespace {

struct Side {
  int tri = 0;
  int side = 0;
  int from = 0;
  int to = 0;
};

class BorderWalker {
public:
  explicit BorderWalker(const QVRPolyMeshStore& store)
      : m_store(store), m_used(3 * static_cast<size_t>(store.TriangleBound()), 0) {
    MarkFreeSides();
  }

  std::vector<QVRPolyBorderLoop> Run() {
    for (int t = 1; t <= m_store.TriangleBound(); ++t) {
      if (!m_store.IsTriangle(t)) continue;
      const std::array<int, 3>& c = m_store.Corners(t);
      for (int s = 0; s < 3; ++s)
        if (!Used(t, s) && Free(t, s)) Walk({t, s, c[s], c[(s + 1) % 3]});
    }
    return std::move(m_loops);
  }

private:
  bool Used(int t, int s) const { return m_used[3 * static_cast<size_t>(t - 1) + s] != 0; }
  bool Free(int t, int s) const { return m_free[3 * static_cast<size_t>(t - 1) + s] != 0; }

  // The store's free sides, from one pass over the fans: a side a -> b is free when the fan of a
  // holds one triangle with corner b and that triangle has the side once.
  void MarkFreeSides() {
    m_free.assign(3 * static_cast<size_t>(m_store.TriangleBound()), 0);
    const int points = m_store.PointBound();
    // count[w]: triangles of the fan of a with corner w, valid while owner[w] == a.
    std::vector<int> owner(points + 1, 0), count(points + 1, 0);
    for (int a = 1; a <= points; ++a) {
      if (!m_store.IsPoint(a)) continue;
      const QVRPolyMeshStore::FanList& fan = m_store.Fan(a);
      for (int t : fan) {
        const std::array<int, 3>& c = m_store.Corners(t);
        for (int i = 0; i < 3; ++i) {
          const int w = c[i];
          if ((i > 0 && c[0] == w) || (i > 1 && c[1] == w)) continue;
          if (owner[w] != a) {
            owner[w] = a;
            count[w] = 0;
          }
          ++count[w];
        }
      }
      for (int t : fan) {
        const std::array<int, 3>& c = m_store.Corners(t);
        for (int s = 0; s < 3; ++s) {
          const int b = c[(s + 1) % 3];
          if (c[s] != a || b == a || !m_store.IsPoint(b) || count[b] != 1) continue;
          int sides = 0;
          for (int k = 0; k < 3; ++k) {
            const int u = c[k], w = c[(k + 1) % 3];
            sides += (u == a && w == b) || (u == b && w == a) ? 1 : 0;
          }
          if (sides == 1) m_free[3 * static_cast<size_t>(t - 1) + s] = 1;
        }
      }
    }
  }
  void MarkUsed(const Side& s) { m_used[3 * static_cast<size_t>(s.tri - 1) + s.side] = 1; }

  void Walk(const Side& start) {
    std::vector<int> walk{start.from};
    Side cur = start;
    MarkUsed(cur);
    bool closed = false;
    for (;;) {
      walk.push_back(cur.to);
      Side next;
      bool turned = TurnAround(cur, next);
      if (turned && next.tri == start.tri && next.side == start.side) {
        closed = true;
        break;
      }
      if (!(turned && !Used(next.tri, next.side)) && !AnyUnusedFreeSideAt(cur.to, next)) {
        closed = cur.to == start.from;
        break;
      }
      MarkUsed(next);
      cur = next;
    }
    Split(walk, closed);
  }

  // The next free side of the fan of b = cur.to that holds cur; false when the fan is ambiguous.
  bool TurnAround(const Side& cur, Side& next) const {
    int tri = cur.tri, from = cur.from, b = cur.to;
    const size_t guard = m_store.Fan(b).size() + 1;
    for (size_t k = 0; k < guard; ++k) {
      const std::array<int, 3>& c = m_store.Corners(tri);
      int i = c[0] == b ? 0 : (c[1] == b ? 1 : 2);
      int before = c[(i + 2) % 3], after = c[(i + 1) % 3];
      if (before == b || after == b || before == after) return false;
      if (from != before && from != after) return false;
      // Sides at b: side i runs b -> after, side i + 2 runs before -> b.
      int w = from == before ? after : before;
      int side = from == before ? i : (i + 2) % 3;
      if (Free(tri, side)) {
        next = {tri, side, b, w};
        return true;
      }
      int first = 0, second = 0;
      if (m_store.CountOnEdge(b, w, first, second) != 2) return false;
      tri = first == tri ? second : first;
      from = w;
      if (tri == cur.tri) return false;
    }
    return false;
  }

  bool AnyUnusedFreeSideAt(int b, Side& next) const {
    for (int t : m_store.Fan(b)) {
      const std::array<int, 3>& c = m_store.Corners(t);
      for (int s = 0; s < 3; ++s) {
        int u = c[s], w = c[(s + 1) % 3];
        if ((u == b || w == b) && !Used(t, s) && Free(t, s)) {
          next = {t, s, b, u == b ? w : u};
          return true;
        }
      }
    }
    return false;
  }

  // Cuts a walk into loops that pass each vertex once: a vertex met again closes the loop that
  // started at its first visit.
  // m_at[v] is v's position in the stack plus one, 0 while v is not on it.
  void Split(const std::vector<int>& walk, bool closed) {
    std::vector<int> stack;
    if (m_at.empty()) m_at.assign(static_cast<size_t>(m_store.PointBound()) + 1, 0);
    for (int v : walk) {
      if (m_at[v] == 0) {
        stack.push_back(v);
        m_at[v] = static_cast<int>(stack.size());
        continue;
      }
      const size_t first = static_cast<size_t>(m_at[v] - 1);
      QVRPolyBorderLoop loop;
      loop.closed = true;
      loop.vertices.assign(stack.begin() + first, stack.end());
      loop.vertices.push_back(v);
      for (size_t k = first + 1; k < stack.size(); ++k) m_at[stack[k]] = 0;
      stack.resize(first + 1);
      m_loops.push_back(std::move(loop));
    }
    for (int v : stack) m_at[v] = 0;
    if (!closed && stack.size() > 1) m_loops.push_back({stack, false});
  }

  const QVRPolyMeshStore& m_store;
  std::vector<unsigned char> m_used;
  std::vector<unsigned char> m_free;
  std::vector<int> m_at;
  std::vector<QVRPolyBorderLoop> m_loops;
};

}  // namespace

const std::vector<QVRPolyBorderLoop>& QVRPolyMeshStore::BorderLoops() const {
  if (!m_bordersValid) {
    m_borderLoops = BorderWalker(*this).Run();
    m_bordersValid = true;
  }
  return m_borderLoops;
}
