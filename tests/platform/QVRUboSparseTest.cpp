#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "QVRMathNxNMatrix.h"
#include "QVRUboSparse.h"

namespace {

// Lower triangle of a dense symmetric matrix in the solver's row form (diagonal last per row).
struct RowForm {
  std::vector<int> rowStart{0};
  std::vector<int> columns;
  std::vector<double> values;
};

RowForm ToRowForm(const std::vector<std::vector<double>>& a) {
  RowForm f;
  int n = static_cast<int>(a.size());
  for (int k = 0; k < n; ++k) {
    for (int j = 0; j < k; ++j)
      if (a[k][j] != 0.0) {
        f.columns.push_back(j + 1);
        f.values.push_back(a[k][j]);
      }
    f.columns.push_back(k + 1);
    f.values.push_back(a[k][k]);
    f.rowStart.push_back(static_cast<int>(f.columns.size()));
  }
  return f;
}

// Laplacian of a path of n unknowns held at both ends (Dirichlet): tridiagonal 2, -1.
std::vector<std::vector<double>> PathLaplacian(int n) {
  std::vector<std::vector<double>> a(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i) {
    a[i][i] = 2.0;
    if (i > 0) a[i][i - 1] = a[i - 1][i] = -1.0;
  }
  return a;
}

std::vector<double> DenseSolve(const std::vector<std::vector<double>>& a, std::vector<double> b) {
  int n = static_cast<int>(a.size());
  QVRMathNxNMatrix m(n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) m(i, j) = a[i][j];
  EXPECT_TRUE(m.Solve(b));
  return b;
}

int FactorizeDense(QVRUboSparse& s, const std::vector<std::vector<double>>& a) {
  RowForm f = ToRowForm(a);
  return s.Factorize(static_cast<int>(a.size()), static_cast<int>(f.values.size()), f.rowStart.data(),
                     f.columns.data(), f.values.data());
}

}  // namespace

TEST(QVRUboSparseTest, MatchesDenseSolveOnLaplacian) {
  const int n = 12;
  auto a = PathLaplacian(n);
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> b(n);
  for (double& v : b) v = u(rng);
  std::vector<double> expected = DenseSolve(a, b);
  QVRUboSparse s;
  ASSERT_EQ(FactorizeDense(s, a), 0);
  double* rhs = b.data();
  ASSERT_EQ(s.Solve(n, rhs), 0);
  for (int i = 0; i < n; ++i) EXPECT_NEAR(b[i], expected[i], 1e-12);
}

TEST(QVRUboSparseTest, SolvesSeveralRightSidesAfterOneFactorisation) {
  auto a = PathLaplacian(3);
  QVRUboSparse s;
  ASSERT_EQ(FactorizeDense(s, a), 0);
  std::vector<double> b1{1, 0, 1}, b2{0, 2, 0};
  double* p1 = b1.data();
  double* p2 = b2.data();
  ASSERT_EQ(s.Solve(3, p1), 0);
  ASSERT_EQ(s.Solve(3, p2), 0);
  // Harmonic on a path: constant 1 for ends held at 1.
  for (double v : b1) EXPECT_NEAR(v, 1.0, 1e-12);
  EXPECT_NEAR(b2[1], 2.0, 1e-12);
}

TEST(QVRUboSparseTest, IndefiniteButRegularMatrixIsSolved) {
  std::vector<std::vector<double>> a{{1.0, 2.0}, {2.0, 1.0}};  // eigenvalues 3 and -1
  QVRUboSparse s;
  ASSERT_EQ(FactorizeDense(s, a), 0);
  std::vector<double> b{3.0, 3.0};
  double* p = b.data();
  ASSERT_EQ(s.Solve(2, p), 0);
  EXPECT_NEAR(b[0], 1.0, 1e-12);
  EXPECT_NEAR(b[1], 1.0, 1e-12);
}

TEST(QVRUboSparseTest, FailuresAreReported) {
  QVRUboSparse s;
  std::vector<std::vector<double>> singular{{1.0, 1.0}, {1.0, 1.0}};
  EXPECT_EQ(FactorizeDense(s, singular), 2);
  std::vector<double> b{1.0, 1.0};
  double* p = b.data();
  EXPECT_EQ(s.Solve(2, p), 3);

  int rowStart[] = {0, 1, 3};
  int badColumns[] = {1, 3, 2};  // column 3 lies above the diagonal of row 2
  double values[] = {2.0, -1.0, 2.0};
  EXPECT_EQ(s.Factorize(2, 3, rowStart, badColumns, values), 1);
  int columns[] = {1, 1, 2};
  double nanValues[] = {2.0, NAN, 2.0};
  EXPECT_EQ(s.Factorize(2, 3, rowStart, columns, nanValues), 1);
  EXPECT_EQ(s.Factorize(0, 0, rowStart, columns, values), 1);
  ASSERT_EQ(s.Factorize(2, 3, rowStart, columns, values), 0);
  double* none = nullptr;
  EXPECT_EQ(s.Solve(2, none), 1);
  EXPECT_EQ(s.Solve(3, p), 3);
}

// A second matrix of the same pattern is solved with the analysis of the first, also after an
// indefinite one of that pattern went to the fallback; another pattern gets an analysis of its own.
TEST(QVRUboSparseTest, SamePatternSharesItsAnalysis) {
  const int n = 20;
  QVRUboSparse s;
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  auto check = [&](const std::vector<std::vector<double>>& a) {
    std::vector<double> b(a.size());
    for (double& v : b) v = u(rng);
    const std::vector<double> expected = DenseSolve(a, b);
    ASSERT_EQ(FactorizeDense(s, a), 0);
    double* rhs = b.data();
    ASSERT_EQ(s.Solve(static_cast<int>(a.size()), rhs), 0);
    for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(b[i], expected[i], 1e-10) << i;
  };
  auto scaled = PathLaplacian(n);
  check(scaled);
  EXPECT_EQ(s.GetNbAnalyses(), 1);
  for (int i = 0; i < n; ++i) scaled[i][i] = 3.0 + i;
  check(scaled);
  auto indefinite = scaled;
  indefinite[5][5] = -4.0;
  check(indefinite);
  check(scaled);
  EXPECT_EQ(s.GetNbAnalyses(), 1) << "same pattern, new values";
  check(PathLaplacian(n + 3));
  EXPECT_EQ(s.GetNbAnalyses(), 2);
}
