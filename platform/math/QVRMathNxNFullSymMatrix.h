#pragma once

#include <vector>

#include "QVRMathNxNMatrix.h"

/// Dense symmetric N x N matrix; Set(i, j) also sets (j, i).
class QVRMathNxNFullSymMatrix {
public:
  explicit QVRMathNxNFullSymMatrix(int n = 0) : m_a(n) {}
  int GetSize() const { return m_a.GetSize(); }
  void Set(int i, int j, double value) { m_a(i, j) = value; m_a(j, i) = value; }
  double Get(int i, int j) const { return m_a(i, j); }
  void Scale(double s);

  /// Eigen-decomposition: values in increasing order, eigenvector k in column k of `vectors`.
  /// Returns false when the decomposition fails. `tolerance` and `flag` are accepted and unused.
  bool EvalEigenVal(double tolerance, QVRMathNxNMatrix& vectors, std::vector<double>& values, int flag) const;
  /// Solves this x = b in place; false when the matrix is singular.
  bool Solve(std::vector<double>& b) const { return m_a.Solve(b); }

private:
  QVRMathNxNMatrix m_a;
};
