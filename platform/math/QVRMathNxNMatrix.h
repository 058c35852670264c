#pragma once

#include <cstddef>
#include <vector>

/// Dense N x N matrix (row major, 0-based).
class QVRMathNxNMatrix {
public:
  explicit QVRMathNxNMatrix(int n = 0) : m_n(n > 0 ? n : 0), m_a(static_cast<std::size_t>(m_n) * m_n, 0.0) {}
  int GetSize() const { return m_n; }
  double& operator()(int i, int j) { return m_a[static_cast<std::size_t>(i) * m_n + j]; }
  double operator()(int i, int j) const { return m_a[static_cast<std::size_t>(i) * m_n + j]; }
  /// Solves this x = b in place (b of size N); false when the matrix is singular or sizes differ.
  bool Solve(std::vector<double>& b) const;

private:
  int m_n;
  std::vector<double> m_a;
};
