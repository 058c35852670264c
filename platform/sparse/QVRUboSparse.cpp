#include "QVRUboSparse.h"

#include <Eigen/SparseCholesky>
#include <Eigen/SparseLU>
#ifdef QVR_HAVE_CHOLMOD
#include <cholmod.h>
#endif

#include <algorithm>
#include <cmath>
#include <vector>

#ifdef QVR_HAVE_CHOLMOD
namespace {

// CHOLMOD's Cholesky of a positive definite matrix. The symbolic analysis (fill-reducing order and
// elimination tree) is kept and reused while the pattern stays the same.
class CholmodCholesky {
public:
  CholmodCholesky() {
    cholmod_start(&m_common);
    // On the caller's thread only: AMD ordering (no nested dissection) and the simplicial
    // factorisation (the supernodal one starts worker threads through its BLAS and OpenMP).
    m_common.nmethods = 1;
    m_common.method[0].ordering = CHOLMOD_AMD;
    m_common.supernodal = CHOLMOD_SIMPLICIAL;
  }
  ~CholmodCholesky() {
    if (m_factor) cholmod_free_factor(&m_factor, &m_common);
    cholmod_finish(&m_common);
  }
  CholmodCholesky(const CholmodCholesky&) = delete;
  CholmodCholesky& operator=(const CholmodCholesky&) = delete;

  /// False when the matrix is not positive definite (or CHOLMOD fails): nothing is kept then.
  bool Factorize(int n, const int* rowStart, const int* columns, const double* values) {
    const int entries = rowStart[n];
    // Row k of the lower triangle is column k of the upper one: the same symmetric matrix.
    m_start.assign(rowStart, rowStart + n + 1);
    m_rows.resize(entries);
    for (int e = 0; e < entries; ++e) m_rows[e] = columns[e] - 1;
    m_values.assign(values, values + entries);
    cholmod_sparse a = View(n);
    const bool samePattern = m_factor && n == m_n && m_start == m_lastStart && m_rows == m_lastRows;
    if (!samePattern) {
      if (m_factor) cholmod_free_factor(&m_factor, &m_common);
      m_factor = cholmod_analyze(&a, &m_common);
      if (!m_factor) return Fail();
      m_n = n;
      m_lastStart = m_start;
      m_lastRows = m_rows;
      ++m_analyses;
    }
    if (!cholmod_factorize(&a, m_factor, &m_common) || m_common.status != CHOLMOD_OK) return Fail();
    return true;
  }
  /// Solves in place; false when the solution is not finite.
  bool Solve(int n, double* rhs) {
    cholmod_dense b;
    b.nrow = n;
    b.ncol = 1;
    b.nzmax = n;
    b.d = n;
    b.x = rhs;
    b.z = nullptr;
    b.xtype = CHOLMOD_REAL;
    b.dtype = CHOLMOD_DOUBLE;
    cholmod_dense* x = cholmod_solve(CHOLMOD_A, m_factor, &b, &m_common);
    if (!x) return false;
    const double* out = static_cast<const double*>(x->x);
    const bool finite = std::all_of(out, out + n, [](double v) { return std::isfinite(v); });
    if (finite) std::copy(out, out + n, rhs);
    cholmod_free_dense(&x, &m_common);
    return finite;
  }
  int Analyses() const { return m_analyses; }

private:
  cholmod_sparse View(int n) {
    cholmod_sparse a;
    a.nrow = a.ncol = n;
    a.nzmax = m_rows.size();
    a.p = m_start.data();
    a.i = m_rows.data();
    a.nz = nullptr;
    a.x = m_values.data();
    a.z = nullptr;
    a.stype = 1;
    a.itype = CHOLMOD_INT;
    a.xtype = CHOLMOD_REAL;
    a.dtype = CHOLMOD_DOUBLE;
    a.sorted = 0;
    a.packed = 1;
    return a;
  }
  bool Fail() {
    if (m_factor) cholmod_free_factor(&m_factor, &m_common);
    m_n = 0;
    m_lastStart.clear();
    m_lastRows.clear();
    return false;
  }

  cholmod_common m_common;
  cholmod_factor* m_factor = nullptr;
  int m_n = 0;
  int m_analyses = 0;
  std::vector<int> m_start, m_rows, m_lastStart, m_lastRows;
  std::vector<double> m_values;
};

}  // namespace
#endif

struct QVRUboSparse::Impl {
  int n = 0;
  enum class Method { Cholesky, LDLT, LU } method = Method::LDLT;
  bool ready = false;
#ifdef QVR_HAVE_CHOLMOD
  CholmodCholesky cholesky;
#endif
  Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>, Eigen::Lower> ldlt;
  Eigen::SparseLU<Eigen::SparseMatrix<double>> lu;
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
  for (int k = 0; k < n; ++k) {
    if (rowStart[k + 1] < rowStart[k]) return 1;
    for (int e = rowStart[k]; e < rowStart[k + 1]; ++e) {
      int col = columns[e] - 1;
      if (col < 0 || col > k || !std::isfinite(values[e])) return 1;
    }
  }
#ifdef QVR_HAVE_CHOLMOD
  if (s.cholesky.Factorize(n, rowStart, columns, values)) {
    s.n = n;
    s.method = Impl::Method::Cholesky;
    s.ready = true;
    return 0;
  }
#endif
  std::vector<Eigen::Triplet<double>> lower, full;
  lower.reserve(entryCount);
  for (int k = 0; k < n; ++k)
    for (int e = rowStart[k]; e < rowStart[k + 1]; ++e) lower.emplace_back(k, columns[e] - 1, values[e]);
  Eigen::SparseMatrix<double> a(n, n);
  a.setFromTriplets(lower.begin(), lower.end());
  s.ldlt.compute(a);
  if (s.ldlt.info() == Eigen::Success && PivotsUsable(s.ldlt.vectorD())) {
    s.n = n;
    s.method = Impl::Method::LDLT;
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
  s.method = Impl::Method::LU;
  s.ready = true;
  return 0;
}

int QVRUboSparse::Solve(int n, double*& rhs) {
  Impl& s = *m_impl;
  if (!rhs || n <= 0) return 1;
  if (!s.ready || n != s.n) return 3;
#ifdef QVR_HAVE_CHOLMOD
  if (s.method == Impl::Method::Cholesky) return s.cholesky.Solve(n, rhs) ? 0 : 4;
#endif
  Eigen::Map<Eigen::VectorXd> b(rhs, n);
  Eigen::VectorXd x = s.method == Impl::Method::LU ? Eigen::VectorXd(s.lu.solve(b)) : Eigen::VectorXd(s.ldlt.solve(b));
  if (!x.allFinite()) return 4;
  b = x;
  return 0;
}

int QVRUboSparse::GetNbAnalyses() const {
#ifdef QVR_HAVE_CHOLMOD
  return m_impl->cholesky.Analyses();
#else
  return 0;
#endif
}
