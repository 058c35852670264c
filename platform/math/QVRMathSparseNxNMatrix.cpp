/*
 * Collects matrix entries one at a time and solves the system with Eigen's sparse LU. Setting and
 * adding share Store, which keeps one entry per position. Solve rebuilds and factorises the matrix
 * on each call, so passing several right-hand sides together saves work.
 */
#include "QVRMathSparseNxNMatrix.h"

#include <Eigen/SparseLU>

#include <cmath>

bool QVRMathSparseNxNMatrix::Store(int i, int j, double value, bool add) {
  if (i < 0 || j < 0 || i >= m_n || j >= m_n || !std::isfinite(value)) return false;
  // Widening before the multiplication avoids int overflow: with m_n = 100000, entry (50000, 7)
  // has key 5000000007.
  const std::int64_t key = static_cast<std::int64_t>(i) * m_n + j;
  // The size before insertion is the index the new entry will get; for a known key, emplace
  // changes nothing and `it` leads to the earlier entry.
  auto [it, added] = m_index.emplace(key, static_cast<int>(m_entries.size()));
  if (added)
    m_entries.push_back({i, j, value});
  else if (add)
    m_entries[it->second].value += value;
  else
    m_entries[it->second].value = value;
  return true;
}

bool QVRMathSparseNxNMatrix::SetCoef(int i, int j, double value) { return Store(i, j, value, false); }

bool QVRMathSparseNxNMatrix::AddCoef(int i, int j, double value) { return Store(i, j, value, true); }

int QVRMathSparseNxNMatrix::Solve(std::vector<double>& b, int columns) const {
  if (m_n == 0 || columns < 1 || b.size() != static_cast<std::size_t>(m_n) * columns) return 1;
  std::vector<Eigen::Triplet<double>> triplets;
  triplets.reserve(m_entries.size());
  for (const Entry& e : m_entries) triplets.emplace_back(e.row, e.column, e.value);
  Eigen::SparseMatrix<double> a(m_n, m_n);
  a.setFromTriplets(triplets.begin(), triplets.end());
  a.makeCompressed();

  Eigen::SparseLU<Eigen::SparseMatrix<double>> lu;
  lu.compute(a);
  if (lu.info() != Eigen::Success) return 2;
  Eigen::Map<const Eigen::MatrixXd> rhs(b.data(), m_n, columns);
  // The solution goes to its own matrix so that b survives a failure found below.
  Eigen::MatrixXd x = lu.solve(rhs);
  if (lu.info() != Eigen::Success) return 2;
  if (!x.allFinite()) return 3;
  Eigen::Map<Eigen::MatrixXd>(b.data(), m_n, columns) = x;
  return 0;
}
