#include "QVRFieldRemesherCore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using QVRFieldCore::Vec3;
using Polygons = std::vector<std::vector<uint32_t>>;

// Polygons about a sharp edge along x through the points 0 .. 3: a sliver between the edge's points
// and its long side 3 -> 0, the polygon across that side on top (0 3 5 4) and one in front.
TEST(QVRFieldRemesherMergeSliversTest, SliverGoesIntoThePolygonAcrossItsLongestSide) {
  struct Case {
    const char* name;
    float lift;  // y of point 1
    Polygons given, merged;
  };
  const Polygons unchanged;
  const Case cases[] = {
      {"triangle on the edge", 0.f, {{0, 1, 3}, {0, 3, 5, 4}, {3, 1, 0, 6, 7}}, {{}, {0, 1, 3, 5, 4}, {3, 1, 0, 6, 7}}},
      {"quad on the edge", 0.f, {{0, 1, 2, 3}, {0, 3, 5, 4}, {3, 2, 1, 0, 6, 7}}, {{}, {0, 1, 2, 3, 5, 4}, {3, 2, 1, 0, 6, 7}}},
      {"quad a hair off the edge", 1e-5f, {{0, 1, 2, 3}, {0, 3, 5, 4}, {3, 2, 1, 0, 6, 7}},
       {{}, {0, 1, 2, 3, 5, 4}, {3, 2, 1, 0, 6, 7}}},
      {"quad with area", 0.3f, {{0, 1, 2, 3}, {0, 3, 5, 4}, {3, 2, 1, 0, 6, 7}}, unchanged},
      {"no polygon across", 0.f, {{0, 1, 2, 3}, {3, 2, 1, 0, 6, 7}}, unchanged},
      // Merged, the polygon across would meet point 2 twice.
      {"polygon across holds a corner", 0.f, {{0, 1, 2, 3}, {0, 3, 5, 2, 4}}, unchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Vec3> points = {{0, 0, 0}, {1, c.lift, 0}, {2, 0, 0}, {3, 0, 0},
                                      {0, 1, 0}, {3, 1, 0},      {0, 0, -1}, {3, 0, -1}};
    Polygons polygons = c.given;
    QVRFieldCore::MergeSlivers(points, 1.f, polygons);
    EXPECT_EQ(polygons, c.merged.empty() ? c.given : c.merged);
  }
}

}  // namespace
