#include "QVRTqmCotangentField.h"

#include "QVRTqmP2QPrint.h"
#include "QVRTqmUnknownsOrdering.h"

#include "QVRFyrPolygon.h"
#include "QVRMathPoint.h"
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

// Buffers of one assembly, reused from row to row, and the cotangent terms of the triangles met
// so far: term k of a triangle is 1 / tan of its angle at corner k (0 for a flat angle), the
// share of that triangle in the weight of the opposite side.
struct QVRTqmCotangentField::RowScratch {
  std::vector<int> ring;
  // Per ring entry: the fan positions of the first two triangles holding it, -1 for none.
  std::vector<std::array<int, 2>> onEdge;
  QVRRawCollint fan;
  std::vector<std::array<int, 3>> corners;
  std::vector<RowEntry> entries;
  std::vector<std::array<double, 3>> terms;
  std::vector<signed char> termState;  // by triangle number - 1: 0 not yet, 1 read, -1 degenerate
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
  const int triangleBound = m_polygon->GetNbTriangles(true);
  scratch.terms.resize(triangleBound);
  scratch.termState.assign(triangleBound, 0);
  for (int k = 1; k <= unknowns; ++k)
    if (AssembleRow(kind, k, column, scratch, system) != 0) return 1;
  return 0;
}

int QVRTqmCotangentField::AssembleRow(Kind kind, int k, const std::vector<int>& column, RowScratch& scratch,
                                      QVRTqmFieldSystem& system) const {
  const int v = m_vertexNumbers[system.m_order[k - 1] - 1];
  QVRMathPoint pv;
  if (!m_polygon->GetVertexCoordinates(v, pv)) return 1;
  // The triangles of v in increasing number, read once: those of edge v-u are the first two
  // holding u, as the polygon's edge query gives them. The neighbours come in the polygon's
  // ring order: first met over the fan, the corner after v before the one ahead of it.
  m_polygon->GetTrianglesAroundVertex(v, scratch.fan);
  const std::vector<int>& fan = scratch.fan.Vector();
  scratch.corners.resize(fan.size());
  std::vector<int>& ring = scratch.ring;
  ring.clear();
  scratch.onEdge.clear();
  for (size_t f = 0; f < fan.size(); ++f) {
    std::array<int, 3>& c = scratch.corners[f];
    m_polygon->GetTriangle(fan[f], c.data());
    const int at = c[0] == v ? 0 : (c[1] == v ? 1 : 2);
    for (int step : {1, 2}) {
      const int w = c[(at + step) % 3];
      if (w == v) continue;
      const size_t r = std::find(ring.begin(), ring.end(), w) - ring.begin();
      if (r == ring.size()) {
        ring.push_back(w);
        scratch.onEdge.push_back({-1, -1});
      }
      // The edge v-w holds this triangle once, even where w is two of its corners.
      std::array<int, 2>& on = scratch.onEdge[r];
      const int position = static_cast<int>(f);
      if (on[0] < 0)
        on[0] = position;
      else if (on[1] < 0 && on[0] != position)
        on[1] = position;
    }
  }
  // Half-weights W[j] of the ring entries after v itself, and their sum S, the diagonal.
  std::vector<RowEntry>& entries = scratch.entries;
  entries.clear();
  double sum = 0.0;
  for (size_t r = 0; r < ring.size(); ++r) {
    const int u = ring[r];
    const double w = 0.5 * EdgeWeightInFan(v, u, scratch.onEdge[r], scratch);
    sum += w;
    const int idx = FieldIndex(u);
    if (idx >= 0) entries.push_back({column[idx], static_cast<int>(r) + 2, w});
  }
  if (QVRPWXOutput* out = PrintOut(); out && sum < 0.0)
    *out << " Probleme =========== Som negative =========== " << sum << "\n";
  // Columns in ascending order, as a scan of the earlier columns meets them; a vertex listed
  // twice counts at its first position.
  std::sort(entries.begin(), entries.end(), [](const RowEntry& a, const RowEntry& b) {
    return a.column != b.column ? a.column < b.column : a.ringPos < b.ringPos;
  });
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const RowEntry& a, const RowEntry& b) { return a.column == b.column; }),
                entries.end());
  QVRMathVector bending;
  double& rhs = system.m_rightSide[k - 1];
  const int unknowns = system.m_unknownCount;
  for (const RowEntry& e : entries) {
    if (e.column < k) {
      system.m_columns.push_back(e.column);
      system.m_values.push_back(-e.halfWeight);
    }
    // The neighbour's number is looked up only where it counts: a fixed value or a position.
    if (kind == Kind::Dirichlet) {
      if (e.column > unknowns) rhs += GetValue(m_vertexNumbers[system.m_order[e.column - 1] - 1]) * e.halfWeight;
    } else {
      QVRMathPoint pu;
      m_polygon->GetVertexCoordinates(m_vertexNumbers[system.m_order[e.column - 1] - 1], pu);
      bending += (pv - pu) * e.halfWeight;
    }
  }
  system.m_columns.push_back(k);
  system.m_values.push_back(sum);
  system.m_rowStart.push_back(static_cast<int>(system.m_columns.size()));
  if (kind == Kind::Opening) rhs = bending.Norm();
  return 0;
}

double QVRTqmCotangentField::EdgeWeightInFan(int v, int u, const std::array<int, 2>& onEdge,
                                             RowScratch& scratch) const {
  const int* sides[2] = {nullptr, nullptr};
  int triangles[2] = {0, 0};
  int found = 0;
  for (int f : onEdge) {
    if (f < 0) break;
    sides[found] = scratch.corners[f].data();
    triangles[found++] = scratch.fan.Vector()[f];
  }
  double weight = 0.0;
  for (int side = 0; side < found; ++side) {
    const int t = triangles[side];
    const int* c = sides[side];
    signed char& state = scratch.termState[t - 1];
    if (state == 0) state = ReadCotangentTerms(c, scratch.terms[t - 1]) ? 1 : -1;
    // A triangle with a repeated corner takes the general path.
    if (state < 0) return WeightFromTriangles(v, u, sides, false);
    const int third = c[0] != v && c[0] != u ? 0 : (c[1] != v && c[1] != u ? 1 : 2);
    weight += scratch.terms[t - 1][third];
  }
  return weight;
}

bool QVRTqmCotangentField::ReadCotangentTerms(const int corners[3], std::array<double, 3>& terms) const {
  if (corners[0] == corners[1] || corners[1] == corners[2] || corners[0] == corners[2]) return false;
  QVRMathPoint p[3];
  for (int k = 0; k < 3; ++k)
    if (!m_polygon->GetVertexCoordinates(corners[k], p[k])) return false;
  for (int k = 0; k < 3; ++k) {
    // cot = cos / sin = dot / |cross| of the two sides leaving corner k.
    const QVRMathVector a = p[(k + 1) % 3] - p[k], b = p[(k + 2) % 3] - p[k];
    const double sine = a.Cross(b).Norm(), cosine = a.Dot(b);
    // Adding 0.0 to a weight leaves it as it is: a flat angle counts for nothing.
    terms[k] = sine <= 1e-6 * std::fabs(cosine) ? 0.0 : cosine / sine;
  }
  return true;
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
  if (QVRPWXOutput* out = PrintOut())
    *out << " Valeur Non Nulle  :   " << nonZero << "    Sur  : " << unknowns << "\n";
  if (requireNonZeroShare && nonZero < unknowns / 100) return 1;
  if (QVRPWXOutput* out = PrintOut()) {
    double elapsed = 0.0, cpu = 0.0;
    QVRGetTimes(kSolveTimer, elapsed, cpu);
    *out << " Time for Run With SkyLine  = " << cpu / 1000.0 << "\n";
  }
  return 0;
}
