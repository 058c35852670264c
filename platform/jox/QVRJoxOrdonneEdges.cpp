/*
 * Sorts a loose set of edges into one connected chain grown from the first edge, and tells whether
 * it closes. The chain grows at its tail until it runs out of edges or meets its head, then, if
 * still open, backwards from the head. Chainer finds the next edge and marks the used ones, so an
 * entry of the input joins the chain at most once.
 */
#include "QVRJoxOrdonneEdges.h"

#include <deque>
#include <unordered_map>
#include <vector>

#include "QVRDylEdge.h"
#include "QVRDylVertex.h"

namespace {

class Chainer {
public:
  // Edge numbers are 1-based as in the list, while m_used is 0-based; the list is held by
  // reference and must outlive the chainer.
  Chainer(const QVRListPtrQVRDylEdge& in, double tolerance) : m_in(in), m_tol2(tolerance * tolerance) {
    m_used.assign(in.Size(), false);
    for (int i = 1; i <= in.Size(); ++i) {
      m_at[in[i]->GetStartVertex()].push_back(i);
      m_at[in[i]->GetEndVertex()].push_back(i);
    }
  }

  bool Meet(const QVRDylVertex* a, const QVRDylVertex* b) const {
    return a == b || a->GetPoint().SquareDistanceTo(b->GetPoint()) <= m_tol2;
  }

  // The earliest unused edge at v (shared vertex first, then by position); 0 when none.
  int Next(const QVRDylVertex* v) const {
    auto it = m_at.find(v);
    if (it != m_at.end())
      for (int i : it->second)
        if (!m_used[i - 1]) return i;
    for (int i = 1; i <= m_in.Size(); ++i)
      if (!m_used[i - 1] && (Meet(v, m_in[i]->GetStartVertex()) || Meet(v, m_in[i]->GetEndVertex()))) return i;
    return 0;
  }

  // The end of edge i other than the one meeting v.
  const QVRDylVertex* Far(int i, const QVRDylVertex* v) const {
    const QVRDylEdge* e = m_in[i];
    // Identity goes before position: on an edge shorter than the tolerance both ends would meet v.
    if (e->GetStartVertex() == v) return e->GetEndVertex();
    if (e->GetEndVertex() == v) return e->GetStartVertex();
    return Meet(v, e->GetStartVertex()) ? e->GetEndVertex() : e->GetStartVertex();
  }

  void Use(int i) { m_used[i - 1] = true; }

private:
  const QVRListPtrQVRDylEdge& m_in;
  double m_tol2;
  std::vector<bool> m_used;
  std::unordered_map<const QVRDylVertex*, std::vector<int>> m_at;
};

}  // namespace

QVRDylDiag OrdonneEdges(const QVRListPtrQVRDylEdge& in, QVRListPtrQVRDylEdge& out, int& closed, double tolerance) {
  out.RemoveAll();
  closed = 0;
  if (in.IsEmpty()) return QVRDylDiag_NullEdge;
  for (int i = 1; i <= in.Size(); ++i) {
    if (!in[i]) return QVRDylDiag_NullEdge;
    if (!in[i]->GetStartVertex() || !in[i]->GetEndVertex()) return QVRDylDiag_MissingVertex;
  }
  Chainer chainer(in, tolerance);
  const QVRDylEdge* first = in[1];
  const QVRDylVertex* head = first->GetStartVertex();
  const QVRDylVertex* tail = first->GetEndVertex();
  // If edge 1 runs P to Q and edge 2 P to R, the swap makes P the tail, giving the order 1, 2
  // instead of 2, 1.
  if (in.Size() >= 2 && !chainer.Meet(tail, in[2]->GetStartVertex()) && !chainer.Meet(tail, in[2]->GetEndVertex()) &&
      (chainer.Meet(head, in[2]->GetStartVertex()) || chainer.Meet(head, in[2]->GetEndVertex())))
    std::swap(head, tail);
  std::deque<int> chain = {1};
  chainer.Use(1);
  const bool loopOfOne = head == tail;
  for (int i = loopOfOne ? 0 : chainer.Next(tail); i; i = chainer.Next(tail)) {
    chainer.Use(i);
    chain.push_back(i);
    tail = chainer.Far(i, tail);
    if (chainer.Meet(tail, head)) break;
  }
  const bool cameBack = loopOfOne || (chain.size() >= 2 && chainer.Meet(tail, head));
  if (!cameBack)
    for (int i = chainer.Next(head); i; i = chainer.Next(head)) {
      chainer.Use(i);
      chain.push_front(i);
      head = chainer.Far(i, head);
    }
  // An incomplete chain is still written to out, with closed left at 0; a loop that closes before
  // using every edge counts as incomplete too.
  for (int i : chain) out.Append(in[i]);
  if (static_cast<int>(chain.size()) != in.Size()) return QVRDylDiag_OpenEdgeChain;
  closed = cameBack ? 1 : 0;
  return QVRDylDiag_OK;
}
