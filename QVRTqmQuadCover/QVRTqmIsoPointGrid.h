/*
 * Finds the points near a query by hashing each stored point under the cell that holds it. Cells
 * are as wide as the tolerance, so a point within it lies at most one cell away on each axis, and
 * a query visits 27 cells.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "QVRMathPoint.h"

/// Points hashed in cells of the tolerance: the points within it of a query, in insertion order.
class QVRTqmIsoPointGrid {
public:
  explicit QVRTqmIsoPointGrid(double tolerance) : m_cell(tolerance > 0.0 ? tolerance : 1e-12), m_square(tolerance * tolerance) {}

  void Add(const QVRMathPoint& p) {
    m_points.push_back(p);
    m_cells[Key(Cell(p.x()), Cell(p.y()), Cell(p.z()))].push_back(static_cast<int>(m_points.size()) - 1);
  }
  /// Indices of the points within the tolerance of p (squared distance at most its square),
  /// increasing.
  void Near(const QVRMathPoint& p, std::vector<int>& found) const {
    found.clear();
    const std::int64_t cx = Cell(p.x()), cy = Cell(p.y()), cz = Cell(p.z());
    for (std::int64_t i = cx - 1; i <= cx + 1; ++i)
      for (std::int64_t j = cy - 1; j <= cy + 1; ++j)
        for (std::int64_t k = cz - 1; k <= cz + 1; ++k) {
          const auto it = m_cells.find(Key(i, j, k));
          if (it == m_cells.end()) continue;
          // Different cells can share a key, so the distance test also drops points of far cells
          // in the same bucket.
          for (int index : it->second)
            if (m_points[index].SquareDistanceTo(p) <= m_square) found.push_back(index);
        }
    // Buckets are visited in cell order; the sort restores insertion order.
    std::sort(found.begin(), found.end());
  }
  bool Any(const QVRMathPoint& p) const {
    std::vector<int> found;
    Near(p, found);
    return !found.empty();
  }

private:
  // Floor keeps cells equally wide across zero: with tolerance 0.5, -0.2 falls in cell -1 and 0.2
  // in cell 0.
  std::int64_t Cell(double c) const { return static_cast<std::int64_t>(std::floor(c / m_cell)); }
  static std::uint64_t Key(std::int64_t i, std::int64_t j, std::int64_t k) {
    return (static_cast<std::uint64_t>(i) * 73856093u) ^ (static_cast<std::uint64_t>(j) * 19349663u) ^
           (static_cast<std::uint64_t>(k) * 83492791u);
  }

  double m_cell;
  double m_square;
  std::vector<QVRMathPoint> m_points;
  std::unordered_map<std::uint64_t, std::vector<int>> m_cells;
};

