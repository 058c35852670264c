#pragma once

#include <cstddef>
#include <vector>

/// Dense M x N matrix (row major, 0-based), zero-filled at construction.
class QVRMathMxNMatrix {
public:
  QVRMathMxNMatrix() = default;
  QVRMathMxNMatrix(int rows, int columns)
      : m_rows(rows > 0 ? rows : 0), m_columns(columns > 0 ? columns : 0),
        m_a(static_cast<std::size_t>(m_rows) * m_columns, 0.0) {}

  int GetNbRows() const { return m_rows; }
  int GetNbColumns() const { return m_columns; }
  double& operator()(int i, int j) { return m_a[static_cast<std::size_t>(i) * m_columns + j]; }
  double operator()(int i, int j) const { return m_a[static_cast<std::size_t>(i) * m_columns + j]; }

  QVRMathMxNMatrix Transpose() const;
  /// Matrix product; an empty matrix when the sizes do not match.
  QVRMathMxNMatrix operator*(const QVRMathMxNMatrix& other) const;

  /// Singular value decomposition this = U diag(s) V^T, with k = min(rows, columns): U is rows x
  /// k, V columns x k, s the k singular values in decreasing order. False (outputs untouched) for
  /// an empty matrix, a non-finite entry or a decomposition that does not converge.
  bool SVD(QVRMathMxNMatrix& u, std::vector<double>& s, QVRMathMxNMatrix& v) const;

private:
  int m_rows = 0;
  int m_columns = 0;
  std::vector<double> m_a;
};
