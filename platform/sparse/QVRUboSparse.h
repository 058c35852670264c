#pragma once

#include <memory>

/// Sparse symmetric solver. The matrix is given by its lower triangle in row form: row k
/// (0-based) holds the entries rowStart[k] .. rowStart[k+1]-1 of `columns` (1-based column
/// positions, at most k+1) and `values`. Factorise once, then solve any number of times.
/// Result codes: 0 success; 1 bad arguments; 2 the matrix is singular (no factorisation);
/// 3 Solve without a successful factorisation of that order; 4 the solution is not finite.
/// The matrix goes to a simplicial sparse LDLT (the Cholesky form of a positive definite matrix,
/// which also takes an indefinite one from obtuse cotangent weights) on the calling thread, with
/// no BLAS or LAPACK and no thread of its own; a matrix that has no usable LDLT pivots goes to an
/// LU, and any matrix that is not singular is solved. Solvers of different threads share nothing.
/// The symbolic analysis (fill-reducing ordering, elimination tree, supernodes) is kept: a later
/// Factorize with the same n, row starts and columns reuses it and only factorises the values.
class QVRUboSparse {
public:
  QVRUboSparse();
  ~QVRUboSparse();
  QVRUboSparse(const QVRUboSparse&) = delete;
  QVRUboSparse& operator=(const QVRUboSparse&) = delete;

  int Factorize(int n, int entryCount, const int* rowStart, const int* columns, const double* values);
  /// Solves in place: rhs holds n values and receives the solution.
  int Solve(int n, double*& rhs);
  /// Symbolic analyses made so far (one per new pattern).
  int GetNbAnalyses() const;

private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};
