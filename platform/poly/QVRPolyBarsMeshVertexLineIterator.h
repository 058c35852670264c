#pragma once

#include <vector>

#include "QVRRawColl.h"

class QVRPolyBars;

/// Walk over the vertex lines of a list of bars: the chains of bars between vertices that do not
/// join exactly two bars (ends and branchings), then the closed chains left, each once:
///   for (it.Begin(); !it.End(); it.Next()) use(it.GetVertices(), it.IsClosed());
/// Open lines start at their end of lower vertex number, from the lowest such vertex, its bars in
/// bar order; a closed line starts at the first vertex of its lowest-numbered bar and runs along
/// that bar, without repeating its first vertex at the end. A bar joining a vertex to itself is
/// skipped. The list is read at Begin.
class QVRPolyBarsMeshVertexLineIterator {
public:
  explicit QVRPolyBarsMeshVertexLineIterator(const QVRPolyBars& bars) : m_bars(bars) {}

  void Begin();
  bool End() const { return m_current >= m_lines.size(); }
  void Next() { ++m_current; }
  /// The vertex numbers of the current line; empty past the end.
  const QVRRawCollint& GetVertices() const { return End() ? m_none : m_lines[m_current].vertices; }
  /// Whether the current line closes on its first vertex.
  bool IsClosed() const { return !End() && m_lines[m_current].closed; }

private:
  struct Line {
    QVRRawCollint vertices;
    bool closed;
  };
  const QVRPolyBars& m_bars;
  std::vector<Line> m_lines;
  size_t m_current = 0;
  QVRRawCollint m_none;
};
