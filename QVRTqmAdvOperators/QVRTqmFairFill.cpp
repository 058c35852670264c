#include "QVRTqmFairFill.h"

#include "QVRTqmIndexMap.h"

#include "QVRFyrPolygon.h"
#include "QVRMathConstants.h"
#include "QVRMathPoint.h"
#include "QVRMathVector.h"
#include "QVRUboSparse.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

namespace {

constexpr int kFlipPasses = 5;
constexpr int kRelaxPasses = 3;
constexpr int kRelaxHalvings = 3;
// A fan whose smallest angle stays under 20 degrees is searched for a wider one, within this share
// of the mean length of the sides facing its vertex: steps from half that reach, halved after a
// round without a gain, a few times.
constexpr double kNarrowCosine = 0.9396926207859084;
constexpr double kSearchStart = 0.08;
constexpr int kSearchHalvings = 4;
constexpr int kSearchSteps = 16;

using Row = std::vector<std::pair<int, double>>;  // (vertex, coefficient)

// The weights of the Laplacian: cotangent ones as they are, taken at least 0, or 1 for each
// neighbour whatever the positions.
enum class Weights { kCotangent, kClamped, kUniform };

QVRMathPoint PositionOf(const QVRFyrPolygon* polygon, int v) {
  QVRMathPoint p;
  polygon->GetVertexCoordinates(v, p);
  return p;
}

// Cosine of the smallest corner angle of the triangle (a, b, c), that is its largest corner
// cosine; 1 for a degenerate triangle. The arc cosine falls as the cosine grows, so angles are
// compared through their cosines and only an angle that is needed is computed.
// Each side is measured once: the corner at a point sees the side leaving it and the side coming
// into it turned round (the same lengths; the same products, at most a zero of the other sign).
double SmallestAngleCosine(const QVRMathPoint& a, const QVRMathPoint& b, const QVRMathPoint& c) {
  const QVRMathVector ab = b - a, bc = c - b, ca = a - c;
  const double lab = ab.Norm();
  if (lab == 0.0) return 1.0;
  const double lbc = bc.Norm();
  if (lbc == 0.0) return 1.0;
  const double lca = ca.Norm();
  if (lca == 0.0) return 1.0;
  const double atA = std::clamp(ab.Dot(-ca) / (lab * lca), -1.0, 1.0);
  const double atB = std::clamp(bc.Dot(-ab) / (lbc * lab), -1.0, 1.0);
  const double atC = std::clamp(ca.Dot(-bc) / (lca * lbc), -1.0, 1.0);
  return std::max(std::max(std::max(-1.0, atA), atB), atC);
}

QVRMathVector Normal(const QVRMathPoint& a, const QVRMathPoint& b, const QVRMathPoint& c) {
  return (b - a).Cross(c - a);
}

// A flip refused for its shape is refused by its angles (which the pair decides the same way seen
// from either triangle) or by the way a new triangle faces.
enum class FlipOutcome { kFlipped, kRefused, kAnglesRefused, kFacingRefused };

// The smallest-angle cosine of each new triangle, kept with the version of the triangle it was
// measured at (0: never). A triangle's cosine does not depend on where its corner list starts nor
// on its way round.
struct CornerCosines {
  int bound = 0;
  const std::vector<unsigned>* version = nullptr;
  std::vector<double> cosine;
  std::vector<unsigned> measured;

  double Of(int t, const QVRMathPoint& a, const QVRMathPoint& b, const QVRMathPoint& c) {
    const int k = t - bound - 1;
    if (k < 0 || k >= static_cast<int>(measured.size())) return SmallestAngleCosine(a, b, c);
    if (measured[k] != (*version)[k]) {
      cosine[k] = SmallestAngleCosine(a, b, c);
      measured[k] = (*version)[k];
    }
    return cosine[k];
  }
};

// The triangles on the sides met, as the polygon counts them (their number, and the first two),
// kept until a flip changes the triangles at the side's ends.
class SideCounts {
public:
  // `triangles`: about how many triangles the sides are met in.
  SideCounts(const QVRFyrPolygon* polygon, int triangles) : m_polygon(polygon) {
    m_index.Reserve(2 * static_cast<std::size_t>(triangles));
    m_entries.reserve(2 * static_cast<std::size_t>(triangles));
  }

  int Count(int a, int b, int& t1, int& t2) {
    const std::uint64_t key = Key(a, b);
    int k = m_index.Find(key);
    if (k < 0) {
      k = static_cast<int>(m_entries.size());
      const int n = m_polygon->GetTrianglesAroundEdge(a, b, t1, t2);
      m_entries.push_back({n, t1, t2});
      m_index.Insert(key, k);
    }
    t1 = m_entries[k][1];
    t2 = m_entries[k][2];
    return m_entries[k][0];
  }

  // The sides between the corners of two triangles rewritten by a flip.
  void Forget(const std::array<int, 4>& corners) {
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j) m_index.Erase(Key(corners[i], corners[j]));
  }

private:
  static std::uint64_t Key(int a, int b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
  }

  const QVRFyrPolygon* m_polygon;
  QVRTqmIndexMap m_index;
  std::vector<std::array<int, 3>> m_entries;
};

// The flip of the side a-b between t = (a, b, c) and u = (b, a, d) into (c, a, d) and (c, d, b),
// when it raises the smaller smallest angle and keeps both triangles facing the pair's way.
// `known`: the refusal already found for the shape of the same two triangles, which their unmoved
// corners decide again the same way (kFlipped when there is none).
FlipOutcome FlipIfBetter(QVRFyrPolygon* polygon, int t, int u, int a, int b, int c, FlipOutcome known,
                         CornerCosines& cosines, SideCounts& sides) {
  int e[3];
  polygon->GetTriangle(u, e);
  int d = 0;
  for (int w : e)
    if (w != a && w != b) d = w;
  if (d == 0 || d == c) return FlipOutcome::kRefused;
  int t1 = 0, t2 = 0;
  if (sides.Count(c, d, t1, t2) > 0) return FlipOutcome::kRefused;
  if (known != FlipOutcome::kFlipped) return known;
  const QVRMathPoint pa = PositionOf(polygon, a), pb = PositionOf(polygon, b), pc = PositionOf(polygon, c),
                     pd = PositionOf(polygon, d);
  // The smaller of two smallest angles is the angle of the larger of their cosines.
  const double before = std::max(cosines.Of(t, pa, pb, pc), cosines.Of(u, pb, pa, pd));
  const double after = std::max(SmallestAngleCosine(pc, pa, pd), SmallestAngleCosine(pc, pd, pb));
  if (!(after < before)) return FlipOutcome::kAnglesRefused;
  if (!(std::acos(after) > std::acos(before) + 1e-9)) return FlipOutcome::kAnglesRefused;
  const QVRMathVector pair = Normal(pa, pb, pc) + Normal(pb, pa, pd);
  if (Normal(pc, pa, pd).Dot(pair) <= 0.0 || Normal(pc, pd, pb).Dot(pair) <= 0.0) return FlipOutcome::kFacingRefused;
  const int first[3] = {c, a, d}, second[3] = {c, d, b};
  polygon->SetTriangle(t, first);
  polygon->SetTriangle(u, second);
  sides.Forget({a, b, c, d});
  return FlipOutcome::kFlipped;
}

// A side refused for the shape of its pair: the triangle across, the versions of both and why.
struct ShapeRefusal {
  int across = 0;
  unsigned version = 0, acrossVersion = 0;
  FlipOutcome why = FlipOutcome::kFlipped;
};

// The share of v in the triangle (v, b, d) of the mixed area: its Voronoi part (from the
// cotangents at b and d) in a triangle without an obtuse angle, else half the triangle when the
// obtuse angle is at v and a quarter when it is elsewhere. With it the Laplacian of a quadratic is
// exact whatever the shape of the triangles round v.
double MixedArea(const QVRMathPoint& pv, const QVRMathPoint& pb, const QVRMathPoint& pd, double cotB, double cotD,
                 double twiceArea) {
  if ((pb - pv).Dot(pd - pv) < 0.0) return twiceArea / 4.0;
  if (cotB < 0.0 || cotD < 0.0) return twiceArea / 8.0;
  return (cotD * pv.SquareDistanceTo(pb) + cotB * pv.SquareDistanceTo(pd)) / 8.0;
}

// The cotangent Laplacian at v over its mixed area A, divided by sqrt(A): the square of the row is
// the squared mean curvature integrated over v's area, at any size of the triangles around it.
// With `clamp` the weights are taken at least 0 (an obtuse pair of angles pushes the vertex away);
// else they are kept, which the fair surface needs not to lean where the triangles are uneven.
bool CotangentRow(const QVRFyrPolygon* polygon, int v, Weights weights, QVRRawCollint& around, Row& row) {
  const bool clamp = weights == Weights::kClamped;
  polygon->GetTrianglesAroundVertex(v, around);
  // The weight of each neighbour is summed in the row, in the order of the triangles.
  row.clear();
  auto weight = [&row](int w) -> double& {
    for (auto& entry : row)
      if (entry.first == w) return entry.second;
    row.push_back({w, 0.0});
    return row.back().second;
  };
  double area = 0.0;
  for (int t : around.Vector()) {
    int c[3];
    if (!polygon->GetTriangle(t, c)) continue;
    int k = 0;
    while (k < 3 && c[k] != v) ++k;
    if (k == 3) continue;
    const int b = c[(k + 1) % 3], d = c[(k + 2) % 3];
    const QVRMathPoint pv = PositionOf(polygon, v), pb = PositionOf(polygon, b), pd = PositionOf(polygon, d);
    const double twiceArea = (pb - pv).Cross(pd - pv).Norm();
    if (!(twiceArea > 0.0)) continue;
    // cot of the angle at d faces the side v-b; the angle at b faces v-d.
    const double cotD = (pv - pd).Dot(pb - pd) / twiceArea, cotB = (pv - pb).Dot(pd - pb) / twiceArea;
    weight(b) += 0.5 * cotD;
    weight(d) += 0.5 * cotB;
    area += MixedArea(pv, pb, pd, cotB, cotD, twiceArea);
  }
  std::sort(row.begin(), row.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  if (weights == Weights::kUniform) {
    for (auto& entry : row) entry.second = 1.0;
    if (row.empty()) return false;
    row.push_back({v, -static_cast<double>(row.size())});
    return true;
  }
  if (!(area > 0.0)) return false;
  const double scale = 1.0 / std::sqrt(area);
  double sum = 0.0;
  for (auto& entry : row) {
    entry.second = (clamp ? std::max(entry.second, 0.0) : entry.second) * scale;
    sum += entry.second;
  }
  if (!(sum > 0.0)) return false;
  row.push_back({v, -sum});
  return true;
}

// Rows of the Laplacian for every vertex that is a new vertex or a neighbour of one, the new
// vertices first, then their neighbours in the order met: row r is entries[starts[r] ..
// starts[r + 1]), (vertex, coefficient) pairs.
struct LaplacianRows {
  std::vector<std::pair<int, double>> entries;
  std::vector<std::size_t> starts;

  LaplacianRows(const QVRFyrPolygon* polygon, const std::vector<int>& unknowns, Weights weights) : starts(1, 0) {
    std::vector<int> rowVertices = unknowns;
    std::vector<int> seen = unknowns;  // sorted
    std::sort(seen.begin(), seen.end());
    QVRRawCollint around;
    for (int v : unknowns) {
      polygon->GetTrianglesAroundVertex(v, around);
      for (int t : around.Vector()) {
        int c[3];
        if (!polygon->GetTriangle(t, c)) continue;
        const int i = c[0] == v ? 0 : (c[1] == v ? 1 : 2);
        for (int step : {1, 2}) {
          const int w = c[(i + step) % 3];
          const auto at = std::lower_bound(seen.begin(), seen.end(), w);
          if (at != seen.end() && *at == w) continue;
          seen.insert(at, w);
          rowVertices.push_back(w);
        }
      }
    }
    Row row;
    for (int v : rowVertices)
      if (CotangentRow(polygon, v, weights, around, row)) {
        entries.insert(entries.end(), row.begin(), row.end());
        starts.push_back(entries.size());
      }
  }
  std::size_t Count() const { return starts.size() - 1; }
};

// The height over the tangent plane at p, z = a x^2 + b xy + c y^2 + d x + e y, fitted in least
// squares to the other corners of the fan; 0 everywhere when they do not fix it.
class Quadric {
public:
  Quadric(const QVRMathPoint& p, const QVRMathVector& normal, const std::vector<std::array<QVRMathPoint, 3>>& fan,
          const std::vector<int>& at)
      : m_normal(normal) {
    m_u = std::fabs(normal[0]) < 0.6 ? QVRMathVector(1.0, 0.0, 0.0) : QVRMathVector(0.0, 1.0, 0.0);
    m_u = m_u - normal * m_u.Dot(normal);
    m_u.Normalize();
    m_v = normal.Cross(m_u);
    // The sums of products of the terms of the neighbours' rows, the upper triangle and the height
    // column: products of two terms commute, so the lower triangle is the upper one mirrored.
    double s[20] = {};
    int count = 0;
    for (std::size_t f = 0; f < fan.size(); ++f) {
      // Each neighbour is met in two triangles of the fan: taken in the one it follows v in.
      const QVRMathVector d = fan[f][(at[f] + 1) % 3] - p;
      const double x = d.Dot(m_u), y = d.Dot(m_v), z = d.Dot(normal);
      const double r0 = x * x, r1 = x * y, r2 = y * y, r3 = x, r4 = y, r5 = z;
      s[0] += r0 * r0, s[1] += r0 * r1, s[2] += r0 * r2, s[3] += r0 * r3, s[4] += r0 * r4, s[5] += r0 * r5;
      s[6] += r1 * r1, s[7] += r1 * r2, s[8] += r1 * r3, s[9] += r1 * r4, s[10] += r1 * r5;
      s[11] += r2 * r2, s[12] += r2 * r3, s[13] += r2 * r4, s[14] += r2 * r5;
      s[15] += r3 * r3, s[16] += r3 * r4, s[17] += r3 * r5;
      s[18] += r4 * r4, s[19] += r4 * r5;
      ++count;
    }
    if (count < 5) return;
    double m[5][6];
    for (int r = 0, k = 0; r < 5; ++r)
      for (int c = r; c < 6; ++c) m[r][c] = s[k++];
    for (int r = 1; r < 5; ++r)
      for (int c = 0; c < r; ++c) m[r][c] = m[c][r];
    // Gaussian elimination with partial pivoting; a near-singular system leaves the plane. The
    // columns left of the pivot are not read again.
    double scale = 0.0;
    for (int r = 0; r < 5; ++r) scale = std::max(scale, std::fabs(m[r][r]));
    for (int c = 0; c < 5; ++c) {
      int pivot = c;
      for (int r = c + 1; r < 5; ++r)
        if (std::fabs(m[r][c]) > std::fabs(m[pivot][c])) pivot = r;
      if (!(std::fabs(m[pivot][c]) > 1e-12 * scale)) return;
      if (pivot != c)
        for (int k = c; k < 6; ++k) std::swap(m[c][k], m[pivot][k]);
      for (int r = c + 1; r < 5; ++r) {
        const double factor = m[r][c] / m[c][c];
        for (int k = c + 1; k < 6; ++k) m[r][k] -= factor * m[c][k];
      }
    }
    for (int r = 4; r >= 0; --r) {
      double value = m[r][5];
      for (int k = r + 1; k < 5; ++k) value -= m[r][k] * m_coefficient[k];
      m_coefficient[r] = value / m[r][r];
    }
    for (double c : m_coefficient)
      if (!std::isfinite(c)) {
        for (double& z : m_coefficient) z = 0.0;
        return;
      }
  }

  // The height at the tangential move d from p.
  double At(const QVRMathVector& d) const {
    const double x = d.Dot(m_u), y = d.Dot(m_v);
    const double* k = m_coefficient;
    return k[0] * x * x + k[1] * x * y + k[2] * y * y + k[3] * x + k[4] * y;
  }

private:
  QVRMathVector m_normal, m_u, m_v;
  double m_coefficient[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
};

}  // namespace

void QVRTqmImproveFillAngles(QVRFyrPolygon* polygon, int triangleBound) {
  if (!polygon) return;
  // Flips only rewrite new triangles, each flip bumping the versions of its two: a side whose
  // pair keeps its versions is refused for its shape again without its angles being measured, and
  // for its angles when it was refused for them from the triangle across.
  const int count = std::max(polygon->GetNbTriangles(true) - triangleBound, 0);
  std::vector<unsigned> version(count, 1);
  std::vector<ShapeRefusal> refusals(3 * static_cast<std::size_t>(count));
  CornerCosines cosines{triangleBound, &version, std::vector<double>(count, 0.0), std::vector<unsigned>(count, 0)};
  auto slot = [&](int t) { return t - triangleBound - 1; };
  SideCounts sides(polygon, count);
  // A triangle looked at without a flip since the last flip anywhere would be looked at in the
  // same polygon again: the number of flips made when it was is kept.
  unsigned flips = 0;
  std::vector<unsigned> quietAt(count, ~0u);
  for (int pass = 0; pass < kFlipPasses; ++pass) {
    bool flipped = false;
    for (int t = triangleBound + 1; t <= polygon->GetNbTriangles(true); ++t) {
      const bool tracked = slot(t) < count;
      if (tracked && quietAt[slot(t)] == flips) continue;
      int c[3];
      if (!polygon->GetTriangle(t, c)) continue;
      const unsigned before = flips;
      for (int s = 0; s < 3; ++s) {
        const int a = c[s], b = c[(s + 1) % 3];
        int t1 = 0, t2 = 0;
        if (sides.Count(a, b, t1, t2) != 2) continue;
        const int u = t1 == t ? t2 : t1;
        if (u <= triangleBound) continue;
        const bool known = slot(t) < count && slot(u) < count;
        ShapeRefusal* refusal = known ? &refusals[3 * static_cast<std::size_t>(slot(t)) + s] : nullptr;
        FlipOutcome refused = FlipOutcome::kFlipped;
        if (refusal) {
          if (refusal->across == u && refusal->version == version[slot(t)] &&
              refusal->acrossVersion == version[slot(u)])
            refused = refusal->why;
          for (int k = 0; k < 3 && refused == FlipOutcome::kFlipped; ++k) {
            const ShapeRefusal& other = refusals[3 * static_cast<std::size_t>(slot(u)) + k];
            if (other.across == t && other.version == version[slot(u)] && other.acrossVersion == version[slot(t)] &&
                other.why == FlipOutcome::kAnglesRefused)
              refused = FlipOutcome::kAnglesRefused;
          }
        }
        const FlipOutcome outcome = FlipIfBetter(polygon, t, u, a, b, c[(s + 2) % 3], refused, cosines, sides);
        if ((outcome == FlipOutcome::kAnglesRefused || outcome == FlipOutcome::kFacingRefused) && refusal)
          *refusal = {u, version[slot(t)], version[slot(u)], outcome};
        if (outcome == FlipOutcome::kFlipped) {
          for (int w : {t, u})
            if (slot(w) < count) ++version[slot(w)];
          ++flips;
          flipped = true;
          break;
        }
      }
      if (tracked && flips == before) quietAt[slot(t)] = flips;
    }
    if (!flipped) break;
  }
}

namespace {

// Least squares: with L split into its columns on the new vertices (U) and on the fixed ones (F),
// minimise |L_U x_U + L_F x_F|^2, that is (L_U^T L_U) x_U = -L_U^T L_F x_F for each coordinate.
bool FairOnce(QVRFyrPolygon* polygon, int vertexBound, Weights weights) {
  std::vector<int> unknowns;
  for (int v = vertexBound + 1; v <= polygon->GetMaxVertexNumber(); ++v)
    if (polygon->IsAVertex(v)) unknowns.push_back(v);
  if (unknowns.empty()) return false;
  // The new vertices are numbered from vertexBound + 1 on: their index is looked up by number.
  std::vector<int> index(unknowns.back() - vertexBound, -1);
  for (std::size_t k = 0; k < unknowns.size(); ++k) index[unknowns[k] - vertexBound - 1] = static_cast<int>(k);
  const int n = static_cast<int>(unknowns.size());
  // Lower triangle, column <= row; each entry summed in the order of the Laplacian's rows.
  std::vector<std::vector<std::pair<int, double>>> matrix(n);
  auto entry = [&matrix](int i, int j) -> double& {
    for (auto& e : matrix[i])
      if (e.first == j) return e.second;
    matrix[i].push_back({j, 0.0});
    return matrix[i].back().second;
  };
  std::vector<double> rhs[3] = {std::vector<double>(n, 0.0), std::vector<double>(n, 0.0),
                                std::vector<double>(n, 0.0)};
  const LaplacianRows rows(polygon, unknowns, weights);
  std::vector<std::pair<int, double>> free;
  for (std::size_t r = 0; r < rows.Count(); ++r) {
    double fixed[3] = {0.0, 0.0, 0.0};
    free.clear();
    for (std::size_t e = rows.starts[r]; e < rows.starts[r + 1]; ++e) {
      const auto& [v, w] = rows.entries[e];
      if (v > vertexBound && v - vertexBound <= static_cast<int>(index.size()) && index[v - vertexBound - 1] >= 0) {
        free.push_back({index[v - vertexBound - 1], w});
        continue;
      }
      const QVRMathPoint p = PositionOf(polygon, v);
      for (int k = 0; k < 3; ++k) fixed[k] += w * p[k];
    }
    for (const auto& [i, wi] : free) {
      for (const auto& [j, wj] : free)
        if (j <= i) entry(i, j) += wi * wj;
      for (int k = 0; k < 3; ++k) rhs[k][i] -= wi * fixed[k];
    }
  }
  // A new vertex that no row weighs (a fan without area around it) leaves the system singular.
  for (int i = 0; i < n; ++i) {
    std::sort(matrix[i].begin(), matrix[i].end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    if (matrix[i].empty() || matrix[i].back().first != i || !(matrix[i].back().second > 0.0)) return false;
  }
  std::vector<int> rowStart(1, 0), columns;
  std::vector<double> values;
  for (int i = 0; i < n; ++i) {
    for (const auto& [j, w] : matrix[i]) {
      columns.push_back(j + 1);
      values.push_back(w);
    }
    rowStart.push_back(static_cast<int>(columns.size()));
  }
  QVRUboSparse solver;
  if (solver.Factorize(n, static_cast<int>(values.size()), rowStart.data(), columns.data(), values.data()) != 0)
    return false;
  for (auto& b : rhs) {
    double* data = b.data();
    if (solver.Solve(n, data) != 0) return false;
  }
  for (int i = 0; i < n; ++i)
    polygon->SetVertexCoordinates(unknowns[i], QVRMathPoint(rhs[0][i], rhs[1][i], rhs[2][i]));
  return true;
}

// Whether two triangles at a vertex numbered above `vertexBound` meet at a side with their normals
// more than a quarter turn apart.
bool Folded(const QVRFyrPolygon* polygon, int vertexBound) {
  QVRRawCollint around;
  std::vector<std::pair<int, QVRMathVector>> bySide;  // other end of a side through v -> the first normal
  for (int v = vertexBound + 1; v <= polygon->GetMaxVertexNumber(); ++v) {
    if (!polygon->IsAVertex(v)) continue;
    polygon->GetTrianglesAroundVertex(v, around);
    bySide.clear();
    for (int t : around.Vector()) {
      int c[3];
      if (!polygon->GetTriangle(t, c)) continue;
      const QVRMathVector n = Normal(PositionOf(polygon, c[0]), PositionOf(polygon, c[1]), PositionOf(polygon, c[2]));
      for (int w : c) {
        if (w == v) continue;
        const auto at = std::find_if(bySide.begin(), bySide.end(), [w](const auto& e) { return e.first == w; });
        if (at == bySide.end())
          bySide.push_back({w, n});
        else if (at->second.Dot(n) < 0.0)
          return true;
      }
    }
  }
  return false;
}

}  // namespace

void QVRTqmRelaxFill(QVRFyrPolygon* polygon, int vertexBound, const std::vector<int>* only) {
  if (!polygon) return;
  std::vector<int> moving;
  if (only) {
    for (int v : *only)
      if (v > vertexBound) moving.push_back(v);
    std::sort(moving.begin(), moving.end());
    moving.erase(std::unique(moving.begin(), moving.end()), moving.end());
  } else {
    for (int v = vertexBound + 1; v <= polygon->GetMaxVertexNumber(); ++v) moving.push_back(v);
  }
  std::vector<std::array<QVRMathPoint, 3>> fan;
  std::vector<int> at;  // the corner of each fan triangle that is v
  std::vector<QVRMathVector> before;
  QVRRawCollint around;
  for (int pass = 0; pass < kRelaxPasses; ++pass)
    for (int v : moving) {
      if (!polygon->IsAVertex(v)) continue;
      polygon->GetTrianglesAroundVertex(v, around);
      fan.clear();
      at.clear();
      before.clear();
      const QVRMathPoint p = PositionOf(polygon, v);
      QVRMathVector normal(0.0, 0.0, 0.0), target(0.0, 0.0, 0.0);
      double area = 0.0, worst = -1.0;
      for (int t : around.Vector()) {
        int c[3];
        if (!polygon->GetTriangle(t, c)) continue;
        std::array<QVRMathPoint, 3> x;
        int k = 0;
        for (int j = 0; j < 3; ++j) {
          x[j] = PositionOf(polygon, c[j]);
          if (c[j] == v) k = j;
        }
        const QVRMathVector n = Normal(x[0], x[1], x[2]);
        const double a = n.Norm();
        normal = normal + n;
        target = target + ((x[0] - p) + (x[1] - p) + (x[2] - p)) * (a / 3.0);
        area += a;
        worst = std::max(worst, SmallestAngleCosine(x[0], x[1], x[2]));
        fan.push_back(x);
        at.push_back(k);
        before.push_back(n);
      }
      if (fan.size() < 2 || !(area > 0.0) || !(normal.Normalize() > 0.0)) continue;
      // The centre of the fan's area, within the tangent plane, then onto the quadric through the
      // neighbours: the surface does not sag under the move.
      QVRMathVector move = target * (1.0 / area);
      move = move - normal * move.Dot(normal);
      const Quadric height(p, normal, fan, at);
      auto landed = [&](const QVRMathVector& shift) { return p + shift + normal * height.At(shift); };
      // The largest corner cosine of the fan with v moved by `shift` in the tangent plane; 2 for a
      // move that turns a triangle round, or as soon as the cosine so far is not one `wanted`
      // (the cosine only grows over the fan).
      auto cosineAfter = [&](const QVRMathVector& shift, QVRMathPoint& q, auto wanted) {
        q = landed(shift);
        double after = -1.0;
        for (std::size_t f = 0; f < fan.size(); ++f) {
          std::array<QVRMathPoint, 3> x = fan[f];
          x[at[f]] = q;
          if (!(Normal(x[0], x[1], x[2]).Dot(before[f]) > 0.0)) return 2.0;
          after = std::max(after, SmallestAngleCosine(x[0], x[1], x[2]));
          if (!wanted(after)) return 2.0;
        }
        return after;
      };
      QVRMathVector taken(0.0, 0.0, 0.0);
      double best = worst;
      QVRMathPoint q;
      for (int step = 0; step < kRelaxHalvings; ++step, move = move * 0.5) {
        // A move that turns a triangle round or makes the fan's smallest angle smaller is left out.
        const double after = cosineAfter(move, q, [worst](double c) { return c <= worst; });
        if (after <= worst) {
          taken = move;
          best = after;
          break;
        }
      }
      // A fan left with a narrow angle: steps from the point reached in eight directions of the
      // tangent plane, each taken where it widens that angle, shorter after a round without one.
      // The reach stays small: the quadric is trusted near the vertex only.
      if (best > kNarrowCosine) {
        QVRMathVector u = std::fabs(normal[0]) < 0.6 ? QVRMathVector(1.0, 0.0, 0.0) : QVRMathVector(0.0, 1.0, 0.0);
        u = u - normal * u.Dot(normal);
        u.Normalize();
        const QVRMathVector w = normal.Cross(u);
        double length = 0.0;
        for (std::size_t f = 0; f < fan.size(); ++f)
          length += fan[f][(at[f] + 1) % 3].DistanceTo(fan[f][(at[f] + 2) % 3]);
        const double farthest = kSearchStart * length / static_cast<double>(fan.size());
        const QVRMathVector from = taken;
        double reach = 0.5 * farthest;
        for (int step = 0, failed = 0; step < kSearchSteps && failed < kSearchHalvings; ++step) {
          QVRMathVector found = taken;
          for (int d = 0; d < 8; ++d) {
            const double turn = d * QVRPI / 4.0;
            const QVRMathVector shift = taken + (u * std::cos(turn) + w * std::sin(turn)) * reach;
            if ((shift - from).Norm() > farthest) continue;
            const double after = cosineAfter(shift, q, [best](double c) { return c < best - 1e-12; });
            if (after < best - 1e-12) {
              best = after;
              found = shift;
            }
          }
          if ((found - taken).Norm() > 0.0) {
            taken = found;
          } else {
            reach *= 0.5;
            ++failed;
          }
        }
      }
      if (best <= worst && taken.Norm() > 0.0) polygon->SetVertexCoordinates(v, landed(taken));
    }
}

bool QVRTqmFairFill(QVRFyrPolygon* polygon, int vertexBound, int passes, bool clampWeights) {
  if (!polygon) return false;
  std::vector<std::pair<int, QVRMathPoint>> start;
  for (int v = vertexBound + 1; v <= polygon->GetMaxVertexNumber(); ++v)
    if (polygon->IsAVertex(v)) start.push_back({v, PositionOf(polygon, v)});
  // Cotangent weights taken across a fold keep it: a folded fill is first laid out with weights
  // that do not depend on the positions.
  const bool unfold = Folded(polygon, vertexBound);
  for (int pass = unfold ? -1 : 0; pass < passes; ++pass)
    if (!FairOnce(polygon, vertexBound,
                  pass < 0 ? Weights::kUniform : clampWeights ? Weights::kClamped : Weights::kCotangent)) {
      for (const auto& [v, p] : start) polygon->SetVertexCoordinates(v, p);
      return false;
    }
  return !start.empty();
}

namespace {

constexpr double kMergeNarrowCosine = 0.8660254037844387;  // cos 30 degrees
constexpr double kMergeGain = QVRPI / 180.0;
constexpr double kMergeHeight = 0.1;
constexpr double kMergeFacing = 0.5;

double SmallestAngleOf(const QVRMathPoint& a, const QVRMathPoint& b, const QVRMathPoint& c) {
  return std::acos(SmallestAngleCosine(a, b, c));
}

// The unit normal of the triangles numbered up to `triangleBound` at v, weighed by their areas.
QVRMathVector OlderNormalAt(const QVRFyrPolygon* polygon, int v, int triangleBound) {
  QVRRawCollint around;
  polygon->GetTrianglesAroundVertex(v, around);
  QVRMathVector sum(0.0, 0.0, 0.0);
  for (int t : around.Vector()) {
    int c[3];
    if (t > triangleBound || !polygon->GetTriangle(t, c)) continue;
    sum = sum + Normal(PositionOf(polygon, c[0]), PositionOf(polygon, c[1]), PositionOf(polygon, c[2]));
  }
  sum.Normalize();
  return sum;
}

// Whether a triangle at v has an angle under the merge's bound.
bool Narrow(const QVRFyrPolygon* polygon, int v, QVRRawCollint& around) {
  polygon->GetTrianglesAroundVertex(v, around);
  for (int t : around.Vector()) {
    int c[3];
    if (polygon->GetTriangle(t, c) &&
        SmallestAngleCosine(PositionOf(polygon, c[0]), PositionOf(polygon, c[1]), PositionOf(polygon, c[2])) >
            kMergeNarrowCosine)
      return true;
  }
  return false;
}

// The fan of v in turn: its triangles and, for each, the corner after v; false when the fan is
// not one closed ring of triangles added by the fill.
bool ClosedFan(const QVRFyrPolygon* polygon, int v, int triangleBound, std::vector<std::array<int, 3>>& corners,
               std::vector<int>& slots, std::vector<int>& ring) {
  QVRRawCollint around;
  polygon->GetTrianglesAroundVertex(v, around);
  std::map<int, std::pair<int, std::array<int, 3>>> byFirst;  // corner after v -> (triangle, corners from v)
  for (int t : around.Vector()) {
    int c[3];
    if (t <= triangleBound || !polygon->GetTriangle(t, c)) return false;
    int k = 0;
    while (k < 3 && c[k] != v) ++k;
    if (k == 3) return false;
    if (!byFirst.emplace(c[(k + 1) % 3], std::make_pair(t, std::array<int, 3>{v, c[(k + 1) % 3], c[(k + 2) % 3]}))
             .second)
      return false;
  }
  corners.clear();
  slots.clear();
  ring.clear();
  if (byFirst.size() < 3) return false;
  int at = byFirst.begin()->first;
  for (std::size_t k = 0; k < byFirst.size(); ++k) {
    const auto found = byFirst.find(at);
    if (found == byFirst.end()) return false;
    ring.push_back(at);
    slots.push_back(found->second.first);
    corners.push_back(found->second.second);
    at = found->second.second[2];
  }
  return at == ring.front();
}

}  // namespace

int QVRTqmMergeNarrowFillVertices(QVRFyrPolygon* polygon, int triangleBound, int vertexBound,
                                  std::vector<int>* around) {
  if (!polygon) return 0;
  int merged = 0;
  std::vector<std::array<int, 3>> corners;
  std::vector<int> slots, ring;
  QVRRawCollint scratch;
  for (int v = vertexBound + 1; v <= polygon->GetMaxVertexNumber(); ++v) {
    if (!polygon->IsAVertex(v) || !Narrow(polygon, v, scratch) ||
        !ClosedFan(polygon, v, triangleBound, corners, slots, ring))
      continue;
    const std::size_t n = ring.size();
    const QVRMathPoint pv = PositionOf(polygon, v);
    double worst = -1.0, reach = 0.0;
    QVRMathVector fanNormal(0.0, 0.0, 0.0);
    for (std::size_t f = 0; f < n; ++f) {
      const QVRMathPoint pb = PositionOf(polygon, corners[f][1]), pd = PositionOf(polygon, corners[f][2]);
      worst = std::max(worst, SmallestAngleCosine(pv, pb, pd));
      fanNormal = fanNormal + Normal(pv, pb, pd);
      reach += pv.DistanceTo(pb);
    }
    if (!(worst > kMergeNarrowCosine) || !(fanNormal.Normalize() > 0.0)) continue;
    reach /= static_cast<double>(n);
    const double before = std::acos(worst);
    int best = -1;
    double bestAngle = before + kMergeGain;
    for (std::size_t i = 0; i < n; ++i) {
      const int w = ring[i];
      if (n == 3) {
        // The one triangle left must not lie on the triangle across its far side.
        int t1 = 0, t2 = 0;
        if (polygon->GetTrianglesAroundEdge(ring[(i + 1) % n], ring[(i + 2) % n], t1, t2) != 2) continue;
        const int across = t1 == slots[(i + 1) % n] ? t2 : t1;
        int c[3];
        if (!polygon->GetTriangle(across, c) || c[0] == w || c[1] == w || c[2] == w) continue;
      }
      bool allowed = true;
      for (std::size_t k = 2; allowed && k + 1 < n; ++k) {
        int t1 = 0, t2 = 0;
        if (polygon->GetTrianglesAroundEdge(w, ring[(i + k) % n], t1, t2) > 0) allowed = false;
      }
      const QVRMathPoint pw = PositionOf(polygon, w);
      double smallest = QVRPI;
      for (std::size_t f = 0; allowed && f < n; ++f) {
        if (f == i || (f + 1) % n == i) continue;  // the two triangles on the side v-w
        const QVRMathPoint pb = PositionOf(polygon, corners[f][1]), pd = PositionOf(polygon, corners[f][2]);
        const QVRMathVector was = Normal(pv, pb, pd);
        QVRMathVector now = Normal(pw, pb, pd);
        if (!(now.Dot(was) > 0.0) || !(now.Normalize() > 0.0) || !(now.Dot(fanNormal) > kMergeFacing) ||
            std::fabs(now.Dot(pv - pw)) > kMergeHeight * reach) {
          allowed = false;
          break;
        }
        if (w <= vertexBound && corners[f][1] <= vertexBound && corners[f][2] <= vertexBound)
          for (int k : {w, corners[f][1], corners[f][2]})
            if (!(OlderNormalAt(polygon, k, triangleBound).Dot(now) > kMergeFacing)) allowed = false;
        smallest = std::min(smallest, SmallestAngleOf(pw, pb, pd));
      }
      if (allowed && smallest > bestAngle) {
        bestAngle = smallest;
        best = static_cast<int>(i);
      }
    }
    if (best < 0) continue;
    const int w = ring[best];
    for (std::size_t f = 0; f < n; ++f) {
      if (f == static_cast<std::size_t>(best) || (f + 1) % n == static_cast<std::size_t>(best)) {
        polygon->RemoveTriangle(slots[f]);
        continue;
      }
      const int c[3] = {w, corners[f][1], corners[f][2]};
      polygon->SetTriangle(slots[f], c);
    }
    polygon->RemovePoint(v);
    if (around)
      for (int z : ring)
        if (z > vertexBound) around->push_back(z);
    ++merged;
  }
  return merged;
}
