/*
 * Holds points and triangles in parallel arrays indexed by number minus one, where removal only
 * clears an alive flag and compaction is what shrinks or renumbers the arrays. Edits check their
 * numbers first, then keep three things in step: the per-point use counts, the live totals and,
 * when already built, the vertex fans. The derived data is not patched but marked stale through
 * two helpers, one for triangle changes and one for position changes. Const queries such as the
 * bounding box and the closest-point search rebuild what they need on demand.
 */
#include "QVRPolyMeshStore.h"

#include "QVRPolyTriangleTree.h"

#include <algorithm>
#include <cmath>

namespace {

// Distinct corners of a triangle (a repeated corner appears once), in corner order.
int DistinctCorners(const std::array<int, 3>& c, int out[3]) {
  // Corners (5, 5, 7) give out = {5, 7} and 2, so a repeated corner counts its triangle once for
  // that point.
  int n = 0;
  out[n++] = c[0];
  if (c[1] != c[0]) out[n++] = c[1];
  if (c[2] != c[0] && c[2] != c[1]) out[n++] = c[2];
  return n;
}

}  // namespace

// Constructor and destructor are defined here, where the tree type is complete; the header only
// forward-declares it, and destroying the unique_ptr needs the full type.
QVRPolyMeshStore::QVRPolyMeshStore() = default;
QVRPolyMeshStore::~QVRPolyMeshStore() = default;

int QVRPolyMeshStore::FirstPoint() const {
  for (int p = 1; p <= PointBound(); ++p)
    if (m_pointAlive[p - 1]) return p;
  return 0;
}

int QVRPolyMeshStore::LastPoint() const {
  for (int p = PointBound(); p >= 1; --p)
    if (m_pointAlive[p - 1]) return p;
  return 0;
}

// The fans are not invalidated because the edits patch them, nor is the box, which depends on the
// points alone.
void QVRPolyMeshStore::TopologyChanged() {
  m_orientationValid = false;
  m_bordersValid = false;
  m_tree.reset();
}

void QVRPolyMeshStore::GeometryChanged() {
  m_boxValid = false;
  m_tree.reset();
}

// The used-point total moves only when a count leaves or returns to zero. Callers must pass the
// same corners for -1 as they did for +1, or the counts drift.
void QVRPolyMeshStore::Use(const std::array<int, 3>& c, int delta) {
  int d[3];
  int n = DistinctCorners(c, d);
  for (int i = 0; i < n; ++i) {
    int& use = m_use[d[i] - 1];
    if (use == 0 && delta > 0) ++m_usedPoints;
    use += delta;
    if (use == 0 && delta < 0) --m_usedPoints;
  }
}

void QVRPolyMeshStore::Reserve(int points, int triangles) {
  if (points > 0) {
    m_pos.reserve(points);
    m_pointAlive.reserve(points);
    m_use.reserve(points);
  }
  if (triangles > 0) {
    m_tri.reserve(triangles);
    m_triAlive.reserve(triangles);
  }
}

// All indices are checked before anything is stored, so a bad one leaves the store untouched. With
// 10 numbers already handed out, first is 11 and index 0 becomes point 11.
bool QVRPolyMeshStore::Append(const std::vector<QVRMathPoint>& points,
                              const std::vector<std::array<int, 3>>& triangles) {
  const int n = static_cast<int>(points.size());
  for (const auto& c : triangles)
    for (int v : c)
      if (v < 0 || v >= n) return false;
  const int first = PointBound() + 1;
  Reserve(PointBound() + n, TriangleBound() + static_cast<int>(triangles.size()));
  for (const QVRMathPoint& p : points) AddPoint(p);
  for (const auto& c : triangles) {
    m_tri.push_back({first + c[0], first + c[1], first + c[2]});
    m_triAlive.push_back(1);
    ++m_liveTriangles;
    Use(m_tri.back(), +1);
    if (m_fansValid) AttachToFans(TriangleBound());
  }
  TopologyChanged();
  return true;
}

int QVRPolyMeshStore::AddPoint(const QVRMathPoint& p) {
  m_pos.push_back(p);
  m_pointAlive.push_back(1);
  m_use.push_back(0);
  // The normal arrays stay empty until a normal is set; from then on they must grow with the
  // points.
  if (!m_normals.empty()) {
    m_normals.emplace_back();
    m_hasNormal.push_back(0);
  }
  if (m_fansValid) m_fans.emplace_back();
  ++m_livePoints;
  m_boxValid = false;
  return PointBound();
}

bool QVRPolyMeshStore::SetPosition(int p, const QVRMathPoint& pos) {
  if (!IsPoint(p)) return false;
  m_pos[p - 1] = pos;
  GeometryChanged();
  return true;
}

int QVRPolyMeshStore::AddTriangle(int a, int b, int c) {
  if (!IsPoint(a) || !IsPoint(b) || !IsPoint(c)) return 0;
  m_tri.push_back({a, b, c});
  m_triAlive.push_back(1);
  ++m_liveTriangles;
  int t = TriangleBound();
  Use(m_tri[t - 1], +1);
  if (m_fansValid) AttachToFans(t);
  TopologyChanged();
  return t;
}

bool QVRPolyMeshStore::SetTriangle(int t, int a, int b, int c) {
  if (!IsTriangle(t) || !IsPoint(a) || !IsPoint(b) || !IsPoint(c)) return false;
  // The fans are detached while m_tri still holds the old corners, since DetachFromFans gets only
  // the triangle number.
  if (m_fansValid) DetachFromFans(t);
  Use(m_tri[t - 1], -1);
  m_tri[t - 1] = {a, b, c};
  Use(m_tri[t - 1], +1);
  if (m_fansValid) AttachToFans(t);
  TopologyChanged();
  return true;
}

bool QVRPolyMeshStore::RemoveTriangle(int t) {
  if (!IsTriangle(t)) return false;
  if (m_fansValid) DetachFromFans(t);
  Use(m_tri[t - 1], -1);
  m_triAlive[t - 1] = 0;
  --m_liveTriangles;
  TopologyChanged();
  return true;
}

// Triangles go first, so no live triangle is left with a dead corner; Compact relies on this when
// it maps corners to ranks.
bool QVRPolyMeshStore::RemovePoint(int p) {
  if (!IsPoint(p)) return false;
  const std::vector<int> fan = Fan(p).ToVector();  // a copy: removals edit the fan
  for (int t : fan) RemoveTriangle(t);
  m_pointAlive[p - 1] = 0;
  --m_livePoints;
  if (!m_hasNormal.empty()) m_hasNormal[p - 1] = 0;
  GeometryChanged();
  return true;
}

int QVRPolyMeshStore::RemoveUnusedPoints(const std::array<int, 3>& corners) {
  int d[3];
  int n = DistinctCorners(corners, d), removed = 0;
  for (int i = 0; i < n; ++i)
    if (IsPoint(d[i]) && m_use[d[i] - 1] == 0 && RemovePoint(d[i])) ++removed;
  return removed;
}

// With points 1 and 3 alive and 2 dead, the result is {0, -1, 1}.
std::vector<int> QVRPolyMeshStore::PointRanks() const {
  std::vector<int> rank(PointBound(), -1);
  int k = 0;
  for (int p = 1; p <= PointBound(); ++p)
    if (m_pointAlive[p - 1]) rank[p - 1] = k++;
  return rank;
}

// After the dead tail is skipped, the highest live number equals the live count only if there is
// no gap below it. Live points 1, 2 and 4 give 4 against 3, hence false.
bool QVRPolyMeshStore::DeadOnlyAtTheEnd() const {
  int p = PointBound(), t = TriangleBound();
  while (p > 0 && !m_pointAlive[p - 1]) --p;
  while (t > 0 && !m_triAlive[t - 1]) --t;
  return p == m_livePoints && t == m_liveTriangles;
}

void QVRPolyMeshStore::Compact() {
  if (m_livePoints == PointBound() && m_liveTriangles == TriangleBound()) return;
  if (DeadOnlyAtTheEnd()) {
    // The survivors keep their numbers: the arrays are cut, and the fans, which hold live
    // triangles only, stay as they are.
    m_pos.resize(m_livePoints);
    m_pointAlive.resize(m_livePoints);
    m_use.resize(m_livePoints);
    if (!m_normals.empty()) {
      m_normals.resize(m_livePoints);
      m_hasNormal.resize(m_livePoints);
    }
    m_tri.resize(m_liveTriangles);
    m_triAlive.resize(m_liveTriangles);
    if (m_fansValid) m_fans.resize(m_livePoints);
    TopologyChanged();
    GeometryChanged();
    return;
  }
  std::vector<int> rank = PointRanks();
  std::vector<QVRMathPoint> pos;
  std::vector<int> use;
  std::vector<QVRMathVector> normals;
  std::vector<unsigned char> hasNormal;
  pos.reserve(m_livePoints);
  use.reserve(m_livePoints);
  for (int p = 1; p <= PointBound(); ++p) {
    if (rank[p - 1] < 0) continue;
    pos.push_back(m_pos[p - 1]);
    use.push_back(m_use[p - 1]);
    if (!m_normals.empty()) {
      normals.push_back(m_normals[p - 1]);
      hasNormal.push_back(m_hasNormal[p - 1]);
    }
  }
  std::vector<std::array<int, 3>> tri;
  tri.reserve(m_liveTriangles);
  for (int t = 1; t <= TriangleBound(); ++t) {
    if (!m_triAlive[t - 1]) continue;
    const std::array<int, 3>& c = m_tri[t - 1];
    // Ranks are 0-based, hence the +1. A live triangle's corners are live, so no rank here is -1.
    tri.push_back({rank[c[0] - 1] + 1, rank[c[1] - 1] + 1, rank[c[2] - 1] + 1});
  }
  m_pos.swap(pos);
  m_use.swap(use);
  m_normals.swap(normals);
  m_hasNormal.swap(hasNormal);
  m_tri.swap(tri);
  m_pointAlive.assign(m_pos.size(), 1);
  m_triAlive.assign(m_tri.size(), 1);
  // The fans hold the old triangle numbers, so they are dropped and rebuilt on the next need.
  m_fans.clear();
  m_fansValid = false;
  TopologyChanged();
  GeometryChanged();
}

void QVRPolyMeshStore::Clear() {
  m_pos.clear();
  m_pointAlive.clear();
  m_use.clear();
  m_tri.clear();
  m_triAlive.clear();
  m_normals.clear();
  m_hasNormal.clear();
  m_livePoints = m_usedPoints = m_liveTriangles = 0;
  m_fans.clear();
  m_fansValid = false;
  TopologyChanged();
  GeometryChanged();
}

// The emptiness test counts live elements, so a store holding only dead numbers is accepted; Clear
// then drops them and numbering restarts at 1. Every check precedes Clear, which keeps a refused
// store unchanged.
bool QVRPolyMeshStore::Load(int nPoints, const double* xyz, int nTriangles, const int* idx0, std::string& why) {
  if (!IsEmpty()) return why = "the polygon is not empty", false;
  if (nPoints < 0 || nTriangles < 0) return why = "negative count", false;
  if ((nPoints > 0 && !xyz) || (nTriangles > 0 && !idx0)) return why = "null array", false;
  // The counter is 64-bit because three times the triangle count can exceed an int. Position k = 7
  // is reported as triangle 3.
  for (long long k = 0; k < 3LL * nTriangles; ++k)
    if (idx0[k] < 0 || idx0[k] >= nPoints)
      return why = "triangle " + std::to_string(k / 3 + 1) + " has corner index " + std::to_string(idx0[k]) +
                   " outside 0.." + std::to_string(nPoints - 1),
             false;
  Clear();
  m_pos.reserve(nPoints);
  for (int i = 0; i < nPoints; ++i) m_pos.emplace_back(xyz + 3 * i);
  m_pointAlive.assign(nPoints, 1);
  // The use counts must exist before the loop below calls Use on them.
  m_use.assign(nPoints, 0);
  m_livePoints = nPoints;
  m_tri.reserve(nTriangles);
  for (int t = 0; t < nTriangles; ++t) {
    m_tri.push_back({idx0[3 * t] + 1, idx0[3 * t + 1] + 1, idx0[3 * t + 2] + 1});
    Use(m_tri.back(), +1);
  }
  m_triAlive.assign(nTriangles, 1);
  m_liveTriangles = nTriangles;
  return true;
}

const QVRMathBox& QVRPolyMeshStore::BoundingBox() const {
  if (!m_boxValid) {
    m_box = QVRMathBox();
    // Non-finite positions are skipped so that one bad point cannot spoil the box.
    for (int p = 1; p <= PointBound(); ++p)
      if (m_pointAlive[p - 1] && m_pos[p - 1].IsFinite()) m_box.AddInside(m_pos[p - 1]);
    m_boxValid = true;
  }
  return m_box;
}

bool QVRPolyMeshStore::TriangleNormal(int t, bool normalise, QVRMathVector& n) const {
  if (!IsTriangle(t)) return false;
  const std::array<int, 3>& c = m_tri[t - 1];
  // Before scaling, the length is twice the triangle's area; a repeated corner gives the zero
  // vector.
  n = (Position(c[1]) - Position(c[0])).Cross(Position(c[2]) - Position(c[0]));
  if (normalise) n.Normalize();
  return true;
}

void QVRPolyMeshStore::BuildTree() const {
  // An existing tree is still current, as triangle edits and moved points reset it.
  if (!m_tree) m_tree = std::make_unique<QVRPolyTriangleTree>(*this);
}

void QVRPolyMeshStore::DropTree() const { m_tree.reset(); }

QVRPolyLocation QVRPolyMeshStore::Locate(const QVRMathPoint& p) const {
  QVRPolyLocation loc;
  if (!p.IsFinite()) {
    loc.kind = -2;
    return loc;
  }
  if (!m_tree) m_tree = std::make_unique<QVRPolyTriangleTree>(*this);
  QVRPolyTriangleTree::Hit hit = m_tree->Closest(p);
  // No triangle to project on: loc keeps its default kind of -1.
  if (hit.triangle == 0) return loc;
  loc.foot = hit.foot;
  loc.triangle = hit.triangle;
  loc.distance = std::sqrt(hit.squareDistance);
  // Foot, triangle and distance are filled in before Classify receives loc, with the box diagonal
  // passed as the size of the model.
  QVRPolyTriangleTree::Classify(*this, BoundingBox().GetDiagonal(), loc);
  return loc;
}

// On false, n is left as the caller had it.
bool QVRPolyMeshStore::GetNormal(int v, QVRMathVector& n) const {
  if (!IsPoint(v) || m_hasNormal.empty() || !m_hasNormal[v - 1]) return false;
  n = m_normals[v - 1];
  return true;
}

// Normals are stored as given, and moving a point or editing its triangles does not update them.
bool QVRPolyMeshStore::SetNormal(int v, const QVRMathVector& n) {
  if (!IsPoint(v)) return false;
  if (m_normals.empty()) {
    m_normals.resize(m_pos.size());
    m_hasNormal.assign(m_pos.size(), 0);
  }
  m_normals[v - 1] = n;
  m_hasNormal[v - 1] = 1;
  return true;
}
