#include "QVRFieldRemesherCore.h"
#include "QVRKeptInOrder.h"
#include "QVRSortIntoRows.h"

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <random>
#include <tuple>

#include "QVRTestRemeshMatrices.h"
#include "QVRTestSurfaces.h"

namespace {

using QVRFieldCore::Level;

std::vector<Level> Hierarchy(const QVRTestMesh& iMesh) {
  const QVRTestRemeshMatrices m = QVRTestRemeshMatrices::Of(iMesh);
  std::vector<Level> levels(1);
  QVRFieldCore::BuildFinestLevel(m.F, m.V, 1, levels.front());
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

// The matching of a level as a serial greedy pass over its candidate edges sorted best first.
std::vector<uint32_t> GreedyMatching(const Level& L, float iAreaCap) {
  struct Candidate {
    float Score;
    uint32_t I, J;
  };
  std::vector<Candidate> candidates;
  for (uint32_t i = 0; i < L.Size(); ++i)
    for (uint32_t k = L.AdjStart[i]; k < L.AdjStart[i + 1]; ++k) {
      const uint32_t j = L.AdjIdx[k];
      if (j > i && L.A[i] + L.A[j] <= iAreaCap) candidates.push_back({QVRFieldCore::PairScore(L, i, j), i, j});
    }
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.Score != b.Score) return a.Score > b.Score;
    return std::tie(a.I, a.J) < std::tie(b.I, b.J);
  });
  std::vector<uint32_t> mate(L.Size(), 0xFFFFFFFFu);
  for (const Candidate& c : candidates)
    if (mate[c.I] == 0xFFFFFFFFu && mate[c.J] == 0xFFFFFFFFu) mate[c.I] = c.J, mate[c.J] = c.I;
  return mate;
}

struct MatchingCase {
  const char* name;
  std::function<QVRTestMesh()> mesh;
  int normalSteps;  // normals and areas rounded to a few values: many equal scores; 0: as they are
  float capPerMeanArea;
};

void PrintTo(const MatchingCase& c, std::ostream* os) { *os << c.name; }

class QVRFieldRemesherMatchingTest : public ::testing::TestWithParam<MatchingCase> {};

// The parallel matching is the greedy one, ties broken by the lower vertices, on one thread or many.
TEST_P(QVRFieldRemesherMatchingTest, ParallelMatchingIsTheGreedyOne) {
  const MatchingCase& c = GetParam();
  Level L = Hierarchy(c.mesh()).front();
  std::mt19937 random(7);
  if (c.normalSteps > 0) {
    std::uniform_int_distribution<int> step(0, c.normalSteps);
    for (size_t i = 0; i < L.Size(); ++i) {
      L.N[i] = QVRFieldCore::Vec3(1.f, 0.25f * float(step(random)), 0.f).normalized();
      L.A[i] = 1.f + float(step(random) % 2);
    }
  }
  const float mean = std::accumulate(L.A.begin(), L.A.end(), 0.f) / float(L.Size());
  const float cap = c.capPerMeanArea * mean;
  const std::vector<uint32_t> expected = GreedyMatching(L, cap);
  std::vector<uint32_t> many, one;
  QVRFieldCore::MatchPairs(L, cap, many);
  tbb::task_arena(1).execute([&] { QVRFieldCore::MatchPairs(L, cap, one); });
  EXPECT_EQ(many, expected);
  EXPECT_EQ(one, expected);
  EXPECT_GT(std::count_if(expected.begin(), expected.end(), [](uint32_t m) { return m != 0xFFFFFFFFu; }), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Surfaces, QVRFieldRemesherMatchingTest,
    ::testing::Values(MatchingCase{"torus", [] { return QVRTestSurfaces::Torus(200, 80, 2.0, 0.7); }, 0, 4.f},
                      MatchingCase{"sphere_ties", [] { return QVRTestSurfaces::Sphere(128, 64, 1.0); }, 2, 4.f},
                      MatchingCase{"rectangle_ties_tight_cap", [] { return QVRTestSurfaces::Rectangle(90, 60, 2.0, 1.0); }, 1, 2.5f}),
    [](const ::testing::TestParamInfo<MatchingCase>& info) { return std::string(info.param.name); });

// Rows filled and sorted in parallel are the rows of a serial sort by row then order, on any
// thread count; items met twice stay twice.
TEST(QVRSortIntoRowsTest, RowsAreThoseOfASerialSort) {
  struct Case {
    size_t rows, sources, perSource;
  };
  for (const Case& c : {Case{0, 0, 0}, Case{1, 1000, 3}, Case{5000, 20000, 6}, Case{100000, 3000, 2}}) {
    SCOPED_TRACE(std::to_string(c.rows) + " rows");
    using Item = std::pair<uint32_t, uint32_t>;  // row, value
    std::vector<Item> items;
    std::mt19937 random(3);
    for (size_t s = 0; s < c.sources * c.perSource; ++s)
      items.push_back({uint32_t(random() % std::max<size_t>(c.rows, 1)), uint32_t(random() % 64)});
    auto run = [&](std::vector<uint32_t>& oStart, std::vector<uint32_t>& oValues) {
      QVRSortIntoRows<uint32_t>(
          c.rows, c.sources,
          [&](size_t s, const auto& iSink) {
            for (size_t k = 0; k < c.perSource; ++k) iSink(items[s * c.perSource + k].first, items[s * c.perSource + k].second);
          },
          std::less<uint32_t>(), oStart, oValues);
    };
    std::vector<uint32_t> start, values, startOne, valuesOne;
    run(start, values);
    tbb::task_arena(1).execute([&] { run(startOne, valuesOne); });
    std::sort(items.begin(), items.end());
    std::vector<uint32_t> expectedStart(c.rows + 1, 0), expectedValues;
    for (const Item& item : items) {
      ++expectedStart[item.first + 1];
      expectedValues.push_back(item.second);
    }
    for (size_t r = 0; r < c.rows; ++r) expectedStart[r + 1] += expectedStart[r];
    EXPECT_EQ(start, expectedStart);
    EXPECT_EQ(values, expectedValues);
    EXPECT_EQ(startOne, expectedStart);
    EXPECT_EQ(valuesOne, expectedValues);
  }
}

// The kept indices are those of a serial scan, in order, on any thread count, across block ends.
TEST(QVRKeptInOrderTest, KeptAreThoseOfASerialScan) {
  for (size_t size : {size_t(0), size_t(1), size_t(16384), size_t(16385), size_t(100000)}) {
    SCOPED_TRACE(std::to_string(size) + " indices");
    std::vector<uint8_t> keep(size);
    std::mt19937 random(5);
    for (uint8_t& k : keep) k = random() % 3 == 0;
    auto kept = [&] { return QVRKeptInOrder(size, [&](size_t i) { return keep[i] != 0; }); };
    std::vector<uint32_t> expected;
    for (size_t i = 0; i < size; ++i)
      if (keep[i]) expected.push_back(uint32_t(i));
    std::vector<uint32_t> one;
    tbb::task_arena(1).execute([&] { one = kept(); });
    EXPECT_EQ(kept(), expected);
    EXPECT_EQ(one, expected);
  }
}

// Greedy colouring in vertex order: each vertex takes the lowest colour of none of its earlier
// neighbours; the phases list the vertices colour by colour, in order. Dense graphs need more than
// 64 colours.
TEST(QVRFieldRemesherColourTest, ColoursAreTheLowestFreeInVertexOrder) {
  struct Case {
    const char* name;
    uint32_t vertices;
    std::function<bool(uint32_t, uint32_t)> linked;
  };
  const std::vector<Case> cases = {
      {"path", 50, [](uint32_t a, uint32_t b) { return a + 1 == b || b + 1 == a; }},
      {"complete_70", 70, [](uint32_t a, uint32_t b) { return a != b; }},
      {"complete_70_but_pairs", 70, [](uint32_t a, uint32_t b) { return a != b && a / 2 != b / 2; }},
      {"random", 300, [](uint32_t a, uint32_t b) { return a != b && (a * 7919u + b * 7919u) % 13 == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Level level;
    for (uint32_t a = 0; a < c.vertices; ++a) {
      for (uint32_t b = 0; b < c.vertices; ++b)
        if (c.linked(a, b)) level.AdjIdx.push_back(b);
      level.AdjStart.push_back(uint32_t(level.AdjIdx.size()));
    }
    level.V.resize(c.vertices);
    QVRFieldCore::ColourLevel(level);
    std::vector<uint32_t> colour(c.vertices);
    for (uint32_t a = 0; a < c.vertices; ++a) {
      std::vector<char> used(c.vertices + 1, 0);
      for (uint32_t b = 0; b < a; ++b)
        if (c.linked(a, b)) used[colour[b]] = 1;
      colour[a] = uint32_t(std::find(used.begin(), used.end(), 0) - used.begin());
    }
    const uint32_t colours = *std::max_element(colour.begin(), colour.end()) + 1;
    std::vector<uint32_t> start(colours + 1, 0), phases;
    for (uint32_t k = 0; k < colours; ++k) {
      for (uint32_t a = 0; a < c.vertices; ++a)
        if (colour[a] == k) phases.push_back(a);
      start[k + 1] = uint32_t(phases.size());
    }
    EXPECT_EQ(level.PhaseStart, start);
    EXPECT_EQ(level.PhaseVertices, phases);
  }
}

}  // namespace
