#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

/// Sparse N x N matrix (0-based) of a general, not necessarily symmetric, linear system. Entries
/// are given one by one; an entry given twice keeps the last value. Solve factorises the matrix
/// (sparse LU) and solves for any number of right-hand sides.
class QVRMathSparseNxNMatrix {
public:
  explicit QVRMathSparseNxNMatrix(int n = 0) : m_n(n > 0 ? n : 0) {}
  int GetSize() const { return m_n; }
  int GetNbEntries() const { return static_cast<int>(m_entries.size()); }

  /// Sets entry (i, j); false (nothing stored) outside 0..N-1 or for a non-finite value.
  bool SetCoef(int i, int j, double value);
  /// Adds to entry (i, j); false as SetCoef.
  bool AddCoef(int i, int j, double value);

  /// Solves A X = B in place for `columns` right-hand sides stored column after column in `b`
  /// (size N x columns). Returns 0 on success; 1 for bad sizes, 2 when the matrix is singular or
  /// not finite, 3 when a solution is not finite (b untouched on failure).
  int Solve(std::vector<double>& b, int columns) const;

private:
  struct Entry {
    int row;
    int column;
    double value;
  };
  bool Store(int i, int j, double value, bool add);

  int m_n;
  std::vector<Entry> m_entries;
  std::unordered_map<std::int64_t, int> m_index;  // row * N + column -> entry
};
