#include "QVRUboSparse.h"

#include <Eigen/SparseCholesky>
#include <Eigen/SparseLU>
#include <cholmod.h>
#include <omp.h>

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

// The supernodal factorisation opens OpenMP regions of a fixed thread count; with no active
// level allowed they run on the calling thread alone.
class OneThread {
public:
  OneThread() : m_levels(omp_get_max_active_levels()) { omp_set_max_active_levels(0); }
  ~OneThread() { omp_set_max_active_levels(m_levels); }
  OneThread(const OneThread&) = delete;
  OneThread& operator=(const OneThread&) = delete;

private:
  int m_levels;
};

}  // namespace

// The pattern is kept in canonical row form (0-based, strictly ascending columns per row), which
// is also the column form of its upper triangle: the supernodal Cholesky reads it in place. An
// indefinite matrix goes to the LDLT, a singular one is tried with LU.
struct QVRUboSparse::Impl {
  enum class Method { None, Cholesky, LDLT, LU };

  Impl() {
    cholmod_start(&common);
    common.print = 0;
    common.quick_return_if_not_posdef = 1;
    // The fill-reducing ordering of the LDLT, without trying a graph partition first.
    common.nmethods = 1;
    common.method[0].ordering = CHOLMOD_AMD;
  }
  ~Impl() {
    if (factor) cholmod_free_factor(&factor, &common);
    cholmod_finish(&common);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  int n = 0;
  Method method = Method::None;
  // Pattern of the last analysis (of `n` rows), and the pattern of the matrix being factorised
  // until it is found equal to it; the LDLT analyses it only once an indefinite matrix needs it.
  std::vector<int> start, index;
  std::vector<int> newStart, newIndex;
  // Values in canonical order during a factorisation: the caller's when its rows are canonical
  // already, otherwise `sorted`.
  const double* values = nullptr;
  std::vector<double> sorted;
  cholmod_common common;
  cholmod_factor* factor = nullptr;  // symbolic analysis of the pattern, then its values
  Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>, Eigen::Lower> ldlt;
  Eigen::SparseLU<Eigen::SparseMatrix<double>> lu;
  int analysedN = 0;
  bool ldltAnalysed = false;
  int analyses = 0;

  bool CanonicalForm(int rows, const int* rowStart, const int* columns, const double* values);
  void NewPattern();
  // Cholesky, else LDLT, else LU of the canonical matrix: 0, or 2 when all fail.
  int Factorize();
  bool FactorCholesky();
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
  if (factor) cholmod_free_factor(&factor, &common);
  start.swap(newStart);
  index.swap(newIndex);
  analysedN = n;
  ldltAnalysed = false;
  ++analyses;
}

bool QVRUboSparse::Impl::FactorCholesky() {
  cholmod_sparse a{};
  a.nrow = a.ncol = static_cast<size_t>(n);
  a.nzmax = index.size();
  a.p = start.data();
  a.i = index.data();
  // Only read.
  a.x = const_cast<double*>(values);
  a.stype = 1;  // the rows of the lower triangle are the columns of the upper one
  a.itype = CHOLMOD_INT;
  a.xtype = CHOLMOD_REAL;
  a.dtype = CHOLMOD_DOUBLE;
  a.sorted = 1;
  a.packed = 1;
  const OneThread oneThread;
  if (!factor) factor = cholmod_analyze(&a, &common);
  if (!factor) return false;
  if (!cholmod_factorize(&a, factor, &common) || common.status != CHOLMOD_OK ||
      factor->minor != static_cast<size_t>(n))
    return false;
  // The pivots of LL' are the squares of the diagonal of L, and rcond is (min / max) of those.
  const double rcond = cholmod_rcond(factor, &common);
  return std::isfinite(rcond) && rcond > kSmallestPivot;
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
  if (FactorCholesky()) {
    method = Method::Cholesky;
    return 0;
  }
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
  if (s.method == Impl::Method::Cholesky) {
    cholmod_dense in{};
    in.nrow = in.d = static_cast<size_t>(n);
    in.ncol = 1;
    in.nzmax = static_cast<size_t>(n);
    in.x = rhs;
    in.xtype = CHOLMOD_REAL;
    in.dtype = CHOLMOD_DOUBLE;
    const OneThread oneThread;
    cholmod_dense* out = cholmod_solve(CHOLMOD_A, s.factor, &in, &s.common);
    if (!out) return 4;
    const Eigen::Map<const Eigen::VectorXd> solution(static_cast<const double*>(out->x), n);
    const bool finite = solution.allFinite();
    if (finite) b = solution;
    cholmod_free_dense(&out, &s.common);
    return finite ? 0 : 4;
  }
  const Eigen::VectorXd x =
      s.method == Impl::Method::LU ? Eigen::VectorXd(s.lu.solve(b)) : Eigen::VectorXd(s.ldlt.solve(b));
  if (!x.allFinite()) return 4;
  b = x;
  return 0;
}

int QVRUboSparse::GetNbAnalyses() const { return m_impl->analyses; }
