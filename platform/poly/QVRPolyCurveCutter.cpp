/*
 * Turns curve points into mesh vertices and the stretches between them into chains of mesh sides.
 * For each point Run calls InsertPoint, which asks Locate for the place and splits the side or
 * triangle there; Walk then splits the sides crossed on the way to the next point. Mark records
 * which curves lie on each side and vertex, and ComputeDomains and ComputeIntersections work from
 * those records once the cutting is over. Locate treats the locator's answer as a triangle number
 * from the start of the run, so ReplaceTriangle keeps a map from each such triangle to its present
 * pieces. Mesh numbers start at 1, the tables per triangle and per vertex at 0.
 */
#include "QVRPolyCurveCutter.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "QVRDisjointSets.h"
#include "QVRIPolyMesh.h"
#include "QVRPolyAttributeDomains.h"
#include "QVRPolyPointMeshDistanceAccelerator.h"
#include "QVRPolyTriangleTree.h"

namespace {

// Steps allowed to follow one straight piece of a curve across the mesh.
constexpr int kMaxStepsPerPiece = 100000;

// A curve that passes twice over a side or vertex is listed once, so the size of a list is a
// number of distinct curves, which ComputeIntersections relies on.
void AddUnique(std::vector<int>& list, int value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

// Distance from p to the segment ab and the parameter of its closest point.
double SegmentDistance(const QVRMathPoint& p, const QVRMathPoint& a, const QVRMathPoint& b, double& t) {
  const QVRMathVector ab = b - a;
  const double len2 = ab.SquareNorm();
  // A segment of zero length takes t = 0 and so measures the distance to a. With a = (0,0,0), b =
  // (4,0,0) and p = (5,3,0) the quotient is 20 / 16 = 1.25, clamped to 1: the closest point is b,
  // not a point beyond it.
  t = len2 > 0.0 ? std::clamp((p - a).Dot(ab) / len2, 0.0, 1.0) : 0.0;
  return p.DistanceTo(a + ab * t);
}

}  // namespace

// A negative or NaN snap length becomes 0; points then merge with a vertex or side only at a
// computed distance of exactly 0.
QVRPolyCurveCutter::QVRPolyCurveCutter(QVRIPolyMesh* mesh, double snapLength)
    : m_mesh(mesh), m_snap(snapLength > 0.0 ? snapLength : 0.0) {}

QVRPolyCurveCutter::~QVRPolyCurveCutter() = default;

QVRMathPoint QVRPolyCurveCutter::Position(int v) const {
  QVRMathPoint p;
  m_mesh->GetVertexPosition(v, p);
  return p;
}

int QVRPolyCurveCutter::Run(const std::vector<std::vector<QVRMathPoint>>& curves) {
  m_done = false;
  if (!m_mesh || m_mesh->GetNbTriangles() == 0) return 1;
  // Without gaps in the numbering, every number from 1 to the maximum is a triangle that can stand
  // as its own origin below.
  m_mesh->Compact();
  const int triangles = m_mesh->GetMaxTriangleNumber();
  m_origin.resize(triangles);
  m_children.assign(triangles, {});
  for (int t = 1; t <= triangles; ++t) m_origin[t - 1] = t;
  m_vertexCurves.assign(m_mesh->GetMaxVertexNumber(), {});
  m_openEnd.assign(m_mesh->GetMaxVertexNumber(), 0);
  m_locator.Reset();
  using Accelerator = QVRPolyPointMeshDistanceAccelerator;
  // Built after Compact, because the triangle numbers it returns are used as indices into
  // m_children.
  m_locator = QVRRefHolder<Accelerator>::Adopt(Accelerator::New(m_mesh, nullptr));

  for (std::size_t c = 0; c < curves.size(); ++c) {
    const std::vector<QVRMathPoint>& points = curves[c];
    if (points.size() < 2) continue;
    // Curve numbers follow the position in the input, so a skipped curve leaves its number unused.
    const int curve = static_cast<int>(c) + 1;
    int previous = InsertPoint(points.front());
    if (previous == 0) return 2;
    const int first = previous;
    for (std::size_t k = 1; k < points.size(); ++k) {
      const int next = InsertPoint(points[k]);
      if (next == 0) return 2;
      // Two successive points that land on the same vertex need no path.
      if (next != previous && !Walk(previous, next, curve)) return 3;
      previous = next;
    }
    // A curve that comes back to its first vertex is closed and has no open end.
    if (previous != first) {
      m_openEnd[first - 1] = 1;
      m_openEnd[previous - 1] = 1;
    }
    // Walk has already marked this vertex unless the whole curve collapsed onto it; then this is
    // the only trace the curve leaves.
    AddUnique(m_vertexCurves[first - 1], curve);
  }
  // Pieces replaced by splits left gaps in the triangle numbers; vertices were only added.
  m_mesh->Compact();
  // The triangles may have new numbers from here on, so m_origin and m_children no longer apply;
  // the side and vertex records are keyed by vertex numbers and still do.
  ComputeDomains();
  ComputeIntersections();
  m_done = true;
  return 0;
}

// Works in two stages: the locator names a starting triangle, then a search over its present
// pieces finds the one nearest to p. The snap is measured from the foot on that piece, not from p,
// so a point off the mesh is projected onto it however far away it lies.
bool QVRPolyCurveCutter::Locate(const QVRMathPoint& p, Location& loc) const {
  int original = 0;
  QVRMathPoint corners[3], foot;
  double d2 = 0.0;
  if (!m_locator || !m_locator->Closest(p, original, corners, foot, d2)) return false;
  // The closest piece of that original triangle now.
  double best = std::numeric_limits<double>::infinity();
  // An original triangle not split yet is its own single piece.
  const std::vector<int>& pieces = m_children[original - 1];
  const int* first = pieces.empty() ? &original : pieces.data();
  const int* last = pieces.empty() ? &original + 1 : pieces.data() + pieces.size();
  for (const int* piece = first; piece != last; ++piece) {
    const int t = *piece;
    QVRMathPoint a, b, c;
    m_mesh->GetTrianglePositions(t, a, b, c);
    const QVRMathPoint f = QVRPolyTriangleTree::ClosestOnTriangle(p, a, b, c);
    const double d = f.SquareDistanceTo(p);
    if (d < best) {
      best = d;
      loc.triangle = t;
      loc.foot = f;
    }
  }
  // Stays 0 when no piece gave a distance below infinity, for example when the distances are NaN.
  if (loc.triangle == 0) return false;
  int v[3];
  m_mesh->GetTriangle(loc.triangle, v);
  QVRMathPoint pos[3] = {Position(v[0]), Position(v[1]), Position(v[2])};
  // Corners are tried before sides, because a foot close to a corner is also close to the two
  // sides that meet there, and splitting one of them would leave a tiny triangle.
  for (int k = 0; k < 3; ++k)
    if (loc.foot.DistanceTo(pos[k]) <= m_snap) {
      loc.kind = 0;
      loc.a = v[k];
      return true;
    }
  for (int k = 0; k < 3; ++k) {
    double t = 0.0;
    if (SegmentDistance(loc.foot, pos[k], pos[(k + 1) % 3], t) <= m_snap) {
      loc.kind = 1;
      loc.a = v[k];
      loc.b = v[(k + 1) % 3];
      // Moves the foot onto the side itself, so that splitting there does not bend the side.
      loc.foot = pos[k] + (pos[(k + 1) % 3] - pos[k]) * t;
      return true;
    }
  }
  loc.kind = 2;
  return true;
}

int QVRPolyCurveCutter::InsertPoint(const QVRMathPoint& p) {
  Location loc;
  if (!p.IsFinite() || !Locate(p, loc)) return 0;
  if (loc.kind == 0) return loc.a;
  if (loc.kind == 1) return SplitEdge(loc.a, loc.b, loc.foot);
  return SplitTriangle(loc.triangle, loc.foot);
}

int QVRPolyCurveCutter::NewVertex(const QVRMathPoint& x) {
  const int w = m_mesh->AddVertex(x);
  // The mesh may number the vertex past the end of the per-vertex tables; they must grow before
  // Mark or Run index them with it.
  if (w > static_cast<int>(m_vertexCurves.size())) {
    m_vertexCurves.resize(w);
    m_openEnd.resize(w, 0);
  }
  return w;
}

// The parts inherit the original of t, so a piece that is split again still hangs directly under
// the starting triangle and Locate needs to look only one level down.
void QVRPolyCurveCutter::ReplaceTriangle(int t, const std::vector<std::array<int, 3>>& parts) {
  const int original = m_origin[t - 1];
  std::vector<int>& pieces = m_children[original - 1];  // empty: t itself, not split yet
  pieces.erase(std::remove(pieces.begin(), pieces.end(), t), pieces.end());
  m_mesh->RemoveTriangle(t);
  for (const std::array<int, 3>& c : parts) {
    const int n = m_mesh->AddTriangle(c[0], c[1], c[2]);
    if (n > static_cast<int>(m_origin.size())) m_origin.resize(n, 0);
    m_origin[n - 1] = original;
    pieces.push_back(n);
  }
}

// The side a-b becomes a-w-b in every triangle on it; curves along it run along both halves.
int QVRPolyCurveCutter::SplitEdge(int a, int b, const QVRMathPoint& x) {
  const int w = NewVertex(x);
  // The triangles are collected before any of them is replaced, since the loop removes and adds
  // triangles at a.
  QVRRawCollint around;
  m_mesh->GetTrianglesAroundVertex(a, around);
  for (int i = 1; i <= around.Size(); ++i) {
    int v[3];
    m_mesh->GetTriangle(around[i], v);
    for (int k = 0; k < 3; ++k) {
      const int u = v[k], z = v[(k + 1) % 3], c = v[(k + 2) % 3];
      if ((u == a && z == b) || (u == b && z == a)) {
        // Both halves run in the direction of the old triangle: (a, b, c) becomes (a, w, c) and
        // (w, b, c).
        ReplaceTriangle(around[i], {{u, w, c}, {w, z, c}});
        break;
      }
    }
  }
  if (std::vector<int>* curves = EdgeCurves(a, b)) {
    // Copied because the erase below destroys the list that the pointer refers to.
    const std::vector<int> along = *curves;
    m_edgeCurves.erase(Key(a, b));
    for (int curve : along) {
      Mark(a, w, curve);
      Mark(w, b, curve);
    }
  }
  return w;
}

// Each part keeps one old side, so no curve record of a side has to change.
int QVRPolyCurveCutter::SplitTriangle(int t, const QVRMathPoint& x) {
  const int w = NewVertex(x);
  int v[3];
  m_mesh->GetTriangle(t, v);
  ReplaceTriangle(t, {{v[0], v[1], w}, {v[1], v[2], w}, {v[2], v[0], w}});
  return w;
}

bool QVRPolyCurveCutter::HasEdge(int a, int b) const {
  int t1 = 0, t2 = 0;
  return m_mesh->GetTrianglesAroundEdge(a, b, t1, t2);
}

// Looks up without inserting: the mere presence of a key means that a curve runs along the side,
// and an empty entry would separate domains.
std::vector<int>* QVRPolyCurveCutter::EdgeCurves(int a, int b) {
  auto it = m_edgeCurves.find(Key(a, b));
  return it == m_edgeCurves.end() ? nullptr : &it->second;
}

const std::vector<int>* QVRPolyCurveCutter::EdgeCurves(int a, int b) const {
  auto it = m_edgeCurves.find(Key(a, b));
  return it == m_edgeCurves.end() ? nullptr : &it->second;
}

void QVRPolyCurveCutter::Mark(int a, int b, int curve) {
  AddUnique(m_edgeCurves[Key(a, b)], curve);
  AddUnique(m_vertexCurves[a - 1], curve);
  AddUnique(m_vertexCurves[b - 1], curve);
}

// Follows the straight path from `from` to `to` triangle by triangle: in the triangle around the
// current vertex that the direction enters, the path leaves through the opposite side, which is
// split there (or left at its end vertex when the crossing is that close to it).
bool QVRPolyCurveCutter::Walk(int from, int to, int curve) {
  int current = from;
  for (int step = 0; step < kMaxStepsPerPiece; ++step) {
    if (HasEdge(current, to)) {
      Mark(current, to, curve);
      return true;
    }
    const QVRMathPoint c = Position(current);
    // The direction is taken afresh from each vertex reached, so small shifts from snapping do not
    // add up along the path.
    const QVRMathVector d = Position(to) - c;
    QVRRawCollint around;
    m_mesh->GetTrianglesAroundVertex(current, around);
    double bestScore = -std::numeric_limits<double>::infinity();
    int bestV1 = 0, bestV2 = 0;
    double bestT = 0.0;
    for (int i = 1; i <= around.Size(); ++i) {
      int v[3];
      m_mesh->GetTriangle(around[i], v);
      int k = 0;
      while (k < 3 && v[k] != current) ++k;
      if (k == 3) continue;
      const int v1 = v[(k + 1) % 3], v2 = v[(k + 2) % 3];
      const QVRMathVector e1 = Position(v1) - c, e2 = Position(v2) - c;
      // d = alpha e1 + beta e2 in the triangle's plane (least squares).
      const double g11 = e1.Dot(e1), g12 = e1.Dot(e2), g22 = e2.Dot(e2);
      const double det = g11 * g22 - g12 * g12;
      // Skips triangles with no usable plane, whose sides at the vertex are parallel or of zero
      // length; the negated test also catches NaN.
      if (!(det > 1e-30 * g11 * g22)) continue;
      const double r1 = d.Dot(e1), r2 = d.Dot(e2);
      const double alpha = (r1 * g22 - r2 * g12) / det, beta = (r2 * g11 - r1 * g12) / det;
      const double sum = alpha + beta;
      if (!(sum > 0.0)) continue;
      // Not negative when d points between e1 and e2, and larger the closer it is to the middle.
      // With alpha = 3 and beta = 1 the score is 0.25 and the path meets the opposite side at beta
      // / sum = 0.25 of the way from v1 to v2.
      const double score = std::min(alpha, beta) / sum;
      if (score > bestScore) {
        bestScore = score;
        bestV1 = v1;
        bestV2 = v2;
        bestT = std::clamp(beta / sum, 0.0, 1.0);
      }
    }
    // A direction leaving the mesh, or pointing well outside every triangle at the vertex.
    if (bestV1 == 0 || bestScore < -0.05) return false;
    const QVRMathPoint p1 = Position(bestV1), p2 = Position(bestV2);
    const double length = p1.DistanceTo(p2);
    // The relative part keeps a crossing that differs from an end only by rounding from splitting
    // the side, even with a snap length of 0.
    const double snap = std::max(m_snap, 1e-12 * length);
    int next;
    if (bestT * length <= snap)
      next = bestV1;
    else if ((1.0 - bestT) * length <= snap)
      next = bestV2;
    else
      next = SplitEdge(bestV1, bestV2, p1 + (p2 - p1) * bestT);
    Mark(current, next, curve);
    current = next;
    if (current == to) return true;
  }
  return false;
}

// Triangles sharing a side that is on no curve are in one domain, whatever the number of
// triangles on that side. The sides are bucketed once by their lower end, instead of asking the
// mesh for each triangle's neighbours.
void QVRPolyCurveCutter::ComputeDomains() {
  const int triangles = m_mesh->GetMaxTriangleNumber();
  const int vertices = m_mesh->GetMaxVertexNumber();
  m_domainOf.assign(triangles, 0);
  m_domainCount = 0;
  std::vector<int> start(static_cast<std::size_t>(vertices) + 2, 0);
  // Both passes must visit the same sides in the same order of triangles, since the first counts
  // the slots that the second fills. Sides between equal corners are left out of both.
  auto eachSide = [this, triangles](auto&& use) {
    for (int t = 1; t <= triangles; ++t) {
      if (!m_mesh->IsATriangle(t)) continue;
      int v[3];
      m_mesh->GetTriangle(t, v);
      for (int k = 0; k < 3; ++k) {
        const int a = v[k], b = v[(k + 1) % 3];
        if (a != b) use(a < b ? a : b, a < b ? b : a, t);
      }
    }
  };
  eachSide([&start](int lo, int, int) { ++start[lo + 1]; });
  // Running sums turn the counts into bucket limits: the sides with lower end lo fill start[lo] up
  // to start[lo + 1]. For triangles (1,2,3) and (1,3,4), vertex 1 owns slots 0 to 3 and vertex 2
  // slot 4.
  for (int v = 1; v <= vertices + 1; ++v) start[v] += start[v - 1];
  std::vector<int> fill(start.begin(), start.end() - 1);
  std::vector<int> higher(start[vertices + 1]), triangle(start[vertices + 1]);
  eachSide([&](int lo, int hi, int t) {
    higher[fill[lo]] = hi;
    triangle[fill[lo]++] = t;
  });
  QVRDisjointSets sets(triangles);
  for (int lo = 1; lo <= vertices; ++lo)
    for (int i = start[lo] + 1; i < start[lo + 1]; ++i)
      for (int j = start[lo]; j < i; ++j)
        if (higher[j] == higher[i]) {
          // Joining with the first equal side is enough: with three triangles on a side, the
          // second and third both join the first.
          if (!EdgeCurves(lo, higher[i])) sets.Join(triangle[j] - 1, triangle[i] - 1);
          break;
        }
  // Each set is named by its lowest triangle, met first in increasing order.
  for (int t = 0; t < triangles; ++t) {
    if (!m_mesh->IsATriangle(t + 1)) continue;
    const int r = sets.Find(t);
    m_domainOf[t] = r == t ? ++m_domainCount : m_domainOf[r];
  }
}

void QVRPolyCurveCutter::ComputeIntersections() {
  std::vector<int> degree(m_vertexCurves.size(), 0);
  for (const auto& entry : m_edgeCurves) {
    // The low half of a key is the smaller vertex number, the high half the larger. A side shared
    // by several curves is one entry and adds one to the degree.
    ++degree[static_cast<std::uint32_t>(entry.first) - 1];
    ++degree[static_cast<std::uint32_t>(entry.first >> 32) - 1];
  }
  m_intersections.RemoveAll();
  // Two curves crossing at a vertex give it degree 4 and make it an intersection. Two curves
  // running together through it give degree 2, which counts only if one of them ends there.
  for (std::size_t v = 0; v < m_vertexCurves.size(); ++v)
    if (m_vertexCurves[v].size() >= 2 && (degree[v] != 2 || m_openEnd[v]))
      m_intersections.Append(static_cast<int>(v) + 1);
}

QVRPolyAttributeDomains* QVRPolyCurveCutter::NewDomains() const {
  if (!m_done) return nullptr;
  auto* domains = new QVRPolyAttributeDomains();
  for (int d = 1; d <= m_domainCount; ++d) domains->AddDomain();
  // Numbers that are not triangles keep domain 0 and are left out.
  for (std::size_t t = 0; t < m_domainOf.size(); ++t)
    if (m_domainOf[t]) domains->AddTriangle(m_domainOf[t], static_cast<int>(t) + 1);
  return domains;
}
