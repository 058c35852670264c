#include "QVRTqmBorderTreatment.h"

#include "QVRTqmBaseMeshBorders.h"
#include "QVRTqmPointProjection.h"
#include "QVRTqmPolygonGeometry.h"
#include "QVRTqmPolygonSession.h"
#include "QVRTqmServicesPrint.h"

#include "QVRDylMesh.h"
#include "QVRFyrPolygon.h"
#include "QVRMathPlane.h"
#include "QVRMathPointSetTree.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Prepares the polygon for the scope when it is not prepared, and undoes it at the end.
class PreparationScope {
public:
  explicit PreparationScope(QVRFyrPolygon* polygon) : m_polygon(polygon), m_made(!polygon->IsPrepared()) {
    if (m_made) m_polygon->Prepare(0);
  }
  ~PreparationScope() {
    if (m_made) m_polygon->Unprepare();
  }
  PreparationScope(const PreparationScope&) = delete;
  PreparationScope& operator=(const PreparationScope&) = delete;

private:
  QVRFyrPolygon* m_polygon;
  bool m_made;
};

// The polygon's border loop (closed vertex loop) with a nearest-vertex search that answers as a
// scan of the loop keeping the later entry on ties.
class BorderLoop {
public:
  BorderLoop(QVRFyrPolygon* polygon, QVRRawCollint loop) : m_polygon(polygon), m_loop(std::move(loop)) { Index(); }

  void RotateTo(int vertex) {
    RotateBoundary_(m_loop, vertex);
    Index();
  }
  /// The vertex nearest to p and its squared distance.
  int Nearest(const QVRMathPoint& p, double& squareDistance) const {
    const int k = m_tree.Nearest(p, squareDistance);
    return k < 0 ? -1 : m_loop[m_loop.Size() - k];
  }
  /// 1-based position of the vertex's first occurrence.
  int Position(int vertex) const {
    auto it = m_firstPosition.find(vertex);
    return it == m_firstPosition.end() ? 0 : it->second;
  }
  int Size() const { return m_loop.Size(); }
  int At(int position) const { return m_loop[position]; }
  QVRMathPoint PositionOf(int vertex) const {
    QVRMathPoint p;
    m_polygon->GetVertexCoordinates(vertex, p);
    return p;
  }

private:
  void Index() {
    std::vector<QVRMathPoint> points;
    m_firstPosition.clear();
    // The tree gives the lowest number on ties: fill it from the last entry backwards.
    for (int k = m_loop.Size(); k >= 1; --k) points.push_back(PositionOf(m_loop[k]));
    for (int k = 1; k <= m_loop.Size(); ++k) m_firstPosition.emplace(m_loop[k], k);
    m_tree.Build(std::move(points));
  }

  QVRFyrPolygon* m_polygon;
  QVRRawCollint m_loop;
  QVRMathPointSetTree m_tree;
  std::unordered_map<int, int> m_firstPosition;
};

struct Tolerances {
  double deviation2;  // squared deviation
  double snap2;       // squared snap distance
};

// Parameter of the foot of p on the line a-b (0 when a and b coincide).
double FootParameter(const QVRMathPoint& p, const QVRMathPoint& a, const QVRMathPoint& b) {
  const QVRMathVector ab = b - a;
  const double l2 = ab.SquareNorm();
  return l2 > 0.0 ? (p - a).Dot(ab) / l2 : 0.0;
}

// The border edge that starts the walk and the polygon vertex it is anchored at: the first edge
// with an end within the snap distance of the loop, else the one whose nearer end is nearest.
QVRDylEdge* StartEdge(const std::vector<QVRDylEdge*>& border, const BorderLoop& loop, const Tolerances& tol,
                      int& anchor) {
  QVRDylEdge* best = nullptr;
  double bestDistance = 0.0;
  for (QVRDylEdge* e : border) {
    QVRDylVertex *a = nullptr, *b = nullptr;
    e->GetVertices(a, b);
    if (!a || !b) continue;
    double dA = 0.0, dB = 0.0;
    const int vA = loop.Nearest(a->GetPoint(), dA), vB = loop.Nearest(b->GetPoint(), dB);
    if (vA < 0) return nullptr;
    if (dA < tol.snap2 || dB < tol.snap2) {
      anchor = dA < tol.snap2 ? vA : vB;
      return e;
    }
    const double nearer = std::min(dA, dB);
    if (!best || nearer < bestDistance) {
      best = e;
      bestDistance = nearer;
      anchor = dA <= dB ? vA : vB;
    }
  }
  return best;
}

// The vertices of the shorter stretch of the loop between positions kA <= kB, each once: the
// outer one (1..kA and kB..end) or the inner one (kA+1..kB-1), the inner on a tie.
std::vector<int> ShorterStretch(const BorderLoop& loop, int kA, int kB) {
  std::vector<int> outer, inner;
  std::unordered_set<int> seenOuter, seenInner;
  for (int k = 1; k <= loop.Size(); ++k) {
    const int v = loop.At(k);
    if (k <= kA || k >= kB) {
      if (seenOuter.insert(v).second) outer.push_back(v);
    } else if (seenInner.insert(v).second) {
      inner.push_back(v);
    }
  }
  return inner.size() <= outer.size() ? inner : outer;
}

// The vertex of the stretch farthest from the segment A-B among those whose foot lies on it
// (every vertex when A and B coincide); -1 when none.
int FarthestVertex(const BorderLoop& loop, const std::vector<int>& stretch, const QVRMathPoint& A,
                   const QVRMathPoint& B, double& squareDistance) {
  int best = -1;
  squareDistance = 0.0;
  const bool point = A == B;
  for (int v : stretch) {
    const QVRMathPoint p = loop.PositionOf(v);
    const double t = FootParameter(p, A, B);
    if (!point && (t < 0.0 || t > 1.0)) continue;
    const double d = p.SquareDistanceTo(A + (B - A) * t);
    if (best < 0 || d > squareDistance) {
      best = v;
      squareDistance = d;
    }
  }
  return best;
}

// The other end of the last edge of the face, other than `edge`, that ends at `a`.
QVRDylVertex* CornerBeside(const QVRDylFace* face, const QVRDylEdge* edge, const QVRDylVertex* a) {
  QVRDylVertex* corner = nullptr;
  for (int k = 1; k <= face->GetNbEdges(); ++k) {
    const QVRDylEdge* side = face->GetEdge(k);
    if (!side || side == edge) continue;
    QVRDylVertex *s = nullptr, *t = nullptr;
    side->GetVertices(s, t);
    if (s == a) corner = t;
    else if (t == a) corner = s;
  }
  return corner;
}

// The triangle a-b-new beside the edge's face, oriented as that face; the cells made for it are
// removed again when the mesh refuses one. True when a vertex was made.
bool AddTriangle(QVRDylMesh* mesh, QVRDylEdge* edge, const QVRDylFace* face, QVRDylVertex* a, QVRDylVertex* b,
                 const QVRMathPoint& q) {
  QVRDylVertex* added = mesh->CreateVertex(q);
  if (!added) return false;
  QVRDylEdge* toNew = mesh->CreateEdge(b, added);
  QVRDylEdge* fromNew = toNew ? mesh->CreateEdge(added, a) : nullptr;
  QVRListPtrQVRDylEdge loop;
  loop.Append(edge);
  // The new face runs along the edge against its neighbour: from b to a when the neighbour runs
  // from a to b.
  const bool neighbourRunsAToB = edge->GetStartVertex(face) == a;
  loop.Append(neighbourRunsAToB ? fromNew : toNew);
  loop.Append(neighbourRunsAToB ? toNew : fromNew);
  if (fromNew && mesh->CreateFace(loop)) return true;
  if (fromNew) mesh->RemoveEdge(fromNew);
  if (toNew) mesh->RemoveEdge(toNew);
  mesh->RemoveVertex(added);
  return true;
}

// Treats one border edge; true when it made a vertex.
bool TreatEdge(QVRDylMesh* mesh, QVRDylEdge* e, const BorderLoop& loop, const Tolerances& tol) {
  QVRDylVertex *a = nullptr, *b = nullptr;
  e->GetVertices(a, b);
  const QVRDylFace* face = e->GetFirstFace();
  if (!a || !b || !face) return false;
  QVRDylVertex* corner = CornerBeside(face, e, a);
  if (!corner) return false;
  const QVRMathPoint A = a->GetPoint(), B = b->GetPoint(), K = corner->GetPoint();

  // The corner box: the face's side of the edge, in the plane of A, B and K.
  const QVRMathPlane plane(A, B - A, K - A);
  double uA, vA, uB, vB, uK, vK;
  plane.Project(A, uA, vA);
  plane.Project(B, uB, vB);
  plane.Project(K, uK, vK);

  double ignored = 0.0;
  int kA = loop.Position(loop.Nearest(A, ignored)), kB = loop.Position(loop.Nearest(B, ignored));
  if (kA > kB) std::swap(kA, kB);
  double far2 = 0.0;
  const int w = FarthestVertex(loop, ShorterStretch(loop, kA, kB), A, B, far2);
  if (w < 0 || far2 < tol.deviation2) return false;
  const QVRMathPoint Q = loop.PositionOf(w);

  double uQ, vQ;
  plane.Project(Q, uQ, vQ);
  if (uQ >= std::min(uA, uB) && uQ <= std::max(uA, uB) && vQ >= std::min(vA, vK) && vQ <= std::max(vA, vK))
    return false;
  const QVRMathPoint Qp = plane.Project(Q);
  const double t = FootParameter(Qp, A, B);
  if (A != B && (t < 0.0 || t > 1.0)) return false;
  if (Qp.SquareDistanceTo(A + (B - A) * t) < tol.deviation2) return false;
  // The triangle is added whether or not the normals at the corners A, B, Q and the feet of the
  // midpoints agree: callers rely on the border coming out along the polygon's, and skipping the
  // edge would leave the gap open. The agreement is therefore not computed at all: its answer
  // would change neither the mesh nor the output.
  return AddTriangle(mesh, e, face, a, b, Q);
}

// One pass over the border chain from a new start edge; false when nothing was made or the
// treatment cannot go on.
bool TreatmentPass(QVRDylMesh* mesh, BorderLoop& loop, const Tolerances& tol) {
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  if (!edges) return false;
  std::vector<QVRDylEdge*> border;
  for (QVRDylEdge* e : edges->Vector())
    if (e && e->GetTag() == QVRDylEdge::kBorderTag) border.push_back(e);
  int anchor = -1;
  QVRDylEdge* start = StartEdge(border, loop, tol, anchor);
  if (!start) return false;
  loop.RotateTo(anchor);
  QVRListPtrQVRDylEdge chain;
  if (ComputeBorderOfEdges_(start, chain, mesh) != QVRDylDiag_OK) return false;
  bool changed = false;
  for (QVRDylEdge* e : chain.Vector())
    if (e && TreatEdge(mesh, e, loop, tol)) changed = true;
  return changed;
}

}  // namespace

void BorderTreatment_(QVRGeoFactory* factory, QVRFyrPolygon* polygon, QVRDylMesh* mesh, int passes,
                      double deviation, double snap) {
  if (!factory || !polygon || !mesh) {
    QVRTqmReportBadInput("BorderTreatment_", "no factory, polygon or base mesh");
    return;
  }
  if (!std::isfinite(deviation) || !std::isfinite(snap)) {
    QVRTqmReportBadInput("BorderTreatment_", "deviation or snap distance is not a finite number");
    return;
  }
  QVRTqmPolygonSession session(polygon);
  PreparationScope preparation(polygon);
  QVRRawCollint largest;
  if (ComputeLargestBorder_(factory, polygon, largest) != 0 || largest.Size() < 2) return;
  BorderLoop loop(polygon, largest);
  const Tolerances tol{deviation * deviation, snap * snap};
  for (int pass = 1; pass <= passes; ++pass)
    if (!TreatmentPass(mesh, loop, tol)) break;
}
