#pragma once

#include <array>

/// Private to the poly-mesh operators: exact orientation predicates on points snapped to the grid
/// of a QVRPolyExactArithmetic. Grid coordinates of at most 2^40 (plus rounding) keep every
/// determinant below within the 127 bits of the wide integer.
namespace QVRPolyExactPredicates {

using Wide = __int128;
using GridPoint = std::array<long long, 3>;

inline int Sign(Wide v) { return (v > 0) - (v < 0); }

/// Sign of det[b - a, c - a, d - a]: the side of the plane abc that holds d.
inline int Orient3d(const GridPoint& a, const GridPoint& b, const GridPoint& c, const GridPoint& d) {
  const Wide bx = b[0] - a[0], by = b[1] - a[1], bz = b[2] - a[2];
  const Wide cx = c[0] - a[0], cy = c[1] - a[1], cz = c[2] - a[2];
  const Wide dx = d[0] - a[0], dy = d[1] - a[1], dz = d[2] - a[2];
  return Sign(bx * (cy * dz - cz * dy) - by * (cx * dz - cz * dx) + bz * (cx * dy - cy * dx));
}

/// Component k of (b - a) x (c - a): twice the signed area of abc seen along axis k.
inline Wide CrossComponent(const GridPoint& a, const GridPoint& b, const GridPoint& c, int k) {
  const int i = (k + 1) % 3, j = (k + 2) % 3;
  return Wide(b[i] - a[i]) * (c[j] - a[j]) - Wide(b[j] - a[j]) * (c[i] - a[i]);
}

}  // namespace QVRPolyExactPredicates
