#include "QVRUboSparse.h"

#include <Eigen/SparseCholesky>
#include <Eigen/SparseLU>

#include <algorithm>
#include <cmath>
#include <vector>

struct QVRUboSparse::Impl {
  int n = 0;
  bool useLU = false;
  bool ready = false;
  Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>, Eigen::Lower> ldlt;
  Eigen::SparseLU<Eigen::SparseMatrix<double>> lu;
  // Pattern of the last symbolic analysis of the LDLT (ordering and elimination tree).
  int analysedN = 0;
  std::vector<int> analysedStart, analysedColumns;
  int analyses = 0;
};

QVRUboSparse::QVRUboSparse() : m_impl(new Impl) {}
QVRUboSparse::~QVRUboSparse() = default;

namespace {
// LDLT can succeed on a singular or indefinite matrix with a zero or tiny pivot: reject those.
bool PivotsUsable(const Eigen::VectorXd& d) {
  double scale = d.cwiseAbs().maxCoeff();
  if (!(scale > 0.0) || !std::isfinite(scale)) return false;
  for (int i = 0; i < d.size(); ++i)
    if (!std::isfinite(d(i)) || std::fabs(d(i)) <= 1e-14 * scale) return false;
  return true;
}
}  // namespace

int QVRUboSparse::Factorize(int n, int entryCount, const int* rowStart, const int* columns, const double* values) {
  Impl& s = *m_impl;
  s.ready = false;
  if (n <= 0 || entryCount < 0 || !rowStart || (entryCount > 0 && (!columns || !values))) return 1;
  if (rowStart[0] != 0 || rowStart[n] != entryCount) return 1;
  std::vector<Eigen::Triplet<double>> lower, full;
  lower.reserve(entryCount);
  for (int k = 0; k < n; ++k) {
    if (rowStart[k + 1] < rowStart[k]) return 1;
    for (int e = rowStart[k]; e < rowStart[k + 1]; ++e) {
      int col = columns[e] - 1;
      if (col < 0 || col > k || !std::isfinite(values[e])) return 1;
      lower.emplace_back(k, col, values[e]);
    }
  }
  Eigen::SparseMatrix<double> a(n, n);
  a.setFromTriplets(lower.begin(), lower.end());
  // The symbolic analysis is redone only when the pattern changed.
  const bool samePattern = s.analysedN == n && std::equal(rowStart, rowStart + n + 1, s.analysedStart.begin(),
                                                           s.analysedStart.end()) &&
                           std::equal(columns, columns + entryCount, s.analysedColumns.begin(), s.analysedColumns.end());
  if (!samePattern) {
    s.ldlt.analyzePattern(a);
    s.analysedN = n;
    s.analysedStart.assign(rowStart, rowStart + n + 1);
    s.analysedColumns.assign(columns, columns + entryCount);
    ++s.analyses;
  }
  s.ldlt.factorize(a);
  if (s.ldlt.info() == Eigen::Success && PivotsUsable(s.ldlt.vectorD())) {
    s.n = n;
    s.useLU = false;
    s.ready = true;
    return 0;
  }
  // Fall back on LU of the full symmetric matrix.
  full.reserve(2 * lower.size());
  for (const auto& t : lower) {
    full.push_back(t);
    if (t.row() != t.col()) full.emplace_back(t.col(), t.row(), t.value());
  }
  Eigen::SparseMatrix<double> f(n, n);
  f.setFromTriplets(full.begin(), full.end());
  f.makeCompressed();
  s.lu.analyzePattern(f);
  s.lu.factorize(f);
  if (s.lu.info() != Eigen::Success) return 2;
  s.n = n;
  s.useLU = true;
  s.ready = true;
  return 0;
}

int QVRUboSparse::Solve(int n, double*& rhs) {
  Impl& s = *m_impl;
  if (!rhs || n <= 0) return 1;
  if (!s.ready || n != s.n) return 3;
  Eigen::Map<Eigen::VectorXd> b(rhs, n);
  Eigen::VectorXd x = s.useLU ? Eigen::VectorXd(s.lu.solve(b)) : Eigen::VectorXd(s.ldlt.solve(b));
  if (!x.allFinite()) return 4;
  b = x;
  return 0;
}

int QVRUboSparse::GetNbAnalyses() const { return m_impl->analyses; }
