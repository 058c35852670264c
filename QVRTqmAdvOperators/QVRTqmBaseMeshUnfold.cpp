/*
 * Removes folds and self-crossings from a polygon mesh by moving its vertices, keeping them on a
 * reference surface. Run first relaxes the region around the folded faces, keeping a round only if
 * it leaves fewer folded faces and stays near the surface. It then tries single corners of the
 * folds that remain, and last the corners of faces crossing themselves. Both corner stages share
 * MoveCorners, which scores trial positions with FaultsOf and FarthestCentre. Faces are judged
 * from current vertex positions, so lists of folded or crossed faces go stale after a move and are
 * gathered again.
 */
#include "QVRTqmBaseMeshUnfold.h"

#include "QVRTqmBaseMeshServices3.h"
#include "QVRTqmRefHolder.h"

#include "QVRDylMesh.h"
#include "QVRGeoFactory.h"
#include "QVRIPolyMesh.h"
#include "QVRMathConstants.h"
#include "QVRMathVector.h"
#include "QVRMeshValidity.h"
#include "QVRPolyPointMeshDistanceAccelerator.h"

#include <algorithm>
#include <cmath>

namespace {

// One Relax call makes this many passes, and Run accepts or undoes them together.
constexpr int kRelaxationPasses = 5;
// Compared with the dot product of two unit normals: an edge is folded when its faces' normals are
// more than 150 degrees apart.
constexpr double kFoldCosine = -0.8660254037844386;  // cos 150 degrees
constexpr double kCreaseDegrees = 30.0;
// A vertex of a fold left by the relaxation tries these fractions of the way along each of its
// edges, taken onto the surface.
constexpr double kMoveFractions[] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9};
// A face without area, as the validity report has it: vector area at most this share of the
// square of its longest side; two corners closer than this share of it are one.
constexpr double kZeroAreaShare = 1e-10;
constexpr double kCoincidentShare = 1e-9;

using Accelerator = QVRTqmRefHolder<QVRPolyPointMeshDistanceAccelerator>;

// The holder is empty when there is no surface or it has no triangles, so callers test it before
// use.
Accelerator AcceleratorOf(QVRIPolyMesh* surface) {
  return Accelerator::Adopt(surface && surface->GetNbTriangles() > 0
                                ? QVRPolyPointMeshDistanceAccelerator::New(surface, nullptr)
                                : nullptr);
}

// Sums the cross products of successive corners, which also works for faces that are not planar.
// The unit square (0,0), (1,0), (1,1), (0,1) sums to (0,0,2) and gives (0,0,1). The sum is twice
// the vector area, and its direction follows the order of the corners.
QVRMathVector FaceNormal(const QVRDylFace* face) {
  QVRMathVector sum(0.0, 0.0, 0.0);
  const int n = face->GetNbEdges();
  for (int k = 1; k <= n; ++k) {
    const QVRMathPoint& p = face->GetVertex(k)->GetPoint();
    const QVRMathPoint& q = face->GetVertex(k % n + 1)->GetPoint();
    sum += QVRMathVector(p.x(), p.y(), p.z()) ^ QVRMathVector(q.x(), q.y(), q.z());
  }
  // A face whose sum is zero keeps a zero normal instead of dividing by zero. Its product with any
  // normal is 0, which never counts as a fold but does count as a crease in StaysInPlace.
  const double length = sum.Norm();
  return length > 0.0 ? sum * (1.0 / length) : sum;
}

// A face without area as the validity report has it (sides running back over each other too).
bool WithoutArea(const QVRDylFace* face) {
  std::vector<QVRMathPoint> corners;
  std::vector<int> order;
  for (int k = 1; k <= face->GetNbEdges(); ++k) {
    corners.push_back(face->GetVertex(k)->GetPoint());
    // The report gets its own list of corners, indexed from 0, while the vertices of a face are
    // numbered from 1.
    order.push_back(k - 1);
  }
  return QVRMeshValidity(corners, {order}).GetNbZeroAreaFaces() > 0;
}

// The mean of the corners, not the centroid of the area; distances to the surface are measured
// from this point.
QVRMathPoint FaceCentre(const QVRDylFace* face) {
  QVRMathPoint centre(0.0, 0.0, 0.0);
  const int n = face->GetNbEdges();
  for (int k = 1; k <= n; ++k) centre += face->GetVertex(k)->GetPoint() * (1.0 / n);
  return centre;
}

// A border vertex, or one with two sharp edges between faces that are not excluded.
bool StaysInPlace(QVRDylVertex* v, const std::unordered_set<const QVRDylFace*>& excluded) {
  if (!v->IsInner()) return true;
  QVRListPtrQVRDylEdge* edges = nullptr;
  if (v->GetEdgeList(edges) == 0 || !edges) return true;
  const double sharp = std::cos(kCreaseDegrees * QVRPI / 180.0);
  int creases = 0;
  for (const QVRDylEdge* edge : edges->Vector()) {
    const QVRDylFace* a = edge ? edge->GetFirstFace() : nullptr;
    const QVRDylFace* b = edge ? edge->GetSecondFace() : nullptr;
    // An edge with a face on one side only has no angle to measure, and one touching an excluded
    // face says nothing reliable about the shape.
    if (!a || !b || excluded.count(a) || excluded.count(b)) continue;
    creases += FaceNormal(a) * FaceNormal(b) < sharp;
  }
  // A crease running through a vertex gives it two sharp edges. With one, the crease merely ends
  // there and the vertex may still move.
  return creases >= 2;
}

// The faces around the vertex, each once.
std::vector<QVRDylFace*> Star(const QVRDylVertex* v) {
  QVRListPtrQVRDylFace around;
  v->GetFaces(around);
  std::vector<QVRDylFace*> faces;
  for (QVRDylFace* face : around.Vector())
    if (face && !face->IsRemoved() && std::find(faces.begin(), faces.end(), face) == faces.end()) faces.push_back(face);
  return faces;
}

// How far the faces are from a sound shape: folded edges (counted once each), faces crossing
// themselves, then faces without area, corners at one point and corners turned against their face;
// and apart, the faces the validity report finds without area.
struct StarFaults {
  int folds = 0;
  int crossed = 0;
  int flaws = 0;
  int noArea = 0;  // faces without area as the validity report has them
};

// Counts over the faces of a star, including the edges they share with faces outside it. Moving
// the centre vertex changes no other normals, so a lower fold count here is a lower count for the
// whole mesh.
StarFaults FaultsOf(const std::vector<QVRDylFace*>& star) {
  StarFaults faults;
  std::vector<const QVRDylEdge*> seen;
  for (const QVRDylFace* face : star) {
    const QVRMathVector n = FaceNormal(face);
    for (int k = 1; k <= face->GetNbEdges(); ++k) {
      const QVRDylFace* other = face->GetAdjacentFace(k);
      const QVRDylEdge* edge = face->GetEdge(k);
      // An edge inside the star is met from both of its faces; the list keeps it from counting
      // twice.
      if (!other || other->IsRemoved() || std::find(seen.begin(), seen.end(), edge) != seen.end()) continue;
      seen.push_back(edge);
      faults.folds += n * FaceNormal(other) < kFoldCosine;
    }
    faults.crossed += QVRMeshValidity::CrossesItself(face);
    faults.noArea += WithoutArea(face);
    const int m = face->GetNbEdges();
    QVRMathVector area(0.0, 0.0, 0.0);
    double longest = 0.0;
    for (int k = 1; k <= m; ++k) {
      const QVRMathPoint& p = face->GetVertex(k)->GetPoint();
      const QVRMathPoint& q = face->GetVertex(k % m + 1)->GetPoint();
      area += QVRMathVector(p.x(), p.y(), p.z()) ^ QVRMathVector(q.x(), q.y(), q.z());
      longest = std::max(longest, p.SquareDistanceTo(q));
    }
    // The summed vector is twice the area, hence the half, and the longest side is already
    // squared. With a longest side of 10 the limit is 1e-10 * 100 = 1e-8. Equality counts, so a
    // face shrunk to one point is a flaw too.
    if (0.5 * area.Norm() <= kZeroAreaShare * longest) ++faults.flaws;
    for (int k = 1; k <= m; ++k) {
      // The previous corner, wrapping round: with m = 4, k = 1 gives 4 and k = 3 gives 2.
      const QVRMathPoint& p = face->GetVertex((k + m - 2) % m + 1)->GetPoint();
      const QVRMathPoint& q = face->GetVertex(k)->GetPoint();
      const QVRMathPoint& r = face->GetVertex(k % m + 1)->GetPoint();
      const QVRMathVector a(q.x() - p.x(), q.y() - p.y(), q.z() - p.z()), b(r.x() - q.x(), r.y() - q.y(), r.z() - q.z());
      // The turn from the incoming to the outgoing side points against the face's area vector.
      // Corners of a merely concave face count as well, which is why callers compare this number
      // before and after a move instead of requiring zero.
      faults.flaws += ((a ^ b) * area) < 0.0;
      // Squared distances are compared, so the share is squared too: with a longest side of 10,
      // corners within 1e-8 of each other count as one. Each pair is tested once.
      for (int j = k + 1; j <= m; ++j)
        faults.flaws += q.SquareDistanceTo(face->GetVertex(j)->GetPoint()) <= kCoincidentShare * kCoincidentShare * longest;
    }
  }
  return faults;
}

// Largest distance from the centres of the faces to the surface.
double FarthestCentre(const std::vector<QVRDylFace*>& faces, QVRPolyPointMeshDistanceAccelerator& target) {
  // A centre for which the query finds nothing is left out, so the result is 0 when none is found.
  double largest = 0.0;
  for (const QVRDylFace* face : faces) {
    int triangle = 0;
    QVRMathPoint corners[3], foot;
    double square = 0.0;
    if (target.Closest(FaceCentre(face), triangle, corners, foot, square)) largest = std::max(largest, std::sqrt(square));
  }
  return largest;
}

}  // namespace

std::vector<QVRDylFace*> QVRTqmBaseMeshUnfold::LiveFaces(QVRDylMesh* mesh) {
  QVRListPtrQVRDylFace* faces = nullptr;
  std::vector<QVRDylFace*> live;
  if (mesh && mesh->GetFaces(faces) > 0 && faces)
    for (QVRDylFace* face : faces->Vector())
      if (face && !face->IsRemoved()) live.push_back(face);
  return live;
}

// Each face tests its own neighbours, so one folded edge lists the faces on both sides, and a face
// with several folded edges is listed once. The size is therefore a number of faces, unlike the
// edge count in StarFaults.
std::vector<QVRDylFace*> QVRTqmBaseMeshUnfold::FoldedFaces(QVRDylMesh* mesh) {
  std::vector<QVRDylFace*> folded;
  for (QVRDylFace* face : LiveFaces(mesh)) {
    const QVRMathVector n = FaceNormal(face);
    for (int k = 1; k <= face->GetNbEdges(); ++k) {
      const QVRDylFace* other = face->GetAdjacentFace(k);
      if (other && !other->IsRemoved() && n * FaceNormal(other) < kFoldCosine) {
        folded.push_back(face);
        break;
      }
    }
  }
  return folded;
}

std::vector<QVRDylVertex*> QVRTqmBaseMeshUnfold::RingAround(const std::vector<QVRDylFace*>& faces) {
  std::unordered_set<QVRDylVertex*> seen;
  std::vector<QVRDylVertex*> corners;
  for (const QVRDylFace* face : faces)
    for (int k = 1; k <= face->GetNbEdges(); ++k)
      if (seen.insert(face->GetVertex(k)).second) corners.push_back(face->GetVertex(k));
  // The walk below runs over the corners while the ring grows separately; walking the ring itself
  // would spread on to further rings.
  std::vector<QVRDylVertex*> ring = corners;
  for (QVRDylVertex* v : corners) {
    QVRListPtrQVRDylFace around;
    v->GetFaces(around);
    for (const QVRDylFace* face : around.Vector())
      for (int k = 1; face && k <= face->GetNbEdges(); ++k)
        if (seen.insert(face->GetVertex(k)).second) ring.push_back(face->GetVertex(k));
  }
  return ring;
}

// The excluded faces are those being repaired. A folded edge would itself pass for a sharp one and
// could pin the very vertices that have to move.
std::unordered_set<const QVRDylVertex*> QVRTqmBaseMeshUnfold::FixedVertices(QVRDylMesh* mesh,
                                                                           const std::vector<QVRDylFace*>& excluded) {
  const std::unordered_set<const QVRDylFace*> skipped(excluded.begin(), excluded.end());
  std::unordered_set<const QVRDylVertex*> fixed;
  QVRListPtrQVRDylVertex* vertices = nullptr;
  if (mesh && mesh->GetVertices(vertices) > 0 && vertices)
    for (const QVRDylVertex* v : vertices->Vector())
      if (v && !v->IsRemoved() && StaysInPlace(const_cast<QVRDylVertex*>(v), skipped)) fixed.insert(v);
  return fixed;
}

// Half the vertex's own position plus half the mean of its neighbours: a vertex at 0 with
// neighbours at 2 and 4 goes to 0 + 6 * 0.25 = 1.5. Without usable edges the vertex stays where it
// is.
QVRMathPoint QVRTqmBaseMeshUnfold::HalfwayToNeighbours(const QVRDylVertex* v) {
  QVRListPtrQVRDylEdge* edges = nullptr;
  if (v->GetEdgeList(edges) == 0 || !edges) return v->GetPoint();
  QVRMathPoint mean(0.0, 0.0, 0.0);
  int k = 0;
  for (QVRDylEdge* edge : edges->Vector()) {
    QVRDylVertex* a = edge ? edge->GetStartVertex(nullptr) : nullptr;
    QVRDylVertex* b = edge ? edge->GetEndVertex(nullptr) : nullptr;
    if (!a || !b || (a != v && b != v)) continue;
    mean += (a == v ? b : a)->GetPoint();
    ++k;
  }
  return k > 0 ? v->GetPoint() * 0.5 + mean * (0.5 / k) : v->GetPoint();
}

// Border and fixed vertices are dropped from the list. Without a usable surface the vertices are
// still smoothed, but not brought back onto it.
void QVRTqmBaseMeshUnfold::Relax(const std::vector<QVRDylVertex*>& vertices,
                                 const std::unordered_set<const QVRDylVertex*>& fixed, QVRIPolyMesh* surface,
                                 int passes) {
  std::vector<QVRDylVertex*> moving;
  for (QVRDylVertex* v : vertices)
    if (v && !v->IsRemoved() && v->IsInner() && !fixed.count(v)) moving.push_back(v);
  const Accelerator target = AcceleratorOf(surface);
  std::vector<QVRMathPoint> next(moving.size());
  for (int pass = 0; pass < passes; ++pass) {
    // All new positions are computed before any vertex moves, so the result of a pass does not
    // depend on the order of the vertices.
    for (size_t i = 0; i < moving.size(); ++i) {
      next[i] = HalfwayToNeighbours(moving[i]);
      int triangle = 0;
      QVRMathPoint corners[3], foot;
      double square = 0.0;
      if (target && target->Closest(next[i], triangle, corners, foot, square)) next[i] = foot;
    }
    for (size_t i = 0; i < moving.size(); ++i) moving[i]->SetPoint(next[i]);
  }
}

// Without a usable surface this returns 0, the same as for faces lying on it; Run rules that case
// out before it compares distances.
double QVRTqmBaseMeshUnfold::Distance(const std::vector<QVRDylFace*>& faces, QVRIPolyMesh* surface) {
  const Accelerator target = AcceleratorOf(surface);
  double largest = 0.0;
  for (const QVRDylFace* face : faces) {
    if (!target || !face || face->IsRemoved()) continue;
    int triangle = 0;
    QVRMathPoint corners[3], foot;
    double square = 0.0;
    if (target->Closest(FaceCentre(face), triangle, corners, foot, square)) largest = std::max(largest, std::sqrt(square));
  }
  return largest;
}

// Returns the number of folded faces left. Without a surface that has triangles nothing is moved
// and the present number is returned.
int QVRTqmBaseMeshUnfold::Run(QVRDylMesh* mesh, QVRIPolyMesh* surface, int rounds) {
  std::vector<QVRDylFace*> folded = FoldedFaces(mesh);
  if (!surface || surface->GetNbTriangles() < 1) return static_cast<int>(folded.size());
  for (int round = 0; round < rounds && !folded.empty(); ++round) {
    const std::vector<QVRDylVertex*> region = RingAround(folded);
    // Moving a region vertex shifts every face around it, including faces reaching beyond the
    // ring, so the distance is measured over all of them.
    std::unordered_set<QVRDylFace*> touched;
    for (QVRDylVertex* v : region) {
      QVRListPtrQVRDylFace around;
      v->GetFaces(around);
      for (QVRDylFace* face : around.Vector())
        if (face) touched.insert(face);
    }
    const std::vector<QVRDylFace*> faces(touched.begin(), touched.end());
    const double before = Distance(faces, surface);
    std::vector<QVRMathPoint> saved;
    for (QVRDylVertex* v : region) saved.push_back(v->GetPoint());
    Relax(region, FixedVertices(mesh, folded), surface, kRelaxationPasses);
    std::vector<QVRDylFace*> left = FoldedFaces(mesh);
    // The number of folded faces must fall and the distance may grow by at most 5 percent: from
    // 0.02, up to 0.021 passes. The small constant leaves room for rounding when the distance
    // before was 0.
    if (left.size() < folded.size() && Distance(faces, surface) <= before * 1.05 + 1e-12) {
      folded.swap(left);
      continue;
    }
    // A rejected round is undone completely, and the loop ends because another round would start
    // again from the same positions.
    for (size_t i = 0; i < region.size(); ++i) region[i]->SetPoint(saved[i]);
    break;
  }
  // The fixed vertices are worked out afresh each round, as both the folds and the angles between
  // faces change with the moves.
  for (int round = 0; round < rounds && !folded.empty(); ++round) {
    if (MoveOutOfFolds(folded, FixedVertices(mesh, folded), surface) == 0) break;
    folded = FoldedFaces(mesh);
  }
  std::vector<QVRDylFace*> crossed = CrossedFaces(mesh);
  if (!crossed.empty()) {
    // Moves out of crossings are all undone when they leave faces overlapping that did not.
    QVRGeoFactory factory;
    int overlapsBefore = 0, overlapsAfter = 0;
    QVRTqmBaseMeshServices3::check_self_intersection_in_basemesh(&factory, mesh, overlapsBefore);
    QVRListPtrQVRDylVertex* vertices = nullptr;
    // Taken after the fold stages, so undoing the moves out of crossings keeps what those stages
    // achieved.
    std::vector<std::pair<QVRDylVertex*, QVRMathPoint>> saved;
    if (mesh->GetVertices(vertices) > 0 && vertices)
      for (QVRDylVertex* v : vertices->Vector())
        if (v && !v->IsRemoved()) saved.emplace_back(v, v->GetPoint());
    for (int round = 0; round < rounds && !crossed.empty(); ++round) {
      if (MoveCorners(crossed, FixedVertices(mesh, crossed), surface, true) == 0) break;
      crossed = CrossedFaces(mesh);
    }
    QVRTqmBaseMeshServices3::check_self_intersection_in_basemesh(&factory, mesh, overlapsAfter);
    // Only the totals are compared: with 3 before, 3 after keeps the moves and 4 puts every saved
    // vertex back.
    if (overlapsAfter > overlapsBefore)
      for (const auto& [v, p] : saved) v->SetPoint(p);
    // The crossing moves can also alter folds, so the number returned is counted again.
    folded = FoldedFaces(mesh);
  }
  return static_cast<int>(folded.size());
}

std::vector<QVRDylFace*> QVRTqmBaseMeshUnfold::CrossedFaces(QVRDylMesh* mesh) {
  std::vector<QVRDylFace*> crossed;
  for (QVRDylFace* face : LiveFaces(mesh))
    if (QVRMeshValidity::CrossesItself(face)) crossed.push_back(face);
  return crossed;
}

int QVRTqmBaseMeshUnfold::MoveOutOfFolds(const std::vector<QVRDylFace*>& folded,
                                         const std::unordered_set<const QVRDylVertex*>& fixed, QVRIPolyMesh* surface) {
  return MoveCorners(folded, fixed, surface, false);
}

// Moves the corners one after another, each judged with the earlier moves already in place, and
// returns how many moved. Every accepted move lowers the aimed count in the star of its vertex.
int QVRTqmBaseMeshUnfold::MoveCorners(const std::vector<QVRDylFace*>& faces,
                                      const std::unordered_set<const QVRDylVertex*>& fixed, QVRIPolyMesh* surface,
                                      bool crossings) {
  // The count a move lowers (folded edges, or faces crossing themselves) and the one it may not raise.
  const auto aim = [crossings](const StarFaults& f) { return crossings ? f.crossed : f.folds; };
  const auto kept = [crossings](const StarFaults& f) { return crossings ? f.folds : f.crossed; };
  const Accelerator target = AcceleratorOf(surface);
  if (!target) return 0;
  std::vector<QVRDylVertex*> corners;
  for (const QVRDylFace* face : faces)
    for (int k = 1; k <= face->GetNbEdges(); ++k)
      if (std::find(corners.begin(), corners.end(), face->GetVertex(k)) == corners.end()) corners.push_back(face->GetVertex(k));
  int moved = 0;
  for (QVRDylVertex* v : corners) {
    if (v->IsRemoved() || !v->IsInner() || fixed.count(v)) continue;
    const std::vector<QVRDylFace*> star = Star(v);
    const StarFaults was = FaultsOf(star);
    if (aim(was) == 0) continue;
    // The distance at the start is a hard limit for every candidate, with no tolerance like the
    // one Run gives the relaxation.
    const double reach = FarthestCentre(star, *target.Get());
    QVRListPtrQVRDylEdge* edges = nullptr;
    if (v->GetEdgeList(edges) == 0 || !edges) continue;
    // The vertex itself is displaced during the trials, so candidates are measured from this copy.
    const QVRMathPoint start = v->GetPoint();
    std::vector<QVRMathPoint> ends;
    for (const QVRDylEdge* edge : edges->Vector()) {
      const QVRDylVertex* a = edge ? edge->GetStartVertex(nullptr) : nullptr;
      const QVRDylVertex* b = edge ? edge->GetEndVertex(nullptr) : nullptr;
      if (a && b && (a == v || b == v)) ends.push_back((a == v ? b : a)->GetPoint());
    }
    // The candidate with the fewest of the aim's faults, then the nearest; none that adds a flaw or
    // one of the other faults, or lies farther.
    bool found = false;
    QVRMathPoint best = start;
    int bestFolds = aim(was);
    double bestReach = reach;
    for (const QVRMathPoint& end : ends)
      for (double t : kMoveFractions) {
        int triangle = 0;
        QVRMathPoint triangleCorners[3], foot;
        double square = 0.0;
        if (!target->Closest(start * (1.0 - t) + end * t, triangle, triangleCorners, foot, square)) continue;
        // The trial is made on the mesh itself, because the counts and distances read the vertex's
        // current position. A rejected candidate stays in place until the next trial or the final
        // SetPoint.
        v->SetPoint(foot);
        const StarFaults now = FaultsOf(star);
        // Until a candidate is found, an equal count is refused, so the first one accepted must be
        // a real gain. Starting from 2 folds, a candidate with 2 is skipped and one with 1 is
        // taken.
        if (aim(now) > bestFolds || (aim(now) == bestFolds && !found) || now.flaws > was.flaws || kept(now) > kept(was) ||
            now.noArea > was.noArea)
          continue;
        const double nowReach = FarthestCentre(star, *target.Get());
        // Among equal counts only a nearer candidate wins: after 1 fold at 0.03, 1 fold at 0.02
        // replaces it and 1 at 0.025 then does not. A lower count wins at any distance within the
        // starting reach.
        if (nowReach > reach || (aim(now) == bestFolds && nowReach >= bestReach)) continue;
        found = true;
        best = foot;
        bestFolds = aim(now);
        bestReach = nowReach;
      }
    // Needed even when nothing was found: it then puts the vertex back at its start after the
    // trials.
    v->SetPoint(best);
    moved += found;
  }
  return moved;
}
