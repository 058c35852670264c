#include "QVRFieldRemesherCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "QVRTestRemeshMatrices.h"
#include "QVRTestSurfaces.h"

namespace {

using QVRFieldCore::Level;
using QVRFieldCore::Vec3;

struct IndexCount {
  long plus = 0, minus = 0, half = 0;  // triangles of index 1, 3 and 2 (quarter turns)
};

IndexCount Count(const std::vector<uint8_t>& iIndex) {
  IndexCount c;
  for (uint8_t x : iIndex) c.plus += x == 1, c.minus += x == 3, c.half += x == 2;
  return c;
}

// A flat grid holding a direction at the angle s atan2(y - y0, x - x0) / 4 about a point inside one
// triangle: that triangle alone turns, by one quarter (s = 1) or three (s = -1); s = 0 turns nowhere.
TEST(QVRFieldRemesherOrientationTest, IndicesCountTheQuarterTurnsRoundEachTriangle) {
  const QVRTestRemeshMatrices m = QVRTestRemeshMatrices::Of(QVRTestSurfaces::Rectangle(20, 20, 2.0, 2.0));
  std::vector<Level> levels(1);
  QVRFieldCore::BuildFinestLevel(m.F, m.V, 1, levels.front());
  Level& L = levels.front();
  // The centre of triangle 211, away from the grid's corners and edges.
  const Eigen::Index centre = 211;
  const Vec3 o = (L.V[m.F(0, centre)] + L.V[m.F(1, centre)] + L.V[m.F(2, centre)]) / 3.f;
  struct Case {
    int sign;
    uint8_t atCentre;
  };
  for (const Case& c : {Case{1, 1}, Case{-1, 3}, Case{0, 0}}) {
    SCOPED_TRACE("sign " + std::to_string(c.sign));
    L.Q.resize(L.Size());
    for (size_t i = 0; i < L.Size(); ++i) {
      const Vec3 d = L.V[i] - o;
      const float a = float(c.sign) * std::atan2(d.y(), d.x()) / 4.f + 0.3f;
      L.Q[i] = Vec3(std::cos(a), std::sin(a), 0.f);
    }
    const std::vector<uint8_t> index = QVRFieldCore::OrientationIndices(m.F, L);
    ASSERT_EQ(index.size(), size_t(m.F.cols()));
    EXPECT_EQ(index[size_t(centre)], c.atCentre);
    EXPECT_EQ(std::count(index.begin(), index.end(), uint8_t(0)), m.F.cols() - (c.atCentre ? 1 : 0));
  }
}

struct SolveCase {
  const char* name;
  std::function<QVRTestMesh()> mesh;
  long plus, minus;  // singular triangles of the solved field; -1: as many of index 3 as of index 1
};

void PrintTo(const SolveCase& c, std::ostream* os) { *os << c.name; }

class QVRFieldRemesherOrientationSolveTest : public ::testing::TestWithParam<SolveCase> {};

// The solved field of a closed surface turns as its shape needs: on a sphere or a capped cylinder
// the eight quarter turns of a cube's corners and no opposite pair; on a torus as many turns one
// way as the other.
TEST_P(QVRFieldRemesherOrientationSolveTest, SolvedFieldTurnsAsTheShapeNeeds) {
  const SolveCase& c = GetParam();
  const QVRTestRemeshMatrices m = QVRTestRemeshMatrices::Of(c.mesh());
  std::vector<Level> levels(1);
  QVRFieldCore::BuildFinestLevel(m.F, m.V, 1, levels.front());
  QVRFieldCore::BuildHierarchy(levels);
  QVRFieldCore::SetConstraints(m.F, levels, true, true, 0.f, {});
  QVRFieldCore::SolveOrientations(levels, true, 8);
  const IndexCount n = Count(QVRFieldCore::OrientationIndices(m.F, levels.front()));
  EXPECT_EQ(n.half, 0);
  if (c.minus < 0) {
    EXPECT_EQ(n.plus, n.minus);
    return;
  }
  EXPECT_EQ(n.plus, c.plus);
  EXPECT_EQ(n.minus, c.minus);
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, QVRFieldRemesherOrientationSolveTest,
    ::testing::Values(SolveCase{"sphere", [] { return QVRTestSurfaces::Sphere(96, 48, 1.0); }, 8, 0},
                      SolveCase{"capped_cylinder", [] { return QVRTestSurfaces::CappedCylinder(64, 24, 12, 1.0, 2.0); }, 8, 0},
                      SolveCase{"torus", [] { return QVRTestSurfaces::Torus(120, 40, 2.0, 0.6); }, -1, -1}),
    [](const ::testing::TestParamInfo<SolveCase>& info) { return std::string(info.param.name); });

}  // namespace
