#include "QVRJoxBasicJoinMeshesOperator.h"

#include "QVRDylEdge.h"
#include "QVRDylFace.h"
#include "QVRDylMesh.h"
#include "QVRDylVertex.h"
#include "QVRMeshValidity.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// The chain's vertices in order: open from `start` (to `end` when given), closed from its first
// edge's start. Edges are followed whatever their stored direction.
QVRDylDiag ChainVertices(const QVRListPtrQVRDylEdge& list, bool open, QVRDylVertex* start, QVRDylVertex* end,
                         std::vector<QVRDylVertex*>& out) {
  out.clear();
  std::unordered_map<const QVRDylVertex*, std::vector<QVRDylEdge*>> at;
  for (QVRDylEdge* e : list.Vector()) {
    at[e->GetStartVertex()].push_back(e);
    at[e->GetEndVertex()].push_back(e);
  }
  QVRDylVertex* v = open ? start : list.Vector().front()->GetStartVertex();
  if (!v || !at.count(v)) return QVRDylDiag_OpenEdgeChain;
  std::unordered_set<const QVRDylEdge*> used;
  out.push_back(v);
  for (std::size_t step = 0; step < list.Vector().size(); ++step) {
    QVRDylEdge* next = nullptr;
    for (QVRDylEdge* e : at[v])
      if (!used.count(e)) next = e;
    if (!next) return QVRDylDiag_OpenEdgeChain;
    used.insert(next);
    v = next->GetStartVertex() == v ? next->GetEndVertex() : next->GetStartVertex();
    out.push_back(v);
  }
  if (open) return end && out.back() != end ? QVRDylDiag_OpenEdgeChain : QVRDylDiag_OK;
  if (out.back() != out.front()) return QVRDylDiag_OpenEdgeChain;
  return QVRDylDiag_OK;
}

double Distance(const QVRDylVertex* a, const QVRDylVertex* b) { return (a->GetPoint() - b->GetPoint()).Norm(); }

// 1 when the row's first two vertices follow the orientation of the face on the chain's edge
// between them, -1 against it, 0 when no edge of the chain joins them.
int FaceWay(const std::vector<QVRDylVertex*>& row, const QVRListPtrQVRDylEdge& chain) {
  if (row.size() < 2) return 0;
  for (const QVRDylEdge* e : chain.Vector()) {
    const QVRDylVertex* tail = e->GetStartVertex(e->GetFirstFace());
    const QVRDylVertex* head = e->GetEndVertex(e->GetFirstFace());
    if (tail == row[0] && head == row[1]) return 1;
    if (tail == row[1] && head == row[0]) return -1;
  }
  return 0;
}

// Arc-length parameters in [0, 1] of a vertex row.
std::vector<double> Parameters(const std::vector<QVRDylVertex*>& row) {
  std::vector<double> t(row.size(), 0.0);
  for (std::size_t i = 1; i < row.size(); ++i) t[i] = t[i - 1] + Distance(row[i - 1], row[i]);
  for (double& x : t) x = t.back() > 0.0 ? x / t.back() : 0.0;
  return t;
}

// Parameters of the row's vertices measured on the other row: the arc-length parameter of each
// vertex's foot on that polyline, so that both rows are ordered along one curve.
std::vector<double> ProjectedParameters(const std::vector<QVRDylVertex*>& row, const std::vector<QVRDylVertex*>& on,
                                        const std::vector<double>& onT) {
  std::vector<double> t(row.size(), 0.0);
  for (std::size_t i = 0; i < row.size(); ++i) {
    const QVRMathPoint& p = row[i]->GetPoint();
    double best = 1e300;
    for (std::size_t k = 0; k + 1 < on.size(); ++k) {
      const QVRMathPoint& a = on[k]->GetPoint();
      const QVRMathVector d = on[k + 1]->GetPoint() - a;
      const double len = d.SquareNorm();
      const double s = len > 0.0 ? std::clamp((p - a).Dot(d) / len, 0.0, 1.0) : 0.0;
      const double dist = (p - (a + d * s)).SquareNorm();
      if (dist < best) best = dist, t[i] = onT[k] + s * (onT[k + 1] - onT[k]);
    }
  }
  t.front() = 0.0;
  t.back() = 1.0;
  return t;
}

double LocalEdge(const std::vector<QVRDylVertex*>& row, std::size_t i) {
  double d = 1e300;
  if (i > 0) d = std::min(d, Distance(row[i - 1], row[i]));
  if (i + 1 < row.size()) d = std::min(d, Distance(row[i], row[i + 1]));
  return d;
}

// One entry of the common row: the vertex of each side there (null where the side has none).
struct Station {
  QVRDylVertex* a;
  QVRDylVertex* b;
  QVRDylVertex* Kept() const { return a ? a : b; }
};

// Feet of two vertices closer than this along the row (in its relative arc length) tie.
constexpr double kTie = 1e-12;

// Merges the two rows (same direction, same ends) by arc length.
bool MergeRows(const std::vector<QVRDylVertex*>& a, const std::vector<QVRDylVertex*>& b, bool insert,
               std::vector<Station>& row) {
  const std::vector<double> ta = Parameters(a), tb = ProjectedParameters(b, a, ta);
  // The ends pair with the ends only; inner vertices pair when they lie close together.
  auto pairs = [&](std::size_t i, std::size_t j) {
    return i > 0 && j > 0 && i + 1 < a.size() && j + 1 < b.size() &&
           Distance(a[i], b[j]) < 0.25 * std::min(LocalEdge(a, i), LocalEdge(b, j));
  };
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    const bool lastA = i + 1 == a.size(), lastB = j + 1 == b.size();
    const bool ends = (i == 0 && j == 0) || (lastA && lastB);
    if (ends || (i < a.size() && j < b.size() && pairs(i, j))) {
      row.push_back({a[i++], b[j++]});
    } else if (!insert) {
      return false;
    } else if (i < a.size() && !lastA &&
               (lastB || ta[i] < tb[j] || (ta[i] <= tb[j] + kTie && !(j + 1 < b.size() && pairs(i, j + 1))))) {
      // On a tie of the feet a[i] waits for the next vertex of b when that one pairs with it.
      row.push_back({a[i++], nullptr});
    } else if (j < b.size() && !lastB) {
      row.push_back({nullptr, b[j++]});
    } else {
      return false;
    }
  }
  return true;
}

// The faces' corner cycles rewritten on the common row: a side's edge between two of its row
// vertices gets the stations in between, and the second side's vertices become the kept ones.
std::vector<QVRDylVertex*> Rewrite(const QVRDylFace* face, const std::vector<Station>& row,
                                   const std::unordered_map<const QVRDylVertex*, std::size_t>& posA,
                                   const std::unordered_map<const QVRDylVertex*, std::size_t>& posB,
                                   const std::unordered_set<const QVRDylEdge*>& seam,
                                   const std::unordered_set<const QVRDylEdge*>& firstSide) {
  std::vector<QVRDylVertex*> cycle;
  const int n = face->GetNbVertices();
  for (int k = 1; k <= n; ++k) {
    QVRDylVertex* u = face->GetVertex(k);
    QVRDylVertex* v = face->GetVertex(k % n + 1);
    auto kept = [&](QVRDylVertex* x) {
      auto f = posB.find(x);
      return f == posB.end() ? x : row[f->second].Kept();
    };
    cycle.push_back(kept(u));
    const QVRDylEdge* e = face->GetEdge(k);
    if (!seam.count(e)) continue;
    // The ends may already be one vertex of both sides: the edge tells the side.
    const auto& pos = firstSide.count(e) ? posA : posB;
    if (!pos.count(u) || !pos.count(v)) continue;
    // On a closed seam the first station is also the last: take the nearer of the two.
    std::size_t from = pos.at(u), to = pos.at(v);
    const std::size_t last = row.size() - 1;
    const bool closed = row.front().Kept() == row.back().Kept();
    if (closed && from == 0 && to > last / 2) from = last;
    if (closed && to == 0 && from > last / 2) to = last;
    const int step = to > from ? 1 : -1;
    for (std::size_t s = from + step; s != to; s += step) cycle.push_back(row[s].Kept());
  }
  return cycle;
}

QVRDylEdge* EdgeBetween(QVRDylMesh* mesh, QVRDylVertex* a, QVRDylVertex* b) {
  QVRDylEdge* e = mesh->FindEdge(a, b);
  if (!e) e = mesh->FindEdge(b, a);
  return e ? e : mesh->CreateEdge(a, b);
}

// The points of the face's corners in order.
std::vector<QVRMathPoint> Corners(const QVRDylFace* f) {
  std::vector<QVRMathPoint> points;
  for (int k = 1; k <= f->GetNbVertices(); ++k) points.push_back(f->GetVertex(k)->GetPoint());
  return points;
}

// The point of segment pq nearest to x.
QVRMathPoint Foot(const QVRMathPoint& x, const QVRMathPoint& p, const QVRMathPoint& q) {
  const QVRMathVector d = q - p;
  const double len = d.SquareNorm();
  return p + d * (len > 0.0 ? std::clamp((x - p).Dot(d) / len, 0.0, 1.0) : 0.0);
}

QVRMathPoint Middle(const QVRMathPoint& p, const QVRMathPoint& q) {
  return QVRMathPoint((p.x() + q.x()) / 2, (p.y() + q.y()) / 2, (p.z() + q.z()) / 2);
}

// Faces still folded round the row vertex `v` (a thin face on each side of the row, no place of
// `v` clear of both) are widened: an inner corner off the row of a face round `v` moves a quarter
// or half of the way to one of its neighbours off the row, the move that takes most folds away
// round both first, while one does.
void Widen(QVRDylVertex* v, const std::unordered_set<const QVRDylVertex*>& onRow) {
  using Fold = QVRJoxBasicJoinMeshesOperator;
  if (Fold::FoldsAround(v) == 0) return;
  std::vector<QVRDylVertex*> corners;
  QVRListPtrQVRDylFace* around = nullptr;
  v->GetIncidentFaces(around);
  for (const QVRDylFace* f : around ? around->Vector() : std::vector<QVRDylFace*>())
    for (int k = 1; f && k <= f->GetNbVertices(); ++k) {
      QVRDylVertex* w = f->GetVertex(k);
      if (w && !onRow.count(w) && std::find(corners.begin(), corners.end(), w) == corners.end()) corners.push_back(w);
    }
  for (std::size_t moves = 0; moves < corners.size() && Fold::FoldsAround(v) > 0; ++moves) {
    QVRDylVertex* bestCorner = nullptr;
    QVRMathPoint bestPlace;
    int bestGain = 0;
    for (QVRDylVertex* w : corners) {
      const QVRMathPoint at = w->GetPoint();
      const int folds = Fold::FoldsAround(v) + Fold::FoldsAround(w);
      QVRListPtrQVRDylEdge* edges = nullptr;
      w->GetEdges(edges);
      // A vertex on a border (of a seam not welded yet) stays there.
      if (!edges || std::any_of(edges->Vector().begin(), edges->Vector().end(),
                                [](const QVRDylEdge* e) { return !e || e->GetNbFaces() != 2; }))
        continue;
      for (const QVRDylEdge* e : edges->Vector()) {
        const QVRDylVertex* u = e->GetStartVertex() == w ? e->GetEndVertex() : e->GetStartVertex();
        if (!u || onRow.count(u)) continue;
        for (const double share : {0.25, 0.5}) {
          const QVRMathPoint p = at + (u->GetPoint() - at) * share;
          w->SetPoint(p);
          const int gain = folds - Fold::FoldsAround(v) - Fold::FoldsAround(w);
          if (gain > bestGain) bestGain = gain, bestCorner = w, bestPlace = p;
        }
      }
      w->SetPoint(at);
    }
    if (!bestCorner) return;
    bestCorner->SetPoint(bestPlace);
  }
}

// Vertices of the welded row round which faces fold over (a thin face along one side, the other
// side's vertex beyond its inner corners) go to the first of their other places that folds fewer:
// a welded pair to either side's own place, a vertex of one side inserted into the other onto
// that side's border between its neighbouring vertices or halfway there; last, any of them onto
// the chord between its neighbours on the row or halfway there. Folds left after that are
// widened away (Widen).
void Unfold(const std::vector<Station>& row, const std::unordered_map<const QVRDylVertex*, QVRMathPoint>& before) {
  const bool closed = row.size() > 1 && row.front().Kept() == row.back().Kept();
  std::unordered_set<const QVRDylVertex*> onRow;
  for (const Station& t : row) onRow.insert(t.Kept());
  for (std::size_t s = 0; s + (closed ? 1 : 0) < row.size(); ++s) {
    QVRDylVertex* v = row[s].Kept();
    int folds = QVRJoxBasicJoinMeshesOperator::FoldsAround(v);
    if (folds == 0) continue;
    std::vector<QVRMathPoint> places;
    if (row[s].a && row[s].b) {
      for (const QVRDylVertex* w : {row[s].a, row[s].b}) {
        auto f = before.find(w);
        if (f != before.end()) places.push_back(f->second);
      }
    } else {
      // The other side's vertices before and after this one along the row.
      const bool onA = row[s].a != nullptr;
      auto other = [&](const Station& t) { return onA ? t.b : t.a; };
      std::size_t lo = s, hi = s;
      while (lo > 0 && !other(row[lo])) --lo;
      while (hi + 1 < row.size() && !other(row[hi])) ++hi;
      if (other(row[lo]) && other(row[hi])) {
        const QVRMathPoint foot = Foot(v->GetPoint(), row[lo].Kept()->GetPoint(), row[hi].Kept()->GetPoint());
        places.push_back(Middle(v->GetPoint(), foot));
        places.push_back(foot);
      }
    }
    if (s > 0 && s + 1 < row.size()) {
      const QVRMathPoint foot = Foot(v->GetPoint(), row[s - 1].Kept()->GetPoint(), row[s + 1].Kept()->GetPoint());
      places.push_back(Middle(v->GetPoint(), foot));
      places.push_back(foot);
    }
    QVRMathPoint best = v->GetPoint();
    for (const QVRMathPoint& p : places) {
      v->SetPoint(p);
      const int n = QVRJoxBasicJoinMeshesOperator::FoldsAround(v);
      if (n < folds) folds = n, best = p;
      if (folds == 0) break;
    }
    v->SetPoint(best);
  }
  for (std::size_t s = 0; s + (closed ? 1 : 0) < row.size(); ++s) Widen(row[s].Kept(), onRow);
}

}  // namespace

int QVRJoxBasicJoinMeshesOperator::FoldsAround(const QVRDylVertex* v) {
  if (!v) return 0;
  QVRListPtrQVRDylFace* around = nullptr;
  const_cast<QVRDylVertex*>(v)->GetIncidentFaces(around);
  std::unordered_set<const QVRDylEdge*> seen;
  int folds = 0;
  for (const QVRDylFace* f : around ? around->Vector() : std::vector<QVRDylFace*>()) {
    for (int k = 1; f && k <= f->GetNbEdges(); ++k) {
      const QVRDylEdge* e = f->GetEdge(k);
      if (!e || e->GetNbFaces() != 2 || e->GetFirstFace() == e->GetSecondFace() || !seen.insert(e).second) continue;
      if (QVRMeshValidity::Folded(Corners(e->GetFirstFace()), Corners(e->GetSecondFace()))) ++folds;
    }
  }
  return folds;
}

QVRDylDiag QVRJoxBasicJoinMeshesOperator::RunMerge() {
  m_replaced.clear();
  for (const QVRListPtrQVRDylEdge* list : {&m_first, &m_second}) {
    if (list->IsEmpty()) return QVRDylDiag_NullEdge;
    for (const QVRDylEdge* e : list->Vector()) {
      if (!e) return QVRDylDiag_NullEdge;
      if (e->GetMesh() != m_mesh || e->IsRemoved() || e->GetNbFaces() != 1) return QVRDylDiag_CellNotInMesh;
    }
  }
  std::vector<QVRDylVertex*> a, b;
  QVRDylDiag diag = ChainVertices(m_first, m_open, m_ends[0], m_ends[1], a);
  if (diag == QVRDylDiag_OK) diag = ChainVertices(m_second, m_open, m_ends[2], m_ends[3], b);
  if (diag != QVRDylDiag_OK) return diag;
  if (m_open) {
    if (Distance(b.front(), a.front()) > Distance(b.back(), a.front())) std::reverse(b.begin(), b.end());
  } else {
    // Start the second loop at the vertex nearest the first loop's start. The two sides of a
    // seam run opposite ways round their faces; without that to go by, the nearer direction.
    const int wayA = FaceWay(a, m_first), wayB = FaceWay(b, m_second);
    b.pop_back();
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < b.size(); ++i)
      if (Distance(b[i], a.front()) < Distance(b[nearest], a.front())) nearest = i;
    std::rotate(b.begin(), b.begin() + static_cast<long>(nearest), b.end());
    const bool flip = wayA != 0 && wayB != 0 ? wayA == wayB : Distance(b.back(), a[1]) < Distance(b[1], a[1]);
    if (b.size() > 2 && flip) std::reverse(b.begin() + 1, b.end());
    b.push_back(b.front());
  }
  std::vector<Station> row;
  if (!MergeRows(a, b, m_insertVertices, row)) return QVRDylDiag_CountMismatch;
  std::unordered_map<const QVRDylVertex*, std::size_t> posA, posB;
  for (std::size_t s = 0; s < row.size(); ++s) {
    if (row[s].a && !posA.count(row[s].a)) posA[row[s].a] = s;
    if (row[s].b && !posB.count(row[s].b)) posB[row[s].b] = s;
  }
  const std::unordered_set<const QVRDylEdge*> firstSide(m_first.Vector().begin(), m_first.Vector().end());
  std::unordered_set<const QVRDylEdge*> seam(firstSide);
  seam.insert(m_second.Vector().begin(), m_second.Vector().end());
  // Faces along the seam and round every vertex of the second side that merges away.
  std::vector<QVRDylFace*> faces;
  std::unordered_set<const QVRDylFace*> listed;
  auto take = [&](QVRDylFace* f) {
    if (f && listed.insert(f).second) faces.push_back(f);
  };
  // In the chains' order, not the set's: the faces are made again in this order.
  for (const QVRListPtrQVRDylEdge* list : {&m_first, &m_second})
    for (const QVRDylEdge* e : list->Vector()) take(e->GetFirstFace());
  std::vector<QVRDylVertex*> gone;
  for (const Station& s : row)
    if (s.a && s.b && s.a != s.b) {
      if (std::find(gone.begin(), gone.end(), s.b) == gone.end()) {
        gone.push_back(s.b);
        m_replaced.emplace_back(s.b, s.a);
      }
      QVRListPtrQVRDylFace* around = nullptr;
      s.b->GetIncidentFaces(around);
      for (QVRDylFace* f : around ? around->Vector() : std::vector<QVRDylFace*>()) take(f);
    }
  std::vector<std::vector<QVRDylVertex*>> cycles;
  for (const QVRDylFace* f : faces) cycles.push_back(Rewrite(f, row, posA, posB, seam, firstSide));

  // Where each vertex of the row was, for Unfold.
  std::unordered_map<const QVRDylVertex*, QVRMathPoint> before;
  for (const Station& s : row)
    for (const QVRDylVertex* v : {s.a, s.b})
      if (v) before.emplace(v, v->GetPoint());
  for (QVRDylFace* f : faces) m_mesh->RemoveFace(f);
  for (const QVRListPtrQVRDylEdge* list : {&m_first, &m_second})
    for (QVRDylEdge* e : list->Vector()) m_mesh->RemoveEdge(e);
  for (QVRDylVertex* v : gone) m_mesh->RemoveVertex(v);
  if (m_resample)
    for (const Station& s : row)
      if (s.a && s.b && s.a != s.b && std::find(gone.begin(), gone.end(), s.a) == gone.end()) {
        const QVRMathPoint p = s.a->GetPoint();
        const QVRMathPoint q = s.b->GetPoint();
        s.a->SetPoint(QVRMathPoint((p.x() + q.x()) / 2, (p.y() + q.y()) / 2, (p.z() + q.z()) / 2));
      }
  for (const std::vector<QVRDylVertex*>& cycle : cycles) {
    QVRListPtrQVRDylEdge loop;
    for (std::size_t k = 0; k < cycle.size(); ++k) {
      QVRDylEdge* e = EdgeBetween(m_mesh, cycle[k], cycle[(k + 1) % cycle.size()]);
      if (!e) return QVRDylDiag_FaceRefused;
      loop.Append(e);
    }
    if (!m_mesh->CreateFace(loop)) return QVRDylDiag_FaceRefused;
  }
  Unfold(row, before);
  return QVRDylDiag_OK;
}
