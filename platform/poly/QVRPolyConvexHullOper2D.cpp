#include "QVRPolyConvexHullOper2D.h"

#include <algorithm>
#include <cmath>

namespace {

struct GridPoint {
  long long x, y;
  int index;  // 0-based position in the polygon
};

// Sign of the turn a -> b -> c, exact on the grid (the products fit in 128 bits).
int Turn(const GridPoint& a, const GridPoint& b, const GridPoint& c) {
  const __int128 d = static_cast<__int128>(b.x - a.x) * (c.y - a.y) - static_cast<__int128>(b.y - a.y) * (c.x - a.x);
  return d > 0 ? 1 : (d < 0 ? -1 : 0);
}

}  // namespace

int QVRPolyConvexHullOper2D::Run(const QVRPolyPolygon2D& polygon, QVRPolyPolygon2D& hull) const {
  hull.RemoveAll();
  std::vector<GridPoint> pts;
  const std::vector<QVRMathPoint2D>& v = polygon.Vertices();
  for (int i = 0; i < static_cast<int>(v.size()); ++i) {
    if (!std::isfinite(v[i].x()) || !std::isfinite(v[i].y())) return -1;
    pts.push_back({m_arithmetic.Snap(v[i].x()), m_arithmetic.Snap(v[i].y()), i});
  }
  std::sort(pts.begin(), pts.end(), [](const GridPoint& a, const GridPoint& b) {
    return a.y != b.y ? a.y < b.y : (a.x != b.x ? a.x < b.x : a.index < b.index);
  });
  pts.erase(std::unique(pts.begin(), pts.end(),
                        [](const GridPoint& a, const GridPoint& b) { return a.x == b.x && a.y == b.y; }),
            pts.end());
  if (pts.size() < 3) {
    for (const GridPoint& p : pts) hull.AddVertex(v[p.index]);
    return 0;
  }
  // Monotone chain over the points sorted by angle-free order (y, then x).
  std::vector<GridPoint> chain(2 * pts.size());
  std::size_t k = 0;
  for (const GridPoint& p : pts) {
    while (k >= 2 && Turn(chain[k - 2], chain[k - 1], p) <= 0) --k;
    chain[k++] = p;
  }
  for (std::size_t i = pts.size() - 1, lower = k + 1; i-- > 0;) {
    while (k >= lower && Turn(chain[k - 2], chain[k - 1], pts[i]) <= 0) --k;
    chain[k++] = pts[i];
  }
  for (std::size_t i = 0; i + 1 < k; ++i) hull.AddVertex(v[chain[i].index]);
  return 0;
}
