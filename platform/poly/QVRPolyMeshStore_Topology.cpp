#include "QVRPolyMeshStore.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <unordered_set>

namespace {

const QVRPolyMeshStore::FanList kNoTriangles;

bool HasCorner(const std::array<int, 3>& c, int v) { return c[0] == v || c[1] == v || c[2] == v; }

// Number of sides of c that join a and b (either direction).
int SidesOn(const std::array<int, 3>& c, int a, int b) {
  int n = 0;
  for (int s = 0; s < 3; ++s) {
    int u = c[s], w = c[(s + 1) % 3];
    if ((u == a && w == b) || (u == b && w == a)) ++n;
  }
  return n;
}

// Whether c has the directed side a -> b.
bool HasDirectedSide(const std::array<int, 3>& c, int a, int b) {
  for (int s = 0; s < 3; ++s)
    if (c[s] == a && c[(s + 1) % 3] == b) return true;
  return false;
}

int ThirdCorner(const std::array<int, 3>& c, int a, int b) {
  for (int v : c)
    if (v != a && v != b) return v;
  return 0;
}

// Membership in a list that grows only by the values it accepts: a scan while the list is short
// (a ring of one vertex), a hash set caught up with the list once it is longer.
class GrowingListSet {
public:
  explicit GrowingListSet(const std::vector<int>& list) : m_list(list) {}
  bool Contains(int w) {
    if (m_list.size() <= kScanLimit) return std::find(m_list.begin(), m_list.end(), w) != m_list.end();
    for (; m_indexed < m_list.size(); ++m_indexed) m_hash.insert(m_list[m_indexed]);
    return m_hash.count(w) != 0;
  }

private:
  static constexpr std::size_t kScanLimit = 48;
  const std::vector<int>& m_list;
  std::unordered_set<int> m_hash;
  std::size_t m_indexed = 0;
};

}  // namespace

QVRPolyMeshStore::FanList& QVRPolyMeshStore::FanList::operator=(const FanList& other) {
  if (this == &other) return *this;
  m_size = 0;
  reserve(other.m_size);
  std::copy(other.begin(), other.end(), Data());
  m_size = other.m_size;
  return *this;
}

QVRPolyMeshStore::FanList& QVRPolyMeshStore::FanList::operator=(FanList&& other) noexcept {
  if (this == &other) return *this;
  m_heap = std::move(other.m_heap);
  m_size = other.m_size;
  m_capacity = other.m_capacity;
  if (!m_heap) std::copy(other.m_inPlace, other.m_inPlace + m_size, m_inPlace);
  other.m_size = 0;
  other.m_capacity = kInPlace;
  return *this;
}

void QVRPolyMeshStore::FanList::Grow(std::size_t n) {
  std::unique_ptr<int[]> bigger(new int[n]);
  std::copy(begin(), end(), bigger.get());
  m_heap = std::move(bigger);
  m_capacity = n;
}

void QVRPolyMeshStore::FanList::reserve(std::size_t n) {
  if (n > m_capacity) Grow(n);
}

void QVRPolyMeshStore::FanList::push_back(int t) {
  if (m_size == m_capacity) Grow(2 * m_capacity);
  Data()[m_size++] = t;
}

void QVRPolyMeshStore::FanList::insert(const int* at, int t) {
  const std::size_t k = static_cast<std::size_t>(at - begin());
  if (m_size == m_capacity) Grow(2 * m_capacity);
  int* d = Data();
  std::copy_backward(d + k, d + m_size, d + m_size + 1);
  d[k] = t;
  ++m_size;
}

void QVRPolyMeshStore::FanList::erase(const int* at) {
  const std::size_t k = static_cast<std::size_t>(at - begin());
  int* d = Data();
  std::copy(d + k + 1, d + m_size, d + k);
  --m_size;
}

void QVRPolyMeshStore::BuildFans() const {
  m_fans.clear();
  m_fans.resize(PointBound());
  std::vector<int> count(PointBound(), 0);
  for (int t = 1; t <= TriangleBound(); ++t) {
    if (!m_triAlive[t - 1]) continue;
    for (int v : m_tri[t - 1]) ++count[v - 1];
  }
  for (int p = 0; p < PointBound(); ++p) m_fans[p].reserve(count[p]);
  for (int t = 1; t <= TriangleBound(); ++t) {
    if (!m_triAlive[t - 1]) continue;
    const std::array<int, 3>& c = m_tri[t - 1];
    for (int i = 0; i < 3; ++i) {
      FanList& fan = m_fans[c[i] - 1];
      if (fan.empty() || fan.back() != t) fan.push_back(t);  // a repeated corner lists t once
    }
  }
  m_fansValid = true;
}

void QVRPolyMeshStore::AttachToFans(int t) {
  for (int v : m_tri[t - 1]) {
    FanList& fan = m_fans[v - 1];
    auto it = std::lower_bound(fan.begin(), fan.end(), t);
    if (it == fan.end() || *it != t) fan.insert(it, t);
  }
}

void QVRPolyMeshStore::DetachFromFans(int t) {
  for (int v : m_tri[t - 1]) {
    FanList& fan = m_fans[v - 1];
    auto it = std::lower_bound(fan.begin(), fan.end(), t);
    if (it != fan.end() && *it == t) fan.erase(it);
  }
}

// The orientation flags are read by few callers and cost a walk of the whole mesh: they are built
// on first use (AgreesWithOrientation), not at every refresh.
void QVRPolyMeshStore::Refresh() const {
  if (!m_fansValid) BuildFans();
}

// Fan's path when the fans are not built yet or v is not a point.
const QVRPolyMeshStore::FanList& QVRPolyMeshStore::BuildFanOf(int v) const {
  if (!IsPoint(v)) return kNoTriangles;
  if (!m_fansValid) BuildFans();
  return m_fans[v - 1];
}

void QVRPolyMeshStore::EdgeTriangles(int a, int b, std::vector<int>& out) const {
  out.clear();
  if (a == b || !IsPoint(a) || !IsPoint(b)) return;
  const FanList& fa = Fan(a);
  const FanList& fb = Fan(b);
  const FanList& small = fa.size() <= fb.size() ? fa : fb;
  int other = fa.size() <= fb.size() ? b : a;
  for (int t : small)
    if (HasCorner(m_tri[t - 1], other)) out.push_back(t);
}

int QVRPolyMeshStore::CountOnEdge(int a, int b, int& first, int& second) const {
  return CountOnEdgeUpTo(a, b, first, second, std::numeric_limits<int>::max());
}

// The triangles on the edge from the smaller fan of its ends.
int QVRPolyMeshStore::CountOnEdgeUpTo(int a, int b, int& first, int& second, int limit) const {
  first = second = 0;
  if (a == b || !IsPoint(a) || !IsPoint(b)) return 0;
  if (!m_fansValid) BuildFans();
  const FanList& fa = m_fans[a - 1];
  const FanList& fb = m_fans[b - 1];
  const bool fromA = fa.size() <= fb.size();
  const FanList& small = fromA ? fa : fb;
  const int other = fromA ? b : a;
  int n = 0;
  for (const int t : small) {
    if (!HasCorner(m_tri[t - 1], other)) continue;
    if (n == 0)
      first = t;
    else if (n == 1)
      second = t;
    if (++n > limit) break;
  }
  return n;
}

int QVRPolyMeshStore::Across(int t, int side) const {
  if (!IsTriangle(t) || side < 0 || side > 2) return 0;
  const std::array<int, 3>& c = m_tri[t - 1];
  const int a = c[side], b = c[(side + 1) % 3];
  // Counted up to three: two give the other one, more the next in number order.
  int first = 0, second = 0;
  const int n = CountOnEdgeUpTo(a, b, first, second, 2);
  if (n < 2) return 0;
  if (n == 2) return first == t ? second : first;
  std::vector<int> on;
  EdgeTriangles(a, b, on);
  auto it = std::find(on.begin(), on.end(), t);
  ++it;
  return it == on.end() ? on.front() : *it;
}

bool QVRPolyMeshStore::IsFreeSide(int t, int side) const {
  if (!IsTriangle(t) || side < 0 || side > 2) return false;
  const std::array<int, 3>& c = m_tri[t - 1];
  int a = c[side], b = c[(side + 1) % 3], first = 0, second = 0;
  return a != b && CountOnEdge(a, b, first, second) == 1 && SidesOn(c, a, b) == 1;
}

bool QVRPolyMeshStore::HasFreeSide() const {
  for (int t = 1; t <= TriangleBound(); ++t)
    if (m_triAlive[t - 1])
      for (int s = 0; s < 3; ++s)
        if (IsFreeSide(t, s)) return true;
  return false;
}

void QVRPolyMeshStore::Neighbours(int v, std::vector<int>& out) const {
  out.clear();
  GrowingListSet seen(out);
  for (int t : Fan(v)) {
    const std::array<int, 3>& c = m_tri[t - 1];
    int i = c[0] == v ? 0 : (c[1] == v ? 1 : 2);
    for (int step : {1, 2}) {
      int w = c[(i + step) % 3];
      if (w != v && !seen.Contains(w)) out.push_back(w);
    }
  }
}

void QVRPolyMeshStore::Rings(int v, int depth, std::vector<int>& list, std::vector<int>& starts) const {
  // Each ring is appended to the list as it is found: the list is then also the set of the
  // vertices met so far.
  list.assign(1, v);
  starts.assign(1, 0);
  starts.reserve(depth + 2);
  // Room for the first ring at least: each triangle of the fan brings two vertices at most.
  list.reserve(1 + 2 * Fan(v).size());
  GrowingListSet seen(list);
  std::size_t ringBegin = 0;
  for (int d = 1; d <= depth; ++d) {
    const std::size_t ringEnd = list.size();
    starts.push_back(static_cast<int>(ringEnd));
    for (std::size_t k = ringBegin; k < ringEnd; ++k) {
      const int u = list[k];
      for (int t : Fan(u)) {
        const std::array<int, 3>& c = m_tri[t - 1];
        int i = c[0] == u ? 0 : (c[1] == u ? 1 : 2);
        for (int step : {1, 2}) {
          int w = c[(i + step) % 3];
          if (!seen.Contains(w)) list.push_back(w);
        }
      }
    }
    ringBegin = ringEnd;
  }
  starts.push_back(static_cast<int>(list.size()));
}

// Orientation flags. Each component (triangles joined across edges of exactly two triangles) is
// walked from its lowest triangle; a neighbour that runs the shared edge the same way as its
// predecessor gets the opposite flag. When more triangles of a component disagree with its seed
// than agree, the flags of the component are inverted: the majority defines the orientation.
void QVRPolyMeshStore::BuildOrientation() const {
  m_agrees.assign(TriangleBound(), 0);
  std::vector<int> queue;
  for (int t = 1; t <= TriangleBound(); ++t)
    if (m_triAlive[t - 1] && m_agrees[t - 1] == 0) OrientComponent(t, queue);
  m_orientationValid = true;
}

void QVRPolyMeshStore::OrientComponent(int seed, std::vector<int>& queue) const {
  queue.assign(1, seed);
  m_agrees[seed - 1] = 1;
  int positive = 0;
  for (size_t k = 0; k < queue.size(); ++k) {
    int t = queue[k];
    if (m_agrees[t - 1] > 0) ++positive;
    const std::array<int, 3>& c = m_tri[t - 1];
    for (int s = 0; s < 3; ++s) {
      int a = c[s], b = c[(s + 1) % 3];
      int first = 0, second = 0;
      if (CountOnEdge(a, b, first, second) != 2) continue;
      int n = first == t ? second : first;
      if (m_agrees[n - 1] != 0) continue;
      bool consistent = HasDirectedSide(m_tri[n - 1], b, a);
      m_agrees[n - 1] = static_cast<signed char>(consistent ? m_agrees[t - 1] : -m_agrees[t - 1]);
      queue.push_back(n);
    }
  }
  if (2 * positive < static_cast<int>(queue.size()))
    for (int t : queue) m_agrees[t - 1] = static_cast<signed char>(-m_agrees[t - 1]);
}

bool QVRPolyMeshStore::AgreesWithOrientation(int t) const {
  if (!IsTriangle(t)) return false;
  if (!m_orientationValid) BuildOrientation();
  return m_agrees[t - 1] > 0;
}

bool QVRPolyMeshStore::FlipEdge(int a, int b) {
  std::vector<int> on;
  EdgeTriangles(a, b, on);
  if (on.size() != 2) return false;
  int t1 = HasDirectedSide(m_tri[on[0] - 1], a, b) ? on[0] : on[1];
  int t2 = t1 == on[0] ? on[1] : on[0];
  if (!HasDirectedSide(m_tri[t1 - 1], a, b) || !HasDirectedSide(m_tri[t2 - 1], b, a)) return false;
  int c = ThirdCorner(m_tri[t1 - 1], a, b), d = ThirdCorner(m_tri[t2 - 1], a, b);
  if (c == 0 || d == 0 || c == d) return false;
  EdgeTriangles(c, d, on);
  if (!on.empty()) return false;
  // Diagonal a-b of the quad a, d, b, c becomes c-d:  (a, b, c) + (b, a, d)  ->  (c, a, d) + (d, b, c).
  SetTriangle(t1, c, a, d);
  SetTriangle(t2, d, b, c);
  return true;
}
