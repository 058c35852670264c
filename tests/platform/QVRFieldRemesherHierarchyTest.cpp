#include "QVRFieldRemesherCore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>

#include "QVRTestSurfaces.h"

namespace {

using QVRFieldCore::Level;

std::vector<Level> Hierarchy(const QVRTestMesh& iMesh) {
  QVRRemeshVertexMatrix V(3, Eigen::Index(iMesh.points.size()));
  for (size_t i = 0; i < iMesh.points.size(); ++i)
    for (int k = 0; k < 3; ++k) V(k, Eigen::Index(i)) = float(iMesh.points[i][k]);
  QVRRemeshFaceMatrix F(3, Eigen::Index(iMesh.triangles.size()));
  for (size_t t = 0; t < iMesh.triangles.size(); ++t)
    for (int k = 0; k < 3; ++k) F(k, Eigen::Index(t)) = uint32_t(iMesh.triangles[t][k] - 1);
  std::vector<Level> levels(1);
  QVRFieldCore::BuildFinestLevel(F, V, 1, levels.front());
  QVRFieldCore::BuildHierarchy(levels);
  return levels;
}

struct HierarchyCase {
  const char* name;
  std::function<QVRTestMesh()> mesh;
};

void PrintTo(const HierarchyCase& c, std::ostream* os) { *os << c.name; }

class QVRFieldRemesherHierarchyTest : public ::testing::TestWithParam<HierarchyCase> {};

// Each level about halves the one below, down to a few vertices, with every cluster of comparable
// area and degree: a hub that swallows one neighbour per level turns the coarse levels into stars.
TEST_P(QVRFieldRemesherHierarchyTest, LevelsHalveDownToAFewVerticesWithoutStars) {
  const std::vector<Level> levels = Hierarchy(GetParam().mesh());
  ASSERT_GE(levels.size(), 2u);
  EXPECT_LE(levels.back().Size(), 3u);
  const float totalArea = std::accumulate(levels.front().A.begin(), levels.front().A.end(), 0.f);
  uint32_t finestDegree = 0;
  for (size_t i = 0; i < levels.front().Size(); ++i)
    finestDegree = std::max(finestDegree, levels.front().AdjStart[i + 1] - levels.front().AdjStart[i]);
  for (size_t l = 0; l < levels.size(); ++l) {
    SCOPED_TRACE("level " + std::to_string(l) + " of " + std::to_string(levels[l].Size()) + " vertices");
    const Level& L = levels[l];
    if (l > 0 && levels[l - 1].Size() >= 32) {
      EXPECT_LE(double(L.Size()), 0.6 * double(levels[l - 1].Size()));
    }
    const float area = std::accumulate(L.A.begin(), L.A.end(), 0.f);
    EXPECT_NEAR(area, totalArea, 1e-3f * totalArea);
    EXPECT_LE(*std::max_element(L.A.begin(), L.A.end()), 6.f * area / float(L.Size()));
    if (l == 0) continue;
    uint32_t maxDegree = 0, leaves = 0;
    for (size_t i = 0; i < L.Size(); ++i) {
      const uint32_t degree = L.AdjStart[i + 1] - L.AdjStart[i];
      maxDegree = std::max(maxDegree, degree);
      leaves += degree < 2;
    }
    // A pole of the input may keep a high degree, halved at each level.
    EXPECT_LE(maxDegree, 24u + (finestDegree >> l));
    if (L.Size() >= 8) {
      EXPECT_LE(10 * leaves, L.Size());
    }
    // Every vertex of the finer level has a parent, and every parent a child.
    std::vector<char> hasChild(L.Size(), 0);
    for (uint32_t p : levels[l - 1].Parent) {
      ASSERT_LT(p, L.Size());
      hasChild[p] = 1;
    }
    EXPECT_EQ(std::count(hasChild.begin(), hasChild.end(), 0), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, QVRFieldRemesherHierarchyTest,
    ::testing::Values(HierarchyCase{"torus", [] { return QVRTestSurfaces::Torus(160, 64, 2.0, 0.7); }},
                      HierarchyCase{"sphere", [] { return QVRTestSurfaces::Sphere(128, 64, 1.0); }},
                      HierarchyCase{"rectangle", [] { return QVRTestSurfaces::Rectangle(60, 30, 2.0, 1.0); }}),
    [](const ::testing::TestParamInfo<HierarchyCase>& info) { return std::string(info.param.name); });

}  // namespace
