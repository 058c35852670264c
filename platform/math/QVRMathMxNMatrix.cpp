/*
 * Implements the transpose, product and singular value decomposition of a dense matrix, the last
 * through Eigen.
 */
#include "QVRMathMxNMatrix.h"

#include <Eigen/Dense>

QVRMathMxNMatrix QVRMathMxNMatrix::Transpose() const {
  QVRMathMxNMatrix t(m_columns, m_rows);
  for (int i = 0; i < m_rows; ++i)
    for (int j = 0; j < m_columns; ++j) t(j, i) = (*this)(i, j);
  return t;
}

QVRMathMxNMatrix QVRMathMxNMatrix::operator*(const QVRMathMxNMatrix& other) const {
  // Sizes that do not fit give a default-made matrix instead of an error.
  if (m_columns != other.m_rows) return {};
  QVRMathMxNMatrix p(m_rows, other.m_columns);
  for (int i = 0; i < m_rows; ++i)
    for (int k = 0; k < m_columns; ++k) {
      const double a = (*this)(i, k);
      // A zero entry adds nothing to row i, so its inner loop is skipped.
      if (a == 0.0) continue;
      for (int j = 0; j < other.m_columns; ++j) p(i, j) += a * other(k, j);
    }
  return p;
}

bool QVRMathMxNMatrix::SVD(QVRMathMxNMatrix& u, std::vector<double>& s, QVRMathMxNMatrix& v) const {
  if (m_rows == 0 || m_columns == 0) return false;
  Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>> a(m_a.data(), m_rows,
                                                                                             m_columns);
  if (!a.allFinite()) return false;
  Eigen::JacobiSVD<Eigen::MatrixXd> svd(a, Eigen::ComputeThinU | Eigen::ComputeThinV);
  if (svd.info() != Eigen::Success) return false;
  // k is the smaller of the two sizes: a 3 x 2 matrix gives k = 2, with u 3 x 2 and v 2 x 2.
  const int k = static_cast<int>(svd.singularValues().size());
  if (!svd.matrixU().allFinite() || !svd.matrixV().allFinite() || !svd.singularValues().allFinite()) return false;
  // The outputs are written only after the checks, so a false return leaves them unchanged.
  u = QVRMathMxNMatrix(m_rows, k);
  v = QVRMathMxNMatrix(m_columns, k);
  s.assign(k, 0.0);
  for (int c = 0; c < k; ++c) {
    s[c] = svd.singularValues()(c);
    for (int i = 0; i < m_rows; ++i) u(i, c) = svd.matrixU()(i, c);
    for (int j = 0; j < m_columns; ++j) v(j, c) = svd.matrixV()(j, c);
  }
  return true;
}
