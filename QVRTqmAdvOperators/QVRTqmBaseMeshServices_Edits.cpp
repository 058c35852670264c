// Edge and face edits on base meshes: face merges, triangle pairing, short-edge removal, edge
// loops and vertex smoothing.

#include "QVRTqmBaseMeshServices.h"

#include <cfloat>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "QVRTqmServicesPrint.h"

#include "QVRDylMesh.h"
#include "QVRIPolyMesh.h"
#include "QVRJoxOrdonneEdges.h"
#include "QVRMathConstants.h"

namespace {

constexpr double kChainTolerance = 0.001;

// The sides of `face` across which `other` does not lie, in side order.
void AppendSidesNotShared(const QVRDylFace* face, const QVRDylFace* other, QVRListPtrQVRDylEdge& sides) {
  // A side with no neighbour is kept as well, since null differs from `other`. Two faces that
  // touch along several sides lose each of them, so no inner edge stays in the outline.
  for (int i = 1; i <= face->GetNbEdges(); ++i)
    if (face->GetNeighbourFace(i) != other) sides.Append(face->GetEdge(i));
}

// Whether the chained loop runs its first listed side of `face` the way `face` does.
bool RunsLikeFace(const QVRListPtrQVRDylEdge& loop, const QVRDylFace* face) {
  // Only the first loop edge that belongs to `face` is examined. The end it shares with its
  // successor gives the loop's direction, which is compared with the end the face itself gives for
  // that edge.
  const int n = loop.Size();
  for (int k = 1; k <= n; ++k) {
    const QVRDylEdge* e = loop[k];
    if (!e->GetRankInFace(face)) continue;
    // Lists count from 1, so `k % n + 1` wraps the last edge to the first: with n = 6, k = 6 gives
    // 1.
    const QVRDylEdge* next = loop[k % n + 1];
    // The loop leaves e through the end it shares with the next edge.
    const QVRDylVertex* shared = (e->GetEndVertex() == next->GetStartVertex() || e->GetEndVertex() == next->GetEndVertex())
                                     ? e->GetEndVertex()
                                     : e->GetStartVertex();
    return shared == e->GetEndVertex(face);
  }
  // A loop with no side of `face` has nothing to compare and counts as agreeing, so the caller
  // does not reverse it.
  return true;
}

// Merges two faces along the sides they share. On a refused merged face both faces are made again
// on their own sides, so nothing is lost.
QVRDylDiag MergePair(QVRDylMesh* mesh, QVRDylFace* first, QVRDylFace* second) {
  QVRListPtrQVRDylEdge sides, loop;
  AppendSidesNotShared(first, second, sides);
  AppendSidesNotShared(second, first, sides);
  int closed = 0;
  // The outline is chained and tested for closure before a face is removed, so both error returns
  // below leave the mesh as it was.
  const QVRDylDiag diag = OrdonneEdges(sides, loop, closed, kChainTolerance);
  if (diag != QVRDylDiag_OK) {
    if (QVRPWXOutput* out = QVRTqmServicesOut())
      *out << "@@@@ Erreur dans OrdonneEdges(...), Diag = " << ToString(diag) << "\n";
    return diag;
  }
  if (!closed) {
    if (QVRPWXOutput* out = QVRTqmServicesOut())
      *out << "@@@@ Config étrange, la loop d'edge n'est pas fermée : " << sides.Size() << "\n";
    return QVRDylDiag_OpenEdgeChain;
  }
  // The merged face takes the winding of `first`; the chaining alone does not settle which way the
  // loop runs.
  if (!RunsLikeFace(loop, first)) loop.Reverse();
  // The sides must be copied while the faces still exist, because the fallback below needs them
  // after both RemoveFace calls.
  QVRListPtrQVRDylEdge firstSides, secondSides;
  for (int i = 1; i <= first->GetNbEdges(); ++i) firstSides.Append(first->GetEdge(i));
  for (int i = 1; i <= second->GetNbEdges(); ++i) secondSides.Append(second->GetEdge(i));
  mesh->RemoveFace(first);
  mesh->RemoveFace(second);
  if (!mesh->CreateFace(loop)) {
    mesh->CreateFace(firstSides);
    mesh->CreateFace(secondSides);
    mesh->Check();
    return QVRDylDiag_FaceRefused;
  }
  mesh->Check();
  return QVRDylDiag_OK;
}

QVRMathPoint PointOf(const QVRDylVertex* v) { return v->GetPoint(); }

// The vector from v along edge f to its other end.
QVRMathVector Away(const QVRDylEdge* f, const QVRDylVertex* v) {
  // v must be an end of f. Only the start is tested, and any other vertex is taken to be the end.
  return f->GetStartVertex() == v ? PointOf(f->GetEndVertex()) - PointOf(v) : PointOf(f->GetStartVertex()) - PointOf(v);
}

bool HasBothEnds(const QVRDylEdge* f) { return f && f->GetStartVertex() && f->GetEndVertex(); }

// The pair of other edges at the two ends of e that opens the widest angle.
void WidestPair(const QVRDylEdge* e, const QVRListPtrQVRDylEdge& atStart, const QVRListPtrQVRDylEdge& atEnd,
                QVRMathVector& U, QVRMathVector& W) {
  // Tries each edge at the start of e against each one at its end. U and W keep the edges' full
  // lengths, which the caller compares with its minimum, and they stay as passed in when no pair
  // opens an angle above 0.
  const QVRDylVertex* s = e->GetStartVertex();
  const QVRDylVertex* t = e->GetEndVertex();
  double best = 0.0;
  for (const QVRDylEdge* f : atStart.Vector()) {
    if (f == e || !HasBothEnds(f)) continue;
    const QVRMathVector u = Away(f, s);
    for (const QVRDylEdge* g : atEnd.Vector()) {
      if (g == e || !HasBothEnds(g)) continue;
      const QVRMathVector w = Away(g, t);
      const double angle = u.GetAngleTo(w) * 180.0 / QVRPI;
      if (angle > best) {
        best = angle;
        U = u;
        W = w;
      }
    }
  }
}

}  // namespace

QVRDylDiag QVRTqmBaseMeshServices::MergeFaces(QVRDylMesh* mesh, QVRDylFace* first, QVRDylFace* second) {
  // A missing argument also gives QVRDylDiag_OK, so that result alone does not prove that a merge
  // took place.
  if (!mesh || !first || !second) return QVRDylDiag_OK;
  return MergePair(mesh, first, second);
}

// Works in two phases: pairs are chosen on the unchanged mesh, then merged. Merging during the
// walk would alter the vertex and face lists being read.
void QVRTqmBaseMeshServices::MergeTrianglesToQuad(QVRDylMesh* mesh) {
  if (!mesh) return;
  QVRListPtrQVRDylVertex* vertices = nullptr;
  mesh->GetVertices(vertices);
  if (!vertices) return;
  // A face enters at most one pair. Without this set a later merge could be handed a face that an
  // earlier one has removed.
  std::unordered_set<const QVRDylFace*> marked;
  std::vector<std::pair<QVRDylFace*, QVRDylFace*>> pairs;
  for (const QVRDylVertex* v : vertices->Vector()) {
    if (!v) continue;
    QVRListPtrQVRDylFace* faces = nullptr;
    if (v->GetIncidentFaces(faces) == 0 || !faces) continue;
    std::vector<QVRDylFace*> quads, triangles;
    for (QVRDylFace* f : faces->Vector())
      if (f) (f->IsQuad() ? quads : triangles).push_back(f);
    // The quads around the vertex supply the area to aim for, so triangles that touch no quad at
    // this vertex are not paired from here.
    if (quads.empty()) continue;
    double target = 0.0;
    for (QVRDylFace* q : quads) target += FaceArea(q);
    target /= quads.size();
    for (QVRDylFace* t : triangles) {
      if (marked.count(t)) continue;
      QVRDylFace* partner = nullptr;
      double bestScore = DBL_MAX;
      for (int i = 1; i <= t->GetNbEdges(); ++i) {
        QVRDylFace* n = t->GetNeighbourFace(i);
        if (!n || n->IsQuad() || marked.count(n)) continue;
        // The partner is the neighbour whose area, added to that of t, comes closest to the mean
        // quad area. With a target of 10 and t of area 4, neighbours of 5 and 9 score 1 and 3, so
        // the first is taken. On a tie the lower side number wins.
        const double score = std::fabs(FaceArea(t) + FaceArea(n) - target);
        if (score < bestScore) {
          bestScore = score;
          partner = n;
        }
      }
      if (!partner) continue;
      marked.insert(t);
      marked.insert(partner);
      pairs.emplace_back(t, partner);
    }
  }
  // This counts the pairs chosen. A pair whose merged face is refused below gets its two faces
  // back and is still included in the number.
  if (QVRPWXOutput* out = QVRTqmServicesOut()) *out << " Nombre de face tri mergees " << static_cast<int>(pairs.size()) << "\n";
  for (auto& [t, partner] : pairs) MergePair(mesh, t, partner);
}

// Sorts edges by length d into three bands: below the minimum they are collapsed, from the minimum
// up to the treatment length they are stretched or else collapsed, and from the treatment length
// on they are left alone.
void QVRTqmBaseMeshServices::RemoveSmallEdges(double minimumLength, double treatmentLength,
                                              QVRListPtrQVRDylVertex& protectedVertices, QVRDylMesh* mesh,
                                              QVRListPtrQVRDylEdge& removed) {
  removed.RemoveAll();
  if (!mesh) return;
  std::unordered_set<const QVRDylVertex*> keep;
  for (const QVRDylVertex* v : protectedVertices.Vector())
    if (v) keep.insert(v);
  QVRListPtrQVRDylEdge* edges = nullptr;
  mesh->GetEdges(edges);
  if (!edges) return;
  const double a = minimumLength, b = treatmentLength;
  QVRListPtrQVRDylEdge toRemove;
  for (QVRDylEdge* e : edges->Vector()) {
    if (!HasBothEnds(e)) continue;
    QVRDylVertex* s = e->GetStartVertex();
    QVRDylVertex* t = e->GetEndVertex();
    // One protected end is enough to exempt the edge, since both stretching and collapsing could
    // move that vertex.
    if (keep.count(s) || keep.count(t)) continue;
    const QVRMathPoint ps = PointOf(s), pt = PointOf(t);
    const double d2 = ps.SquareDistanceTo(pt);
    // Lengths are compared squared. The negated form also skips an edge whose distance is NaN.
    if (!(d2 < b * b)) continue;
    QVRListPtrQVRDylEdge* atStart = nullptr;
    QVRListPtrQVRDylEdge* atEnd = nullptr;
    s->GetEdges(atStart);
    t->GetEdges(atEnd);
    if (!atStart || !atEnd) continue;
    if (d2 < a * a) {
      toRemove.Append(e);
      continue;
    }
    // a <= d < b: push the ends apart along the widest pair of their other edges when both of
    // those are longer than the minimum length.
    QVRMathVector U, W;
    WidestPair(e, *atStart, *atEnd, U, W);
    if (U.Norm() > a && W.Norm() > a) {
      U.Normalize();
      W.Normalize();
      // Each end moves by the treatment length from its old position. With a minimum of 1, a
      // treatment length of 3 and an edge of length 2, ends pushed straight apart finish 2 + 3 + 3
      // = 8 from each other. The move takes effect at once, so edges later in the list are
      // measured against the new points.
      s->SetPoint(ps + U * b);
      t->SetPoint(pt + W * b);
    } else {
      toRemove.Append(e);
    }
  }
  if (!toRemove.IsEmpty())
    if (QVRPWXOutput* out = QVRTqmServicesOut())
      *out << " ========================= EdgesToRemove = " << toRemove.Size() << "\n";
  // The caller receives the edges selected for removal, including ones that the loop below skips
  // or does not reach.
  removed.Append(toRemove);
  // Positions in the list as handed out above: the mesh keeps removed edges allocated (and their
  // list entries) until it purges, so an edge merged away by an earlier collapse is recognised and
  // skipped, never mistaken for another.
  std::unordered_map<const QVRDylEdge*, int> position;
  for (int k = 1; k <= edges->Size(); ++k) position.emplace((*edges)[k], k);
  for (QVRDylEdge* e : toRemove.Vector()) {
    if (e->IsRemoved()) continue;
    // The first collapse that returns a non-zero code ends the loop; the mesh check still runs
    // afterwards.
    if (mesh->CollapseEdge(position[e], 0) != 0) break;
  }
  mesh->Check();
}

// Rebuilds the list as a head-to-tail chain from `start` until it returns to the start vertex of
// `start`. The chain replaces the list even on failure, so the caller then holds only the part
// that was linked.
QVRDylDiag QVRTqmBaseMeshServices::ReorderEdgesQhn(QVRDylEdge* start, QVRListPtrQVRDylEdge& edges) {
  if (!start) return QVRDylDiag_NullEdge;
  const int count = edges.Size();
  const QVRDylVertex* a = start->GetStartVertex();
  const QVRDylVertex* current = start->GetEndVertex();
  if (!a || !current) return QVRDylDiag_MissingVertex;
  std::unordered_set<const QVRDylEdge*> marked = {start};
  QVRListPtrQVRDylEdge chain;
  chain.Append(start);
  while (current != a) {
    QVRDylEdge* next = nullptr;
    // The candidate is the first unused edge in list order, not one searched for by vertex, so the
    // list must already follow the loop. From A-B, the list A-B, B-C, D-C, D-A works: D-C is
    // reversed to C-D and D-A closes the chain.
    for (QVRDylEdge* x : edges.Vector())
      if (HasBothEnds(x) && !marked.count(x)) {
        next = x;
        break;
      }
    if (!next) break;
    if (next->GetStartVertex() != current) {
      if (next->GetEndVertex() != current) break;
      next->Reverse();
    }
    marked.insert(next);
    chain.Append(next);
    current = next->GetEndVertex();
  }
  edges.Swap(chain);
  // A chain that closes early also fails: four linked edges out of a list of five give
  // QVRDylDiag_OperationFailed.
  return edges.Size() < count ? QVRDylDiag_OperationFailed : QVRDylDiag_OK;
}

void QVRTqmBaseMeshServices::TryToReverseEdges(QVRDylMesh* mesh, QVRListPtrQVRDylEdge& loop, QVRDylFace*& face) {
  face = nullptr;
  if (!mesh) return;
  for (int i = 1; i < loop.Size(); ++i) {
    QVRDylEdge* e = loop[i];
    QVRDylEdge* f = loop[i + 1];
    if (!HasBothEnds(e) || !HasBothEnds(f)) return;
    // The first edge sets the direction and each later one is turned to follow its predecessor.
    // After A-B, an edge C-B has the same end vertex and is reversed to B-C.
    if (e->GetStartVertex() == f->GetStartVertex() || e->GetEndVertex() == f->GetEndVertex()) f->Reverse();
  }
  face = mesh->CreateFace(loop);
  if (face) return;
  // A refused loop gets one more try with its edges flipped and the list order unchanged. If that
  // is refused too, `face` is null and the edges stay flipped.
  for (QVRDylEdge* e : loop.Vector())
    if (e) e->Reverse();
  face = mesh->CreateFace(loop);
}

void QVRTqmBaseMeshServices::SmoothBaseMesh(QVRDylMesh* mesh, QVRListPtrQVRDylVertex& vertices) {
  if (!mesh || vertices.IsEmpty()) return;
  // New positions are gathered for the whole list before a vertex moves, so the result does not
  // depend on the order of the vertices. Each target is the plain mean of the far ends of the
  // incident edges: neighbours at x = 0, 2 and 7 give x = 3.
  std::vector<QVRMathPoint> target(vertices.Size());
  double moved = 0.0;
  for (int k = 1; k <= vertices.Size(); ++k) {
    const QVRDylVertex* v = vertices[k];
    if (!v) continue;
    target[k - 1] = PointOf(v);
    QVRListPtrQVRDylEdge* edges = nullptr;
    v->GetIncidentEdges(edges);
    QVRMathPoint sum;
    int added = 0;
    for (int i = 1; edges && i <= edges->Size(); ++i) {
      const QVRDylEdge* e = (*edges)[i];
      if (!e || !e->GetStartVertex()) continue;
      if (e->GetStartVertex() != v) {
        sum += PointOf(e->GetStartVertex());
        ++added;
      }
      if (e->GetEndVertex() && e->GetEndVertex() != v) {
        sum += PointOf(e->GetEndVertex());
        ++added;
      }
    }
    // A vertex without usable neighbours keeps its own position as target, which also avoids a
    // division by zero.
    if (added) target[k - 1] = sum / added;
    moved += PointOf(v).DistanceTo(target[k - 1]);
  }
  if (QVRPWXOutput* out = QVRTqmServicesOut())
    *out << " MeanDist = " << moved / vertices.Size() << "   sur NbVertices = " << vertices.Size() << "\n";
  for (int k = 1; k <= vertices.Size(); ++k)
    if (QVRDylVertex* v = vertices[k]) v->SetPoint(target[k - 1]);
}

// Unlike SmoothBaseMesh this moves vertices in place, so within a pass later vertices already see
// the moved positions of earlier ones and the order of `vertices` affects the result.
void QVRTqmBaseMeshServices::Smoothing_list_of_points(double weight, QVRIPolyMesh* mesh, int iterations,
                                                      double maximumDisplacement, QVRRawCollint& vertices,
                                                      QVRListValQVRMathPoint& positions) {
  positions.RemoveAll();
  if (!mesh || vertices.IsEmpty()) return;
  const int n = vertices.Size();
  std::vector<QVRRawCollint> neighbours(n);
  std::vector<QVRMathPoint> start(n);
  std::vector<bool> frozen(n, false);
  // Neighbour lists are read once, since the passes change positions only. `start` keeps the
  // original points, from which the displacement is measured.
  for (int k = 0; k < n; ++k) {
    mesh->GetVertexNeighbours(vertices[k + 1], neighbours[k]);
    mesh->GetVertexPosition(vertices[k + 1], start[k]);
  }
  const double limit2 = maximumDisplacement * maximumDisplacement;
  for (int pass = 1; pass <= iterations; ++pass) {
    bool treated = false;
    for (int k = 0; k < n; ++k) {
      if (frozen[k]) continue;
      treated = true;
      QVRMathPoint p;
      if (!mesh->GetVertexPosition(vertices[k + 1], p) || neighbours[k].IsEmpty()) continue;
      QVRMathPoint mean;
      int count = 0;
      for (int w : neighbours[k].Vector()) {
        QVRMathPoint q;
        if (!mesh->GetVertexPosition(w, q)) continue;
        mean += q;
        ++count;
      }
      if (count == 0) continue;
      mean /= count;
      // A weight of 0 leaves the vertex in place and 1 puts it on the mean. With weight 0.25, a
      // vertex at x = 0 and a mean at x = 8 give x = 2.
      const QVRMathPoint moved = mean * weight + p * (1.0 - weight);
      mesh->SetVertexPosition(vertices[k + 1], moved);
      // The limit is tested after the move, and the vertex is frozen where it stands rather than
      // pulled back. With a limit of 1, a vertex that has drifted 0.6 and then 1.1 stays at 1.1.
      if (moved.SquareDistanceTo(start[k]) > limit2) frozen[k] = true;
    }
    // Once each vertex is frozen, further passes would change nothing.
    if (!treated) break;
  }
  // Positions are read before the compaction, which may renumber the vertices.
  for (int k = 1; k <= n; ++k) {
    QVRMathPoint p;
    mesh->GetVertexPosition(vertices[k], p);
    positions.Append(p);
  }
  mesh->Compact();
}
