/*
 * Flattens the template mesh by a least-squares fit of two coordinates, u and v, to the frame
 * vectors S1 and S2 of the triangles. Each triangle adds its share to one sparse symmetric matrix
 * and to two right-hand sides; the matrix is factorized once and solved for u, then for v. One
 * vertex per connected component is held at the origin, which keeps the system solvable. The
 * parameter mesh is filled only after both solves succeed, with the template's vertex numbers.
 */
#include "QVRTqmQuadCoverParameterization.h"

#include "QVRTqmQuadCoverPrint.h"

#include "QVRDisjointSets.h"

#include "QVRIPolyMesh.h"
#include "QVRUboSparse.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace {
// Lowest template vertex of each connected component of the template triangles: the vertices
// held at (0, 0). Template vertex 1 is always one of them.
std::vector<unsigned char> PinnedVertices(const std::vector<std::array<int, 3>>& triangles, int n) {
  QVRDisjointSets sets(n);
  for (const auto& c : triangles)
    for (int k = 0; k < 3; ++k) sets.Join(c[k] - 1, c[(k + 1) % 3] - 1);
  std::vector<unsigned char> pinned(n, 0);
  // The energy sees only differences of u and v, so a component with no held vertex could slide
  // freely and make the matrix singular. A vertex that no triangle uses is its own component and
  // is held too, so it adds no empty row.
  for (int v = 0; v < n; ++v)
    if (sets.Find(v) == v) pinned[v] = 1;
  return pinned;
}
}  // namespace

int QVRTqmQuadCoverParameterization::MinimizeEnergyOptimize(const std::vector<QVRTqmTemplateCorners>& corners, int n,
                                                            const std::vector<QVRMathVector>& S1,
                                                            const std::vector<QVRMathVector>& S2,
                                                            QVRIPolyMesh* paramMesh) {
  const int nt = m_nbTriangles;
  // Returns 1 on any failure and 0 on success; a failure leaves paramMesh as it was.
  if (!m_mesh || !m_neighbourhood || !paramMesh || n < 1 || static_cast<int>(corners.size()) != nt ||
      static_cast<int>(S1.size()) != nt || static_cast<int>(S2.size()) != nt)
    return 1;
  // Template and mesh corners of every triangle; a corner outside 1..n fails the solve.
  std::vector<std::array<int, 3>> tc(nt), mc(nt);
  for (int t = 1; t <= nt; ++t) {
    int m[3];
    m_neighbourhood->GetCorners(t, m);
    const QVRTqmTemplateCorners& b = corners[t - 1];
    const bool unset = b[0] == 0 && b[1] == 0 && b[2] == 0;
    for (int k = 0; k < 3; ++k) {
      // Template corners choose the unknowns and mesh corners give the positions, so copies of a
      // split vertex share a place but are solved separately.
      tc[t - 1][k] = unset ? m[k] : b[k];
      mc[t - 1][k] = m[k];
    }
    const auto& c = tc[t - 1];
    if (c[0] < 1 || c[0] > n || c[1] < 1 || c[1] > n || c[2] < 1 || c[2] > n) {
      QVRTqmQuadCoverAlwaysOut() << " newIdx[0] = " << c[0] << "    newIdx[1] = " << c[1] << "     newIdx[2] = " << c[2]
                                 << "         Nmat =  " << n - 1 << "\n";
      QVRTqmQuadCoverAlwaysOut() << " Warning: template corner out of range in triangle " << t << " of " << nt << "\n";
      return 1;
    }
  }
  const std::vector<unsigned char> pinned = PinnedVertices(tc, n);
  // Held vertices stay at -1 and the others are numbered without gaps. With n = 5 and vertices 1
  // and 4 held, this gives -1, 0, 1, -1, 2 and N = 3.
  std::vector<int> variable(n, -1);
  int N = 0;
  for (int v = 0; v < n; ++v)
    if (!pinned[v]) variable[v] = N++;
  // Normal equations, lower triangle, accumulated in single precision under 64-bit keys.
  std::unordered_map<std::int64_t, float> K;
  std::vector<double> bu(N, 0.0), bv(N, 0.0);
  QVRMathPoint P[3];
  for (int t = 0; t < nt; ++t) {
    const auto& c = tc[t];
    for (int k = 0; k < 3; ++k) m_mesh->GetVertexPosition(mc[t][k], P[k]);
    const QVRMathVector e1 = P[1] - P[0], e2 = P[2] - P[0];
    const double area = e1.Cross(e2).Norm() / 2.0;
    const double p1 = e1.Dot(S1[t]), q1 = e1.Dot(S2[t]), p2 = e2.Dot(S1[t]), q2 = e2.Dot(S2[t]);
    const double det = p1 * q2 - p2 * q1;
    // A triangle without area, or whose frame spans no plane, has no gradient to fit.
    const double scale = e1.Norm() * e2.Norm() * S1[t].Norm() * S2[t].Norm();
    // The tests are written as negated comparisons so that a NaN also skips the triangle.
    if (!(area > 1e-14 * e1.SquareNorm()) || !(std::fabs(det) > 1e-12 * scale) || !std::isfinite(det)) continue;
    // Derivatives of the three corner weights along the frame axes; each row sums to zero. For p1
    // = 1, q1 = 0, p2 = 0, q2 = 1, gu is (-1, 1, 0) and gv is (-1, 0, 1).
    const double gu[3] = {(q1 - q2) / det, q2 / det, -q1 / det};
    const double gv[3] = {(p2 - p1) / det, -p2 / det, p1 / det};
    static const int kPairs[6][2] = {{0, 0}, {0, 1}, {0, 2}, {1, 1}, {2, 2}, {1, 2}};
    for (const auto& pr : kPairs) {
      const int ra = variable[c[pr[0]] - 1], rb = variable[c[pr[1]] - 1];
      // A held vertex has value 0, so its products can be dropped without moving anything to the
      // right-hand side.
      if (ra < 0 || rb < 0) continue;
      const float contribution = static_cast<float>(area * (gu[pr[0]] * gu[pr[1]] + gv[pr[0]] * gv[pr[1]]));
      const int row = std::max(ra, rb), col = std::min(ra, rb);
      // Two distinct corners may be one template vertex only in a degenerate template.
      K[static_cast<std::int64_t>(row) * N + col] += (pr[0] != pr[1] && ra == rb) ? 2.0f * contribution : contribution;
    }
    for (int a = 0; a < 3; ++a) {
      const int ra = variable[c[a] - 1];
      if (ra < 0) continue;
      // The minus sign makes u fall along S1 and v along S2: a perfect fit has u change by -p1
      // along the first edge.
      bu[ra] -= area * gu[a];
      bv[ra] -= area * gv[a];
    }
  }
  std::vector<std::pair<std::int64_t, float>> entries;
  entries.reserve(K.size());
  for (const auto& kv : K)
    if (std::fabs(kv.second) > 1e-5f) entries.push_back(kv);
  K.clear();
  // Sorting by key gives row order, then column order, which the compressed rows below rely on.
  // With N = 100, key 703 is row 7, column 3.
  std::sort(entries.begin(), entries.end());
  std::vector<int> rowStart(N + 1, 0), columns(entries.size());
  std::vector<double> values(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const int row = static_cast<int>(entries[i].first / N), col = static_cast<int>(entries[i].first % N);
    // Column numbers start at 1 while the row starts count from 0.
    columns[i] = col + 1;
    values[i] = entries[i].second;
    ++rowStart[row + 1];
  }
  // Turns counts per row into offsets: rows of 1 and 2 entries go from 0, 1, 2 to 0, 1, 3.
  for (int i = 0; i < N; ++i) rowStart[i + 1] += rowStart[i];
  std::vector<double> u(N, 0.0), v(N, 0.0);
  if (N > 0) {
    QVRUboSparse solver;
    if (solver.Factorize(N, static_cast<int>(entries.size()), rowStart.data(), columns.data(), values.data()) != 0) {
      QVRTqmQuadCoverAlwaysOut() << " Error SolverSkyLine->Factorize " << "\n";
      return 1;
    }
    // The solver writes its answer over the right-hand side, so bu and bv hold u and v afterwards.
    double* x = bu.data();
    if (solver.Solve(N, x) != 0) {
      QVRTqmQuadCoverAlwaysOut() << " Error1 SolverSkyLine->Solve " << "\n";
      return 1;
    }
    x = bv.data();
    if (solver.Solve(N, x) != 0) {
      QVRTqmQuadCoverAlwaysOut() << " Error2 SolverSkyLine->Solve " << "\n";
      return 1;
    }
    u = bu;
    v = bv;
  }
  const double umin = N > 0 ? *std::min_element(u.begin(), u.end()) : 0.0;
  const double vmin = N > 0 ? *std::min_element(v.begin(), v.end()) : 0.0;
  for (int i = 0; i < n; ++i) {
    const int k = variable[i];
    // The shift brings the smallest solved value to 0 and moves held vertices along: solved u
    // values of -2.5 and 1 become 0 and 3.5, and a held vertex lands at 2.5.
    paramMesh->AddVertex(QVRMathPoint((k < 0 ? 0.0 : u[k]) - umin, (k < 0 ? 0.0 : v[k]) - vmin, 0.0));
  }
  // A triangle with template vertex 1 as its second (third) corner is stored turned once (twice)
  // backwards; the turn is cyclic, so orientations are kept.
  for (const auto& c : tc) {
    // Corners (5, 1, 8) are stored as (8, 5, 1), and (5, 8, 1) as (8, 1, 5).
    if (c[1] == 1) paramMesh->AddTriangle(c[2], c[0], c[1]);
    else if (c[2] == 1) paramMesh->AddTriangle(c[1], c[2], c[0]);
    else paramMesh->AddTriangle(c[0], c[1], c[2]);
  }
  return 0;
}
