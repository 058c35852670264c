#include "QVRTqmAdvP2QMeshGenerator.h"

#include "QVRTqmMeshRegionBoundary.h"
#include "QVRTqmMeshRegionsConnexity.h"
#include "QVRTqmMeshRegionsConnexityServices.h"
#include "QVRTqmP2QConstraint.h"
#include "QVRTqmSegmentationPrint.h"

#include "QVRDylEdge.h"
#include "QVRDylFace.h"
#include "QVRDylMesh.h"
#include "QVRDylVertex.h"
#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRJoxBasicJoinMeshesOperator.h"
#include "QVRJoxFixInternalValence2Operator.h"
#include "QVRMeshValidity.h"
#include "QVRSubdivMesh.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

constexpr double kSamePoint = 1e-6;
constexpr short kBorderEdgeTag = 999;

// Border edges are walked in the direction of their one face.
QVRDylVertex* Tail(const QVRDylEdge* e) { return e->GetStartVertex(e->GetFirstFace()); }
QVRDylVertex* Head(const QVRDylEdge* e) { return e->GetEndVertex(e->GetFirstFace()); }

std::vector<QVRDylEdge*> FreeEdges(QVRDylMesh* mesh) {
  std::vector<QVRDylEdge*> free;
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  for (QVRDylEdge* e : edges ? edges->Vector() : std::vector<QVRDylEdge*>())
    if (e && e->GetNbFaces() == 1) free.push_back(e);
  return free;
}

double SquareDistance(const QVRTqmMeshRegionsConnexity* connexity, const QVRTqmMeshRegionBoundary* b,
                      const QVRMathPoint& p) {
  double xyz[3] = {p.x(), p.y(), p.z()};
  return QVRTqmMeshRegionsConnexityServices::GetSquareDistanceTo(const_cast<QVRTqmMeshRegionsConnexity*>(connexity),
                                                                 b, xyz);
}

// An edge between two vertices at one place, left where a boundary end point met a vertex of
// the other side's row, is collapsed: its ends become one vertex. Returns the count.
int CollapseZeroLengthEdges(QVRDylMesh* mesh) {
  int collapsed = 0;
  for (bool again = true; again;) {
    again = false;
    QVRListPtrQVRDylEdge* edges = nullptr;
    mesh->GetEdges(edges);
    for (int i = 1; edges && i <= edges->Size(); ++i) {
      const QVRDylEdge* e = (*edges)[i];
      if (!e || e->IsRemoved() || !e->GetStartVertex() || !e->GetEndVertex()) continue;
      if (e->GetStartVertex()->GetPoint().SquareDistanceTo(e->GetEndVertex()->GetPoint()) >
          QVRDylMesh::kMinEdgeLength * QVRDylMesh::kMinEdgeLength)
        continue;
      if (mesh->CollapseEdge(i, 0) == 0) {
        ++collapsed;
        again = true;
        break;
      }
    }
  }
  return collapsed;
}

// The vertices of a chain of border edges in walking order (a closed loop without its repeated
// first vertex), the list read forwards or backwards; empty when the edges do not follow each
// other.
std::vector<QVRDylVertex*> ChainVertices(const QVRListPtrQVRDylEdge& chain, bool closed) {
  for (bool reversed : {false, true}) {
    std::vector<QVRDylEdge*> edges = chain.Vector();
    if (reversed) std::reverse(edges.begin(), edges.end());
    std::vector<QVRDylVertex*> vertices;
    bool follows = true;
    for (const QVRDylEdge* e : edges) {
      if (!e || !Tail(e) || !Head(e)) return {};
      if (!vertices.empty() && vertices.back() != Tail(e)) {
        follows = false;
        break;
      }
      if (vertices.empty()) vertices.push_back(Tail(e));
      vertices.push_back(Head(e));
    }
    if (!follows) continue;
    if (closed) {
      if (vertices.size() < 2 || vertices.front() != vertices.back()) continue;
      vertices.pop_back();
    }
    return vertices;
  }
  return {};
}

// Cumulative lengths along a polyline of vertices (closed: the last entry closes the loop).
std::vector<double> ArcLengths(const std::vector<QVRDylVertex*>& v, bool closed) {
  std::vector<double> s(1, 0.0);
  const size_t n = v.size();
  for (size_t i = 1; i < n + (closed ? 1 : 0); ++i)
    s.push_back(s.back() + v[i - 1]->GetPoint().DistanceTo(v[i % n]->GetPoint()));
  return s;
}

// The point at arc length t along the polyline of `points` with lengths `s`.
QVRMathPoint PointAt(const std::vector<QVRMathPoint>& points, const std::vector<double>& s, double t) {
  const size_t n = points.size();
  for (size_t i = 1; i < s.size(); ++i) {
    if (t > s[i] && i + 1 < s.size()) continue;
    const double span = s[i] - s[i - 1];
    const double u = span > 0.0 ? std::clamp((t - s[i - 1]) / span, 0.0, 1.0) : 0.0;
    const QVRMathPoint& p = points[i - 1];
    const QVRMathPoint& q = points[i % n];
    return QVRMathPoint(p.x() + (q.x() - p.x()) * u, p.y() + (q.y() - p.y()) * u, p.z() + (q.z() - p.z()) * u);
  }
  return points.front();
}

// The vertices of `b` reordered to run the way of `a` and, for a loop, from the vertex nearest
// to a's first one. Both rows come in the walking order of their faces, and the two sides of a
// boundary run opposite ways round their faces, so a loop is read backwards; open rows go by
// their ends.
std::vector<QVRDylVertex*> FacingOrder(const std::vector<QVRDylVertex*>& a, const std::vector<QVRDylVertex*>& b,
                                       bool closed) {
  auto d2 = [](const QVRDylVertex* u, const QVRDylVertex* v) { return u->GetPoint().SquareDistanceTo(v->GetPoint()); };
  const size_t n = b.size();
  std::vector<QVRDylVertex*> forward(n), backward(n);
  if (!closed) {
    for (size_t i = 0; i < n; ++i) forward[i] = b[i], backward[i] = b[n - 1 - i];
    const bool keep = d2(a.front(), b.front()) + d2(a.back(), b.back()) <= d2(a.front(), b.back()) + d2(a.back(), b.front());
    return keep ? forward : backward;
  }
  size_t shift = 0;
  for (size_t k = 1; k < n; ++k)
    if (d2(a[0], b[k]) < d2(a[0], b[shift])) shift = k;
  for (size_t i = 0; i < n; ++i) backward[i] = b[(shift + n - i) % n];
  return backward;
}

// A side's row of vertices with the places they had before the alignment.
struct Row {
  std::vector<QVRDylVertex*> vertices;
  std::vector<QVRMathPoint> points;
  bool closed = false;

  Row(const std::vector<QVRDylVertex*>& v, bool isClosed) : vertices(v), closed(isClosed) {
    for (const QVRDylVertex* u : v) points.push_back(u->GetPoint());
  }
  // The point of the old row nearest to x.
  QVRMathPoint Nearest(const QVRMathPoint& x) const {
    QVRMathPoint best = points.front();
    const size_t n = points.size();
    for (size_t i = 0; i + (closed ? 0 : 1) < n; ++i) {
      const QVRMathPoint& p = points[i];
      const QVRMathVector d = points[(i + 1) % n] - p;
      const double len = d.SquareNorm();
      const QVRMathPoint foot = p + d * (len > 0.0 ? std::clamp((x - p).Dot(d) / len, 0.0, 1.0) : 0.0);
      if (foot.SquareDistanceTo(x) < best.SquareDistanceTo(x)) best = foot;
    }
    return best;
  }
  // The arc length along the old row of its point nearest to x.
  double Along(const QVRMathPoint& x) const {
    double best = 1e300, at = 0.0, along = 0.0;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
      const QVRMathVector d = points[i + 1] - points[i];
      const double len = d.SquareNorm();
      const double u = len > 0.0 ? std::clamp((x - points[i]).Dot(d) / len, 0.0, 1.0) : 0.0;
      const double dist = (points[i] + d * u).SquareDistanceTo(x);
      if (dist < best) best = dist, at = along + u * std::sqrt(len);
      along += std::sqrt(len);
    }
    return at;
  }
};

// The faces round `v` that cross themselves.
int CrossedAround(const QVRDylVertex* v) {
  QVRListPtrQVRDylFace* around = nullptr;
  const_cast<QVRDylVertex*>(v)->GetIncidentFaces(around);
  int crossed = 0;
  for (const QVRDylFace* f : around ? around->Vector() : std::vector<QVRDylFace*>())
    crossed += QVRMeshValidity::CrossesItself(f);
  return crossed;
}

// Vertex i of `row` moved to face the other side, with vertex `with` of `withRow` moved with it
// (or none), and the folds round them before the move (faces folded over each other, and with
// `crossings` faces crossing themselves).
struct Move {
  const Row* row;
  size_t i;
  const Row* withRow;
  size_t with;
  bool crossings;
  int folds;

  QVRDylVertex* Vertex() const { return row->vertices[i]; }
  int Folds() const {
    const auto folds = [this](const QVRDylVertex* v) {
      return QVRJoxBasicJoinMeshesOperator::FoldsAround(v) + (crossings ? CrossedAround(v) : 0);
    };
    return folds(Vertex()) + (withRow ? folds(withRow->vertices[with]) : 0);
  }
  bool Moved() const { return !(Vertex()->GetPoint() == row->points[i]); }
  void Undo() const {
    Vertex()->SetPoint(row->points[i]);
    if (withRow) withRow->vertices[with]->SetPoint(withRow->points[with]);
  }
};

// Moves round which more faces fold over than before (a thin face along the border, its border
// corner taken across its inner ones) are taken back: a vertex moved alone goes to the place of
// its own row nearest its target, for the weld to pair within reach or insert, else back where it
// was; a pair goes back together. Returns the number of moves left.
int Settle(const std::vector<Move>& moves) {
  for (bool again = true; again;) {
    again = false;
    for (const Move& m : moves) {
      if (!m.Moved() || m.Folds() <= m.folds) continue;
      again = true;
      if (!m.withRow) {
        m.Vertex()->SetPoint(m.row->Nearest(m.Vertex()->GetPoint()));
        if (m.Moved() && m.Folds() <= m.folds) continue;
      }
      m.Undo();
    }
  }
  return static_cast<int>(std::count_if(moves.begin(), moves.end(), [](const Move& m) { return m.Moved(); }));
}

// The two sides of one boundary, seen as rows of vertices along the same curve, are made to face
// each other so that the weld pairs them and inserts only what one side has more. With as many
// vertices on both sides, the i-th ones face each other and both move, along the first side's
// row, to the mean of their relative arc lengths; rows whose i-th vertices lie more than half
// the length apart (one side's vertices crowded at one end) do not face each other and are left
// to the weld. Otherwise every vertex of the shorter row is paired, in order, with the vertex of
// the longer row nearest in relative arc length (for open rows of lengths more than a fifth apart,
// the relative arc length of its nearest point along the longer row) and moved onto it; the longer
// row stays. Moves that fold faces over (with `crossings`, or leave a face crossing itself) are
// taken back (Settle). Open rows whose ends do not meet are left as they are. Returns the number
// of vertices moved.
int AlignSides(const QVRListPtrQVRDylEdge& first, const QVRListPtrQVRDylEdge& second, bool closed, bool crossings) {
  if (first.IsEmpty() || second.IsEmpty()) return 0;
  const std::vector<QVRDylVertex*> a = ChainVertices(first, closed);
  const std::vector<QVRDylVertex*> c = ChainVertices(second, closed);
  if (a.size() < 2 || c.size() < 2) return 0;
  const std::vector<QVRDylVertex*> b = FacingOrder(a, c, closed);
  const std::vector<double> sa = ArcLengths(a, closed), sb = ArcLengths(b, closed);
  if (sa.back() <= 0.0 || sb.back() <= 0.0) return 0;
  double shortest = sa.back();
  for (const std::vector<double>* s : {&sa, &sb})
    for (size_t i = 1; i < s->size(); ++i) shortest = std::min(shortest, (*s)[i] - (*s)[i - 1]);
  const double near = 0.0625 * shortest * shortest;
  if (!closed && (a.front()->GetPoint().SquareDistanceTo(b.front()->GetPoint()) > near ||
                  a.back()->GetPoint().SquareDistanceTo(b.back()->GetPoint()) > near))
    return 0;
  // Open rows keep their ends, which are the boundary's end points.
  const size_t from = closed ? 0 : 1;
  const Row rowA(a, closed), rowB(b, closed);
  std::vector<Move> moves;
  auto record = [&](const Row& row, size_t i, const Row* withRow) {
    moves.push_back({&row, i, withRow, i, crossings, 0});
    moves.back().folds = moves.back().Folds();
  };
  if (a.size() == b.size()) {
    const size_t n = a.size();
    for (size_t i = 0; i < n; ++i)
      if (std::abs(sa[i] / sa.back() - sb[i] / sb.back()) > 0.5) return 0;
    for (size_t i = from; i + from < n; ++i) record(rowA, i, b[i] != a[i] ? &rowB : nullptr);
    for (size_t i = from; i + from < n; ++i) {
      const QVRMathPoint p = PointAt(rowA.points, sa, 0.5 * (sa[i] + sb[i] * sa.back() / sb.back()));
      a[i]->SetPoint(p);
      if (b[i] != a[i]) b[i]->SetPoint(p);
    }
    return Settle(moves);
  }
  const bool aShorter = a.size() < b.size();
  const std::vector<QVRDylVertex*>& shorter = aShorter ? a : b;
  const std::vector<QVRDylVertex*>& longer = aShorter ? b : a;
  const std::vector<double>& ss = aShorter ? sa : sb;
  const std::vector<double>& sl = aShorter ? sb : sa;
  const size_t m = shorter.size(), n = longer.size();
  std::vector<std::pair<QVRDylVertex*, QVRMathPoint>> targets;
  // Open rows of lengths more than a fifth apart do not sample one curve alike (one leaves the
  // boundary somewhere): a vertex goes by where its nearest point lies along the longer row.
  const bool apart = !closed && std::max(ss.back(), sl.back()) > 1.2 * std::min(ss.back(), sl.back());
  const Row& rowL = aShorter ? rowB : rowA;
  size_t previous = 0;
  for (size_t i = from; i + from < m; ++i) {
    const double u = apart ? rowL.Along(shorter[i]->GetPoint()) / sl.back() : ss[i] / ss.back();
    // Room is left for the vertices still to pair; a loop's first vertices face each other.
    size_t best = i == 0 ? 0 : previous + 1;
    const size_t last = n - (m - i);
    for (size_t j = best; j <= last; ++j)
      if (std::abs(sl[j] / sl.back() - u) < std::abs(sl[best] / sl.back() - u)) best = j;
    previous = best;
    if (shorter[i] == longer[best]) continue;
    record(aShorter ? rowA : rowB, i, nullptr);
    targets.emplace_back(shorter[i], longer[best]->GetPoint());
  }
  for (const auto& [v, p] : targets) v->SetPoint(p);
  return Settle(moves);
}

QVRMathPoint Midpoint(const QVRDylEdge* e) {
  const QVRMathPoint& a = e->GetStartVertex()->GetPoint();
  const QVRMathPoint& b = e->GetEndVertex()->GetPoint();
  return QVRMathPoint((a.x() + b.x()) / 2, (a.y() + b.y()) / 2, (a.z() + b.z()) / 2);
}

}  // namespace

QVRDylDiag QVRTqmAdvP2QMeshGenerator::ComputeInsertionPoints(QVRFyrPolygon* polygon,
                                                             const QVRTqmMeshRegionBoundary** boundaries, int n,
                                                             QVRListPtrQVRTqmP2QFlowInsertionPoint& points) {
  points.RemoveAll();
  if (!polygon || !boundaries) return QVRDylDiag_MissingArgument;
  std::vector<QVRMathPoint> ends;
  if (!EndPoints(boundaries, n, ends)) return QVRDylDiag_NoMemory;
  for (const QVRMathPoint& p : ends) {
    double xyz[3] = {p.x(), p.y(), p.z()};
    for (QVRTqmTypeOfFlow type : {QVRTqmIsoFlow, QVRTqmGradientFlow})
      if (QVRTqmP2QFlowInsertionPoint* point = QVRTqmCreateP2QFlowInsertionPoint(xyz, type)) points.Append(point);
  }
  return QVRDylDiag_OK;
}

void QVRTqmAdvP2QMeshGenerator::RemoveInsertionPoints(QVRListPtrQVRTqmP2QFlowInsertionPoint& points) {
  for (QVRTqmP2QFlowInsertionPoint* p : points.Vector())
    if (p) p->Release();
  points.RemoveAll();
}

QVRDylDiag QVRTqmAdvP2QMeshGenerator::CheckInsertionPointsAndVertices(QVRDylMesh* mesh,
                                                                      QVRListPtrQVRTqmP2QFlowInsertionPoint& points) {
  std::vector<const double*> positions;
  for (QVRTqmP2QFlowInsertionPoint* p : points.Vector()) positions.push_back(p ? p->GetCoordinates() : nullptr);
  return CheckPointsHaveVertices(mesh, positions);
}

QVRDylDiag QVRTqmAdvP2QMeshGenerator::CheckInsertionPointsAndVerticesQhn(QVRDylMesh* mesh,
                                                                         QVRListPtrQVRTqmP2QFlowImposedPoint& points) {
  std::vector<const double*> positions;
  for (QVRTqmP2QFlowImposedPoint* p : points.Vector()) positions.push_back(p ? p->GetCoordinates() : nullptr);
  return CheckPointsHaveVertices(mesh, positions);
}

QVRDylDiag QVRTqmAdvP2QMeshGenerator::CheckPointsHaveVertices(QVRDylMesh* mesh,
                                                              const std::vector<const double*>& points) {
  if (!mesh) return QVRDylDiag_MissingMesh;
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  out << "--> Check des associations Vertex/Points d'insertion: ";
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  if (!vertices) return QVRDylDiag_MissingList;
  for (const double* c : points) {
    if (!c) return QVRDylDiag_NoMemory;
    const QVRMathPoint p(c[0], c[1], c[2]);
    bool matched = false;
    for (QVRDylVertex* v : vertices->Vector()) {
      if (!v) return QVRDylDiag_MissingVertex;
      matched = matched || v->GetPoint().SquareDistanceTo(p) < kSamePoint;
    }
    if (!matched) {
      out << "@@@@@ Erreur: Aucun vertex ne correspond à un point d'insertion\n";
      return QVRDylDiag_OperationFailed;
    }
  }
  out << "OK\n";
  return QVRDylDiag_OK;
}

void QVRTqmAdvP2QMeshGenerator::RemoveEdgesList(QVRRawCollPV& chains) {
  for (void* c : chains.Vector()) delete static_cast<QVRListPtrQVRDylEdge*>(c);
  chains.RemoveAll();
}

void QVRTqmAdvP2QMeshGenerator::ClearFinalMesh() {
  for (QVRListPtrQVRDylEdge*& chain : m_boundaryEdges) delete chain;
  m_boundaryEdges.clear();
  m_finalMesh.Reset();
}

QVRDylDiag QVRTqmAdvP2QMeshGenerator::MapDylEdgesOnBoundary(QVRDylMesh* mesh,
                                                            const QVRTqmMeshRegionBoundary** boundaries, int n,
                                                            QVRRawCollPV& openBoundaries, QVRRawCollPV& openChains,
                                                            QVRRawCollPV& closedBoundaries, QVRRawCollPV& closedLoops) {
  openBoundaries.RemoveAll();
  openChains.RemoveAll();
  closedBoundaries.RemoveAll();
  closedLoops.RemoveAll();
  if (!boundaries) return QVRDylDiag_MissingArgument;
  if (!mesh) return QVRDylDiag_MissingMesh;
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  out << "Etape d'identification des frontières sur le base mesh: " << n << " frontières à identifier\n";
  const std::vector<QVRDylEdge*> free = FreeEdges(mesh);
  std::vector<const QVRTqmMeshRegionBoundary*> open, closed;
  for (int i = 0; i < n; ++i) {
    if (!boundaries[i]) return QVRDylDiag_NoMemory;
    (boundaries[i]->IsClosed() ? closed : open).push_back(boundaries[i]);
  }
  // End points and the border vertex on each.
  std::vector<int> endNumbers;
  for (const QVRTqmMeshRegionBoundary* b : open) {
    int first = -1, second = -1;
    b->GetBoundaryVertices(first, second);
    for (int p : {first, second})
      if (std::find(endNumbers.begin(), endNumbers.end(), p) == endNumbers.end()) endNumbers.push_back(p);
  }
  std::unordered_map<const QVRDylVertex*, int> endOfVertex;
  std::vector<QVRDylVertex*> endVertices;
  for (int p : endNumbers) {
    QVRMathPoint position;
    m_polygon->GetVertexCoordinates(m_polygon->GetVertexOfPoint(p), position);
    QVRDylVertex* nearest = nullptr;
    for (QVRDylEdge* e : free)
      if (!nearest || Tail(e)->GetPoint().SquareDistanceTo(position) < nearest->GetPoint().SquareDistanceTo(position))
        nearest = Tail(e);
    if (!nearest) return QVRDylDiag_MissingVertex;
    endOfVertex[nearest] = p;
    endVertices.push_back(nearest);
  }
  std::unordered_map<const QVRDylVertex*, QVRDylEdge*> leaving;
  for (QVRDylEdge* e : free) leaving[Tail(e)] = e;
  // Open chains: from every end vertex along the border to the next end vertex.
  std::vector<bool> inChain(free.size(), false);
  std::unordered_map<const QVRDylEdge*, size_t> rank;
  for (size_t i = 0; i < free.size(); ++i) rank[free[i]] = i;
  size_t found = 0;
  for (QVRDylVertex* start : endVertices) {
    auto* chain = new QVRListPtrQVRDylEdge();
    openChains.Append(chain);
    QVRDylVertex* v = start;
    do {
      auto e = leaving.find(v);
      if (e == leaving.end()) return QVRDylDiag_NullEdge;
      if (inChain[rank[e->second]]) {
        out << "@@@@@ Pb dans QVRTqmAdvP2QMeshGenerator::MapDylEdgesOnBoundary(...), Risque de boucle infinie\n";
        return QVRDylDiag_OperationFailed;
      }
      inChain[rank[e->second]] = true;
      chain->Append(e->second);
      ++found;
      v = Head(e->second);
    } while (!endOfVertex.count(v));
  }
  out << "Nbre de liste d'edges ouvertes: " << openChains.Size() << "\n";
  // Closed loops: the border edges left, walked round from the first one left. The start edge
  // leaves the set even when it only leads into the loop, so that every pass shrinks it.
  std::vector<QVRDylEdge*> remaining;
  for (size_t i = 0; i < free.size(); ++i)
    if (!inChain[i]) remaining.push_back(free[i]);
  while (!remaining.empty()) {
    auto* loop = new QVRListPtrQVRDylEdge();
    closedLoops.Append(loop);
    const QVRDylDiag walked = ComputeLoopOfFreeEdges(remaining.front(), *loop);
    if (walked != QVRDylDiag_OK) return walked;
    const QVRDylEdge* start = remaining.front();
    remaining.erase(std::remove_if(remaining.begin(), remaining.end(),
                                   [&](const QVRDylEdge* e) { return e == start || loop->Locate(e) != 0; }),
                    remaining.end());
    found += static_cast<size_t>(loop->Size());
  }
  out << "Nbre de liste d'edges fermées: " << closedLoops.Size() << "\n";
  if (found != free.size()) {
    out << "????????? Petit pb dans l'identification des frontières: " << found << " edges identifiées sur "
        << free.size() << "\n";
    return QVRDylDiag_OperationFailed;
  }
  out << "Nbre de frontières ouvertes: " << open.size() << "\n"
      << "Nbre de frontières fermées: " << closed.size() << "\n";
  if (openChains.Size() != static_cast<int>(open.size()) || closedLoops.Size() != static_cast<int>(closed.size())) {
    out << "@@@@ Erreur: pb de détection\n";
    return QVRDylDiag_OperationFailed;
  }
  // Each chain goes to the unused open boundary between the same end points; two such are told
  // apart by their distance to a point of the chain.
  std::vector<bool> used(open.size(), false);
  for (int i = 1; i <= openChains.Size(); ++i) {
    auto* chain = static_cast<QVRListPtrQVRDylEdge*>(openChains[i]);
    const int p = endOfVertex[Tail((*chain)[1])], q = endOfVertex[Head((*chain)[chain->Size()])];
    const QVRMathPoint probe = chain->Size() == 1 ? Midpoint((*chain)[1]) : Head((*chain)[1])->GetPoint();
    int best = -1;
    double nearest = 0.0;
    for (size_t k = 0; k < open.size(); ++k) {
      int first = -1, second = -1;
      open[k]->GetBoundaryVertices(first, second);
      if (used[k] || !((first == p && second == q) || (first == q && second == p))) continue;
      const double d = SquareDistance(m_connexity.Get(), open[k], probe);
      if (best < 0 || d < nearest) best = static_cast<int>(k), nearest = d;
    }
    if (best < 0) {
      out << "@@@@ Erreur: la liste d'edges ouverte #" << i << " (" << chain->Size() << " edges, du point " << p
          << " au point " << q << ") ne correspond à aucune frontière libre\n";
      return QVRDylDiag_CellNotFound;
    }
    used[static_cast<size_t>(best)] = true;
    openBoundaries.Append(const_cast<QVRTqmMeshRegionBoundary*>(open[static_cast<size_t>(best)]));
  }
  std::vector<bool> usedClosed(closed.size(), false);
  for (void* c : closedLoops.Vector()) {
    const QVRMathPoint probe = Midpoint((*static_cast<QVRListPtrQVRDylEdge*>(c))[1]);
    int best = -1;
    double nearest = 0.0;
    for (size_t k = 0; k < closed.size(); ++k) {
      const double d = SquareDistance(m_connexity.Get(), closed[k], probe);
      if (!usedClosed[k] && (best < 0 || d < nearest)) best = static_cast<int>(k), nearest = d;
    }
    if (best < 0) return QVRDylDiag_OperationFailed;
    usedClosed[static_cast<size_t>(best)] = true;
    closedBoundaries.Append(const_cast<QVRTqmMeshRegionBoundary*>(closed[static_cast<size_t>(best)]));
  }
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmAdvP2QMeshGenerator::RunAdvancedAddFacesInFinalMesh(QVRDylMesh* mesh, QVRRawCollPV& openBoundaries,
                                                                     QVRRawCollPV& openChains,
                                                                     QVRRawCollPV& closedBoundaries,
                                                                     QVRRawCollPV& closedLoops) {
  if (!mesh || !m_finalMesh) return QVRDylDiag_MissingMesh;
  QVRListPtrQVRDylFace* faces = nullptr;
  mesh->GetFaces(faces);
  if (!faces) return QVRDylDiag_MissingList;
  QVRListPtrQVRDylVertex fromVertices, toVertices;
  QVRListPtrQVRDylEdge fromEdges, toEdges;
  if (const QVRDylDiag added = m_finalMesh->AdvancedAddFaces(*faces, 2, fromVertices, toVertices, fromEdges, toEdges))
    return added;
  std::unordered_map<const QVRDylEdge*, QVRDylEdge*> edges;
  for (int i = 1; i <= fromEdges.Size(); ++i) edges[fromEdges[i]] = toEdges[i];
  // The chains now name final-mesh edges and belong to the generator.
  for (auto [boundaryList, chains] : {std::pair{&openBoundaries, &openChains}, std::pair{&closedBoundaries, &closedLoops}}) {
    for (int i = 1; i <= chains->Size(); ++i) {
      auto* chain = static_cast<QVRListPtrQVRDylEdge*>((*chains)[i]);
      const auto* boundary = static_cast<const QVRTqmMeshRegionBoundary*>((*boundaryList)[i]);
      if (!boundary) return QVRDylDiag_NoMemory;
      if (!chain) return QVRDylDiag_MissingList;
      for (QVRDylEdge*& e : chain->Vector()) {
        auto copy = edges.find(e);
        if (copy == edges.end()) return QVRDylDiag_CellNotFound;
        e = copy->second;
      }
      const int index = boundary->GetIndex();
      if (index < 1 || index > m_nbBoundaries) return QVRDylDiag_CellNotFound;
      QVRListPtrQVRDylEdge*& slot = m_boundaryEdges[2 * static_cast<size_t>(index) - 2];
      (slot ? m_boundaryEdges[2 * static_cast<size_t>(index) - 1] : slot) = chain;
      (*chains)[i] = nullptr;
    }
    chains->RemoveAll();
  }
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmAdvP2QMeshGenerator::RunMergeBetweenSubmeshes() {
  if (!m_finalMesh) return QVRDylDiag_NoMesh;
  if (!m_connexity) return QVRDylDiag_NoMemory;
  QVRPWXOutput& out = QVRTqmSegmentationAlwaysOut();
  // A weld removes and makes edges, and the cells of removed edges may be reused: the chains are
  // kept as pairs of vertices (welds make no vertex) and found again before each weld, through the
  // vertices that replaced merged-away ones.
  std::vector<std::vector<std::pair<QVRDylVertex*, QVRDylVertex*>>> pairs(m_boundaryEdges.size());
  for (size_t slot = 0; slot < m_boundaryEdges.size(); ++slot)
    if (m_boundaryEdges[slot])
      for (QVRDylEdge* e : m_boundaryEdges[slot]->Vector()) pairs[slot].emplace_back(Tail(e), Head(e));
  std::unordered_map<const QVRDylVertex*, QVRDylVertex*> replaced;
  auto current = [&](QVRDylVertex* v) {
    for (auto f = replaced.find(v); f != replaced.end(); f = replaced.find(v)) v = f->second;
    return v;
  };
  auto resolve = [&](size_t slot) {
    for (size_t k = 0; k < pairs[slot].size(); ++k) {
      QVRDylVertex* a = current(pairs[slot][k].first);
      QVRDylVertex* b = current(pairs[slot][k].second);
      QVRDylEdge* e = m_finalMesh->FindEdge(a, b);
      (*m_boundaryEdges[slot])[static_cast<int>(k) + 1] = e ? e : m_finalMesh->FindEdge(b, a);
    }
  };
  for (int j = 1; j <= m_nbBoundaries; ++j) {
    const QVRTqmMeshRegionBoundary* boundary = m_connexity->GetBoundary(j);
    if (!boundary) return QVRDylDiag_NoMemory;
    if (boundary->GetIndex() != j) {
      out << "@@@@ Erreur: pb dans QVRTqmMeshRegionConnexity::GetBoundary(const int iIndex) const;\n";
      return QVRDylDiag_CellNotFound;
    }
    QVRListPtrQVRDylEdge* first = m_boundaryEdges[2 * static_cast<size_t>(j) - 2];
    QVRListPtrQVRDylEdge* second = m_boundaryEdges[2 * static_cast<size_t>(j) - 1];
    if (!first) return QVRDylDiag_MissingList;
    if (!second) continue;
    resolve(2 * static_cast<size_t>(j) - 2);
    resolve(2 * static_cast<size_t>(j) - 1);
    out << "Merge de la frontière " << (boundary->IsClosed() ? "fermée" : "ouverte") << " #" << j << "\n";
    // Both sides found again on the same inner edges: the welds of the boundaries around it have
    // already joined this one (a one-edge boundary whose two ends were merged).
    const bool joined = first->Vector() == second->Vector() &&
                        std::all_of(first->Vector().begin(), first->Vector().end(),
                                    [](const QVRDylEdge* e) { return e && e->GetNbFaces() == 2; });
    if (joined) continue;
    if (const int moved = AlignSides(*first, *second, boundary->IsClosed() != 0, m_heldLoops && m_heldRings))
      out << "Vertex alignés sur l'autre côté: " << moved << "\n";
    QVRJoxBasicJoinMeshesOperator join;
    join.SetInsertVerticesMode();
    join.SetIgnoreInvalidConnexityError();
    join.SetJustMergeWhenSymmetric();
    join.SetEnableVerticesResampling();
    if (boundary->IsClosed()) {
      join.SetBoundaries(m_finalMesh.Get(), *first, *second);
    } else {
      if (first->IsEmpty() || second->IsEmpty() || !(*first)[1] || !(*second)[1] || !(*first)[first->Size()] ||
          !(*second)[second->Size()])
        return QVRDylDiag_NullEdge;
      join.SetBoundaries(m_finalMesh.Get(), Tail((*first)[1]), *first, Head((*first)[first->Size()]), Tail((*second)[1]),
                         *second, Head((*second)[second->Size()]));
    }
    const QVRDylDiag diag = join.Run();
    if (diag != QVRDylDiag_OK) {
      out << "@@@@ Erreur dans QVRJoxBasicJoinMeshesOperator::Run(), Diag is " << ToString(diag) << "\n";
      return diag;
    }
    for (const auto& [gone, kept] : join.GetReplacedVertices()) replaced[gone] = kept;
  }
  // A corner of one side welded into the middle of a row of the other keeps the two boundary
  // edges only: that inner vertex of valence two is taken out, its two edges joined into one.
  if (m_finalMesh->Check() == QVRDylDiag_OK &&
      m_finalMesh->CheckValidity() == QVRDylDiag_InvalidValenceTwoVertex) {
    std::unique_ptr<QVRJoxFixInternalValence2Operator> repair(
        QVRJoxCreateFixInternalValence2Operator(m_finalMesh.Get(), nullptr));
    if (!repair) return QVRDylDiag_NoMemory;
    repair->Run();
    out << "Vertex de valence 2 retirés après la soudure: " << repair->GetNbRemovedVertices() << "\n";
  }
  if (const int collapsed = CollapseZeroLengthEdges(m_finalMesh.Get()))
    out << "Edges de longueur nulle contractés après la soudure: " << collapsed << "\n";
  if (const QVRDylDiag d = m_finalMesh->Check()) return d;
  if (const QVRDylDiag d = m_finalMesh->CheckValidity()) return d;
  // A joined mesh is handed out only when it is valid: no pinched vertex, non-manifold edge,
  // repeated corner, zero-area face or folded pair of faces.
  const QVRMeshValidity report(m_finalMesh.Get());
  if (!report.IsValid()) {
    out << "@@@@ Erreur: le base mesh joint n'est pas valide: " << report.Failure() << "\n";
    return QVRDylDiag_OperationFailed;
  }
  // A closed mesh whose joined base mesh keeps border edges was not joined everywhere.
  if (m_polygon->IsClosed213() && !m_finalMesh->IsClosed()) {
    out << "@@@@ Erreur: the joined base mesh of a closed mesh has border edges\n";
    return QVRDylDiag_OpenEdgeChain;
  }
  m_resultSurface = m_protectedFactory ? m_protectedFactory->CreateSubdivMesh(m_finalMesh.Get()) : nullptr;
  if (!m_resultSurface) return QVRDylDiag_SubdivMeshNotCreated;
  out << "\n\n~~~~~~~~~~ Tag du QVRSubdivMesh résultat: " << m_resultSurface->GetTag() << " ~~~~~~~~~~\n\n";
  return QVRDylDiag_OK;
}

QVRDylDiag QVRTqmAdvP2QMeshGenerator::ComputeLoopOfFreeEdges(QVRDylEdge* start, QVRListPtrQVRDylEdge& loop) {
  if (!start) return QVRDylDiag_NullEdge;
  loop.RemoveAll();
  QVRDylVertex* a = start->GetStartVertex();
  QVRDylVertex* b = start->GetEndVertex();
  if (!a || !b) return QVRDylDiag_MissingVertex;
  if (a == b) {
    loop.Append(start);
    return QVRDylDiag_OK;
  }
  std::vector<QVRDylEdge*> walk{start};
  std::vector<QVRDylVertex*> visited{a};
  QVRDylEdge* e = start;
  for (QVRDylVertex* v = b;;) {
    visited.push_back(v);
    QVRListPtrQVRDylEdge* around = nullptr;
    v->GetEdges(around);
    if (!around) return QVRDylDiag_MissingList;
    const int n = around->Size();
    const int k = around->Locate(e);
    if (k == 0) return QVRDylDiag_BorderWalkBlocked;
    // The tagged edge before the one we came by in the fan, else the one after it.
    QVRDylEdge* next = (*around)[(k - 2 + n) % n + 1];
    if (!next) return QVRDylDiag_NullEdge;
    if (next->GetTag() != kBorderEdgeTag) next = (*around)[k % n + 1];
    if (!next) return QVRDylDiag_NullEdge;
    if (next->GetTag() != kBorderEdgeTag) return QVRDylDiag_BorderWalkBlocked;
    walk.push_back(next);
    QVRDylVertex* w = next->GetStartVertex() == v ? next->GetEndVertex() : next->GetStartVertex();
    if (!w) return QVRDylDiag_MissingVertex;
    const auto seen = std::find(visited.begin(), visited.end(), w);
    if (seen != visited.end()) {
      for (size_t i = static_cast<size_t>(seen - visited.begin()); i < walk.size(); ++i) loop.Append(walk[i]);
      return QVRDylDiag_OK;
    }
    v = w;
    e = next;
  }
}

double QVRTqmAdvP2QMeshGenerator::GetLength(QVRFyrPolygon* polygon, QVRTqmP2QConstraint* constraint) const {
  if (!polygon || !constraint) return -1.0;
  const QVRRawCollint* vertices = nullptr;
  constraint->GetVerticesNum(vertices);
  if (!vertices) return -1.0;
  if (vertices->Size() < 2) return 0.0;
  std::vector<QVRMathPoint> points;
  for (int v : vertices->Vector()) {
    QVRMathPoint p;
    polygon->GetVertexCoordinates(v, p);
    points.push_back(p);
  }
  if (constraint->IsClosed()) points.push_back(points.front());
  double length = 0.0;
  for (size_t i = 1; i < points.size(); ++i) length += (points[i] - points[i - 1]).Norm();
  return length;
}

int QVRTqmAdvP2QMeshGenerator::CheckAssociations(QVRRawCollPV*, QVRRawCollPV*) { return 0; }

int QVRTqmAdvP2QMeshGenerator::GenerateFileNameTemplate() { return 0; }

int QVRTqmAdvP2QMeshGenerator::RunDebugSaveConstraints(QVRFyrPolygon*, QVRListPtrQVRTqmP2QConstraint*,
                                                       QVRListPtrQVRTqmP2QFlowInsertionPoint*, double, double) {
  return 0;
}

int QVRTqmAdvP2QMeshGenerator::RunDebugSaveConstraintsQhn(QVRFyrPolygon*, QVRListPtrQVRTqmP2QConstraint*,
                                                          QVRListPtrQVRTqmP2QFlowImposedPoint*, double, double) {
  return 0;
}
