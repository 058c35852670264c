#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "QVRMathPoint.h"
#include "QVRMathPointSetTree.h"

namespace {

// The scan the tree must agree with: number order, the first strictly closer point kept.
int ScanNearest(const std::vector<QVRMathPoint>& points, const QVRMathPoint& p, double& squareDistance) {
  int best = -1;
  for (int k = 0; k < static_cast<int>(points.size()); ++k) {
    double d = p.SquareDistanceTo(points[k]);
    if (best < 0 || d < squareDistance) {
      best = k;
      squareDistance = d;
    }
  }
  return best;
}

struct TreeCase {
  const char* name;
  std::vector<QVRMathPoint> points;
  std::vector<QVRMathPoint> queries;
};

std::vector<TreeCase> Cases() {
  const unsigned seed = 20261229;
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::vector<TreeCase> cases;

  TreeCase cloud{"random cloud", {}, {}};
  for (int k = 0; k < 2000; ++k) cloud.points.emplace_back(unit(random), unit(random), unit(random));
  for (int k = 0; k < 500; ++k) cloud.queries.emplace_back(2 * unit(random), 2 * unit(random), 2 * unit(random));
  cases.push_back(cloud);

  // Samples along a curve, queried from a parallel curve: the shape of flow-line samples.
  TreeCase helix{"helix beside a helix", {}, {}};
  for (int k = 0; k < 1500; ++k) {
    const double t = 0.01 * k;
    helix.points.emplace_back(std::cos(t), std::sin(t), 0.05 * t);
    helix.queries.emplace_back(1.1 * std::cos(t + 0.003), 1.1 * std::sin(t + 0.003), 0.05 * t);
  }
  cases.push_back(helix);

  // Integer grid queried at its nodes, edge midpoints and cell centres: exact ties everywhere,
  // where the lowest number must win.
  TreeCase grid{"grid with ties", {}, {}};
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 12; ++j)
      for (int k = 0; k < 3; ++k) grid.points.emplace_back(i, j, k);
  for (int i = 0; i < 22; ++i)
    for (int j = 0; j < 22; ++j) grid.queries.emplace_back(0.5 * i, 0.5 * j, 0.5 * (i % 5));
  cases.push_back(grid);

  // Repeated points in reverse order of their numbers, and a set flat along two axes.
  TreeCase repeats{"repeated points", {}, {}};
  for (int r = 0; r < 4; ++r)
    for (int k = 40; k >= 0; --k) repeats.points.emplace_back(0.25 * k, 0.0, 0.0);
  for (int k = -3; k <= 45; ++k) repeats.queries.emplace_back(0.125 * k, 0.3 * (k % 3), 0.0);
  cases.push_back(repeats);

  cases.push_back({"one point", {QVRMathPoint(1, 2, 3)}, {QVRMathPoint(0, 0, 0), QVRMathPoint(1, 2, 3)}});
  return cases;
}

}  // namespace

TEST(QVRMathPointSetTreeTest, NearestIsTheScanAnswerTiesIncluded) {
  for (const TreeCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const QVRMathPointSetTree tree(c.points);
    ASSERT_EQ(tree.GetNbPoints(), static_cast<int>(c.points.size()));
    for (std::size_t q = 0; q < c.queries.size(); ++q) {
      double expected = 0.0, got = -1.0;
      const int want = ScanNearest(c.points, c.queries[q], expected);
      EXPECT_EQ(tree.Nearest(c.queries[q], got), want) << "query " << q;
      EXPECT_EQ(got, expected) << "query " << q;
    }
  }
}

TEST(QVRMathPointSetTreeTest, EmptySetAnswersMinusOneAndLeavesTheDistance) {
  const QVRMathPointSetTree tree;
  double d = 7.0;
  EXPECT_EQ(tree.Nearest(QVRMathPoint(0, 0, 0), d), -1);
  EXPECT_EQ(d, 7.0);
}
