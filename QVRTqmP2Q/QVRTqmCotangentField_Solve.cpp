#include "QVRTqmCotangentField.h"

#include "QVRTqmUnknownsOrdering.h"

#include "QVRFyrPolygon.h"
#include "QVRMathPoint.h"
#include "QVRPWXOutput.h"
#include "QVRTimes.h"
#include "QVRUboSparse.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSolveTimer = 3;

// A neighbour of the row's vertex: its column in the solve order and its half-weight.
struct RowEntry {
  int column;
  int ringPos;
  double halfWeight;
};

}  // namespace

int QVRTqmCotangentField::Assemble(Kind kind, const QVRRawCollint& fixed, QVRTqmFieldSystem& system) const {
  system = QVRTqmFieldSystem();
  if (!m_polygon) return 1;
  const int count = GetVertexCount();
  std::vector<int> numbers = m_vertexNumbers;
  QVRTqmUnknownsOrdering ordering(count, numbers.data(), fixed);
  ordering.Compute();
  // Fixed vertices that are not field vertices hold nothing.
  int fixedInField = 0;
  QVRRawCollint distinct = fixed;
  distinct.RemoveDuplicates();
  for (int v : distinct.Vector()) fixedInField += FieldIndex(v) >= 0 ? 1 : 0;
  const int unknowns = count - fixedInField;
  system.m_unknownCount = unknowns;
  if (unknowns < 2) return 1;
  // column[field index] = position of that index in the solve order (1-based).
  std::vector<int> column(count, 0);
  system.m_order.resize(count);
  for (int k = 1; k <= count; ++k) {
    system.m_order[k - 1] = ordering.GetIndex(k);
    column[ordering.GetIndex(k) - 1] = k;
  }
  system.m_rowStart.assign(1, 0);
  system.m_rightSide.assign(unknowns, 0.0);
  for (int k = 1; k <= unknowns; ++k)
    if (AssembleRow(kind, k, column, system) != 0) return 1;
  return 0;
}

int QVRTqmCotangentField::AssembleRow(Kind kind, int k, const std::vector<int>& column,
                                      QVRTqmFieldSystem& system) const {
  const int v = m_vertexNumbers[system.m_order[k - 1] - 1];
  QVRRawCollint ring;
  if (!ReadRing(v, ring)) return 1;
  // Half-weights W[j] of the ring entries after v itself, and their sum S, the diagonal.
  std::vector<RowEntry> entries;
  entries.reserve(ring.Size());
  double sum = 0.0;
  for (int j = 2; j <= ring.Size(); ++j) {
    const double w = 0.5 * GetWeightOnEdge(v, ring[j], false);
    sum += w;
    const int idx = FieldIndex(ring[j]);
    if (idx >= 0 && ring[j] != v) entries.push_back({column[idx], j, w});
  }
  if (sum < 0.0 && PrintActive())
    QVRPWXOutput::GetOut() << " Probleme =========== Som negative =========== " << sum << "\n";
  // Columns in ascending order, as a scan of the earlier columns meets them; a vertex listed
  // twice counts at its first position.
  std::sort(entries.begin(), entries.end(), [](const RowEntry& a, const RowEntry& b) {
    return a.column != b.column ? a.column < b.column : a.ringPos < b.ringPos;
  });
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const RowEntry& a, const RowEntry& b) { return a.column == b.column; }),
                entries.end());
  QVRMathPoint pv;
  m_polygon->GetVertexCoordinates(v, pv);
  QVRMathVector bending;
  double& rhs = system.m_rightSide[k - 1];
  const int unknowns = system.m_unknownCount;
  for (const RowEntry& e : entries) {
    if (e.column < k) {
      system.m_columns.push_back(e.column);
      system.m_values.push_back(-e.halfWeight);
    }
    const int u = m_vertexNumbers[system.m_order[e.column - 1] - 1];
    if (kind == Kind::Dirichlet) {
      if (e.column > unknowns) rhs += GetValue(u) * e.halfWeight;
    } else {
      QVRMathPoint pu;
      m_polygon->GetVertexCoordinates(u, pu);
      bending += (pv - pu) * e.halfWeight;
    }
  }
  system.m_columns.push_back(k);
  system.m_values.push_back(sum);
  system.m_rowStart.push_back(static_cast<int>(system.m_columns.size()));
  if (kind == Kind::Opening) rhs = bending.Norm();
  return 0;
}

int QVRTqmCotangentField::Factorize(QVRTqmFieldSystem& system) {
  QVRUboSparse solver;
  return Factorize(system, solver);
}

int QVRTqmCotangentField::Factorize(QVRTqmFieldSystem& system, QVRUboSparse& solver) {
  const int n = system.m_unknownCount;
  int result = solver.Factorize(n, static_cast<int>(system.m_columns.size()), system.m_rowStart.data(),
                                system.m_columns.data(), system.m_values.data());
  if (result != 0) return result;
  double* rhs = system.m_rightSide.data();
  return solver.Solve(n, rhs);
}

int QVRTqmCotangentField::Solve(Kind kind, const QVRRawCollint& fixed, bool requireNonZeroShare) {
  if (!m_polygon) return 1;
  QVRResetTimes(kSolveTimer);
  QVRTqmFieldSystem system;
  int result = Assemble(kind, fixed, system);
  if (result != 0) return result;
  if (!m_solver) m_solver = std::make_unique<QVRUboSparse>();
  result = Factorize(system, *m_solver);
  if (result != 0) return result;
  const int unknowns = system.m_unknownCount;
  int nonZero = 0;
  for (int k = 1; k <= unknowns; ++k) {
    const double x = system.m_rightSide[k - 1];
    m_values[system.m_order[k - 1] - 1] = x;
    if (std::fabs(x) > 0.001) ++nonZero;
  }
  if (PrintActive())
    QVRPWXOutput::GetOut() << " Valeur Non Nulle  :   " << nonZero << "    Sur  : " << unknowns << "\n";
  if (requireNonZeroShare && nonZero < unknowns / 100) return 1;
  if (PrintActive()) {
    double elapsed = 0.0, cpu = 0.0;
    QVRGetTimes(kSolveTimer, elapsed, cpu);
    QVRPWXOutput::GetOut() << " Time for Run With SkyLine  = " << cpu / 1000.0 << "\n";
  }
  return 0;
}
