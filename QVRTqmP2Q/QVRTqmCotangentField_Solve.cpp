#include "QVRTqmCotangentField.h"

#include "QVRTqmUnknownsOrdering.h"

#include "QVRFyrPolygon.h"
#include "QVRMathPoint.h"
#include "QVRPWXOutput.h"
#include "QVRTimes.h"
#include "QVRUboSparse.h"

#include <algorithm>
#include <array>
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

// Buffers of one assembly, reused from row to row.
struct QVRTqmCotangentField::RowScratch {
  QVRRawCollint ring;
  QVRRawCollint fan;
  std::vector<std::array<int, 3>> corners;
  std::vector<RowEntry> entries;
};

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
  system.m_rowStart.reserve(unknowns + 1);
  system.m_rowStart.assign(1, 0);
  system.m_rightSide.assign(unknowns, 0.0);
  // A triangulated surface has about three lower entries and a diagonal per row.
  system.m_columns.reserve(4 * static_cast<size_t>(unknowns));
  system.m_values.reserve(4 * static_cast<size_t>(unknowns));
  RowScratch scratch;
  for (int k = 1; k <= unknowns; ++k)
    if (AssembleRow(kind, k, column, scratch, system) != 0) return 1;
  return 0;
}

int QVRTqmCotangentField::AssembleRow(Kind kind, int k, const std::vector<int>& column, RowScratch& scratch,
                                      QVRTqmFieldSystem& system) const {
  const int v = m_vertexNumbers[system.m_order[k - 1] - 1];
  QVRRawCollint& ring = scratch.ring;
  if (!ReadRing(v, ring)) return 1;
  // The triangles of v in increasing number, read once: those of edge v-u are the first two
  // holding u, as the polygon's edge query gives them.
  m_polygon->GetTrianglesAroundVertex(v, scratch.fan);
  const std::vector<int>& fan = scratch.fan.Vector();
  scratch.corners.resize(fan.size());
  for (size_t f = 0; f < fan.size(); ++f) m_polygon->GetTriangle(fan[f], scratch.corners[f].data());
  // Half-weights W[j] of the ring entries after v itself, and their sum S, the diagonal.
  std::vector<RowEntry>& entries = scratch.entries;
  entries.clear();
  double sum = 0.0;
  for (int j = 2; j <= ring.Size(); ++j) {
    const int u = ring[j];
    const double w = 0.5 * EdgeWeightInFan(v, u, scratch);
    sum += w;
    const int idx = FieldIndex(u);
    if (idx >= 0 && u != v) entries.push_back({column[idx], j, w});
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

double QVRTqmCotangentField::EdgeWeightInFan(int v, int u, const RowScratch& scratch) const {
  const int* sides[2] = {nullptr, nullptr};
  int found = 0;
  for (size_t f = 0; f < scratch.corners.size() && found < 2; ++f) {
    const std::array<int, 3>& c = scratch.corners[f];
    if (c[0] == u || c[1] == u || c[2] == u) sides[found++] = c.data();
  }
  return found == 0 ? 0.0 : WeightFromTriangles(v, u, sides, false);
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
