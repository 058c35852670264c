/*
 * Places the constraint values 1.0 and -1.0 on two facing sides of a region bounded by n
 * boundaries. CreateContraintsOnNbords picks a reference boundary k and looks for the side across
 * from it, either directly when a neighbour folds back along k or by running automatic constraints
 * and seeing where the far candidate lands. The grouping methods then widen each side with
 * neighbouring boundaries until the two have comparable extent. Boundaries are numbered from 1 in
 * cyclic order, and the helpers rely on that order to walk from one to the next.
 */
#include "QVRTqmP2QConstraintsGenerator.h"

#include "QVRTqmCurvatureOperator.h"
#include "QVRTqmMeshRegionBoundary.h"
#include "QVRTqmMeshRegionsConnexityServices.h"
#include "QVRTqmSegmentationPrint.h"

#include "QVRFyrPolygon.h"
#include "QVRMathPoint.h"
#include "QVRMathVector.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Compared with squared distances, so 1e-6 accepts points up to 1e-3 apart in model units.
constexpr double kOnBoundary = 1e-6;
constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

// Takes a 1-based index and returns null for a null component or an index out of range, so callers
// test the result instead of the index.
const QVRTqmMeshRegionBoundary* At(QVRRawCollPV* component, int i) {
  if (!component || i < 1 || i > component->Size()) return nullptr;
  return static_cast<const QVRTqmMeshRegionBoundary*>((*component)[i]);
}

// Takes a point number, not a vertex number: the point is first mapped to its vertex, whose
// coordinates are then read. Returns false when the coordinates are not available.
bool PointOf(QVRFyrPolygon* polygon, int point, QVRMathPoint& p) {
  return polygon->GetVertexCoordinates(polygon->GetVertexOfPoint(point), p);
}

// Chord of an open boundary from its first end vertex to its second; false without both.
bool Chord(QVRFyrPolygon* polygon, const QVRTqmMeshRegionBoundary* b, QVRMathVector& chord) {
  int first = -1, second = -1;
  if (!b) return false;
  b->GetBoundaryVertices(first, second);
  QVRMathPoint a, c;
  if (first < 0 || second < 0 || !PointOf(polygon, first, a) || !PointOf(polygon, second, c)) return false;
  chord = c - a;
  return true;
}

// Keeps the order of first insertion. Locate gives a 1-based position and 0 when the value is
// absent.
void AppendUnique(QVRRawCollint& list, int value) {
  if (list.Locate(value) == 0) list.Append(value);
}

// Whether boundaries a and b share an end where they fold back along each other (a tapered
// end): seen from that end, their chords part by less than `degrees`.
bool FoldsBack(QVRFyrPolygon* polygon, const QVRTqmMeshRegionBoundary* a, const QVRTqmMeshRegionBoundary* b,
               double degrees) {
  if (!a || !b || a == b) return false;
  int ends[2][2] = {{-1, -1}, {-1, -1}};
  a->GetBoundaryVertices(ends[0][0], ends[0][1]);
  b->GetBoundaryVertices(ends[1][0], ends[1][1]);
  // All four ends need coordinates before any pair is compared; one missing end makes the answer
  // false.
  QVRMathPoint p[2][2];
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      if (ends[i][j] < 0 || !PointOf(polygon, ends[i][j], p[i][j])) return false;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      if (p[0][i].SquareDistanceTo(p[1][j]) > kOnBoundary) continue;
      // Both chords start at the shared end, whichever way each boundary is stored. From (0,0),
      // chords to (10,0) and (10,1) part by about 6 degrees and fold back under a 30 degree limit;
      // a boundary that carries straight on gives about 180. The first coincident pair of ends
      // settles the answer.
      const QVRMathVector da = p[0][1 - i] - p[0][i], db = p[1][1 - j] - p[1][j];
      if (da.Norm() <= 0.0 || db.Norm() <= 0.0) return false;
      return da.GetAngleTo(db) * kRadToDeg < degrees;
    }
  return false;
}

// Angle in degrees below which two boundaries meeting at an end count as a tapered tip.
constexpr double kTaper = 30.0;

// Boundaries of at most this many edges and this share of a side's length are too short to
// end that side.
constexpr int kShortEdges = 2;
constexpr double kShortShare = 0.05;

// A list of m vertices has m - 1 edges, so 5 vertices give 4. Returns 0 when there is no boundary
// or no vertex list.
int EdgesOf(const QVRTqmMeshRegionBoundary* b) {
  const QVRRawCollint* indexes = nullptr;
  if (!b || !b->GetVerticesIndexes(indexes) || !indexes) return 0;
  return indexes->Size() - 1;
}

// Index after / before i in the cyclic order 1..n.
int Next(int i, int n) { return i % n + 1; }
// Adding n - 2 rather than subtracting keeps the operand of % from going negative: with n = 5,
// Prev(1) is 4 % 5 + 1 = 5.
int Prev(int i, int n) { return (i + n - 2) % n + 1; }

}  // namespace

// Sets pole to 1 when the vertex given by GetMinProjOnNormal, along the third inertial axis, is
// not on the boundary, and to 0 when it is. pole starts at 1 and keeps that value on the early
// returns for a null component, no boundary points or a failed inertial frame.
QVRDylDiag QVRTqmP2QConstraintsGenerator::TypeOfPolygon(QVRRawCollPV* component, unsigned char& pole) {
  pole = 1;
  if (!component) return QVRDylDiag_OK;
  QVRDylDiag remembered = QVRDylDiag_OK;
  QVRRawCollint b;
  const bool haveB = ComputeVertexOnBoundary(b) == 0;
  if (!haveB) remembered = QVRDylDiag_OperationFailed;
  double* points = nullptr;
  const int n = GetAllBoundaryPoints(1, points);
  // Ownership is taken before n is tested, so each return below frees the array.
  std::unique_ptr<double[]> owned(points);
  if (n < 1) return QVRDylDiag_NoMemory;
  double centre[3], moments[3], axes[3][3];
  if (!InertialFrame(n, points, centre, moments, axes)) {
    QVRTqmSegmentationAlwaysOut() << "@@@@@@ Echec du calcul du plan moyen : fonction InertialFrame.\n";
    return QVRDylDiag_OperationFailed;
  }
  const int v = GetMinProjOnNormal(axes[2], centre);
  if (v < 0) {
    QVRTqmSegmentationAlwaysOut() << "Erreur : echec dans GetMinProjOnNormal.\n";
    pole = 0;
    return QVRDylDiag_OperationFailed;
  }
  if (haveB && b.Locate(v) > 0) {
    pole = 0;
    return QVRDylDiag_OperationFailed;
  }
  // Without the list of boundary vertices the position of v cannot be checked, so pole falls back
  // to 0 and the remembered failure is returned.
  if (!haveB) pole = 0;
  return remembered;
}

// Collects into group the chain of boundaries around i whose chords stay within tolerance degrees
// of i's own chord. It walks forward and then backward from i, each walk ending at the first
// boundary that turns away, folds back or has no chord. group is emptied first and stays empty on
// invalid input.
void QVRTqmP2QConstraintsGenerator::Add_SmoothNeighbourBoundaries_ToCurrentConstraint(QVRRawCollPV* component,
                                                                                       int i, double tolerance,
                                                                                       QVRRawCollint& group) {
  group.RemoveAll();
  if (!component || !m_polygon) return;
  const int n = component->Size();
  QVRMathVector di;
  if (i < 1 || i > n || !Chord(m_polygon, At(component, i), di)) return;
  auto parallel = [&](int j, bool& stop) {
    const QVRTqmMeshRegionBoundary* b = At(component, j);
    if (!b) return false;
    QVRMathVector dj;
    if (!Chord(m_polygon, b, dj)) {
      stop = true;
      return false;
    }
    // The comparison is with boundary i, not with the previous one, so small turns cannot add up
    // to a bend along the chain. Angles near 180 pass too, because a boundary may be stored in the
    // opposite direction: with a tolerance of 15, both 10 and 170 are accepted.
    const double angle = di.GetAngleTo(dj) * kRadToDeg;
    if (angle > tolerance && std::fabs(angle - 180.0) > tolerance) {
      stop = true;
      return false;
    }
    return true;
  };
  // A neighbour folding back at a tapered end runs beside the chain, not on from it.
  auto foldsBack = [&](int previous, int j, bool& stop) {
    if (FoldsBack(m_polygon, At(component, previous), At(component, j), kTaper)) stop = true;
    return stop;
  };
  QVRRawCollint forward, backward;
  bool stop = false;
  // At most n - 1 steps, so a walk reaches each other boundary once and never returns to i. A null
  // boundary is passed over without ending the walk.
  for (int step = 1, previous = i; step < n && !stop; ++step) {
    const int j = (i - 1 + step) % n + 1;
    if (!foldsBack(previous, j, stop) && parallel(j, stop)) forward.Append(j);
    previous = j;
  }
  stop = false;
  for (int step = 1, previous = i; step < n && !stop; ++step) {
    const int j = (i - 1 - step + n) % n + 1;
    if (!foldsBack(previous, j, stop) && parallel(j, stop)) backward.Append(j);
    previous = j;
  }
  // The backward walk is emptied in reverse so that group follows cyclic order: with i = 1 and n =
  // 7, backward {7, 6} and forward {2} give 6, 7, 1, 2. Both walks can reach the same boundary,
  // hence the unique append.
  for (int k = backward.Size(); k >= 1; --k) AppendUnique(group, backward[k]);
  AppendUnique(group, i);
  for (int j : forward.Vector()) AppendUnique(group, j);
  // A chain that takes in the whole contour leaves nothing to face it, so it is reported as empty
  // and callers fall back to the single boundary.
  if (group.Size() == n) group.RemoveAll();
}

// Finds the stretch of b, about length long, centred on the vertex of b farthest from r. from and
// to are 1-based positions in b's vertex list, not vertex numbers, and both stay -1 when no
// stretch is found.
void QVRTqmP2QConstraintsGenerator::ActiveConstraint(const QVRTqmMeshRegionBoundary* r,
                                                     const QVRTqmMeshRegionBoundary* b, double length, int& from,
                                                     int& to) {
  from = to = -1;
  const QVRRawCollint* indexes = nullptr;
  if (!b || !r || !m_polygon || !b->GetVerticesIndexes(indexes) || !indexes) return;
  const int m = indexes->Size();
  // One extra slot lets p use the same 1-based positions as the vertex list.
  std::vector<QVRMathPoint> p(static_cast<size_t>(m) + 1);
  for (int k = 1; k <= m; ++k) PointOf(m_polygon, (*indexes)[k], p[k]);
  int c = 0;
  double farthest = -1e20;
  for (int k = 1; k <= m; ++k) {
    double xyz[3] = {p[k].x(), p[k].y(), p[k].z()};
    const double d = QVRTqmMeshRegionsConnexityServices::GetSquareDistanceTo(m_connexity, r, xyz);
    // With >= the last of several equally distant vertices becomes the centre.
    if (d >= farthest) {
      farthest = d;
      c = k;
    }
  }
  if (c == 0) return;
  const double h = length / 2.0;
  QVRRawCollint forward, backward;
  double s = 0.0;
  // The loop goes on past h without a break because s must end up as the full length available
  // after c, which the next step needs.
  for (int k = c + 1; k <= m; ++k) {
    s += p[k].DistanceTo(p[k - 1]);
    if (s <= h) forward.Append(k);
  }
  // What is missing after c is added before it. With length 10, unit edges and 3 units left after
  // c, h is 5 and h2 is 5 + (5 - 3) = 7; going back, only the vertex at distance 7 lies within 10%
  // of h2, so the stretch covers 7 + 3 = 10.
  const double h2 = s < h ? h + (h - s) : h;
  s = 0.0;
  for (int k = c - 1; k >= 1; --k) {
    s += p[k].DistanceTo(p[k + 1]);
    if (h2 > 0.0 && std::fabs(s / h2 - 1.0) <= 0.1) backward.Append(k);
  }
  if (forward.IsEmpty() && backward.IsEmpty()) return;
  from = backward.IsEmpty() ? c : backward[backward.Size()];
  to = forward.IsEmpty() ? c : forward[forward.Size()];
  if (to < from) std::swap(from, to);
}

// Builds the group of boundaries around j that should face k, by comparing lengths. Within 10% of
// each other, or with j longer, j stands alone; when j is more than twice as long as k, from and
// to also limit it to a stretch of k's length. When k is longer, neighbours of j are added to make
// up the difference. from and to are set only when the group is j alone.
void QVRTqmP2QConstraintsGenerator::Add_NeighbourBoundaries_ToCurrentConstraint(QVRRawCollPV* component, int k,
                                                                                int j, QVRRawCollint& group,
                                                                                int& from, int& to) {
  group.RemoveAll();
  from = to = -1;
  if (!component || !m_polygon) return;
  const int n = component->Size();
  if (k < 1 || k > n || j < 1 || j > n || !At(component, k) || !At(component, j)) return;
  const double lk = At(component, k)->GetLength(), lj = At(component, j)->GetLength();
  if (std::fabs(lk / lj - 1.0) <= 0.1) {
    group.Append(j);
    return;
  }
  if (lk < lj) {
    if (lj > 2.0 * lk) ActiveConstraint(At(component, k), At(component, j), lk, from, to);
    group.Append(j);
    return;
  }
  // With fewer than five boundaries group stays empty, and the caller uses j by itself.
  if (n < 5) return;
  QVRRawCollint smooth;
  Add_SmoothNeighbourBoundaries_ToCurrentConstraint(component, j, 15.0, smooth);
  // Neighbours of j in either direction, never k nor its two neighbours.
  const int stopForward = Prev(k, n), stopBackward = Next(k, n);
  // With n = 7, k = 1 and j = 4, after holds 5 and 6 and before holds 3; 7 and 2 touch k and are
  // left out. Both lists are ordered outward from j.
  QVRRawCollint after, before;
  for (int x = Next(j, n); x != stopForward && x != k && x != j; x = Next(x, n))
    if (At(component, x)) after.Append(x);
  for (int x = Prev(j, n); x != stopBackward && x != k && x != j; x = Prev(x, n))
    if (At(component, x)) before.Append(x);
  const int next = after.IsEmpty() ? -1 : after[1], prev = before.IsEmpty() ? -1 : before[1];
  auto len = [&](int x) { return At(component, x)->GetLength(); };
  // Accepts a pair whose length is between lk / 1.5 and 2 lk: for lk = 10, from about 6.7 to 20.
  auto close = [&](int x) { return std::fabs(lk / (len(x) + lj) - 1.0) <= 0.5; };
  auto finish = [&](std::initializer_list<int> head) {
    for (int x : head) AppendUnique(group, x);
    for (int x : smooth.Vector()) AppendUnique(group, x);
  };
  if (prev > 0 && next < 0 && close(prev)) return finish({prev, j});
  if (next > 0 && prev < 0 && close(next)) return finish({j, next});
  if (prev > 0 && next > 0) {
    // When j has neighbours on both sides, the one bringing the pair closer to lk is tried; if
    // even that pair is not close enough, the gradual growth below takes over.
    const int taken = std::fabs(len(prev) + lj - lk) < std::fabs(len(next) + lj - lk) ? prev : next;
    if (close(taken)) return finish({j, taken});
  }
  // Grow both ways, alternately, while the total stays within the reference length.
  double total = lj;
  QVRRawCollint takenForward, takenBackward;
  size_t f = 1, b = 1;
  bool forwardOpen = true, backwardOpen = true;
  // A direction closes for good at the first boundary that would push the total past lk. With lk =
  // 10, lj = 2, lengths 3 and 4 after j and 4 before it, the total goes 2, 5, 9; the next 4 would
  // make 13, so the group is one boundary on each side of j.
  while (forwardOpen || backwardOpen) {
    if (forwardOpen) {
      if (static_cast<int>(f) > after.Size() || total + len(after[static_cast<int>(f)]) > lk) forwardOpen = false;
      else total += len(after[static_cast<int>(f)]), takenForward.Append(after[static_cast<int>(f++)]);
    }
    if (backwardOpen) {
      if (static_cast<int>(b) > before.Size() || total + len(before[static_cast<int>(b)]) > lk) backwardOpen = false;
      else total += len(before[static_cast<int>(b)]), takenBackward.Append(before[static_cast<int>(b++)]);
    }
  }
  for (int x = takenBackward.Size(); x >= 1; --x) AppendUnique(group, takenBackward[x]);
  AppendUnique(group, j);
  for (int x : takenForward.Vector()) AppendUnique(group, x);
  // The smooth chain of j is added whatever its length, so the group can end up longer than lk.
  for (int x : smooth.Vector()) AppendUnique(group, x);
  if (group.Size() == n) group.RemoveAll();
}

// Picks the candidate farthest from the fixed constraints among those lying on a boundary that
// resembles k and is well away from it. target is its 1-based index, or -1 when none qualifies,
// and point is its vertex nearest to the fixed vertices.
void QVRTqmP2QConstraintsGenerator::computeTargetConstraint_1(int k, QVRListPtrQVRTqmP2QConstraint* fixed, int n,
                                                              QVRRawCollPV* component,
                                                              QVRListPtrQVRTqmP2QConstraint& candidates, int& target,
                                                              QVRMathPoint& point) {
  target = -1;
  if (!fixed || !m_polygon || candidates.IsEmpty() || NbrdifferentValuesOfConstraints(fixed) != 1 ||
      !At(component, k))
    return;
  const double lk = At(component, k)->GetLength();
  const std::vector<QVRMathPoint> q = VertexPositions(fixed);
  double best = -1e20;
  for (int i = 1; i <= candidates.Size(); ++i) {
    const QVRRawCollint* vertices = nullptr;
    if (!candidates[i] || !candidates[i]->GetVerticesNum(vertices) || !vertices) continue;
    // di is the smallest squared distance between this candidate and a fixed vertex, and wi the
    // candidate vertex that gives it.
    double di = 1e20;
    QVRMathPoint wi;
    for (int v : vertices->Vector()) {
      QVRMathPoint p;
      if (!m_polygon->GetVertexCoordinates(v, p)) continue;
      for (const QVRMathPoint& fp : q)
        if (p.SquareDistanceTo(fp) < di) di = p.SquareDistanceTo(fp), wi = p;
    }
    double xyz[3] = {wi.x(), wi.y(), wi.z()};
    for (int j = 1; j <= n; ++j) {
      const QVRTqmMeshRegionBoundary* b = At(component, j);
      if (j == k || !b) continue;
      const double d = QVRTqmMeshRegionsConnexityServices::GetSquareDistanceTo(m_connexity, b, xyz);
      // forward and backward count the boundaries strictly between k and j each way round. Both
      // must be at least 2 and they add up to n - 2, so no target is possible below n = 6; there,
      // k = 1 and j = 4 give 2 and 2.
      const int forward = (j - k + n) % n - 1, backward = (k - j + n) % n - 1;
      if (d >= 0.0 && d <= kOnBoundary && std::fabs(lk / b->GetLength() - 1.0) <= 0.1 &&
          std::min(forward, backward) > 1 && di > best) {
        best = di;
        target = i;
        point = wi;
      }
    }
  }
}

// Tests the pair in reverse: o alone is given the value 1.0, automatic constraints are run from
// it, and the result is 1 if any vertex found lies on k. It is also 1 when the test cannot be made
// or finds nothing, so the caller changes its reference only on a clear negative.
unsigned char QVRTqmP2QConstraintsGenerator::VerifOfConstraint(QVRRawCollPV* component, int k, int o) {
  const QVRTqmMeshRegionBoundary* bo = At(component, o);
  const QVRTqmMeshRegionBoundary* bk = At(component, k);
  const QVRRawCollint* indexes = nullptr;
  if (!component || !m_polygon || !bo || !bk || !bo->GetVerticesIndexes(indexes) || !indexes) return 1;
  QVRListPtrQVRTqmP2QConstraint temporary, found;
  auto* reference = new QVRTqmP2QConstraint();
  for (int p : indexes->Vector()) reference->AddVertex(m_polygon->GetVertexOfPoint(p));
  reference->SetValue(1.0);
  temporary.Append(reference);
  unsigned char result = 1;
  if (RunAutoConstraints(&temporary, found) && !found.IsEmpty()) {
    result = 0;
    for (QVRTqmP2QConstraint* c : found.Vector()) {
      const QVRRawCollint* vertices = nullptr;
      if (!c || !c->GetVerticesNum(vertices) || !vertices) continue;
      for (int v : vertices->Vector()) {
        double xyz[3];
        if (!m_polygon->GetVertexCoordinates(v, xyz)) continue;
        const double d = QVRTqmMeshRegionsConnexityServices::GetSquareDistanceTo(m_connexity, bk, xyz);
        if (d >= 0.0 && d <= kOnBoundary) result = 1;
      }
    }
  }
  ClearListOfConstr(temporary);
  ClearListOfConstr(found);
  return result;
}

namespace {

// Boundaries along which a principal curvature direction of the surface runs.
std::vector<bool> AlignedBoundaries(QVRFyrPolygon* polygon, QVRTqmCurvatureOperator& curvature,
                                    QVRRawCollPV* component) {
  // The extra slot keeps the flags indexed by boundary number, 1 to n.
  std::vector<bool> aligned(static_cast<size_t>(component->Size()) + 1, false);
  for (int i = 1; i <= component->Size(); ++i) {
    const QVRRawCollint* indexes = nullptr;
    const QVRTqmMeshRegionBoundary* b = At(component, i);
    if (!b || !b->GetVerticesIndexes(indexes) || !indexes) continue;
    const int m = indexes->Size();
    QVRRawCollint p1, p2;
    for (int j = 1; j < m; ++j) {
      const int a = polygon->GetVertexOfPoint((*indexes)[j]), bb = polygon->GetVertexOfPoint((*indexes)[j + 1]);
      QVRMathPoint pa, pb;
      if (!polygon->GetVertexCoordinates(a, pa) || !polygon->GetVertexCoordinates(bb, pb)) continue;
      QVRMathVector e = pb - pa;
      if (e.Norm() <= 0.0) continue;
      e = e * (1.0 / e.Norm());
      int t1 = 0, t2 = 0;
      polygon->GetTrianglesAroundEdge(a, bb, t1, t2);
      // A triangle number of 0 means none on that side, so the existing one is used.
      const int t = t1 ? t1 : t2;
      int corners[3];
      if (!t || !polygon->GetTriangle(t, corners)) continue;
      // Curvature is read at the corner facing the edge, not at the edge's own vertices.
      int c = 0;
      for (int x : corners)
        if (x != a && x != bb) c = x;
      double k1 = 0.0, k2 = 0.0, d1[3], d2[3], normal[3];
      if (!c || curvature.GetCurvatures(c, k1, k2, d1, d2, normal, 1) != 0) continue;
      const double a1 = e.GetAngleTo(QVRMathVector(d1)) * kRadToDeg;
      const double a2 = e.GetAngleTo(QVRMathVector(d2)) * kRadToDeg;
      // An edge counts for one principal direction only, within 5 degrees either way along it, and
      // the two directions are tallied apart.
      if (a1 <= 5.0 || std::fabs(a1 - 180.0) <= 5.0) p1.Append(c);
      else if (a2 < 5.0 || std::fabs(a2 - 180.0) <= 5.0) p2.Append(c);
    }
    // Successive edges can face the same corner, which must count once.
    p1.RemoveDuplicates();
    p2.RemoveDuplicates();
    // A third of the vertex count, rounded down: 7 vertices need 2 distinct corners. With 2
    // vertices the threshold is 0, which is why an empty list is also ruled out.
    const int least = static_cast<int>(m / 3.0);
    aligned[static_cast<size_t>(i)] = p1.Size() >= least && !p1.IsEmpty() ? true : (p2.Size() >= least && !p2.IsEmpty());
  }
  return aligned;
}

}  // namespace

// Chooses k, tries the tapered layout, then makes up to two passes of the general one. A second
// pass happens only when the check in the first rejects k, and it starts over with the opposite
// boundary as reference. On success the constraints are in m_constraints.
QVRDylDiag QVRTqmP2QConstraintsGenerator::CreateContraintsOnNbords(QVRRawCollPV* component) {
  if (!component || !m_polygon || !m_constraints) return QVRDylDiag_NoMemory;
  const int n = component->Size();
  unsigned char pole = 1;
  // Only pole is used from this call; a failure diagnostic does not stop the work.
  TypeOfPolygon(component, pole);
  std::vector<bool> aligned;
  {
    std::unique_ptr<QVRTqmCurvatureOperator> curvature(QVRTqmCreateCurvatureOperator(m_polygon, 1));
    if (!curvature) return QVRDylDiag_OperatorNotCreated;
    aligned = AlignedBoundaries(m_polygon, *curvature, component);
  }
  const bool anyAligned = std::find(aligned.begin(), aligned.end(), true) != aligned.end();
  int k = 0;
  // Aligned boundaries are preferred: the longest of them with a pole, the shortest without. When
  // none is aligned the shortest boundary wins. For lengths 8, 3 and 5 with the first and third
  // aligned, k is 1 with a pole and 3 without; with none aligned it is 2.
  double best = anyAligned && pole ? -1e20 : 1e20;
  for (int i = 1; i <= n; ++i) {
    const QVRTqmMeshRegionBoundary* b = At(component, i);
    if (!b || (anyAligned && !aligned[static_cast<size_t>(i)])) continue;
    const bool better = anyAligned && pole ? b->GetLength() > best : b->GetLength() < best;
    if (better) best = b->GetLength(), k = i;
  }
  if (k == 0) return QVRDylDiag_OperationFailed;
  // A long neighbour folding back along k at a tapered end is the side opposite k: the field
  // runs across the band between them, its ends left free.
  const double lk = At(component, k)->GetLength();
  // Stays 0 when neither neighbour qualifies. If both do, the longer one is kept.
  int tapered = 0;
  for (int x : {Prev(k, n), Next(k, n)}) {
    const QVRTqmMeshRegionBoundary* b = At(component, x);
    if (x == k || !b || b->GetLength() < 0.5 * lk || !FoldsBack(m_polygon, At(component, k), b, kTaper)) continue;
    if (!tapered || b->GetLength() > At(component, tapered)->GetLength()) tapered = x;
  }
  if (tapered) {
    QVRRawCollint sides[2];
    const int first[2] = {k, tapered};
    for (int s = 0; s < 2; ++s) {
      if (n > 4 && anyAligned) Add_SmoothNeighbourBoundaries_ToCurrentConstraint(component, first[s], 15.0, sides[s]);
      if (sides[s].IsEmpty()) sides[s].Append(first[s]);
    }
    // The two smooth chains may meet in a common boundary, which cannot take both values; the
    // general passes below then handle the region.
    bool apart = true;
    for (int g : sides[1].Vector()) apart = apart && sides[0].Locate(g) == 0;
    if (apart) {
      ReplaceConstraintList();
      for (int g : sides[0].Vector()) CreateConstraintBoundaries(At(component, g), 1.0, -1, -1);
      // The tip stays on k's side only: no vertex holds both values.
      int from = -1, to = -1;
      const QVRRawCollint* indexes = nullptr;
      if (At(component, tapered)->GetVerticesIndexes(indexes) && indexes && indexes->Size() > 2) {
        int first = -1, second = -1;
        At(component, k)->GetBoundaryVertices(first, second);
        QVRMathPoint a, c, head;
        if (first >= 0 && second >= 0 && PointOf(m_polygon, first, a) && PointOf(m_polygon, second, c) &&
            PointOf(m_polygon, (*indexes)[1], head)) {
          // The shared tip is the first or the last vertex of the tapered boundary, and the range
          // skips it: of 6 vertices, 2 to 6 are kept when the tip comes first, otherwise 1 to 5.
          const bool atHead = std::min(head.SquareDistanceTo(a), head.SquareDistanceTo(c)) <= kOnBoundary;
          from = atHead ? 2 : 1;
          to = atHead ? indexes->Size() : indexes->Size() - 1;
        }
      }
      for (int g : sides[1].Vector())
        CreateConstraintBoundaries(At(component, g), -1.0, g == tapered ? from : -1, g == tapered ? to : -1);
      return QVRDylDiag_OK;
    }
  }
  for (int pass = 1; pass <= 2; ++pass) {
    ReplaceConstraintList();
    QVRRawCollint group;
    if (n > 4 && anyAligned) Add_SmoothNeighbourBoundaries_ToCurrentConstraint(component, k, 15.0, group);
    if (group.IsEmpty()) group.Append(k);
    for (int g : group.Vector()) CreateConstraintBoundaries(At(component, g), 1.0, -1, -1);
    QVRListPtrQVRTqmP2QConstraint found;
    if (!RunAutoConstraints(m_constraints, found)) return QVRDylDiag_NoMemory;
    // No constraint came from the group, so the ones found become the result. They move to
    // m_constraints without AddRef, and found must therefore not be cleared here.
    if (m_constraints->IsEmpty()) {
      QVRTqmSegmentationAlwaysOut() << " =============== QhnCas_Constr_Auto ================ \n";
      for (QVRTqmP2QConstraint* c : found.Vector())
        if (c) m_constraints->Append(c);
      return QVRDylDiag_OK;
    }
    int target = -1;
    QVRMathPoint point;
    computeTargetConstraint_1(k, m_constraints, n, component, found, target, point);
    if (target < 0) computeTargetConstraint_2(m_constraints, found, target, point);
    if (target < 0) {
      ClearListOfConstr(found);
      return QVRDylDiag_OperationFailed;
    }
    if (n == 3 && found[target]) {
      // The reference is taken before found is cleared, so that the target outlives the list it
      // came from.
      found[target]->AddRef();
      m_constraints->Append(found[target]);
      ClearListOfConstr(found);
      return QVRDylDiag_OK;
    }
    ClearListOfConstr(found);
    // Snap the target onto the nearer end of the boundary it lies on.
    for (int j = 1; j <= n; ++j) {
      const QVRTqmMeshRegionBoundary* b = At(component, j);
      double xyz[3] = {point.x(), point.y(), point.z()};
      if (j == k || !b) continue;
      const double d = QVRTqmMeshRegionsConnexityServices::GetSquareDistanceTo(m_connexity, b, xyz);
      if (d < 0.0 || d > kOnBoundary) continue;
      int first = -1, second = -1;
      b->GetBoundaryVertices(first, second);
      QVRMathPoint a, c;
      if (first >= 0 && second >= 0 && PointOf(m_polygon, first, a) && PointOf(m_polygon, second, c))
        point = point.SquareDistanceTo(a) < point.SquareDistanceTo(c) ? a : c;
      // The first boundary that holds the point decides. Once snapped, the point is an end shared
      // with the next boundary, so the search below can see both.
      break;
    }
    // The opposite side: among the boundaries at the target, the farthest from k.
    const QVRRawCollint* kIndexes = nullptr;
    At(component, k)->GetVerticesIndexes(kIndexes);
    int o = 0, sides = 0, alignedSides = 0;
    int sideA = 0, sideB = 0;
    double farthest = -1e20;
    for (int j = 1; j <= n; ++j) {
      const QVRTqmMeshRegionBoundary* b = At(component, j);
      double xyz[3] = {point.x(), point.y(), point.z()};
      if (j == k || !b) continue;
      const double d = QVRTqmMeshRegionsConnexityServices::GetSquareDistanceTo(m_connexity, b, xyz);
      // Wider than kOnBoundary: 1e-4 squared is a distance of 1e-2.
      if (d < 0.0 || d > 1e-4) continue;
      // e becomes the smallest squared distance from k's vertices to b. A boundary touching k gets
      // 0 and is rejected below, as is every boundary when k has no vertex list.
      double e = kIndexes ? 1e20 : 0.0;
      for (int idx = 1; kIndexes && idx <= kIndexes->Size(); ++idx) {
        double pk[3];
        if (!m_polygon->GetVertexCoordinates(m_polygon->GetVertexOfPoint((*kIndexes)[idx]), pk)) continue;
        const double dk = QVRTqmMeshRegionsConnexityServices::GetSquareDistanceTo(m_connexity, b, pk);
        if (dk >= 0.0) e = std::min(e, dk);
      }
      if (e <= 0.0) continue;
      ++sides;
      if (aligned[static_cast<size_t>(j)]) ++alignedSides;
      (sideA ? sideB : sideA) = j;
      if (e > farthest) farthest = e, o = j;
    }
    // When exactly two boundaries qualify and both are aligned, length replaces distance, with the
    // same preference as for k: the longer with a pole, the shorter without.
    if (sides == 2 && alignedSides == 2) {
      const double la = At(component, sideA)->GetLength(), lb = At(component, sideB)->GetLength();
      o = pole ? (la >= lb ? sideA : sideB) : (la < lb ? sideA : sideB);
    }
    if (o == 0) return QVRDylDiag_OperationFailed;
    bool last = pass == 2;
    if (pass == 1) {
      // A short o that its neighbours complete into whole boundaries as long as k is a piece of
      // the side across: k stays, whatever the check finds (an extremum off k, by its corner, would
      // make the short piece the reference and leave both long sides free).
      QVRRawCollint across;
      int from = -1, to = -1;
      Add_NeighbourBoundaries_ToCurrentConstraint(component, k, o, across, from, to);
      double total = 0.0;
      for (int g : across.Vector()) total += At(component, g)->GetLength();
      // Example with lk = 10: o of length 2 is under the 2.5 limit, and neighbours of 4 and 3
      // bring the total to 9, within 20% of lk, so o is a piece. lk belongs to the first k, which
      // is still the reference in this pass.
      const bool piece = At(component, o)->GetLength() < 0.25 * lk && from < 0 && to < 0 && !across.IsEmpty() &&
                         std::fabs(total / lk - 1.0) <= 0.2;
      if (piece || VerifOfConstraint(component, k, o)) {
        last = true;
      } else {
        // The roles are swapped and the side is searched again from o. The second pass skips the
        // check, so the reference changes at most once.
        k = o;
        continue;
      }
    }
    QVRRawCollint opposite;
    int from = -1, to = -1;
    Add_NeighbourBoundaries_ToCurrentConstraint(component, k, o, opposite, from, to);
    if (from > 0 && to > 0) last = true;
    if (opposite.IsEmpty()) opposite.Append(o);
    // A boundary of a few edges at a side's end goes with the neighbour it runs on from: with the
    // side it continues, its far end would otherwise be a corner of the layout a few edges off the
    // side's end; turning off the side, its corner would sit a few edges from the side's end.
    auto shortPiece = [&](int x, double length) {
      return EdgesOf(At(component, x)) <= kShortEdges && At(component, x)->GetLength() <= kShortShare * length;
    };
    auto lengthOf = [&](const QVRRawCollint& side) {
      double length = 0.0;
      for (int g : side.Vector()) length += At(component, g)->GetLength();
      return length;
    };
    // Whether x runs on from a rather than from c: the smaller turn between their chords.
    auto continues = [&](int x, int a, int c) {
      QVRMathVector dx, da, dc;
      if (!Chord(m_polygon, At(component, x), dx) || !Chord(m_polygon, At(component, a), da) ||
          !Chord(m_polygon, At(component, c), dc) || dx.Norm() <= 0.0 || da.Norm() <= 0.0 || dc.Norm() <= 0.0)
        return false;
      const double ta = dx.GetAngleTo(da) * kRadToDeg, tc = dx.GetAngleTo(dc) * kRadToDeg;
      // Folding the angle at 90 degrees ignores the direction in which chords are stored: 170
      // counts as a turn of 10.
      return std::min(ta, 180.0 - ta) < std::min(tc, 180.0 - tc);
    };
    // Adds to side the short boundaries next to it that run on from it, unless their other
    // neighbour is already in either side. Additions are gathered first and appended at the end,
    // so one call takes at most one piece at each end of a chain. The list is returned so the
    // caller can constrain the new pieces.
    auto extend = [&](QVRRawCollint& side, const QVRRawCollint& other) {
      const double length = lengthOf(side);
      QVRRawCollint added;
      for (int x = 1; x <= n; ++x) {
        if (side.Locate(x) || other.Locate(x) || !shortPiece(x, length)) continue;
        for (const auto& [a, c] : {std::make_pair(Prev(x, n), Next(x, n)), std::make_pair(Next(x, n), Prev(x, n))})
          if (side.Locate(a) && !other.Locate(c) && !side.Locate(c) && continues(x, a, c) && !added.Locate(x))
            added.Append(x);
      }
      for (int x : added.Vector()) side.Append(x);
      return added;
    };
    // The reverse of extend: drops from side a short end piece that runs on from the boundary
    // outside it. If every piece would go, nothing is removed, so a side is never emptied.
    auto trim = [&](QVRRawCollint& side, const QVRRawCollint& other) {
      const double length = lengthOf(side);
      QVRRawCollint dropped;
      for (int x : side.Vector()) {
        if (!shortPiece(x, length)) continue;
        for (const auto& [a, c] : {std::make_pair(Prev(x, n), Next(x, n)), std::make_pair(Next(x, n), Prev(x, n))})
          if (side.Locate(a) && !side.Locate(c) && !other.Locate(c) && continues(x, c, a) && !dropped.Locate(x))
            dropped.Append(x);
      }
      if (dropped.Size() < side.Size())
        for (int x : dropped.Vector()) side.RemoveValue(x);
    };
    QVRRawCollint extra;
    // Skipped when from and to are set, since they are positions in the single boundary of
    // opposite and would mean nothing on another one.
    if (from < 0 && to < 0 && n > 4) {
      extra = extend(group, opposite);
      trim(opposite, group);
      extend(opposite, group);
    }
    // The rest of group received its value at the start of the pass, so only the added pieces are
    // constrained here.
    for (int g : extra.Vector()) CreateConstraintBoundaries(At(component, g), 1.0, -1, -1);
    for (int g : opposite.Vector()) CreateConstraintBoundaries(At(component, g), -1.0, from, to);
    if (last) break;
  }
  return QVRDylDiag_OK;
}
