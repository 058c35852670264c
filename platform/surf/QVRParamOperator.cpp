/*
 * Checks and copies a triangle mesh, finds its border loops and, in mode 2, solves for a flat map
 * with the border fixed on a circle. Run drives it: the triangles are oriented first in mode 3,
 * BuildBorder then picks the longest loop, and that loop goes to the solver of the mode. The UVs
 * are stored only when a solver succeeds, so an empty m_uv means that there is no result.
 */
#include "QVRParamOperator.h"

#include "QVRMathPoint.h"
#include "QVRMathSparseNxNMatrix.h"
#include "QVRParamEdgeUses.h"

#include <cmath>
#include <utility>

namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

QVRParamOperator::QVRParamOperator(const int* triangles, const int*, const double* coordinates, int triangleCount,
                                   int vertexCount, int mode)
    : m_triangleCount(triangleCount), m_vertexCount(vertexCount), m_mode(mode), m_validInput(false) {
  if (!triangles || !coordinates || triangleCount < 1 || vertexCount < 1) return;
  m_triangles.assign(triangles, triangles + 3 * static_cast<std::size_t>(triangleCount));
  m_coordinates.assign(coordinates, coordinates + 3 * static_cast<std::size_t>(vertexCount));
  // An early return leaves m_validInput false, which makes Run give 1. Run relies on this check,
  // because it indexes its per-vertex arrays with these values unchecked.
  for (int v : m_triangles)
    if (v < 0 || v >= vertexCount) return;
  for (double c : m_coordinates)
    if (!std::isfinite(c)) return;
  m_validInput = true;
}

QVRParamOperator::QVRParamOperator(const int* triangles, const int* neighbours, const double* coordinates,
                                   int triangleCount, int vertexCount, int mode, QVRSoftwareConfiguration*)
    : QVRParamOperator(triangles, neighbours, coordinates, triangleCount, vertexCount, mode) {}

int QVRParamOperator::Run() {
  m_uv.clear();
  m_locator.reset();
  if (!m_validInput || (m_mode != 2 && m_mode != 3)) return 1;
  // Orientation must come before the border search, which chains sides in their triangle's
  // direction. It swaps corners in m_triangles itself, so the later steps and queries see the
  // turned triangles.
  if (m_mode == 3)
    if (int code = OrientTriangles()) return code;
  std::vector<int> outer;
  int loops = 0;
  if (int code = BuildBorder(outer, loops)) return code;
  if (loops > 1 && !m_acceptHoles) return 3;
  return m_mode == 2 ? SolveInside(outer) : SolveConformal(outer);
}

void QVRParamOperator::AcceptInternalBoundarie(int accept) { m_acceptHoles = accept != 0; }

int QVRParamOperator::GetUVforVertex(int vertex, double& u, double& v) const {
  if (m_uv.empty() || vertex < 0 || vertex >= m_vertexCount) return 0;
  u = m_uv[2 * vertex];
  v = m_uv[2 * vertex + 1];
  return 1;
}

// The border edges are the sides of one triangle only, taken in their triangle's direction; they
// chain into loops that run with the interior on their left.
int QVRParamOperator::BuildBorder(std::vector<int>& outerLoop, int& loopCount) const {
  loopCount = 0;
  const QVRParamEdgeUses uses(m_triangles, m_vertexCount);
  bool manifold = true;
  uses.ForEach([&manifold](const QVRParamEdgeUses::Use& use) { manifold = manifold && use.count <= 2; });
  if (!manifold) return 2;
  std::vector<int> next(m_vertexCount, -1);
  for (int t = 0; t < m_triangleCount; ++t)
    for (int k = 0; k < 3; ++k) {
      const int a = m_triangles[3 * t + k], b = m_triangles[3 * t + (k + 1) % 3];
      if (uses.At(a, b).count != 1) continue;
      // A vertex can start only one border side. Triangles (0,1,2) and (0,3,4) touch only at
      // vertex 0, which would lead to both 1 and 3, so they are refused.
      if (next[a] >= 0) return 2;
      next[a] = b;
    }
  std::vector<unsigned char> walked(m_vertexCount, 0);
  double longest = -1.0;
  // Starts are tried in ascending order, so a closed loop begins at its lowest-numbered vertex. On
  // equal lengths the first loop found is kept.
  for (int start = 0; start < m_vertexCount; ++start) {
    if (next[start] < 0 || walked[start]) continue;
    std::vector<int> loop;
    double length = 0.0;
    int v = start;
    while (v >= 0 && !walked[v]) {
      walked[v] = 1;
      loop.push_back(v);
      const int w = next[v];
      if (w >= 0) length += QVRMathPoint(&m_coordinates[3 * v]).DistanceTo(QVRMathPoint(&m_coordinates[3 * w]));
      v = w;
    }
    if (v != start) return 2;  // the chain does not close on its start
    ++loopCount;
    if (length > longest) {
      longest = length;
      outerLoop.swap(loop);
    }
  }
  return outerLoop.empty() ? 3 : 0;
}

int QVRParamOperator::SolveInside(const std::vector<int>& outerLoop) {
  std::vector<double> uv(2 * static_cast<std::size_t>(m_vertexCount), 0.0);
  // Rank -1 marks the outer loop, 0 a vertex not yet numbered, and 1 or more a free vertex, whose
  // matrix row is rank - 1. Vertices on the border of a hole are free too.
  std::vector<int> freeRank(m_vertexCount, 0);
  const auto position = [this](int v) { return QVRMathPoint(&m_coordinates[3 * v]); };

  // Border on the circle by arc length.
  std::vector<double> arc(outerLoop.size() + 1, 0.0);
  for (std::size_t k = 0; k < outerLoop.size(); ++k)
    arc[k + 1] = arc[k] + position(outerLoop[k]).DistanceTo(position(outerLoop[(k + 1) % outerLoop.size()]));
  // Guards the division below when all the loop's points coincide.
  if (!(arc.back() > 0.0)) return 4;
  for (std::size_t k = 0; k < outerLoop.size(); ++k) {
    // A square with sides of 1 has arc 0, 1, 2, 3, 4, so its second corner gets a quarter turn and
    // lands on (0.5, 1). The loop's first vertex lands on (1, 0.5).
    const double angle = 2.0 * kPi * arc[k] / arc.back();
    uv[2 * outerLoop[k]] = 0.5 + 0.5 * std::cos(angle);
    uv[2 * outerLoop[k] + 1] = 0.5 + 0.5 * std::sin(angle);
    freeRank[outerLoop[k]] = -1;
  }
  int freeCount = 0;
  for (int v = 0; v < m_vertexCount; ++v)
    if (freeRank[v] == 0) freeRank[v] = ++freeCount;
  if (freeCount == 0) {
    m_uv.swap(uv);
    return 0;
  }

  // Mean-value weights: the corner of angle theta at i gives tan(theta / 2) / |p_j - p_i| to each
  // of its two sides.
  std::vector<std::pair<int, std::pair<int, double>>> weights;  // (i, (j, w_ij))
  std::vector<double> total(m_vertexCount, 0.0);
  for (int t = 0; t < m_triangleCount; ++t)
    for (int k = 0; k < 3; ++k) {
      const int i = m_triangles[3 * t + k];
      if (freeRank[i] < 1) continue;
      const int j = m_triangles[3 * t + (k + 1) % 3], l = m_triangles[3 * t + (k + 2) % 3];
      const QVRMathVector a = position(j) - position(i), b = position(l) - position(i);
      const double la = a.Norm(), lb = b.Norm();
      if (!(la > 0.0) || !(lb > 0.0)) return 4;
      // atan2 gives the corner's angle in 0..pi without normalising the sides. A right angle with
      // sides of 2 has half = 1 and adds 0.5 to each side's weight.
      const double half = std::tan(0.5 * std::atan2(a.Cross(b).Norm(), a.Dot(b)));
      weights.push_back({i, {j, half / la}});
      weights.push_back({i, {l, half / lb}});
      total[i] += half / la + half / lb;
    }
  QVRMathSparseNxNMatrix system(freeCount);
  // Holds two right-hand sides, all the u values and then all the v values; the solution is read
  // back from the same places.
  std::vector<double> rhs(2 * static_cast<std::size_t>(freeCount), 0.0);
  // Each row states -u_i + sum of lambda_ij u_j = 0. A vertex that no triangle uses keeps only
  // this diagonal, so it ends at (0, 0) instead of making the system singular.
  for (int v = 0; v < m_vertexCount; ++v)
    if (freeRank[v] > 0) system.SetCoef(freeRank[v] - 1, freeRank[v] - 1, -1.0);
  // The weights wait until here because total[i] is complete only once every triangle has been
  // visited. An inner edge gets a share from both of its triangles, hence the adding.
  for (const auto& [i, entry] : weights) {
    const auto& [j, w] = entry;
    if (!(total[i] > 0.0)) return 4;
    const double lambda = w / total[i];
    const int row = freeRank[i] - 1;
    if (freeRank[j] > 0) {
      if (!system.AddCoef(row, freeRank[j] - 1, lambda)) return 4;
    } else {
      // Border positions are known, so their terms move to the right with a minus sign. Four equal
      // neighbours with u = 1, 0.5, 0, 0.5 give -0.5 there, and so u = 0.5.
      rhs[row] -= lambda * uv[2 * j];
      rhs[freeCount + row] -= lambda * uv[2 * j + 1];
    }
  }
  if (system.Solve(rhs, 2) != 0) return 4;
  for (int v = 0; v < m_vertexCount; ++v)
    if (freeRank[v] > 0) {
      uv[2 * v] = rhs[freeRank[v] - 1];
      uv[2 * v + 1] = rhs[freeCount + freeRank[v] - 1];
    }
  m_uv.swap(uv);
  return 0;
}
