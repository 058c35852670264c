#include "QVRTqmRefineFill.h"

#include "QVRTqmIndexMap.h"

#include "QVRFyrPolygon.h"
#include "QVRMathPoint.h"
#include "QVRMathVector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <queue>
#include <unordered_map>
#include <vector>

namespace {

// A triangle is split when its centroid lies farther than this factor times the sizes from each of
// its corners: the sides that result are about as long as the sizes.
constexpr double kDensityFactor = 1.4142135623730951;
constexpr double kPi = 3.14159265358979323846;
constexpr int kSplitRounds = 40;
constexpr int kFlipBudget = 30;  // flips looked at per triangle, at most
// The sizes grow inwards from the border by this much per unit of length.
constexpr double kGrading = 0.3;
// No size grows beyond the larger of this many times the mean size of the border and this share
// of the radius of a circle as long as the border: the flat triangles of a wide fill stay close
// to the curved surface they stand for.
constexpr double kSizeCap = 2.0;
constexpr double kRadiusShare = 0.045;
// A side from a new vertex shorter than this share of the sizes at its ends is collapsed.
constexpr double kShortSide = 0.5;
// Cosine of the largest angle between a triangle of older corners made by a collapse and the
// older triangles at its corners.
constexpr double kOlderFacing = 0.5;

// The corner between u and v as the arc tangent takes it: |u x v| and u . v.
struct Corner {
  double sine, cosine;
};

Corner CornerOf(const QVRMathVector& u, const QVRMathVector& v) { return {u.Cross(v).Norm(), u.Dot(v)}; }

double AngleOf(const Corner& k) { return std::atan2(k.sine, k.cosine); }

// A stand-in for the angle of a corner without its arc: it falls from 1 to -1 as the angle grows
// from 0 to a half turn, with a slope between a half and 1, and is within a few rounding errors
// of the exact value whatever the lengths. Stand-ins further apart than kApart come from angles
// whose arc tangents are in the same order.
double Openness(const Corner& k) { return k.cosine / (k.sine + std::fabs(k.cosine)); }
constexpr double kApart = 1e-12;

// The smallest angle of the triangle; the arc tangent of the corner clearly narrowest only, else
// of all three.
double SmallestAngle(const QVRMathPoint& a, const QVRMathPoint& b, const QVRMathPoint& c) {
  const Corner k[3] = {CornerOf(b - a, c - a), CornerOf(c - b, a - b), CornerOf(a - c, b - c)};
  const double open[3] = {Openness(k[0]), Openness(k[1]), Openness(k[2])};
  const int m = open[0] >= open[1] ? (open[0] >= open[2] ? 0 : 2) : (open[1] >= open[2] ? 1 : 2);
  bool apart = true;
  for (int i = 0; i < 3; ++i)
    if (i != m && !(open[m] - open[i] > kApart)) apart = false;
  if (apart) return AngleOf(k[m]);
  return std::min({AngleOf(k[0]), AngleOf(k[1]), AngleOf(k[2])});
}

// Whether the angles at c and at d facing the side a-b sum above a half turn (and 1e-9). The sum
// lies between 0 and a whole turn: the sine of the sum, scaled by the sides, decides it when it
// is clearly away from 0 (the sum clearly away from 0, a half and a whole turn); else the arc
// tangents do.
bool OppositeAnglesWide(const QVRMathPoint& a, const QVRMathPoint& b, const QVRMathPoint& c, const QVRMathPoint& d) {
  const Corner x = CornerOf(a - c, b - c), y = CornerOf(a - d, b - d);
  const double sine = x.sine * y.cosine + x.cosine * y.sine;
  const double margin = 1e-6 * (x.sine + std::fabs(x.cosine)) * (y.sine + std::fabs(y.cosine));
  if (sine < -margin) return true;
  if (sine > margin) return false;
  return AngleOf(x) + AngleOf(y) > kPi + 1e-9;
}

QVRMathVector Normal(const QVRMathPoint& a, const QVRMathPoint& b, const QVRMathPoint& c) {
  return (b - a).Cross(c - a);
}

// The fill apart from the polygon while it is refined: vertices and triangles numbered from 0.
class LocalFill {
public:
  LocalFill(QVRFyrPolygon* polygon, int triangleBound, int vertexBound)
      : m_polygon(polygon), m_triangleBound(triangleBound), m_vertexBound(vertexBound) {}

  // False when the fill is not a set of distinct triangles, each side run once each way, or a
  // size cannot be given to its border.
  bool Read();
  int Refine();
  void Write();

private:
  static std::uint64_t Key(int a, int b) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
  }
  int Local(int number);
  bool Attach(int t);
  void Detach(int t);
  int Running(int a, int b) const { return m_side.Find(Key(a, b)); }
  bool OlderSide(int a, int b) const;
  bool Older(int k) const { return m_number[k] != 0 && m_number[k] <= m_vertexBound; }
  QVRMathVector OlderNormal(int k) const;
  bool SpreadSizes();
  bool Split(int t);
  bool Fan(int v, std::vector<int>& fan) const;
  void Ring(int v, const std::vector<int>& fan, std::vector<int>& ring) const;
  bool Mergeable(int w, const std::vector<int>& ring) const;
  double Collapsed(int v, int w, const std::vector<int>& fan, double least) const;
  bool Collapse(int v);
  void CollapseAll();
  void SplitAll();
  bool Flip(int t, int s);
  void FlipAll();
  void Queue(int t);

  QVRFyrPolygon* m_polygon;
  int m_triangleBound, m_vertexBound;
  std::vector<QVRMathPoint> m_position;
  std::vector<double> m_size;
  double m_largestSize = 0.0;
  std::vector<int> m_number;  // the polygon's vertex; 0 for a vertex not added yet
  std::vector<std::array<int, 3>> m_triangles;
  std::vector<int> m_slot;  // the polygon's triangle
  std::vector<char> m_deadTriangle, m_deadVertex;  // taken out by a collapse
  std::vector<int> m_corner;  // a triangle at each vertex, while collapsing
  std::vector<int> m_fan, m_ring, m_tried;  // scratch of a collapse
  mutable std::unordered_map<int, QVRMathVector> m_olderNormal;
  std::vector<char> m_changed;
  std::vector<int> m_pending;  // triangles whose sides are to be looked at
  std::vector<char> m_queued;
  QVRTqmIndexMap m_local;  // the polygon's vertex -> its index here
  QVRTqmIndexMap m_side;   // directed side -> the triangle running it
};

int LocalFill::Local(int number) {
  const int found = m_local.Find(static_cast<std::uint32_t>(number));
  if (found >= 0) return found;
  const int k = static_cast<int>(m_number.size());
  m_local.Insert(static_cast<std::uint32_t>(number), k);
  m_number.push_back(number);
  QVRMathPoint p;
  m_polygon->GetVertexCoordinates(number, p);
  m_position.push_back(p);
  m_size.push_back(0.0);
  return k;
}

bool LocalFill::Attach(int t) {
  const auto& c = m_triangles[t];
  for (int s = 0; s < 3; ++s)
    if (!m_side.Insert(Key(c[s], c[(s + 1) % 3]), t)) return false;
  return true;
}

void LocalFill::Detach(int t) {
  const auto& c = m_triangles[t];
  for (int s = 0; s < 3; ++s) m_side.Erase(Key(c[s], c[(s + 1) % 3]));
}

// Whether an older triangle has the side a-b (both vertices older ones).
bool LocalFill::OlderSide(int a, int b) const {
  if (m_number[a] == 0 || m_number[b] == 0 || m_number[a] > m_vertexBound || m_number[b] > m_vertexBound)
    return false;
  QVRRawCollint around;
  m_polygon->GetTrianglesAroundVertex(m_number[a], around);
  for (int t : around.Vector()) {
    if (t > m_triangleBound) continue;
    int c[3];
    if (m_polygon->GetTriangle(t, c) && (c[0] == m_number[b] || c[1] == m_number[b] || c[2] == m_number[b]))
      return true;
  }
  return false;
}

// The unit normal of the older triangles at the older vertex k, weighed by their areas.
QVRMathVector LocalFill::OlderNormal(int k) const {
  const auto found = m_olderNormal.find(k);
  if (found != m_olderNormal.end()) return found->second;
  QVRMathVector sum(0.0, 0.0, 0.0);
  QVRRawCollint around;
  m_polygon->GetTrianglesAroundVertex(m_number[k], around);
  for (int t : around.Vector()) {
    int c[3];
    if (t > m_triangleBound || !m_polygon->GetTriangle(t, c)) continue;
    QVRMathPoint p[3];
    for (int j = 0; j < 3; ++j) m_polygon->GetVertexCoordinates(c[j], p[j]);
    sum = sum + Normal(p[0], p[1], p[2]);
  }
  sum.Normalize();
  m_olderNormal.emplace(k, sum);
  return sum;
}

bool LocalFill::Read() {
  // Room for the sides of the fill refined to a few times its triangles.
  const std::size_t count = static_cast<std::size_t>(std::max(m_polygon->GetNbTriangles(true) - m_triangleBound, 0));
  m_side.Reserve(4 * count);
  m_local.Reserve(count);
  for (int t = m_triangleBound + 1; t <= m_polygon->GetNbTriangles(true); ++t) {
    int c[3];
    if (!m_polygon->GetTriangle(t, c)) continue;
    if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2]) return false;
    m_triangles.push_back({Local(c[0]), Local(c[1]), Local(c[2])});
    m_slot.push_back(t);
    if (!Attach(static_cast<int>(m_triangles.size()) - 1)) return false;
  }
  m_changed.assign(m_triangles.size(), 0);
  m_deadTriangle.assign(m_triangles.size(), 0);
  return !m_triangles.empty() && SpreadSizes();
}

// An older vertex takes the mean length of its sides in the older triangles; a vertex of the fill
// the least, over the older vertices, of their size plus the grading times the length of the way
// to them along the fill's sides.
bool LocalFill::SpreadSizes() {
  const int n = static_cast<int>(m_number.size());
  using Entry = std::pair<double, int>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> front;
  for (int k = 0; k < n; ++k) {
    m_size[k] = std::numeric_limits<double>::infinity();
    if (m_number[k] > m_vertexBound) continue;
    QVRRawCollint around;
    m_polygon->GetTrianglesAroundVertex(m_number[k], around);
    double length = 0.0;
    int sides = 0;
    for (int t : around.Vector()) {
      int c[3];
      if (t > m_triangleBound || !m_polygon->GetTriangle(t, c)) continue;
      for (int w : c) {
        if (w == m_number[k]) continue;
        QVRMathPoint p;
        m_polygon->GetVertexCoordinates(w, p);
        length += p.DistanceTo(m_position[k]);
        ++sides;
      }
    }
    if (sides == 0 || !(length > 0.0)) return false;
    m_size[k] = length / sides;
    front.push({m_size[k], k});
  }
  if (front.empty()) return false;
  double sum = 0.0;
  for (int k = 0; k < n; ++k)
    if (Older(k)) sum += m_size[k];
  const double mean = sum / static_cast<double>(front.size());
  const double radius = sum / (2.0 * kPi);
  m_largestSize = std::max(kSizeCap * mean, kRadiusShare * radius);
  std::vector<std::vector<int>> neighbours(n);
  for (const auto& c : m_triangles)
    for (int s = 0; s < 3; ++s) neighbours[c[s]].push_back(c[(s + 1) % 3]);
  while (!front.empty()) {
    const auto [size, k] = front.top();
    front.pop();
    if (size > m_size[k]) continue;
    for (int w : neighbours[k]) {
      const double reached = std::min(m_largestSize, size + kGrading * m_position[k].DistanceTo(m_position[w]));
      if (reached < m_size[w]) {
        m_size[w] = reached;
        front.push({reached, w});
      }
    }
  }
  for (double size : m_size)
    if (!std::isfinite(size)) return false;
  return true;
}

// The centroid split of triangle t when the triangle is larger than its corners' sizes allow; the
// three triangles are queued for flips.
bool LocalFill::Split(int t) {
  const std::array<int, 3> c = m_triangles[t];
  const QVRMathPoint m = (m_position[c[0]] + m_position[c[1]] + m_position[c[2]]) / 3.0;
  double size = std::numeric_limits<double>::infinity();
  for (int v : c) size = std::min(size, m_size[v] + kGrading * m.DistanceTo(m_position[v]));
  size = std::min(size, m_largestSize);
  for (int v : c) {
    const double reach = kDensityFactor * m.DistanceTo(m_position[v]);
    if (!(reach > size) || !(reach > m_size[v])) return false;
  }
  const int k = static_cast<int>(m_number.size());
  m_number.push_back(0);
  m_position.push_back(m);
  m_size.push_back(size);
  Detach(t);
  m_triangles[t] = {c[0], c[1], k};
  m_changed[t] = 1;
  Attach(t);
  const int first = static_cast<int>(m_triangles.size());
  m_triangles.push_back({c[1], c[2], k});
  m_triangles.push_back({c[2], c[0], k});
  m_changed.push_back(1);
  m_changed.push_back(1);
  m_deadTriangle.push_back(0);
  m_deadTriangle.push_back(0);
  Attach(first);
  Attach(first + 1);
  Queue(t);
  Queue(first);
  Queue(first + 1);
  return true;
}

// The triangles round v in turn from one of them; false when v is on the fill's border.
bool LocalFill::Fan(int v, std::vector<int>& fan) const {
  fan.clear();
  const int start = m_corner[v];
  if (start < 0 || m_deadTriangle[start]) return false;
  int t = start;
  do {
    fan.push_back(t);
    const auto& c = m_triangles[t];
    int k = 0;
    while (k < 3 && c[k] != v) ++k;
    if (k == 3) return false;
    t = Running(v, c[(k + 2) % 3]);
    if (t < 0 || fan.size() > m_triangles.size()) return false;
  } while (t != start);
  return true;
}

// The vertices after v in the triangles of its fan, in turn.
void LocalFill::Ring(int v, const std::vector<int>& fan, std::vector<int>& ring) const {
  ring.clear();
  for (int t : fan) {
    const auto& c = m_triangles[t];
    int k = 0;
    while (c[k] != v) ++k;
    ring.push_back(c[(k + 1) % 3]);
  }
}

// Whether v may be merged into its neighbour w on its ring: not when the merge would make a side
// the fill or the polygon has already, or join two sides of the fill's border.
bool LocalFill::Mergeable(int w, const std::vector<int>& ring) const {
  const auto at = std::find(ring.begin(), ring.end(), w);
  if (at == ring.end() || ring.size() < 3) return false;
  const std::size_t n = ring.size(), i = static_cast<std::size_t>(at - ring.begin());
  if (n == 3) {
    // The one triangle left must not lie on the triangle across its far side.
    const int across = Running(ring[(i + 2) % n], ring[(i + 1) % n]);
    if (across < 0) return false;
    for (int z : m_triangles[across])
      if (z == w) return false;
  }
  // The ring but w and its two neighbours on it: each becomes a neighbour of w.
  for (std::size_t k = 2; k + 1 < n; ++k) {
    const int z = ring[(i + k) % n];
    if (z == w || Running(w, z) >= 0 || Running(z, w) >= 0 || OlderSide(w, z)) return false;
  }
  return true;
}

// The smallest angle of the fan of v once v is merged into its neighbour w (Mergeable); -1 when
// the merge would turn a triangle round. A merge whose smallest angle would not exceed `least` is
// not measured to the end: some value up to `least` is returned.
double LocalFill::Collapsed(int v, int w, const std::vector<int>& fan, double least) const {
  double smallest = kPi;
  for (int t : fan) {
    const auto& c = m_triangles[t];
    if (c[0] == w || c[1] == w || c[2] == w) continue;
    std::array<QVRMathPoint, 3> p = {m_position[c[0]], m_position[c[1]], m_position[c[2]]};
    const QVRMathVector before = Normal(p[0], p[1], p[2]);
    for (int k = 0; k < 3; ++k)
      if (c[k] == v) p[k] = m_position[w];
    if (!(Normal(p[0], p[1], p[2]).Dot(before) > 0.0)) return -1.0;
    // A triangle of older corners only keeps its shape whatever the fairing does: it must face
    // the way the older triangles at its corners do.
    if (std::all_of(c.begin(), c.end(), [&](int k) { return Older(k == v ? w : k); })) {
      QVRMathVector n = Normal(p[0], p[1], p[2]);
      if (!(n.Normalize() > 0.0)) return -1.0;
      for (int k : c)
        if (!(OlderNormal(k == v ? w : k).Dot(n) > kOlderFacing)) return -1.0;
    }
    smallest = std::min(smallest, SmallestAngle(p[0], p[1], p[2]));
    // The smallest angle only falls from here on.
    if (smallest <= least) return smallest;
  }
  return smallest;
}

// Merges a new vertex v into the nearest end of a short side, when that raises the smallest
// angle of its fan.
bool LocalFill::Collapse(int v) {
  std::vector<int>& fan = m_fan;
  if (m_deadVertex[v] || !Fan(v, fan)) return false;
  // The smallest angle of the fan is wanted once a neighbour is near enough to be merged into.
  bool measured = false;
  int best = -1;
  double bestAngle = 0.0;
  m_tried.clear();
  for (int t : fan)
    for (int w : m_triangles[t]) {
      if (w == v || m_position[v].DistanceTo(m_position[w]) >= kShortSide * std::min(m_size[v], m_size[w])) continue;
      // A neighbour met again in the next triangle gives the same angle, which cannot beat itself.
      if (std::find(m_tried.begin(), m_tried.end(), w) != m_tried.end()) continue;
      m_tried.push_back(w);
      if (m_tried.size() == 1) Ring(v, fan, m_ring);
      if (!Mergeable(w, m_ring)) continue;
      if (!measured) {
        double before = kPi;
        for (int f : fan) {
          const auto& c = m_triangles[f];
          before = std::min(before, SmallestAngle(m_position[c[0]], m_position[c[1]], m_position[c[2]]));
        }
        bestAngle = before + 1e-9;
        measured = true;
      }
      const double angle = Collapsed(v, w, fan, bestAngle);
      if (angle > bestAngle) {
        bestAngle = angle;
        best = w;
      }
    }
  if (best < 0) return false;
  for (int t : fan) Detach(t);
  for (int t : fan) {
    auto& c = m_triangles[t];
    if (c[0] == best || c[1] == best || c[2] == best) {
      m_deadTriangle[t] = 1;
      continue;
    }
    for (int& k : c)
      if (k == v) k = best;
    m_changed[t] = 1;
    Attach(t);
    Queue(t);
    for (int k : c) m_corner[k] = t;
  }
  m_deadVertex[v] = 1;
  return true;
}

void LocalFill::CollapseAll() {
  m_deadVertex.resize(m_number.size(), 0);
  m_corner.assign(m_number.size(), -1);
  for (int t = 0; t < static_cast<int>(m_triangles.size()); ++t)
    if (!m_deadTriangle[t])
      for (int k : m_triangles[t]) m_corner[k] = t;
  for (int v = 0; v < static_cast<int>(m_number.size()); ++v)
    if (m_number[v] == 0 || m_number[v] > m_vertexBound) Collapse(v);
  FlipAll();
}

// The flip of side s of t = (a, b, c) with u = (b, a, d) into (c, a, d) and (c, d, b), when the
// angles facing the side sum above a half turn, neither new triangle turns against the pair, and
// the side c-d is not one of the polygon's already.
bool LocalFill::Flip(int t, int s) {
  const int a = m_triangles[t][s], b = m_triangles[t][(s + 1) % 3], c = m_triangles[t][(s + 2) % 3];
  const int u = Running(b, a);
  if (u < 0) return false;
  int d = -1;
  for (int w : m_triangles[u])
    if (w != a && w != b) d = w;
  if (d < 0 || d == c || Running(c, d) >= 0 || Running(d, c) >= 0) return false;
  const QVRMathPoint &pa = m_position[a], &pb = m_position[b], &pc = m_position[c], &pd = m_position[d];
  if (!OppositeAnglesWide(pa, pb, pc, pd)) return false;
  const double before = std::min(SmallestAngle(pa, pb, pc), SmallestAngle(pb, pa, pd));
  const double after = std::min(SmallestAngle(pc, pa, pd), SmallestAngle(pc, pd, pb));
  if (!(after > before + 1e-9)) return false;
  const QVRMathVector pair = Normal(pa, pb, pc) + Normal(pb, pa, pd);
  if (Normal(pc, pa, pd).Dot(pair) <= 0.0 || Normal(pc, pd, pb).Dot(pair) <= 0.0) return false;
  if (OlderSide(c, d)) return false;
  Detach(t);
  Detach(u);
  m_triangles[t] = {c, a, d};
  m_triangles[u] = {c, d, b};
  m_changed[t] = m_changed[u] = 1;
  Attach(t);
  Attach(u);
  Queue(t);
  Queue(u);
  return true;
}

// Flips until every side of the triangles met is Delaunay or may not be flipped: each flip puts
// its two triangles back on the stack.
void LocalFill::FlipAll() {
  int budget = kFlipBudget * static_cast<int>(m_triangles.size());
  while (!m_pending.empty() && budget-- > 0) {
    const int t = m_pending.back();
    m_pending.pop_back();
    m_queued[t] = 0;
    if (m_deadTriangle[t]) continue;
    for (int s = 0; s < 3; ++s)
      if (Flip(t, s)) break;
  }
  for (int t : m_pending) m_queued[t] = 0;
  m_pending.clear();
}

void LocalFill::Queue(int t) {
  if (static_cast<int>(m_queued.size()) <= t) m_queued.resize(t + 1, 0);
  if (m_queued[t]) return;
  m_queued[t] = 1;
  m_pending.push_back(t);
}

// Rounds of splits, each followed by flips, until no triangle splits.
void LocalFill::SplitAll() {
  for (int round = 0; round < kSplitRounds; ++round) {
    bool split = false;
    const int count = static_cast<int>(m_triangles.size());
    for (int t = 0; t < count; ++t) split = (!m_deadTriangle[t] && Split(t)) || split;
    if (!split) break;
    FlipAll();
  }
}

// The short sides of the road's vertices go first, the triangles are split to the sizes, the
// short sides the splits left go, and the triangles those collapses enlarged are split again.
int LocalFill::Refine() {
  const std::size_t start = m_number.size();
  for (int t = 0; t < static_cast<int>(m_triangles.size()); ++t) Queue(t);
  FlipAll();
  CollapseAll();
  SplitAll();
  CollapseAll();
  SplitAll();
  m_deadVertex.resize(m_number.size(), 0);
  int added = static_cast<int>(m_number.size() - start);
  for (std::size_t k = 0; k < m_number.size(); ++k)
    if (m_deadVertex[k]) added -= 1;
  return added;
}

// The numbers of the vertices and triangles collapsed away are given to new ones first; those
// left over are removed.
void LocalFill::Write() {
  std::vector<int> freeVertices, freeSlots;
  for (std::size_t k = 0; k < m_number.size(); ++k)
    if (m_deadVertex[k] && m_number[k] != 0) freeVertices.push_back(m_number[k]);
  for (std::size_t t = 0; t < m_slot.size(); ++t)
    if (m_deadTriangle[t]) freeSlots.push_back(m_slot[t]);
  std::size_t nextVertex = 0, nextSlot = 0;
  for (std::size_t k = 0; k < m_number.size(); ++k) {
    if (m_number[k] != 0 || m_deadVertex[k]) continue;
    if (nextVertex < freeVertices.size()) {
      m_number[k] = freeVertices[nextVertex++];
      m_polygon->SetVertexCoordinates(m_number[k], m_position[k]);
    } else {
      m_number[k] = m_polygon->AddPoint(m_position[k]);
    }
  }
  for (std::size_t t = 0; t < m_triangles.size(); ++t) {
    if (!m_changed[t] || m_deadTriangle[t]) continue;
    const int c[3] = {m_number[m_triangles[t][0]], m_number[m_triangles[t][1]], m_number[m_triangles[t][2]]};
    if (t < m_slot.size())
      m_polygon->SetTriangle(m_slot[t], c);
    else if (nextSlot < freeSlots.size())
      m_polygon->SetTriangle(freeSlots[nextSlot++], c);
    else
      m_polygon->AddTriangle(c[0], c[1], c[2]);
  }
  for (; nextSlot < freeSlots.size(); ++nextSlot) m_polygon->RemoveTriangle(freeSlots[nextSlot]);
  for (; nextVertex < freeVertices.size(); ++nextVertex) m_polygon->RemovePoint(freeVertices[nextVertex]);
}

}  // namespace

int QVRTqmRefineFill(QVRFyrPolygon* polygon, int triangleBound, int vertexBound) {
  if (!polygon) return 0;
  LocalFill fill(polygon, triangleBound, vertexBound);
  if (!fill.Read()) return 0;
  const int added = fill.Refine();
  fill.Write();
  return added;
}
