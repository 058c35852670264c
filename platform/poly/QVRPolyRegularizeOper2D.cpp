#include "QVRPolyRegularizeOper2D.h"

#include "QVRPolyConstrainedTriangulation2D.h"

#include <utility>
#include <vector>

int QVRPolyRegularizeOper2D::Run(QVRPolyConstrainedTriangulation2D& triangulation) const {
  const int nTriangles = static_cast<int>(triangulation.Triangles().size());
  std::vector<std::pair<int, int>> stack;
  stack.reserve(3 * nTriangles);
  for (int t = nTriangles - 1; t >= 0; --t)
    for (int side = 2; side >= 0; --side) stack.push_back({t, side});
  // Lawson's flips end after O(n^2) flips; the bound only guards against a broken circle test.
  const long long limit = 4LL * nTriangles * nTriangles + 64;
  int flips = 0;
  while (!stack.empty() && flips < limit) {
    const auto [t, side] = stack.back();
    stack.pop_back();
    if (triangulation.IsLocallyDelaunay(t, side)) continue;
    const int other = triangulation.Triangles()[t].n[side];
    if (!triangulation.Flip(t, side)) continue;
    ++flips;
    // The four outer sides of the flipped pair are sides 0 and 1 of both triangles.
    stack.push_back({t, 0});
    stack.push_back({t, 1});
    stack.push_back({other, 0});
    stack.push_back({other, 1});
  }
  return flips;
}
