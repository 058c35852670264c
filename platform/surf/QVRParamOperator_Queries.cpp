/*
 * Answers questions about a computed UV map: its area distortion, its box, whether it folds, and
 * which 3D point lies at a given (u, v). The area queries share AreaShares, which pairs signed UV
 * areas with 3D areas per triangle. The inverse lookup goes through Locator, a grid over the UV
 * box that is built on demand and searched outwards from the cell of the point. The grid is valid
 * only for the UVs it was built on, so whatever changes them must drop it.
 */
#include "QVRParamOperator.h"

#include "QVRMathPoint.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Twice the signed area of the triangle spanned by a and b, positive when b is counter-clockwise
// from a.
double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Closest point of segment a-b to p as a parameter along it, and its squared distance.
double SegmentParameter(const double p[2], const double a[2], const double b[2], double& squareDistance) {
  const double dx = b[0] - a[0], dy = b[1] - a[1], length2 = dx * dx + dy * dy;
  // A segment without length keeps t = 0, so its distance is the one to a.
  double t = length2 > 0.0 ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / length2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const double ex = a[0] + t * dx - p[0], ey = a[1] + t * dy - p[1];
  squareDistance = ex * ex + ey * ey;
  return t;
}

}  // namespace

namespace {

// Starts with infinite distance and no triangle, so the first triangle with a finite distance
// replaces it.
struct Candidate {
  int triangle = -1;
  double weights[3] = {0.0, 0.0, 0.0};
  double depth = -std::numeric_limits<double>::infinity();  // smallest weight when inside
  double squareDistance = std::numeric_limits<double>::infinity();
};

}  // namespace

// Uniform grid over the UV box; each cell lists the triangles whose UV box meets it. It keeps no
// reference to the map: the corners (three per triangle) and the UVs (two per vertex) it was
// built on are given to each query.
struct QVRParamOperator::Locator {
  double uMin = 0.0, vMin = 0.0, cellU = 1.0, cellV = 1.0;
  int nu = 1, nv = 1;
  std::vector<int> start;      // nu * nv + 1 offsets into `triangles`
  std::vector<int> triangles;  // triangle indices, cell after cell

  Locator(const std::vector<int>& corners, const std::vector<double>& uv, const double box[4]) {
    const int count = static_cast<int>(corners.size() / 3);
    const double width = box[2] - box[0], height = box[3] - box[1], extent = std::max(width, height);
    // Aims at about one cell per triangle: 16 triangles over a 4 by 1 box give cells of sqrt(4 /
    // 16) = 0.5, hence 9 columns and 3 rows. The 1e-6 floor keeps the size above zero when the box
    // is flat in one direction.
    const double cell =
        extent > 0.0 ? std::sqrt(std::max(width, extent * 1e-6) * std::max(height, extent * 1e-6) / std::max(count, 1))
                     : 1.0;
    uMin = box[0];
    vMin = box[1];
    nu = std::clamp(static_cast<int>(width / cell) + 1, 1, 4096);
    nv = std::clamp(static_cast<int>(height / cell) + 1, 1, 4096);
    // The columns are fitted to the box again after rounding. The lower bound prevents a division
    // by zero in Column and Row when the box has no width or height.
    cellU = std::max(width / nu, cell * 1e-9);
    cellV = std::max(height / nv, cell * 1e-9);
    start.assign(static_cast<std::size_t>(nu) * nv + 1, 0);
    // The first pass counts the entries per cell and the second fills them. Both must visit the
    // same cells, so the origin, counts and cell sizes have to be final before this line.
    for (int t = 0; t < count; ++t) ForCells(corners, uv, t, [&](int cellIndex) { ++start[cellIndex + 1]; });
    for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
    std::vector<int> next(start.begin(), start.end() - 1);
    triangles.assign(start.back(), 0);
    for (int t = 0; t < count; ++t) ForCells(corners, uv, t, [&](int cellIndex) { triangles[next[cellIndex]++] = t; });
  }

  // The upper edge of the box falls on column nu, one past the last, and is clamped back into the
  // grid.
  int Column(double u) const { return std::clamp(static_cast<int>(std::floor((u - uMin) / cellU)), 0, nu - 1); }
  int Row(double v) const { return std::clamp(static_cast<int>(std::floor((v - vMin) / cellV)), 0, nv - 1); }

  template <class Visit>
  void ForCells(const std::vector<int>& corners, const std::vector<double>& uv, int t, Visit&& visit) const {
    const int* c = &corners[3 * t];
    double lo[2], hi[2];
    for (int k = 0; k < 2; ++k) {
      lo[k] = std::min({uv[2 * c[0] + k], uv[2 * c[1] + k], uv[2 * c[2] + k]});
      hi[k] = std::max({uv[2 * c[0] + k], uv[2 * c[1] + k], uv[2 * c[2] + k]});
    }
    // A triangle is listed in every cell its box meets, so one search may examine it several
    // times. That changes nothing, because Examine replaces the best only with a strictly better
    // candidate.
    for (int row = Row(lo[1]); row <= Row(hi[1]); ++row)
      for (int col = Column(lo[0]); col <= Column(hi[0]); ++col) visit(row * nu + col);
  }

  // Inside test of one triangle, or its nearest point when p is outside; keeps the better one.
  static void Examine(const std::vector<int>& corners, const std::vector<double>& uv, int t, const double p[2],
                      Candidate& best) {
    const int* c = &corners[3 * t];
    const double* a[3] = {&uv[2 * c[0]], &uv[2 * c[1]], &uv[2 * c[2]]};
    const double whole = Cross(a[1][0] - a[0][0], a[1][1] - a[0][1], a[2][0] - a[0][0], a[2][1] - a[0][1]);
    Candidate here;
    here.triangle = t;
    // Each weight is the area of p with the side opposite corner k, over the whole area. Dividing
    // by the signed whole makes inside weights positive for either orientation. For (0,0), (1,0),
    // (0,1) and p = (0.25, 0.25) they are 0.5, 0.25, 0.25, with depth 0.25.
    if (whole != 0.0) {
      for (int k = 0; k < 3; ++k) {
        const double* b = a[(k + 1) % 3];
        const double* d = a[(k + 2) % 3];
        here.weights[k] = Cross(b[0] - p[0], b[1] - p[1], d[0] - p[0], d[1] - p[1]) / whole;
      }
      here.depth = std::min({here.weights[0], here.weights[1], here.weights[2]});
    }
    // The tolerance lets a point on a shared edge count as inside despite rounding. A triangle
    // without UV area still has depth minus infinity and is measured by its sides.
    if (here.depth >= -1e-12) {
      here.squareDistance = 0.0;
    } else {
      for (int k = 0; k < 3; ++k) {
        double d2 = 0.0;
        const double s = SegmentParameter(p, a[k], a[(k + 1) % 3], d2);
        if (d2 < here.squareDistance) {
          here.squareDistance = d2;
          here.weights[k] = 1.0 - s;
          here.weights[(k + 1) % 3] = s;
          here.weights[(k + 2) % 3] = 0.0;
        }
      }
    }
    // Distance decides first; depth and then the lower index matter only between triangles at
    // distance zero. A flat triangle through p therefore loses to one that really contains it.
    const bool better = here.squareDistance < best.squareDistance ||
                        (here.squareDistance == 0.0 && best.squareDistance == 0.0 &&
                         (here.depth > best.depth || (here.depth == best.depth && t < best.triangle)));
    if (better) best = here;
  }

  // Rings of cells round p's cell, until no farther cell can hold a nearer triangle.
  Candidate Find(const std::vector<int>& corners, const std::vector<double>& uv, const double p[2]) const {
    Candidate best;
    const int col0 = Column(p[0]), row0 = Row(p[1]);
    const double step = std::min(cellU, cellV);
    for (int ring = 0; ring <= std::max(nu, nv); ++ring) {
      // Cells of this ring are at least ring - 1 whole cells away. With step 0.5 and a best
      // distance of 0.7, ring 2 (reach 0.5) is searched and ring 3 (reach 1) is not. A triangle
      // whose box holds p is already listed in p's own cell, so a hit at distance zero can end the
      // search.
      const double reach = (ring - 1) * step;
      if (best.triangle >= 0 && (best.squareDistance == 0.0 || reach * reach > best.squareDistance)) break;
      for (int row = std::max(row0 - ring, 0); row <= std::min(row0 + ring, nv - 1); ++row)
        for (int col = std::max(col0 - ring, 0); col <= std::min(col0 + ring, nu - 1); ++col) {
          // Skips the inner cells, which earlier rings have covered.
          if (std::max(std::abs(row - row0), std::abs(col - col0)) != ring) continue;
          const int cellIndex = row * nu + col;
          for (int k = start[cellIndex]; k < start[cellIndex + 1]; ++k) Examine(corners, uv, triangles[k], p, best);
        }
    }
    return best;
  }
};

// UV areas keep their sign, which IsTwisted needs and ComputeDistortion removes. Callers must
// first check that m_uv is filled.
void QVRParamOperator::AreaShares(std::vector<double>& uvArea, std::vector<double>& area) const {
  uvArea.assign(m_triangleCount, 0.0);
  area.assign(m_triangleCount, 0.0);
  for (int t = 0; t < m_triangleCount; ++t) {
    const int* c = &m_triangles[3 * t];
    const QVRMathPoint p0(&m_coordinates[3 * c[0]]), p1(&m_coordinates[3 * c[1]]), p2(&m_coordinates[3 * c[2]]);
    area[t] = 0.5 * (p1 - p0).Cross(p2 - p0).Norm();
    const double* a = &m_uv[2 * c[0]];
    const double* b = &m_uv[2 * c[1]];
    const double* d = &m_uv[2 * c[2]];
    uvArea[t] = 0.5 * Cross(b[0] - a[0], b[1] - a[1], d[0] - a[0], d[1] - a[1]);
  }
}

int QVRParamOperator::ComputeDistortion(int mode, double& min, double& max, double& ratio) const {
  if (m_uv.empty() || mode != 2) return 0;
  std::vector<double> uvArea, area;
  AreaShares(uvArea, area);
  double uvTotal = 0.0, total = 0.0;
  for (int t = 0; t < m_triangleCount; ++t) {
    uvTotal += std::fabs(uvArea[t]);
    total += area[t];
  }
  if (!(total > 0.0) || !(uvTotal > 0.0) || !std::isfinite(uvTotal)) return 0;
  double lowest = std::numeric_limits<double>::infinity(), highest = 0.0;
  for (int t = 0; t < m_triangleCount; ++t) {
    // A triangle without 3D area has no share to compare with, though its UV area still counts in
    // uvTotal.
    if (!(area[t] > 0.0)) continue;
    // 3D areas 1 and 3 mapped to UV areas 1 and 1 give 0.5 / 0.25 = 2 and 0.5 / 0.75 = 0.67, with
    // a ratio of sqrt(2 / 4) = 0.71.
    const double d = (std::fabs(uvArea[t]) / uvTotal) / (area[t] / total);
    lowest = std::min(lowest, d);
    highest = std::max(highest, d);
  }
  min = lowest;
  max = highest;
  ratio = std::sqrt(uvTotal / total);
  return 1;
}

int QVRParamOperator::ApplyCorrectionRatio(double factor, double& min, double& max, double& ratio) {
  if (m_uv.empty() || !(factor > 0.0) || !std::isfinite(factor)) return 0;
  std::vector<double> scaled(m_uv);
  for (double& c : scaled) c *= factor;
  // The scaled UVs are swapped in because ComputeDistortion reads m_uv; the old ones stay in
  // `scaled` for the way back, for instance when the scaled areas overflow or vanish.
  scaled.swap(m_uv);
  if (!ComputeDistortion(2, min, max, ratio)) {
    scaled.swap(m_uv);
    return 0;
  }
  // The grid's cells were laid out for the old UVs, so a lookup in the scaled map would search the
  // wrong ones.
  m_locator.reset();
  return 1;
}

bool QVRParamOperator::GetUVLimits(double& uMin, double& vMin, double& uMax, double& vMax) const {
  if (m_uv.empty()) return false;
  double lo[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  double hi[2] = {-lo[0], -lo[1]};
  // Going through triangle corners keeps unused vertices, whose UVs mean nothing, out of the box.
  for (int c : m_triangles)
    for (int k = 0; k < 2; ++k) {
      lo[k] = std::min(lo[k], m_uv[2 * c + k]);
      hi[k] = std::max(hi[k], m_uv[2 * c + k]);
    }
  uMin = lo[0];
  vMin = lo[1];
  uMax = hi[0];
  vMax = hi[1];
  return true;
}

bool QVRParamOperator::IsTwisted() const {
  if (m_uv.empty()) return false;
  std::vector<double> uvArea, area;
  AreaShares(uvArea, area);
  double total = 0.0;
  for (double a : uvArea) total += a;
  // Comparing with the total's sign accepts a map that is mirrored as a whole. Areas 0.5, 0.5,
  // -0.1 total 0.9, and the last product is negative, so that map is twisted.
  for (double a : uvArea)
    if (!(a * total > 0.0)) return true;
  return false;
}

int QVRParamOperator::GetXYZforUV(double u, double v, double xyz[3]) const {
  if (m_uv.empty() || !std::isfinite(u) || !std::isfinite(v)) return 0;
  if (!m_locator) {
    double box[4];
    GetUVLimits(box[0], box[1], box[2], box[3]);
    // Copies of the operator may share this grid: it is never modified, and a reset drops only the
    // copy's own pointer.
    m_locator = std::make_shared<Locator>(m_triangles, m_uv, box);
  }
  const double p[2] = {u, v};
  const Candidate best = m_locator->Find(m_triangles, m_uv, p);
  if (best.triangle < 0) return 0;
  const int* c = &m_triangles[3 * best.triangle];
  // The weights sum to 1 and apply to the 3D corners in the same corner order as in the UV
  // triangle.
  for (int k = 0; k < 3; ++k)
    xyz[k] = best.weights[0] * m_coordinates[3 * c[0] + k] + best.weights[1] * m_coordinates[3 * c[1] + k] +
             best.weights[2] * m_coordinates[3 * c[2] + k];
  return 1;
}
