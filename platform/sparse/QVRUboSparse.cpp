#include "QVRUboSparse.h"

#include <Eigen/SparseCholesky>
#include <Eigen/SparseLU>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// LDLT can succeed on a singular or indefinite matrix with a zero or tiny pivot: reject those.
constexpr double kSmallestPivot = 1e-14;

bool PivotsUsable(const Eigen::VectorXd& d) {
  double scale = d.cwiseAbs().maxCoeff();
  if (!(scale > 0.0) || !std::isfinite(scale)) return false;
  for (int i = 0; i < d.size(); ++i)
    if (!std::isfinite(d(i)) || std::fabs(d(i)) <= kSmallestPivot * scale) return false;
  return true;
}

}  // namespace

// The pattern is kept in canonical row form (0-based, strictly ascending columns per row). A
// matrix goes to the LDLT, which keeps its symbolic analysis per pattern; a singular one is tried
// with LU.
struct QVRUboSparse::Impl {
  enum class Method { None, LDLT, LU };

  int n = 0;
  Method method = Method::None;
  // Pattern of the last analysis (of `analysedN` rows), and the pattern of the matrix being
  // factorised until it is found equal to it.
  std::vector<int> start, index;
  std::vector<int> newStart, newIndex;
  // Values in canonical order during a factorisation: the caller's when its rows are canonical
  // already, otherwise `sorted`.
  const double* values = nullptr;
  std::vector<double> sorted;
  Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>, Eigen::Lower> ldlt;
  Eigen::SparseLU<Eigen::SparseMatrix<double>> lu;
  int analysedN = 0;
  bool ldltAnalysed = false;
  int analyses = 0;

  bool CanonicalForm(int rows, const int* rowStart, const int* columns, const double* values);
  void NewPattern();
  // LDLT, else LU of the canonical matrix: 0, or 2 when both fail.
  int Factorize();
  bool FactorLDLT(const Eigen::SparseMatrix<double>& a);
  bool FactorLU(const Eigen::SparseMatrix<double>& a);
  Eigen::SparseMatrix<double> Lower() const;
};

QVRUboSparse::QVRUboSparse() : m_impl(new Impl) {}
QVRUboSparse::~QVRUboSparse() = default;

// The pattern of the rows, 0-based, into newStart / newIndex; repeated or unsorted columns are
// summed and sorted. False on a bad entry.
bool QVRUboSparse::Impl::CanonicalForm(int rows, const int* rowStart, const int* columns, const double* given) {
  const int entries = rowStart[rows];
  newIndex.resize(entries);
  bool ascending = true;
  for (int k = 0; k < rows; ++k) {
    if (rowStart[k + 1] < rowStart[k]) return false;
    for (int e = rowStart[k]; e < rowStart[k + 1]; ++e) {
      const int col = columns[e] - 1;
      if (col < 0 || col > k || !std::isfinite(given[e])) return false;
      newIndex[e] = col;
      if (e > rowStart[k] && col <= newIndex[e - 1]) ascending = false;
    }
  }
  if (ascending) {
    newStart.assign(rowStart, rowStart + rows + 1);
    values = given;
    return true;
  }
  std::vector<Eigen::Triplet<double>> triplets;
  triplets.reserve(entries);
  for (int k = 0; k < rows; ++k)
    for (int e = rowStart[k]; e < rowStart[k + 1]; ++e) triplets.emplace_back(k, newIndex[e], given[e]);
  Eigen::SparseMatrix<double, Eigen::RowMajor> a(rows, rows);
  a.setFromTriplets(triplets.begin(), triplets.end());
  a.makeCompressed();
  newStart.assign(a.outerIndexPtr(), a.outerIndexPtr() + rows + 1);
  newIndex.assign(a.innerIndexPtr(), a.innerIndexPtr() + a.nonZeros());
  sorted.assign(a.valuePtr(), a.valuePtr() + a.nonZeros());
  values = sorted.data();
  return true;
}

void QVRUboSparse::Impl::NewPattern() {
  if (analysedN == n && start == newStart && index == newIndex) return;
  start.swap(newStart);
  index.swap(newIndex);
  analysedN = n;
  ldltAnalysed = false;
  ++analyses;
}

Eigen::SparseMatrix<double> QVRUboSparse::Impl::Lower() const {
  const Eigen::Map<const Eigen::SparseMatrix<double, Eigen::RowMajor>> rows(
      n, n, static_cast<int>(index.size()), start.data(), index.data(), values);
  return Eigen::SparseMatrix<double>(rows);
}

bool QVRUboSparse::Impl::FactorLDLT(const Eigen::SparseMatrix<double>& a) {
  if (!ldltAnalysed) {
    ldlt.analyzePattern(a);
    ldltAnalysed = true;
  }
  ldlt.factorize(a);
  return ldlt.info() == Eigen::Success && PivotsUsable(ldlt.vectorD());
}

bool QVRUboSparse::Impl::FactorLU(const Eigen::SparseMatrix<double>& a) {
  Eigen::SparseMatrix<double> full = a.selfadjointView<Eigen::Lower>();
  full.makeCompressed();
  lu.analyzePattern(full);
  lu.factorize(full);
  return lu.info() == Eigen::Success;
}

int QVRUboSparse::Impl::Factorize() {
  const Eigen::SparseMatrix<double> lower = Lower();
  if (FactorLDLT(lower)) {
    method = Method::LDLT;
    return 0;
  }
  if (!FactorLU(lower)) return 2;
  method = Method::LU;
  return 0;
}

int QVRUboSparse::Factorize(int n, int entryCount, const int* rowStart, const int* columns, const double* values) {
  Impl& s = *m_impl;
  s.method = Impl::Method::None;
  if (n <= 0 || entryCount < 0 || !rowStart || (entryCount > 0 && (!columns || !values))) return 1;
  if (rowStart[0] != 0 || rowStart[n] != entryCount) return 1;
  if (!s.CanonicalForm(n, rowStart, columns, values)) return 1;
  s.n = n;
  // The symbolic analysis is redone only when the pattern changed.
  s.NewPattern();
  const int result = s.Factorize();
  s.values = nullptr;
  return result;
}

int QVRUboSparse::Solve(int n, double*& rhs) {
  Impl& s = *m_impl;
  if (!rhs || n <= 0) return 1;
  if (s.method == Impl::Method::None || n != s.n) return 3;
  Eigen::Map<Eigen::VectorXd> b(rhs, n);
  const Eigen::VectorXd x =
      s.method == Impl::Method::LU ? Eigen::VectorXd(s.lu.solve(b)) : Eigen::VectorXd(s.ldlt.solve(b));
  if (!x.allFinite()) return 4;
  b = x;
  return 0;
}

int QVRUboSparse::GetNbAnalyses() const { return m_impl->analyses; }
