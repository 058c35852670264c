#include "QVRPolyBarsMeshVertexLineIterator.h"

#include "QVRPolyBars.h"

#include <map>

namespace {

/// The bars at each vertex, in bar order.
using Incidence = std::map<int, std::vector<int>>;

/// The end of bar b other than v.
int Other(const QVRPolyBars& bars, int b, int v) {
  int p = 0, q = 0;
  bars.GetBar(b, p, q);
  return p == v ? q : p;
}

/// Follows the bars from `start` along bar `first` through the vertices of two bars, marking the
/// bars used; stops at a vertex of another count, or back at `start`.
QVRRawCollint Follow(const QVRPolyBars& bars, const Incidence& at, std::vector<unsigned char>& used, int start,
                     int first, bool& closed) {
  QVRRawCollint line;
  line.Append(start);
  int v = start, b = first;
  closed = false;
  while (true) {
    used[b] = 1;
    v = Other(bars, b, v);
    if (v == start) {
      closed = true;
      return line;
    }
    line.Append(v);
    const std::vector<int>& around = at.at(v);
    if (around.size() != 2) return line;
    const int next = around[0] == b ? around[1] : around[0];
    if (used[next]) return line;
    b = next;
  }
}

}  // namespace

void QVRPolyBarsMeshVertexLineIterator::Begin() {
  m_lines.clear();
  m_current = 0;
  const int n = m_bars.GetNbBars();
  Incidence at;
  std::vector<unsigned char> used(n + 1, 0);
  for (int b = 1; b <= n; ++b) {
    int p = 0, q = 0;
    if (m_bars.GetBar(b, p, q) != 0 || p == q) {
      used[b] = 1;
      continue;
    }
    at[p].push_back(b);
    at[q].push_back(b);
  }
  for (const auto& [v, around] : at) {
    if (around.size() == 2) continue;
    for (int b : around) {
      if (used[b]) continue;
      bool closed = false;
      QVRRawCollint line = Follow(m_bars, at, used, v, b, closed);
      m_lines.push_back({line, closed});
    }
  }
  for (int b = 1; b <= n; ++b) {
    if (used[b]) continue;
    int p = 0, q = 0;
    m_bars.GetBar(b, p, q);
    bool closed = false;
    QVRRawCollint line = Follow(m_bars, at, used, p, b, closed);
    m_lines.push_back({line, closed});
  }
}
