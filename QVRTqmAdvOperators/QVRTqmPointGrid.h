#pragma once

#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "QVRMathPoint.h"

/// Uniform grid of numbered points for fixed-radius searches: Candidates gives every stored point
/// that may lie within a radius of a query point (a superset: the caller tests the distance), so
/// that "the first listed point within r" or "the nearest unused one within r" need no scan of the
/// whole list. Points with a non-finite coordinate are not stored.
class QVRTqmPointGrid {
public:
  /// `cell` is the side of a grid cell; a non-positive or non-finite value gives cells of side 1.
  explicit QVRTqmPointGrid(double cell) : m_cell(cell > 0.0 && std::isfinite(cell) ? cell : 1.0) {}

  void Insert(const QVRMathPoint& p, int id) {
    if (!p.IsFinite()) return;
    m_cells[Key(Index(p[0]), Index(p[1]), Index(p[2]))].push_back(id);
  }

  /// Appends to `ids` (not emptied) the numbers stored in the cells met by the ball of `radius`
  /// round p, in no particular order.
  void Candidates(const QVRMathPoint& p, double radius, std::vector<int>& ids) const {
    if (!p.IsFinite() || !(radius >= 0.0)) return;
    const std::int64_t reach = static_cast<std::int64_t>(std::ceil(radius / m_cell));
    const std::int64_t cx = Index(p[0]), cy = Index(p[1]), cz = Index(p[2]);
    for (std::int64_t x = cx - reach; x <= cx + reach; ++x)
      for (std::int64_t y = cy - reach; y <= cy + reach; ++y)
        for (std::int64_t z = cz - reach; z <= cz + reach; ++z) {
          auto it = m_cells.find(Key(x, y, z));
          if (it != m_cells.end()) ids.insert(ids.end(), it->second.begin(), it->second.end());
        }
  }

private:
  std::int64_t Index(double x) const { return static_cast<std::int64_t>(std::floor(x / m_cell)); }
  static std::uint64_t Key(std::int64_t x, std::int64_t y, std::int64_t z) {
    const std::uint64_t m = (1u << 21) - 1;
    return ((static_cast<std::uint64_t>(x) & m) << 42) | ((static_cast<std::uint64_t>(y) & m) << 21) |
           (static_cast<std::uint64_t>(z) & m);
  }

  double m_cell;
  std::unordered_map<std::uint64_t, std::vector<int>> m_cells;
};
