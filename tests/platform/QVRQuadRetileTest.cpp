#include "QVRQuadRetile.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using Vec3 = QVRQuadRetile::Vec3;
using Quad = QVRQuadRetile::Quad;

constexpr int kN = 8;  // unit squares a side

uint32_t At(int i, int j) { return uint32_t(j * (kN + 1) + i); }

// Rotation of the edge between the grid quads (i, j) and (i, j + 1) inside their hexagon: the two
// ends of the edge get three faces, (i + 1, j) and (i, j + 2) five.
void Rotate(std::vector<Quad>& ioQuads, int i, int j) {
  const uint32_t a = At(i, j), b = At(i + 1, j), v = At(i + 1, j + 1), c = At(i + 1, j + 2), d = At(i, j + 2),
                 u = At(i, j + 1);
  ioQuads[size_t(j * kN + i)] = {a, b, d, u};
  ioQuads[size_t((j + 1) * kN + i)] = {b, v, c, d};
}

struct Case {
  const char* name;
  std::vector<std::pair<int, int>> rotations;
  int lineRow;  // points of this row are on a feature line (-1: none)
  std::pair<int, int> corner;  // a corner of the features ({-1, -1}: none)
  int irregularityBefore, irregularityAfter;
};

class QVRQuadRetileTableTest : public ::testing::TestWithParam<Case> {};

// A flat grid with planted pairs of irregular points, re-tiled in the plane z = 0.
TEST_P(QVRQuadRetileTableTest, RetilesPlantedPairsToARegularGrid) {
  const Case& c = GetParam();
  std::vector<Vec3> points;
  std::vector<uint8_t> feature;
  for (int j = 0; j <= kN; ++j)
    for (int i = 0; i <= kN; ++i) {
      points.emplace_back(float(i), float(j), 0.f);
      feature.push_back(j == c.lineRow                   ? QVRQuadRetile::kOnLine
                        : std::make_pair(i, j) == c.corner ? QVRQuadRetile::kOnCorner
                                                           : QVRQuadRetile::kFree);
    }
  std::vector<Quad> quads;
  for (int j = 0; j < kN; ++j)
    for (int i = 0; i < kN; ++i) quads.push_back({At(i, j), At(i + 1, j), At(i + 1, j + 1), At(i, j + 1)});
  for (const auto& [i, j] : c.rotations) Rotate(quads, i, j);
  const QVRQuadRetile::Projection plane = [](const Vec3& p, uint32_t&, const Vec3&) { return Vec3(p.x(), p.y(), 0.f); };
  const std::vector<Vec3> given = points;
  QVRQuadRetile retile(points, std::vector<uint32_t>(points.size(), 0), feature, quads, 0.01f, plane);
  EXPECT_EQ(retile.Irregularity(), c.irregularityBefore);
  retile.Run();
  EXPECT_EQ(retile.Irregularity(), c.irregularityAfter);

  std::vector<Vec3> out;
  std::vector<uint32_t> home, old;
  std::vector<Quad> result;
  retile.Result(out, home, old, result);
  ASSERT_EQ(out.size(), old.size());
  // Manifold, counter-clockwise seen from +z, corners distinct, in the plane.
  std::map<std::pair<uint32_t, uint32_t>, int> directed;
  std::vector<int> faces(out.size(), 0);
  for (const Quad& q : result) {
    const Vec3 n = (out[q[2]] - out[q[0]]).cross(out[q[3]] - out[q[1]]);
    EXPECT_GT(n.z(), 0.f);
    for (int k = 0; k < 4; ++k) {
      ++faces[q[k]];
      EXPECT_NE(q[k], q[(k + 1) % 4]);
      EXPECT_NE(q[k], q[(k + 2) % 4]);
      EXPECT_EQ(++directed[std::make_pair(q[k], q[(k + 1) % 4])], 1);
      EXPECT_NEAR(out[q[k]].z(), 0.f, 1e-6f);
    }
  }
  // Points given keep their place; the line keeps its points and its edges.
  std::map<uint32_t, uint32_t> now;
  for (uint32_t p = 0; p < old.size(); ++p)
    if (old[p] != QVRQuadRetile::kNew) {
      now[old[p]] = p;
      EXPECT_EQ(out[p], given[old[p]]);
    }
  if (c.lineRow >= 0)
    for (int i = 0; i < kN; ++i) {
      ASSERT_TRUE(now.count(At(i, c.lineRow)) && now.count(At(i + 1, c.lineRow)));
      const uint32_t a = now[At(i, c.lineRow)], b = now[At(i + 1, c.lineRow)];
      EXPECT_TRUE(directed.count({a, b}) && directed.count({b, a})) << "line edge " << i;
    }
  if (c.corner.first >= 0) {
    ASSERT_TRUE(now.count(At(c.corner.first, c.corner.second)));
    EXPECT_EQ(faces[now[At(c.corner.first, c.corner.second)]], 5);
  }
  if (c.irregularityAfter == 0) {
    EXPECT_EQ(result.size(), size_t(kN * kN));
    EXPECT_EQ(out.size(), size_t((kN + 1) * (kN + 1)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Grids, QVRQuadRetileTableTest,
    ::testing::Values(
        // Two points of three and two of five about a rotated edge.
        Case{"free_pairs", {{3, 2}}, -1, {-1, -1}, 4, 0},
        // One point of five on the line, three faces below it, a point of three beside it.
        Case{"t_junction_on_a_line", {{3, 3}}, 5, {-1, -1}, 4, 0},
        Case{"two_places", {{2, 1}, {4, 5}}, -1, {-1, -1}, 8, 0},
        // A corner of the features keeps its five faces: the pairs about it cannot all go.
        Case{"beside_a_feature_corner", {{3, 2}}, -1, {4, 2}, 3, 3}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
