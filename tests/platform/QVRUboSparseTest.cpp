#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <link.h>
#include <random>
#include <string>
#include <thread>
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

namespace {

// Five-point Laplacian of an m x m grid held on its outline, plus `shift` on the diagonal, in row
// form; thousands of unknowns with fill.
RowForm GridLaplacian(int m, double shift) {
  RowForm f;
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < m; ++i) {
      const int k = j * m + i;
      if (j > 0) {
        f.columns.push_back(k - m + 1);
        f.values.push_back(-1.0);
      }
      if (i > 0) {
        f.columns.push_back(k);
        f.values.push_back(-1.0);
      }
      f.columns.push_back(k + 1);
      f.values.push_back(4.0 + shift);
      f.rowStart.push_back(static_cast<int>(f.columns.size()));
    }
  return f;
}

// Largest |A x - b| of the symmetric matrix whose lower triangle is in row form.
double Residual(const RowForm& f, const std::vector<double>& x, const std::vector<double>& b) {
  std::vector<double> ax(b.size(), 0.0);
  for (size_t k = 0; k + 1 < f.rowStart.size(); ++k)
    for (int e = f.rowStart[k]; e < f.rowStart[k + 1]; ++e) {
      const size_t c = static_cast<size_t>(f.columns[e] - 1);
      ax[k] += f.values[e] * x[c];
      if (c != k) ax[c] += f.values[e] * x[k];
    }
  double worst = 0.0;
  for (size_t k = 0; k < b.size(); ++k) worst = std::max(worst, std::fabs(ax[k] - b[k]));
  return worst;
}

int ThreadCount() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return 0;
}

}  // namespace

// A positive definite grid and a shifted indefinite one of the same pattern both
// solve to their residual, and the definite one again after the indefinite one of its pattern.
TEST(QVRUboSparseTest, LargeSystemsSolveToTheirResidual) {
  const int m = 70;
  const int n = m * m;
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> b(n);
  for (double& v : b) v = u(rng);
  QVRUboSparse s;
  for (double shift : {0.0, -3.3, 0.0}) {
    SCOPED_TRACE(shift);
    const RowForm f = GridLaplacian(m, shift);
    ASSERT_EQ(s.Factorize(n, static_cast<int>(f.values.size()), f.rowStart.data(), f.columns.data(),
                          f.values.data()),
              0);
    std::vector<double> x = b;
    double* rhs = x.data();
    ASSERT_EQ(s.Solve(n, rhs), 0);
    EXPECT_LT(Residual(f, x, b), 1e-9);
  }
  EXPECT_EQ(s.GetNbAnalyses(), 1);
}

// Entries of a row may come in any order and more than once: repeats add up.
TEST(QVRUboSparseTest, RepeatedAndUnsortedEntriesOfARowAreSummed) {
  const auto a = PathLaplacian(4);
  std::vector<double> b{1.0, -2.0, 0.5, 3.0};
  const std::vector<double> expected = DenseSolve(a, b);
  // Row 3 holds its diagonal in two halves ahead of its off-diagonal entry, row 4 its -1 twice.
  const int rowStart[] = {0, 1, 3, 6, 9};
  const int columns[] = {1, 1, 2, 3, 2, 3, 4, 3, 3};
  const double values[] = {2.0, -1.0, 2.0, 1.5, -1.0, 0.5, 2.0, -0.25, -0.75};
  QVRUboSparse s;
  ASSERT_EQ(s.Factorize(4, 9, rowStart, columns, values), 0);
  double* rhs = b.data();
  ASSERT_EQ(s.Solve(4, rhs), 0);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(b[i], expected[i], 1e-12) << i;
}

TEST(QVRUboSparseTest, FactorisationStaysOnTheCallingThread) {
  const int m = 160;
  const RowForm f = GridLaplacian(m, 0.0);
  const int before = ThreadCount();
  QVRUboSparse s;
  ASSERT_EQ(s.Factorize(m * m, static_cast<int>(f.values.size()), f.rowStart.data(), f.columns.data(),
                        f.values.data()),
            0);
  std::vector<double> b(m * m, 1.0);
  double* rhs = b.data();
  ASSERT_EQ(s.Solve(m * m, rhs), 0);
  EXPECT_EQ(ThreadCount(), before);
}

// Solvers of several threads at once give, bit for bit, what one solver gives alone.
TEST(QVRUboSparseTest, SolversOnSeveralThreadsMatchOneAlone) {
  const int m = 90, n = m * m;
  const RowForm f = GridLaplacian(m, 0.0);
  auto solve = [&f, n] {
    std::vector<double> x(n);
    for (int k = 0; k < n; ++k) x[k] = std::sin(0.01 * k);
    QVRUboSparse s;
    double* rhs = x.data();
    if (s.Factorize(n, static_cast<int>(f.values.size()), f.rowStart.data(), f.columns.data(), f.values.data()) ||
        s.Solve(n, rhs))
      x.clear();
    return x;
  };
  const std::vector<double> alone = solve();
  ASSERT_EQ(static_cast<int>(alone.size()), n);
  constexpr int kThreads = 8, kRounds = 3;
  std::vector<int> different(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int r = 0; r < kRounds; ++r) different[t] += solve() == alone ? 0 : 1;
    });
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(different[t], 0) << "thread " << t;
}

// The solver needs no BLAS, LAPACK or OpenMP runtime: none is loaded, so nothing the host
// process installs or loads beside it can change its results or start threads in it.
TEST(QVRUboSparseTest, NoBlasLapackOrOpenMpRuntimeIsLoaded) {
  std::vector<std::string> loaded;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        if (info->dlpi_name && *info->dlpi_name) static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
        return 0;
      },
      &loaded);
  ASSERT_FALSE(loaded.empty());
  for (const std::string& path : loaded)
    for (const char* part : {"blas", "lapack", "blis", "gomp", "cholmod"})
      EXPECT_EQ(path.find(part), std::string::npos) << path;
}
