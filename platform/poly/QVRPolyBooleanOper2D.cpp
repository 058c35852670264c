/*
 * Overlays the bars of a 2D polygon on an integer grid, so that they meet only at vertices, and
 * then derives the bounded faces. Overlay snaps the vertices, splits bars at points lying on them
 * and at mutual crossings in repeated passes, and writes the bars back. Faces come from a
 * constrained triangulation whose triangles are joined wherever no bar separates them.
 * QVRPolyBooleanOper2D drives this and shares with Overlay the map from grid point to vertex
 * number, which AddVertex also uses to refuse a point already taken. Inside Overlay, points and
 * bar ends count from 0; in the polygon and the map, from 1.
 */
#include "QVRPolyBooleanOper2D.h"

#include "QVRPolyConstrainedTriangulation2D.h"
#include "QVRPolyPolygon2D.h"
#include "QVRResult.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kGridLimit = 1152921504606846976.0;  // 2^60, as in the triangulation engine
// Rounded crossing points bend the bars a little, which can create new crossings, so the passes
// repeat. The limit ends a case that does not settle.
constexpr int kMaxPasses = 16;

struct GridPoint {
  long long x, y;
};

// Gives the nearest grid point: with step 0.5, x = 1.3 is 2.6 steps and becomes 3. Values that are
// not finite or exceed the limit are refused before llround, whose result would be unspecified for
// those outside long long.
bool Snap(const QVRPolyExactArithmetic& arithmetic, const QVRMathPoint2D& p, GridPoint& g) {
  const double qx = p.x() / arithmetic.GetStep(), qy = p.y() / arithmetic.GetStep();
  if (!std::isfinite(qx) || !std::isfinite(qy) || std::fabs(qx) > kGridLimit || std::fabs(qy) > kGridLimit)
    return false;
  g = {std::llround(qx), std::llround(qy)};
  return true;
}

// Twice the signed area, exact. Coordinates within 2^60 differ by at most 2^61, so the products
// stay within 2^122 and their difference within 2^123, which needs 128 bits.
__int128 Cross(const GridPoint& o, const GridPoint& a, const GridPoint& b) {
  return static_cast<__int128>(a.x - o.x) * (b.y - o.y) - static_cast<__int128>(a.y - o.y) * (b.x - o.x);
}

int Sign(__int128 d) { return d > 0 ? 1 : (d < 0 ? -1 : 0); }

// Buckets of a square grid over the points' box: each bar is listed in every cell its box
// touches, each point in its own cell.
class CellGrid {
public:
  CellGrid(const std::vector<GridPoint>& points, int nBars) {
    m_minX = m_maxX = points.empty() ? 0 : points[0].x;
    m_minY = m_maxY = points.empty() ? 0 : points[0].y;
    for (const GridPoint& p : points) {
      m_minX = std::min(m_minX, p.x), m_maxX = std::max(m_maxX, p.x);
      m_minY = std::min(m_minY, p.y), m_maxY = std::max(m_maxY, p.y);
    }
    const long long extent = std::max(m_maxX - m_minX, m_maxY - m_minY);
    const long long perAxis = std::max(1LL, static_cast<long long>(std::sqrt(static_cast<double>(nBars))));
    // The + 1 keeps the cell count per axis within perAxis: for 16 bars and an extent of 100,
    // perAxis is 4, the size 100 / 4 + 1 = 26, and 100 / 26 + 1 = 4 cells result. It also keeps
    // the size above 0 when all points coincide.
    m_size = std::max(1LL, extent / perAxis + 1);
    m_nx = static_cast<int>((m_maxX - m_minX) / m_size) + 1;
    m_ny = static_cast<int>((m_maxY - m_minY) / m_size) + 1;
    m_bars.assign(static_cast<size_t>(m_nx) * m_ny, {});
    m_points.assign(static_cast<size_t>(m_nx) * m_ny, {});
  }
  int CellX(long long x) const { return std::clamp(static_cast<int>((x - m_minX) / m_size), 0, m_nx - 1); }
  int CellY(long long y) const { return std::clamp(static_cast<int>((y - m_minY) / m_size), 0, m_ny - 1); }
  std::vector<int>& Bars(int cx, int cy) { return m_bars[static_cast<size_t>(cy) * m_nx + cx]; }
  std::vector<int>& Points(int cx, int cy) { return m_points[static_cast<size_t>(cy) * m_nx + cx]; }
  int NbX() const { return m_nx; }
  int NbY() const { return m_ny; }

private:
  long long m_minX, m_maxX, m_minY, m_maxY, m_size;
  int m_nx, m_ny;
  std::vector<std::vector<int>> m_bars, m_points;
};

// The overlay of one run: points and bars 0-based; new crossing points go to the polygon too.
class Overlay {
public:
  Overlay(const QVRPolyExactArithmetic& arithmetic, QVRPolyPolygon2D& polygon,
          std::map<std::pair<long long, long long>, int>& gridVertices)
      : m_arithmetic(arithmetic), m_polygon(polygon), m_gridVertices(gridVertices) {}

  bool Prepare();
  /// Splits the bars until no bar holds a point or crosses another; false when that does not
  /// settle.
  bool Settle();
  void WriteBars() const;
  bool ExtractFaces() const;

private:
  struct Range {
    int x0, y0, x1, y1;
  };
  Range CellsOf(int bar, const CellGrid& grid) const;
  bool OnOpenBar(int bar, int p) const;
  bool Cross(int i, int j) const;
  int PointAt(const GridPoint& g);
  int CrossingPoint(int i, int j);
  bool SplitPass();
  void ApplySplits(std::vector<std::vector<int>>& splits);

  const QVRPolyExactArithmetic& m_arithmetic;
  QVRPolyPolygon2D& m_polygon;
  std::map<std::pair<long long, long long>, int>& m_gridVertices;
  // Entry k - 1 is the grid position of polygon vertex k; Prepare and PointAt add to both sides
  // together.
  std::vector<GridPoint> m_points;
  std::vector<QVRPolyPolygon2D::Bar> m_bars;
};

bool Overlay::Prepare() {
  m_gridVertices.clear();
  for (int k = 1; k <= m_polygon.GetNbVertices(); ++k) {
    GridPoint g{};
    if (!Snap(m_arithmetic, m_polygon.Vertices()[k - 1], g)) return false;
    // Two vertices on one grid point are refused, since a grid point must stand for a single
    // vertex number.
    if (!m_gridVertices.insert({{g.x, g.y}, k}).second) return false;
    m_points.push_back(g);
  }
  for (const QVRPolyPolygon2D::Bar& b : m_polygon.Bars())
    if (b.first != b.second) m_bars.push_back({b.first - 1, b.second - 1, b.tag});
  return true;
}

Overlay::Range Overlay::CellsOf(int bar, const CellGrid& grid) const {
  const GridPoint &a = m_points[m_bars[bar].first], &b = m_points[m_bars[bar].second];
  return {grid.CellX(std::min(a.x, b.x)), grid.CellY(std::min(a.y, b.y)), grid.CellX(std::max(a.x, b.x)),
          grid.CellY(std::max(a.y, b.y))};
}

bool Overlay::OnOpenBar(int bar, int p) const {
  const int ia = m_bars[bar].first, ib = m_bars[bar].second;
  if (p == ia || p == ib) return false;
  const GridPoint &a = m_points[ia], &b = m_points[ib], &c = m_points[p];
  // The test is exact, without tolerance. The leading :: is needed because plain Cross names the
  // member function here.
  if (::Cross(a, b, c) != 0) return false;
  const __int128 fromA = static_cast<__int128>(c.x - a.x) * (b.x - a.x) + static_cast<__int128>(c.y - a.y) * (b.y - a.y);
  const __int128 fromB = static_cast<__int128>(c.x - b.x) * (a.x - b.x) + static_cast<__int128>(c.y - b.y) * (a.y - b.y);
  // Both products are positive only strictly between the ends. On the bar (0,0)-(10,0), the point
  // (4,0) gives 40 and 60; (12,0) gives 120 and -20 and is rejected.
  return fromA > 0 && fromB > 0;
}

bool Overlay::Cross(int i, int j) const {
  const GridPoint &a = m_points[m_bars[i].first], &b = m_points[m_bars[i].second];
  const GridPoint &c = m_points[m_bars[j].first], &d = m_points[m_bars[j].second];
  // Each bar must have the other's ends strictly on opposite sides. A touching end or collinear
  // overlap gives 0 and is left to OnOpenBar. Signs are multiplied instead of the areas, whose
  // product would overflow 128 bits.
  return Sign(::Cross(a, b, c)) * Sign(::Cross(a, b, d)) < 0 && Sign(::Cross(c, d, a)) * Sign(::Cross(c, d, b)) < 0;
}

int Overlay::PointAt(const GridPoint& g) {
  auto found = m_gridVertices.find({g.x, g.y});
  // A crossing that rounds onto an existing vertex reuses it, which keeps one vertex per grid
  // point.
  if (found != m_gridVertices.end()) return found->second - 1;
  const double step = m_arithmetic.GetStep();
  const int k = m_polygon.AddVertex(QVRMathPoint2D(static_cast<double>(g.x) * step, static_cast<double>(g.y) * step));
  m_gridVertices.insert({{g.x, g.y}, k});
  m_points.push_back(g);
  return k - 1;
}

// The grid point nearest to the crossing of two bars that cross properly.
int Overlay::CrossingPoint(int i, int j) {
  const GridPoint &a = m_points[m_bars[i].first], &b = m_points[m_bars[i].second];
  const GridPoint &c = m_points[m_bars[j].first], &d = m_points[m_bars[j].second];
  const GridPoint r{b.x - a.x, b.y - a.y}, s{d.x - c.x, d.y - c.y};
  // Not 0 here, because bars that cross properly are not parallel.
  const __int128 den = static_cast<__int128>(r.x) * s.y - static_cast<__int128>(r.y) * s.x;
  const __int128 num = static_cast<__int128>(c.x - a.x) * s.y - static_cast<__int128>(c.y - a.y) * s.x;
  // Position along bar i. For (0,0)-(10,0) and (3,-2)-(4,3): den = 50, num = 17, t = 0.34, and x =
  // 3.4 rounds to the grid point (3,0).
  const long double t = static_cast<long double>(num) / static_cast<long double>(den);
  const GridPoint g{a.x + std::llround(t * static_cast<long double>(r.x)), a.y + std::llround(t * static_cast<long double>(r.y))};
  return PointAt(g);
}

// One round over the current bars, true if any was split. Splits are only collected during the
// search and applied at the end, as ApplySplits renumbers the bars. Points made here are not in
// the grid, so whether they lie on other bars shows in the next pass.
bool Overlay::SplitPass() {
  const int nBars = static_cast<int>(m_bars.size());
  CellGrid grid(m_points, nBars);
  for (int p = 0; p < static_cast<int>(m_points.size()); ++p)
    grid.Points(grid.CellX(m_points[p].x), grid.CellY(m_points[p].y)).push_back(p);
  std::vector<Range> ranges(nBars);
  for (int i = 0; i < nBars; ++i) {
    ranges[i] = CellsOf(i, grid);
    for (int cy = ranges[i].y0; cy <= ranges[i].y1; ++cy)
      for (int cx = ranges[i].x0; cx <= ranges[i].x1; ++cx) grid.Bars(cx, cy).push_back(i);
  }
  std::vector<std::vector<int>> splits(nBars);
  bool split = false;
  for (int i = 0; i < nBars; ++i)
    for (int cy = ranges[i].y0; cy <= ranges[i].y1; ++cy)
      for (int cx = ranges[i].x0; cx <= ranges[i].x1; ++cx)
        for (int p : grid.Points(cx, cy))
          if (OnOpenBar(i, p)) splits[i].push_back(p), split = true;
  for (int cy = 0; cy < grid.NbY(); ++cy)
    for (int cx = 0; cx < grid.NbX(); ++cx) {
      const std::vector<int>& here = grid.Bars(cx, cy);
      for (size_t u = 0; u < here.size(); ++u)
        for (size_t w = u + 1; w < here.size(); ++w) {
          const int i = here[u], j = here[w];
          // A pair is tested once, in the first cell the two bars share.
          if (cx != std::max(ranges[i].x0, ranges[j].x0) || cy != std::max(ranges[i].y0, ranges[j].y0)) continue;
          if (!Cross(i, j)) continue;
          const int p = CrossingPoint(i, j);
          for (int bar : {i, j})
            if (p != m_bars[bar].first && p != m_bars[bar].second) splits[bar].push_back(p), split = true;
        }
    }
  if (split) ApplySplits(splits);
  return split;
}

// Cuts each bar into pieces at its points and replaces m_bars. Of pieces joining the same two
// points, in either direction, only the first stays, and its tag with it; this also merges
// overlapping collinear bars once they are split at each other's ends.
void Overlay::ApplySplits(std::vector<std::vector<int>>& splits) {
  std::vector<QVRPolyPolygon2D::Bar> bars;
  std::map<std::pair<int, int>, int> seen;
  auto add = [&](int a, int b, int tag) {
    if (a == b) return;
    if (seen.insert({{std::min(a, b), std::max(a, b)}, 1}).second) bars.push_back({a, b, tag});
  };
  for (size_t i = 0; i < m_bars.size(); ++i) {
    const QVRPolyPolygon2D::Bar bar = m_bars[i];
    std::vector<int>& on = splits[i];
    // First sorted by number, so that unique can drop points reported more than once.
    std::sort(on.begin(), on.end());
    on.erase(std::unique(on.begin(), on.end()), on.end());
    const GridPoint &a = m_points[bar.first], &b = m_points[bar.second];
    auto along = [&](int p) {
      return static_cast<__int128>(m_points[p].x - a.x) * (b.x - a.x) + static_cast<__int128>(m_points[p].y - a.y) * (b.y - a.y);
    };
    // Then sorted by projection on the bar, which also orders points that rounding moved off its
    // line. Splits at 7 and 3 on a bar from 0 to 10 give 0-3, 3-7 and 7-10.
    std::sort(on.begin(), on.end(), [&](int p, int q) { return along(p) < along(q); });
    int from = bar.first;
    for (int p : on) add(from, p, bar.tag), from = p;
    add(from, bar.second, bar.tag);
  }
  m_bars.swap(bars);
}

bool Overlay::Settle() {
  // Bars given twice become one before the first pass.
  std::vector<std::vector<int>> none(m_bars.size());
  ApplySplits(none);
  for (int pass = 0; pass < kMaxPasses; ++pass)
    if (!SplitPass()) return true;
  return false;
}

void Overlay::WriteBars() const {
  std::vector<QVRPolyPolygon2D::Bar> bars;
  bars.reserve(m_bars.size());
  for (const QVRPolyPolygon2D::Bar& b : m_bars) bars.push_back({b.first + 1, b.second + 1, b.tag});
  m_polygon.SetBars(std::move(bars));
}

// The bounded regions: the triangles of the constrained triangulation joined across edges that
// are not bars, each group bounded by bars only.
bool Overlay::ExtractFaces() const {
  QVRPolyConstrainedTriangulation2D cdt(m_arithmetic);
  // Points go in by vertex order, so that the triangulation's indices match the ends in m_bars.
  for (const QVRMathPoint2D& p : m_polygon.Vertices()) cdt.AddPoint(p.x(), p.y());
  if (!cdt.Build()) return false;
  std::vector<QVRPolyPolygon2D::Face> faces;
  // Without triangles, as for points on one line, there is nothing to constrain and the face list
  // stays empty.
  if (!cdt.Triangles().empty())
    for (const QVRPolyPolygon2D::Bar& b : m_bars)
      if (!cdt.InsertConstraint(b.first, b.second)) return false;
  const std::vector<QVRPolyConstrainedTriangulation2D::Triangle>& tr = cdt.Triangles();
  std::vector<int> barDegree(m_points.size(), 0), group(tr.size(), -1);
  for (const QVRPolyPolygon2D::Bar& b : m_bars) ++barDegree[b.first], ++barDegree[b.second];
  for (size_t seed = 0; seed < tr.size(); ++seed) {
    if (group[seed] >= 0) continue;
    std::vector<int> members{static_cast<int>(seed)};
    group[seed] = static_cast<int>(seed);
    bool bounded = true;
    // Flood fill over an index, since members grows while it is read.
    for (size_t k = 0; k < members.size(); ++k)
      for (int side = 0; side < 3; ++side) {
        const int t = members[k], u = tr[t].n[side];
        if (tr[t].fixed[side]) continue;
        // An outer side without a bar leaves the group open. The fill still goes on, so that its
        // other triangles are marked and do not start a group of their own.
        if (u < 0) bounded = false;
        else if (group[u] < 0) group[u] = static_cast<int>(seed), members.push_back(u);
      }
    if (!bounded) continue;
    // Makes the order of the sides depend on triangle numbers, not on the path of the fill.
    std::sort(members.begin(), members.end());
    QVRPolyPolygon2D::Face face;
    for (int t : members)
      for (int side = 0; side < 3; ++side) {
        const int a = tr[t].v[side], b = tr[t].v[side == 2 ? 0 : side + 1];
        if (tr[t].fixed[side]) face.sides.push_back({a + 1, b + 1});
        // Vertices without bars that lie in the face. For a square of four bars with a lone point
        // at its centre, four triangles form one group with four sides; the centre is noted four
        // times and reduced to one below.
        if (barDegree[a] == 0) face.freeVertices.push_back(a + 1);
      }
    std::sort(face.freeVertices.begin(), face.freeVertices.end());
    face.freeVertices.erase(std::unique(face.freeVertices.begin(), face.freeVertices.end()), face.freeVertices.end());
    faces.push_back(std::move(face));
  }
  m_polygon.SetFaces(std::move(faces));
  return true;
}

}  // namespace

// Catches up with vertices added to the operand since the last call; m_indexed counts those
// already handled. Vertices off the grid's range are passed over, and of several on one grid point
// the first keeps the entry.
bool QVRPolyBooleanOper2D::IndexOperand() {
  for (; m_indexed < m_operand->GetNbVertices(); ++m_indexed) {
    GridPoint g{};
    if (!Snap(m_arithmetic, m_operand->Vertices()[m_indexed], g)) continue;
    m_gridVertices.insert({{g.x, g.y}, m_indexed + 1});
  }
  return true;
}

// Returns the new vertex's number, or 0 without operand, for a point out of range, or when its
// grid point is taken. The operand receives p as given, not its snapped position.
int QVRPolyBooleanOper2D::AddVertex(const QVRMathPoint2D& p) {
  if (!m_operand) return 0;
  IndexOperand();
  GridPoint g{};
  if (!Snap(m_arithmetic, p, g) || m_gridVertices.count({g.x, g.y})) return 0;
  const int k = m_operand->AddVertex(p);
  m_gridVertices.insert({{g.x, g.y}, k});
  // IndexOperand has just covered the older vertices, so the new one is the last and the index is
  // complete again.
  m_indexed = k;
  return k;
}

int QVRPolyBooleanOper2D::AddBar(int first, int second, int tag) {
  return m_operand ? m_operand->AddBar(first, second, tag) : 0;
}

long QVRPolyBooleanOper2D::Run() {
  if (!m_operand) return QVR_E_FAIL;
  Overlay overlay(m_arithmetic, *m_operand, m_gridVertices);
  // Old faces go first, so a failed run does not leave faces that no longer fit the bars.
  m_operand->SetFaces({});
  if (!overlay.Prepare()) return QVR_E_FAIL;
  const bool settled = overlay.Settle();
  // The split bars are written even when the passes did not settle; only the faces are then
  // missing.
  overlay.WriteBars();
  // Prepare and PointAt have entered all vertices in the map, so a later AddVertex need not index
  // them again.
  m_indexed = m_operand->GetNbVertices();
  if (!settled || !overlay.ExtractFaces()) return QVR_E_FAIL;
  return QVR_S_OK;
}
