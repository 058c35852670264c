#pragma once

#include <vector>

/// One sparse linear system of a field solve in the row form the sparse solver takes: row k
/// (0-based) holds entries m_rowStart[k] .. m_rowStart[k+1]-1, columns 1-based, ascending, the
/// diagonal last (lower triangle only). m_order lists the 1-based field indices in solve order:
/// the unknowns first, then the fixed ones.
struct QVRTqmFieldSystem {
  int m_unknownCount = 0;
  std::vector<int> m_order;
  std::vector<int> m_rowStart;
  std::vector<int> m_columns;
  std::vector<double> m_values;
  std::vector<double> m_rightSide;
};
