// Topology of the hole patch: recursive splitting of the loop along chords.
//
//      j . . . . . . .                  a sub-loop is an arc of the loop closed by a chord of m
//      |\              .                segments; the chord cuts where the loop is narrow (short
//      | c2            .                chord against the shorter arc) and its number of segments
//      | c1            .                keeps both sub-loops even when the loop is, so that the
//      |/              .                recursion ends in quads (and one triangle for an odd loop).
//      i . . . . . . .

#include "QVRKyvHolePatch.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <utility>

#include "QVRMathConstants.h"
#include "QVRMathPlane.h"

namespace {

constexpr double kMinSubAngle = QVRPI / 6.0;

struct Chord {
  double score;
  int i, j, m;
  bool operator<(const Chord& o) const { return std::tie(score, i, j) < std::tie(o.score, o.i, o.j); }
};

double Cross2(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

class PatchBuilder {
public:
  PatchBuilder(const QVRKyvJoinedTest& joined, QVRKyvHolePatch& patch) : m_joined(joined), m_patch(patch) {}

  bool Build();

private:
  void SetUpProjection();
  void Project(const QVRMathPoint& p);
  bool SplitOnce(const std::vector<int>& loop, std::vector<int>& first, std::vector<int>& second);
  std::vector<Chord> Candidates(const std::vector<int>& loop) const;
  int ChordSegments(int n, int a, double ideal) const;
  double AnglePenalty(const std::vector<int>& loop, int i, int j) const;
  double ReflexBonus(const std::vector<int>& loop, int k) const;
  bool ChordInside(const std::vector<int>& loop, int i, int j) const;
  bool PointInside(const std::vector<int>& loop, double x, double y) const;

  const QVRKyvJoinedTest& m_joined;
  QVRKyvHolePatch& m_patch;
  std::vector<double> m_u, m_v;  // projection of every point on the loop's mean plane
  QVRMathPlane m_plane;
  bool m_use2D = false;
};

bool PatchBuilder::Build() {
  const int n = m_patch.loopSize;
  SetUpProjection();
  std::vector<std::vector<int>> work(1);
  for (int k = 0; k < n; ++k) work[0].push_back(k);
  while (!work.empty()) {
    std::vector<int> loop = std::move(work.back());
    work.pop_back();
    if (loop.size() <= 4) {
      m_patch.faces.push_back(loop);
      continue;
    }
    std::vector<int> a, b;
    if (!SplitOnce(loop, a, b)) return false;
    work.push_back(std::move(a));
    work.push_back(std::move(b));
  }
  return true;
}

// The loop's mean plane, its normal the loop's Newell normal, so that the loop runs
// counter-clockwise in it; used only when the projected loop does not cross itself.
void PatchBuilder::SetUpProjection() {
  const int n = m_patch.loopSize;
  std::vector<QVRMathPoint> loop(m_patch.points.begin(), m_patch.points.begin() + n);
  QVRMathVector normal = QVRKyvPolygonNormal(loop);
  QVRMathPoint centre;
  for (const QVRMathPoint& p : loop) centre += p;
  centre /= n;
  m_use2D = normal.Normalize() > 0.0;
  m_plane = QVRMathPlane(centre, normal);
  for (const QVRMathPoint& p : m_patch.points) Project(p);
  if (!m_use2D) return;
  for (int e = 0; e < n && m_use2D; ++e)
    for (int f = e + 2; f < n && m_use2D; ++f) {
      if (e == 0 && f == n - 1) continue;
      const int a = e, b = (e + 1) % n, c = f, d = (f + 1) % n;
      const double d1 = Cross2(m_u[b] - m_u[a], m_v[b] - m_v[a], m_u[c] - m_u[a], m_v[c] - m_v[a]);
      const double d2 = Cross2(m_u[b] - m_u[a], m_v[b] - m_v[a], m_u[d] - m_u[a], m_v[d] - m_v[a]);
      const double d3 = Cross2(m_u[d] - m_u[c], m_v[d] - m_v[c], m_u[a] - m_u[c], m_v[a] - m_v[c]);
      const double d4 = Cross2(m_u[d] - m_u[c], m_v[d] - m_v[c], m_u[b] - m_u[c], m_v[b] - m_v[c]);
      if (d1 * d2 < 0.0 && d3 * d4 < 0.0) m_use2D = false;
    }
}

void PatchBuilder::Project(const QVRMathPoint& p) {
  double u = 0.0, v = 0.0;
  m_plane.Project(p, u, v);
  m_u.push_back(u);
  m_v.push_back(v);
}

// Number of segments of a chord between loop positions a apart on a loop of n sides: the one
// nearest to `ideal` among 1..min(a, n - a) - 1 that keeps both sub-loops even when n is even;
// 0 when there is none.
int PatchBuilder::ChordSegments(int n, int a, double ideal) const {
  const int most = std::min(a, n - a) - 1;
  int best = 0;
  for (int m = 1; m <= most; ++m) {
    if (n % 2 == 0 && (a + m) % 2 != 0) continue;
    if (best == 0 || std::fabs(m - ideal) < std::fabs(best - ideal)) best = m;
  }
  return best;
}

// A chord from a reflex corner of the projected loop cuts that corner into convex ones: such
// chords are preferred.
double PatchBuilder::ReflexBonus(const std::vector<int>& loop, int k) const {
  if (!m_use2D) return 1.0;
  const int n = static_cast<int>(loop.size());
  const int a = loop[(k + n - 1) % n], b = loop[k], c = loop[(k + 1) % n];
  const double turn = Cross2(m_u[b] - m_u[a], m_v[b] - m_v[a], m_u[c] - m_u[b], m_v[c] - m_v[b]);
  return turn < 0.0 ? 0.5 : 1.0;
}

// Penalty for a chord that leaves i or j at a small angle to the loop's sides there.
double PatchBuilder::AnglePenalty(const std::vector<int>& loop, int i, int j) const {
  const int n = static_cast<int>(loop.size());
  const std::vector<QVRMathPoint>& p = m_patch.points;
  double smallest = QVRPI;
  for (auto [from, to] : {std::pair<int, int>(i, j), std::pair<int, int>(j, i)}) {
    const QVRMathVector chord = p[loop[to]] - p[loop[from]];
    const QVRMathVector next = p[loop[(from + 1) % n]] - p[loop[from]];
    const QVRMathVector prev = p[loop[(from + n - 1) % n]] - p[loop[from]];
    smallest = std::min({smallest, chord.GetAngleTo(next), chord.GetAngleTo(prev)});
  }
  return smallest < kMinSubAngle ? 1.0 + 2.0 * (kMinSubAngle - smallest) / kMinSubAngle : 1.0;
}

std::vector<Chord> PatchBuilder::Candidates(const std::vector<int>& loop) const {
  const int n = static_cast<int>(loop.size());
  const std::vector<QVRMathPoint>& p = m_patch.points;
  std::vector<double> arc(n + 1, 0.0);
  for (int k = 0; k < n; ++k) arc[k + 1] = arc[k] + p[loop[k]].DistanceTo(p[loop[(k + 1) % n]]);
  const double total = arc[n], side = total / n;
  std::vector<Chord> chords;
  for (int i = 0; i < n; ++i)
    for (int j = i + 2; j < n; ++j) {
      const int a = j - i;
      if (a > n - 2) continue;
      const double d = p[loop[i]].DistanceTo(p[loop[j]]);
      const double shorter = std::min(arc[j] - arc[i], total - (arc[j] - arc[i]));
      if (d <= 0.0 || shorter <= 0.0) continue;
      const double ideal = d / side;
      const int m = ChordSegments(n, a, ideal);
      if (m == 0) continue;
      if (m == 1 && loop[i] < m_patch.loopSize && loop[j] < m_patch.loopSize && m_joined(loop[i], loop[j])) continue;
      const double score = d / shorter * AnglePenalty(loop, i, j) * ReflexBonus(loop, i) * ReflexBonus(loop, j) *
                           (1.0 + 0.25 * std::fabs(m - ideal) / std::max(1.0, ideal));
      chords.push_back({score, i, j, m});
    }
  std::sort(chords.begin(), chords.end());
  return chords;
}

bool PatchBuilder::PointInside(const std::vector<int>& loop, double x, double y) const {
  bool inside = false;
  const int n = static_cast<int>(loop.size());
  for (int k = 0, l = n - 1; k < n; l = k++) {
    const double xk = m_u[loop[k]], yk = m_v[loop[k]], xl = m_u[loop[l]], yl = m_v[loop[l]];
    if ((yk > y) != (yl > y) && x < (xl - xk) * (y - yk) / (yl - yk) + xk) inside = !inside;
  }
  return inside;
}

// Whether the chord from loop position i to j runs inside the projected loop: it meets no side
// and no corner of the loop other than at its ends, and its midpoint is inside.
bool PatchBuilder::ChordInside(const std::vector<int>& loop, int i, int j) const {
  const int n = static_cast<int>(loop.size());
  const double ax = m_u[loop[i]], ay = m_v[loop[i]], bx = m_u[loop[j]], by = m_v[loop[j]];
  const double len2 = (bx - ax) * (bx - ax) + (by - ay) * (by - ay);
  for (int k = 0; k < n; ++k) {
    const int l = (k + 1) % n;
    if (k == i || k == j) continue;
    const double cx = m_u[loop[k]], cy = m_v[loop[k]];
    // A corner on the chord (within a tiny band) blocks it.
    const double t = ((cx - ax) * (bx - ax) + (cy - ay) * (by - ay)) / len2;
    const double side = Cross2(bx - ax, by - ay, cx - ax, cy - ay);
    if (t > 0.0 && t < 1.0 && side * side <= 1e-18 * len2 * len2) return false;
    if (l == i || l == j) continue;
    const double dx = m_u[loop[l]], dy = m_v[loop[l]];
    const double d1 = Cross2(bx - ax, by - ay, cx - ax, cy - ay), d2 = Cross2(bx - ax, by - ay, dx - ax, dy - ay);
    const double d3 = Cross2(dx - cx, dy - cy, ax - cx, ay - cy), d4 = Cross2(dx - cx, dy - cy, bx - cx, by - cy);
    if (d1 * d2 < 0.0 && d3 * d4 < 0.0) return false;
  }
  return PointInside(loop, 0.5 * (ax + bx), 0.5 * (ay + by));
}

bool PatchBuilder::SplitOnce(const std::vector<int>& loop, std::vector<int>& first, std::vector<int>& second) {
  const std::vector<Chord> chords = Candidates(loop);
  if (chords.empty()) return false;
  const Chord* chosen = &chords.front();
  if (m_use2D)
    for (const Chord& c : chords)
      if (ChordInside(loop, c.i, c.j)) {
        chosen = &c;
        break;
      }
  const int n = static_cast<int>(loop.size()), i = chosen->i, j = chosen->j, m = chosen->m;
  const QVRMathPoint pi = m_patch.points[loop[i]], pj = m_patch.points[loop[j]];
  std::vector<int> inner;  // from the i side to the j side
  for (int k = 1; k < m; ++k) {
    const QVRMathPoint q = pi + (pj - pi) * (static_cast<double>(k) / m);
    m_patch.points.push_back(q);
    Project(q);
    inner.push_back(static_cast<int>(m_patch.points.size()) - 1);
  }
  first.clear();
  second.clear();
  for (int k = i; k <= j; ++k) first.push_back(loop[k]);
  first.insert(first.end(), inner.rbegin(), inner.rend());
  for (int k = j; k != i; k = (k + 1) % n) second.push_back(loop[k]);
  second.push_back(loop[i]);
  second.insert(second.end(), inner.begin(), inner.end());
  return true;
}

// --- Inner points of valence two ------------------------------------------------------------

// Rotates a face so that it starts just after point v.
std::vector<int> StartAfter(const std::vector<int>& face, int v) {
  const auto at = std::find(face.begin(), face.end(), v);
  std::vector<int> out(at + 1, face.end());
  out.insert(out.end(), face.begin(), at);
  return out;
}

// An inner point with two neighbours lies in exactly two faces; they become one face without it.
bool MergeAroundValenceTwo(QVRKyvHolePatch& patch) {
  const int count = static_cast<int>(patch.points.size());
  std::vector<std::set<int>> neighbours(count);
  std::vector<std::vector<int>> facesAt(count);
  for (int f = 0; f < static_cast<int>(patch.faces.size()); ++f) {
    const std::vector<int>& face = patch.faces[f];
    for (std::size_t k = 0; k < face.size(); ++k) {
      neighbours[face[k]].insert(face[(k + 1) % face.size()]);
      neighbours[face[(k + 1) % face.size()]].insert(face[k]);
      facesAt[face[k]].push_back(f);
    }
  }
  for (int v = patch.loopSize; v < count; ++v) {
    if (neighbours[v].size() != 2 || facesAt[v].size() != 2) continue;
    const int f1 = facesAt[v][0], f2 = facesAt[v][1];
    std::vector<int> a = StartAfter(patch.faces[f1], v), b = StartAfter(patch.faces[f2], v);
    if (a.front() != b.back() || a.back() != b.front()) continue;
    std::vector<int> merged(a.begin(), a.end());
    merged.insert(merged.end(), b.begin() + 1, b.end() - 1);
    if (merged.size() < 3) continue;
    patch.faces[f1] = merged;
    patch.faces.erase(patch.faces.begin() + f2);
    return true;
  }
  return false;
}

// Drops the points no face uses and renumbers the others in their order.
void DropUnusedPoints(QVRKyvHolePatch& patch) {
  std::vector<bool> used(patch.points.size(), false);
  for (const std::vector<int>& face : patch.faces)
    for (int v : face) used[v] = true;
  std::vector<int> number(patch.points.size(), -1);
  std::vector<QVRMathPoint> kept;
  for (std::size_t v = 0; v < patch.points.size(); ++v)
    if (static_cast<int>(v) < patch.loopSize || used[v]) {
      number[v] = static_cast<int>(kept.size());
      kept.push_back(patch.points[v]);
    }
  for (std::vector<int>& face : patch.faces)
    for (int& v : face) v = number[v];
  patch.points.swap(kept);
}

}  // namespace

QVRMathVector QVRKyvPolygonNormal(const std::vector<QVRMathPoint>& corners) {
  QVRMathVector n;
  for (std::size_t k = 0; k < corners.size(); ++k)
    n += corners[k].AsVector().Cross(corners[(k + 1) % corners.size()].AsVector());
  return n;
}

bool QVRKyvBuildHolePatch(const std::vector<QVRMathPoint>& loop, const QVRKyvJoinedTest& joined,
                          QVRKyvHolePatch& patch) {
  patch = QVRKyvHolePatch();
  if (loop.size() < 3) return false;
  for (std::size_t k = 0; k < loop.size(); ++k) {
    if (!loop[k].IsFinite()) return false;
    for (std::size_t l = k + 1; l < loop.size(); ++l)
      if (loop[k] == loop[l]) return false;
  }
  patch.points = loop;
  patch.loopSize = static_cast<int>(loop.size());
  PatchBuilder builder(joined, patch);
  if (!builder.Build()) return false;
  while (MergeAroundValenceTwo(patch)) {
  }
  DropUnusedPoints(patch);
  return true;
}
