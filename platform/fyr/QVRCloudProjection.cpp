/*
 * Projects single points onto triangles copied from the target meshes. LoadTargets has Read
 * collect the triangles of each mesh with their border marks, then Build sorts them into a box
 * tree; Run picks Closest or Along by mode and passes the winning triangle to FillHit, which
 * classifies the foot. The result stays in m_hit, where GetResult, GetNormal and GetInfos read it
 * until the next Run or load. A hit refers to its triangle by index into the loaded targets, so
 * the two are replaced together.
 */
#include "QVRCloudProjection.h"

#include "QVRMathBox.h"
#include "QVRMathPoint.h"
#include "QVRPolyTriangleTree.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr int kLeafSize = 4;
// Barycentric slack of a line hit: a line through a shared edge hits one of its two triangles.
constexpr double kHitSlack = 1e-12;

unsigned long long EdgeKey(int a, int b) {
  // Lower number in the high half, so both directions of a side share a key: (7, 3) and (3, 7)
  // both give 3 << 32 | 7. Going through unsigned keeps a negative number from spreading its sign
  // into the other half.
  const unsigned a32 = static_cast<unsigned>(std::min(a, b)), b32 = static_cast<unsigned>(std::max(a, b));
  return (static_cast<unsigned long long>(a32) << 32) | b32;
}

QVRMathPoint ClosestOnSegment(const QVRMathPoint& p, const QVRMathPoint& a, const QVRMathPoint& b) {
  const QVRMathVector ab = b - a;
  const double len2 = ab.SquareNorm();
  // A segment of zero length would divide 0 by 0 below.
  if (len2 == 0.0) return a;
  // The clamp keeps the foot between the ends: with a = (0,0,0), b = (4,0,0) and p = (6,1,0) the
  // ratio is 24 / 16 = 1.5, cut to 1, which gives b.
  return a + ab * std::clamp((p - a).Dot(ab) / len2, 0.0, 1.0);
}

}  // namespace

struct QVRCloudProjection::Targets {
  // Corner positions are copied, so queries do not call the mesh. The mesh pointer and number are
  // kept to report the hit, and the rank keeps the load order after Build has shuffled the array.
  struct Triangle {
    T_Mesh* mesh;
    int number;
    int rank;  // position in the load order: targets in order, each in triangle number order
    QVRMathPoint corner[3];
    bool borderSide[3];    // side i, from corner i to corner i + 1, has one triangle
    bool borderCorner[3];  // corner i lies on a border side
  };
  // Covers triangles begin to end - 1 of the reordered array. Nodes lie in depth-first order,
  // which is why only the right child needs an index.
  struct Node {
    QVRMathBox box;
    int begin, end;
    int right;  // -1 for a leaf; the left child follows its parent
  };

  std::vector<Triangle> triangles;
  std::vector<Node> nodes;
  // Walk stacks kept from query to query (a query starts them empty).
  mutable std::vector<std::pair<int, double>> closestStack;
  // The const queries write to these stacks, so two queries on the same targets must not overlap
  // in time.
  mutable std::vector<int> alongStack;
  double snap = 0.0;
  bool interiorOnly = false;

  void Read(T_Mesh* mesh);
  int Build(int begin, int end);
  bool Closest(const QVRMathPoint& p, int& best, QVRMathPoint& foot) const;
  bool Along(const QVRMathPoint& p, const QVRMathVector& d, bool bothWays, int& best, QVRMathPoint& foot) const;
  bool HitTriangle(const Triangle& t, const QVRMathPoint& p, const QVRMathVector& d, bool bothWays, double& s,
                   QVRMathPoint& foot) const;
};

// A negative entry means that nothing was found; the getters test it before they touch the
// targets.
struct QVRCloudProjection::Hit {
  QVRMathPoint foot;
  int entry = -1;  // triangle of the targets
  int corner = 0;
  int type = 0;
  int code = 0;
};

// Appends the projectable triangles of one mesh. Sides are counted within this call only, so equal
// vertex numbers in two targets never make a shared side.
void QVRCloudProjection::Targets::Read(T_Mesh* mesh) {
  const size_t first = triangles.size();
  // Positions and border marks by vertex number: arrays up to the mesh's bound of the numbers,
  // hash maps for a number beyond it.
  const int bound = std::max(mesh->GetNbVertices(), 0);
  // One slot more than the bound, so that vertex numbers index directly; slot 0 is there for a
  // triangle that names vertex 0.
  std::vector<QVRMathPoint> positionAt(static_cast<size_t>(bound) + 1);
  std::vector<unsigned char> state(static_cast<size_t>(bound) + 1, 0);  // 1 once read
  std::unordered_map<int, QVRMathPoint> positionBeyond;
  auto position = [&](int v, QVRMathPoint& p) {
    if (v >= 0 && v <= bound) {
      if (state[v] == 0) {
        double xyz[3];
        if (!mesh->GetVertexPosition(v, xyz)) return false;
        positionAt[v] = QVRMathPoint(xyz);
        state[v] = 1;
      }
      // Non-finite positions are cached too, but reported as failure, which drops each triangle
      // that uses them.
      return (p = positionAt[v]).IsFinite();
    }
    auto found = positionBeyond.find(v);
    if (found != positionBeyond.end()) return (p = found->second).IsFinite();
    double xyz[3];
    if (!mesh->GetVertexPosition(v, xyz)) return false;
    p = QVRMathPoint(xyz);
    positionBeyond.insert({v, p});
    return p.IsFinite();
  };
  // The sides of the projectable triangles, sorted: a side listed once is a border side.
  std::vector<unsigned long long> sides;
  const int triangleBound = std::max(mesh->GetNbTriangles(), 0);
  sides.reserve(3 * static_cast<size_t>(triangleBound));
  for (int t = 1; t <= mesh->GetNbTriangles(); ++t) {
    int v[3];
    if (!mesh->IsATriangle(t) || !mesh->GetTriangleVertices(t, v)) continue;
    Triangle tr{mesh, t, static_cast<int>(triangles.size()), {}, {false, false, false}, {false, false, false}};
    bool finite = true;
    for (int i = 0; i < 3; ++i) finite = position(v[i], tr.corner[i]) && finite;
    // Skipped before its sides are listed, so a neighbour of a dropped triangle gets a border side
    // where the two met.
    if (!finite) continue;
    for (int i = 0; i < 3; ++i) sides.push_back(EdgeKey(v[i], v[(i + 1) % 3]));
    triangles.push_back(tr);
  }
  std::sort(sides.begin(), sides.end());
  auto usedOnce = [&sides](unsigned long long key) {
    const auto range = std::equal_range(sides.begin(), sides.end(), key);
    // Exactly one use makes a border; a side shared by two, three or more triangles is none.
    return range.second - range.first == 1;
  };
  // Border sides (sides of one projectable triangle of this mesh) and the corners on them.
  std::vector<unsigned char> onBorder(static_cast<size_t>(bound) + 1, 0);
  std::unordered_set<int> onBorderBeyond;
  auto markBorder = [&](int v) {
    if (v >= 0 && v <= bound)
      onBorder[v] = 1;
    else
      onBorderBeyond.insert(v);
  };
  auto isBorder = [&](int v) {
    return v >= 0 && v <= bound ? onBorder[v] != 0 : onBorderBeyond.count(v) > 0;
  };
  std::vector<std::array<int, 3>> corners;
  corners.reserve(triangles.size() - first);
  for (size_t k = first; k < triangles.size(); ++k) {
    int v[3];
    // Vertex numbers are read again because Triangle keeps positions only.
    mesh->GetTriangleVertices(triangles[k].number, v);
    for (int i = 0; i < 3; ++i) {
      triangles[k].borderSide[i] = usedOnce(EdgeKey(v[i], v[(i + 1) % 3]));
      if (triangles[k].borderSide[i]) markBorder(v[i]), markBorder(v[(i + 1) % 3]);
    }
    corners.push_back({v[0], v[1], v[2]});
  }
  // This needs its own pass, after every border side has marked its ends: a triangle may touch the
  // border with one corner while none of its own sides is a border side.
  for (size_t k = first; k < triangles.size(); ++k)
    for (int i = 0; i < 3; ++i) triangles[k].borderCorner[i] = isBorder(corners[k - first][i]);
}

// Builds the subtree over triangles begin to end - 1 and returns its node index. The node is
// pushed before its children, which puts the left child at index + 1 as the queries expect.
int QVRCloudProjection::Targets::Build(int begin, int end) {
  const int index = static_cast<int>(nodes.size());
  nodes.push_back({QVRMathBox(), begin, end, -1});
  QVRMathBox box;
  if (end - begin <= kLeafSize) {
    for (int k = begin; k < end; ++k)
      for (const QVRMathPoint& c : triangles[k].corner) box.AddInside(c);
  } else {
    QVRMathBox centres;
    for (int k = begin; k < end; ++k)
      centres.AddInside((triangles[k].corner[0] + triangles[k].corner[1] + triangles[k].corner[2]) / 3.0);
    const QVRMathVector extent = centres.GetHighLimit() - centres.GetLowLimit();
    // Splits along the axis where the triangle centres spread most; equal extents go to the lower
    // axis.
    const int axis = extent[0] >= extent[1] ? (extent[0] >= extent[2] ? 0 : 2) : (extent[1] >= extent[2] ? 1 : 2);
    // Splitting by count leaves both halves non-empty even when all centres coincide, so the
    // recursion ends: 10 triangles become 5 and 5, then leaves of 2 and 3.
    const int mid = begin + (end - begin) / 2;
    // The sum of the corners is three times the centre and gives the same order without a
    // division.
    auto key = [axis](const Triangle& t) { return t.corner[0][axis] + t.corner[1][axis] + t.corner[2][axis]; };
    std::nth_element(triangles.begin() + begin, triangles.begin() + mid, triangles.begin() + end,
                     [&key](const Triangle& x, const Triangle& y) { return key(x) < key(y); });
    const int left = Build(begin, mid);
    const int right = Build(mid, end);
    // Addressed by index, since the recursive calls push nodes and may move the vector's storage.
    nodes[index].right = right;
    box.AddInside(nodes[left].box);
    box.AddInside(nodes[right].box);
  }
  nodes[index].box = box;
  return index;
}

namespace {

double SquareDistanceToBox(const QVRMathBox& b, const QVRMathPoint& p) {
  double d2 = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double lo = b.GetLowLimit()[i], hi = b.GetHighLimit()[i];
    // Zero on an axis where p lies between the limits. For a box from 0 to 2 on each axis and p =
    // (5,1,-1) the parts are 3, 0 and 1, so the result is 10.
    const double d = p[i] < lo ? lo - p[i] : (p[i] > hi ? p[i] - hi : 0.0);
    d2 += d * d;
  }
  return d2;
}

// Parameter range [t0, t1] of the line p + t d inside the box; false when it misses.
bool LineInBox(const QVRMathBox& b, const QVRMathPoint& p, const QVRMathVector& d, double& t0, double& t1) {
  for (int i = 0; i < 3; ++i) {
    const double lo = b.GetLowLimit()[i], hi = b.GetHighLimit()[i];
    // A line parallel to this pair of faces sets no limit on t: it stays between them or misses
    // the box. It also avoids dividing by zero.
    if (d[i] == 0.0) {
      if (p[i] < lo || p[i] > hi) return false;
      continue;
    }
    double a = (lo - p[i]) / d[i], c = (hi - p[i]) / d[i];
    // A negative direction meets the high face first: limits 1 and 3 with p = 0 and d = -1 give -1
    // and -3, swapped to the range -3 to -1.
    if (a > c) std::swap(a, c);
    t0 = std::max(t0, a), t1 = std::min(t1, c);
    if (t0 > t1) return false;
  }
  return true;
}

// Tie rule of the targets: the smaller distance, then the earlier triangle of the load order.
bool Better(double d2, int rank, double bestD2, int bestRank) {
  return bestRank < 0 || d2 < bestD2 || (d2 == bestD2 && rank < bestRank);
}

}  // namespace

// Depth-first search that skips boxes farther away than the best foot so far. The index returned
// in best refers to the reordered triangle array.
bool QVRCloudProjection::Targets::Closest(const QVRMathPoint& p, int& best, QVRMathPoint& foot) const {
  if (nodes.empty()) return false;
  double bestD2 = std::numeric_limits<double>::infinity();
  best = -1;
  int bestRank = -1;
  std::vector<std::pair<int, double>>& stack = closestStack;
  stack.assign(1, {0, SquareDistanceToBox(nodes[0].box, p)});
  while (!stack.empty()) {
    const auto [index, boxD2] = stack.back();
    stack.pop_back();
    // Tested when popped, because the best distance may have shrunk since the push. Equality must
    // go on, as the box may hold an equally near triangle of lower rank.
    if (boxD2 > bestD2) continue;
    const Node& n = nodes[index];
    if (n.right < 0) {
      for (int k = n.begin; k < n.end; ++k) {
        const Triangle& t = triangles[k];
        const QVRMathPoint q = QVRPolyTriangleTree::ClosestOnTriangle(p, t.corner[0], t.corner[1], t.corner[2]);
        const double d2 = q.SquareDistanceTo(p);
        if (Better(d2, t.rank, bestD2, bestRank)) bestD2 = d2, best = k, bestRank = t.rank, foot = q;
      }
      continue;
    }
    std::pair<int, double> left{index + 1, SquareDistanceToBox(nodes[index + 1].box, p)};
    std::pair<int, double> right{n.right, SquareDistanceToBox(nodes[n.right].box, p)};
    // After the swap the nearer child is pushed last and popped first, which shrinks the best
    // distance early and prunes more.
    if (left.second <= right.second) std::swap(left, right);
    stack.push_back(left);
    stack.push_back(right);
  }
  return best >= 0;
}

// Solves p + s d = corner 0 + u e1 + v e2 with cross products. With the unit direction from
// SetProjectionDirection, s is the signed distance from p to the hit.
bool QVRCloudProjection::Targets::HitTriangle(const Triangle& t, const QVRMathPoint& p, const QVRMathVector& d,
                                              bool bothWays, double& s, QVRMathPoint& foot) const {
  const QVRMathVector e1 = t.corner[1] - t.corner[0], e2 = t.corner[2] - t.corner[0];
  const QVRMathVector q = d.Cross(e2);
  const double det = e1.Dot(q);
  // A line in the plane of the triangle grazes it: no hit.
  if (std::fabs(det) <= 1e-14 * e1.Norm() * e2.Norm()) return false;
  const QVRMathVector w = p - t.corner[0];
  const double u = w.Dot(q) / det;
  const QVRMathVector r = w.Cross(e1);
  const double v = d.Dot(r) / det;
  if (u < -kHitSlack || v < -kHitSlack || u + v > 1.0 + kHitSlack) return false;
  s = e2.Dot(r) / det;
  if (!bothWays && s < 0.0) return false;
  // Weights that passed only by the slack are pulled back, so the foot lies on the triangle and
  // not slightly outside it.
  double bu = std::max(u, 0.0), bv = std::max(v, 0.0);
  if (bu + bv > 1.0) {
    const double sum = bu + bv;
    bu /= sum, bv /= sum;
  }
  foot = t.corner[0] + e1 * bu + e2 * bv;
  return true;
}

// Same tree walk as Closest, but ranks hits by |s|, so that in the two-way case hits behind and
// ahead of p compete equally.
bool QVRCloudProjection::Targets::Along(const QVRMathPoint& p, const QVRMathVector& d, bool bothWays, int& best,
                                        QVRMathPoint& foot) const {
  if (nodes.empty()) return false;
  const double far = std::numeric_limits<double>::infinity();
  double bestS = far;
  best = -1;
  int bestRank = -1;
  std::vector<int>& stack = alongStack;
  stack.assign(1, 0);
  while (!stack.empty()) {
    const int index = stack.back();
    stack.pop_back();
    const Node& n = nodes[index];
    double t0 = bothWays ? -far : 0.0, t1 = far;
    if (!LineInBox(n.box, p, d, t0, t1)) continue;
    // Smallest |t| in the box's range: 2 for 2 to 5 and for -5 to -2, and 0 when the range
    // contains 0. No hit inside the box can be nearer than this.
    const double nearest = t0 <= 0.0 && t1 >= 0.0 ? 0.0 : std::min(std::fabs(t0), std::fabs(t1));
    if (nearest > bestS) continue;
    if (n.right >= 0) {
      stack.push_back(n.right);
      stack.push_back(index + 1);
      continue;
    }
    for (int k = n.begin; k < n.end; ++k) {
      double s = 0.0;
      QVRMathPoint hit;
      if (HitTriangle(triangles[k], p, d, bothWays, s, hit) && Better(std::fabs(s), triangles[k].rank, bestS, bestRank))
        bestS = std::fabs(s), best = k, bestRank = triangles[k].rank, foot = hit;
    }
  }
  return best >= 0;
}

QVRCloudProjection::QVRCloudProjection() : m_hit(std::make_unique<Hit>()) {}

QVRCloudProjection::~QVRCloudProjection() = default;

void QVRCloudProjection::SetProjectionDirection(double x, double y, double z) {
  QVRMathVector d(x, y, z);
  const double norm = d.Normalize();
  // Run consults this flag before using m_direction, so the stored values do not matter while it
  // is false.
  m_hasDirection = norm > 0.0 && std::isfinite(norm);
  d.GetCoord(m_direction);
}

bool QVRCloudProjection::LoadTargets(int count, T_Mesh* const* meshes, bool interiorOnly) {
  // The old targets and hit go first, so a failed load leaves nothing to project on and no hit
  // pointing into a deleted array.
  m_targets.reset();
  *m_hit = Hit();
  if (count < 1 || !meshes) return false;
  auto targets = std::make_unique<Targets>();
  targets->interiorOnly = interiorOnly;
  for (int i = 0; i < count; ++i) {
    T_Mesh* mesh = meshes[i];
    if (!mesh || mesh->IsCloud() || mesh->IsScan() || !mesh->HasMesh()) continue;
    targets->Read(mesh);
  }
  if (targets->triangles.empty()) return false;
  QVRMathBox all;
  for (const Targets::Triangle& t : targets->triangles)
    for (const QVRMathPoint& c : t.corner) all.AddInside(c);
  // The snap distance follows the size of all targets together: a diagonal of 500 gives 5e-8.
  targets->snap = 1e-10 * all.GetDiagonal();
  targets->nodes.reserve(2 * targets->triangles.size() / kLeafSize + 1);
  // Must come after the last Read, which relies on its own triangles still being in the order it
  // appended them.
  targets->Build(0, static_cast<int>(targets->triangles.size()));
  m_targets = std::move(targets);
  return true;
}

void QVRCloudProjection::FillHit(int entry, const QVRMathPoint& foot) {
  const Targets::Triangle& t = m_targets->triangles[entry];
  Hit hit;
  hit.foot = foot;
  hit.entry = entry;
  hit.type = 4;
  // Corners are tested before sides, because a foot at a corner is also within the snap distance
  // of the two sides that meet there.
  int nearest = 0;
  for (int i = 1; i < 3; ++i)
    if (hit.foot.DistanceTo(t.corner[i]) < hit.foot.DistanceTo(t.corner[nearest])) nearest = i;
  bool onBorder = false;
  if (hit.foot.DistanceTo(t.corner[nearest]) <= m_targets->snap) {
    hit.type = 2, hit.corner = nearest, onBorder = t.borderCorner[nearest];
  } else {
    int side = 0;
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 3; ++i) {
      const double d = hit.foot.DistanceTo(ClosestOnSegment(hit.foot, t.corner[i], t.corner[(i + 1) % 3]));
      if (d < best) best = d, side = i;
    }
    if (best <= m_targets->snap) hit.type = 3, hit.corner = side, onBorder = t.borderSide[side];
  }
  // The border test applies to corners and sides alike; a foot inside the triangle leaves onBorder
  // false and gets code 1.
  hit.code = !onBorder ? 1 : (m_targets->interiorOnly ? 3 : 2);
  *m_hit = hit;
}

bool QVRCloudProjection::Run(const double point[3]) {
  *m_hit = Hit();
  if (!m_targets || !point) return false;
  const QVRMathPoint p(point);
  if (!p.IsFinite()) return false;
  const QVRMathVector d(m_direction);
  int entry = -1;
  QVRMathPoint foot;
  bool found = false;
  // Without a direction, mode 2 falls back to the nearest point, while mode 1 matches neither
  // branch and finds nothing.
  if (m_mode == 0 || (m_mode == 2 && !m_hasDirection)) found = m_targets->Closest(p, entry, foot);
  else if ((m_mode == 1 || m_mode == 2) && m_hasDirection) found = m_targets->Along(p, d, m_mode == 2, entry, foot);
  if (!found) return false;
  FillHit(entry, foot);
  return true;
}

int QVRCloudProjection::GetResult(double point[3]) const {
  if (m_hit->entry < 0) return 0;
  m_hit->foot.GetCoord(point);
  return m_hit->code;
}

bool QVRCloudProjection::GetNormal(double normal[3]) const {
  if (m_hit->entry < 0) return false;
  const Targets::Triangle& t = m_targets->triangles[m_hit->entry];
  // The corner order sets the sign: reversing the triangle flips its normal.
  QVRMathVector n = (t.corner[1] - t.corner[0]).Cross(t.corner[2] - t.corner[0]);
  n.Normalize();
  n.GetCoord(normal);
  return true;
}

void QVRCloudProjection::GetInfos(int& corner, int& triangle, T_Mesh*& mesh, int& type) const {
  if (m_hit->entry < 0) {
    corner = 0, triangle = 0, mesh = nullptr, type = 0;
    return;
  }
  const Targets::Triangle& t = m_targets->triangles[m_hit->entry];
  corner = m_hit->corner, triangle = t.number, mesh = t.mesh, type = m_hit->type;
}
