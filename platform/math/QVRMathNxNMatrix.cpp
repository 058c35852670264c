/*
 * Solves dense linear systems and symmetric eigenproblems by copying the matrix into Eigen,
 * decomposing the copy and writing results back only after the checks pass. The members of two
 * matrix classes live here, and the symmetric one hands its inner matrix to the same copy helper.
 */
#include "QVRMathNxNMatrix.h"
#include "QVRMathNxNFullSymMatrix.h"

#include <Eigen/Dense>

#include <cmath>

namespace {
Eigen::MatrixXd ToEigen(const QVRMathNxNMatrix& m) {
  int n = m.GetSize();
  Eigen::MatrixXd a(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a(i, j) = m(i, j);
  return a;
}
}  // namespace

bool QVRMathNxNMatrix::Solve(std::vector<double>& b) const {
  if (static_cast<int>(b.size()) != m_n || m_n == 0) return false;
  Eigen::MatrixXd a = ToEigen(*this);
  if (!a.allFinite()) return false;
  // Full pivoting reveals the rank, so near-singular matrices are also rejected, by a threshold
  // relative to the largest pivot.
  Eigen::FullPivLU<Eigen::MatrixXd> lu(a);
  if (!lu.isInvertible()) return false;
  Eigen::VectorXd x = lu.solve(Eigen::Map<Eigen::VectorXd>(b.data(), m_n));
  if (!x.allFinite()) return false;
  for (int i = 0; i < m_n; ++i) b[i] = x(i);
  return true;
}

void QVRMathNxNFullSymMatrix::Scale(double s) {
  int n = GetSize();
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) m_a(i, j) *= s;
}

bool QVRMathNxNFullSymMatrix::EvalEigenVal(double, QVRMathNxNMatrix& vectors, std::vector<double>& values, int) const {
  int n = GetSize();
  if (n == 0) return false;
  Eigen::MatrixXd a = ToEigen(m_a);
  if (!a.allFinite()) return false;
  // This solver reads only the lower triangle, which is enough because Set writes both halves.
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es(a);
  if (es.info() != Eigen::Success) return false;
  vectors = QVRMathNxNMatrix(n);
  values.assign(n, 0.0);
  for (int k = 0; k < n; ++k) {
    values[k] = es.eigenvalues()(k);
    for (int i = 0; i < n; ++i) vectors(i, k) = es.eigenvectors()(i, k);
  }
  return true;
}
