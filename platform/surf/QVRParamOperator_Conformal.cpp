#include "QVRParamOperator.h"

#include "QVRDisjointSets.h"
#include "QVRMathPoint.h"
#include "QVRParamEdgeUses.h"

#include <Eigen/Sparse>
#include <Eigen/SparseCholesky>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <utility>

namespace {

// The two rows of the weighted conformality residual of a triangle, row[2 j] multiplying u_j and
// row[2 j + 1] v_j; false for a triangle without area.
bool ConformalRows(const QVRMathPoint p[3], double rows[2][6]) {
  const QVRMathVector e1 = p[1] - p[0], e2 = p[2] - p[0];
  const double l1 = e1.Norm(), twiceArea = e1.Cross(e2).Norm();
  if (!(l1 > 0.0) || !(twiceArea > 0.0)) return false;
  const double x[3][2] = {{0.0, 0.0}, {l1, 0.0}, {e2.Dot(e1) / l1, twiceArea / l1}};
  const double weight = 1.0 / std::sqrt(2.0 * twiceArea);  // sqrt(A) / 2A
  for (int j = 0; j < 3; ++j) {
    const double dx = x[(j + 2) % 3][0] - x[(j + 1) % 3][0], dy = x[(j + 2) % 3][1] - x[(j + 1) % 3][1];
    rows[0][2 * j] = -weight * dx;
    rows[0][2 * j + 1] = weight * dy;
    rows[1][2 * j] = -weight * dy;
    rows[1][2 * j + 1] = -weight * dx;
  }
  return true;
}

}  // namespace

// Propagates one corner order across every edge of two triangles: a neighbour that runs the shared
// edge in the same direction is turned. Each piece then keeps the order most of its triangles had.
int QVRParamOperator::OrientTriangles() {
  const QVRParamEdgeUses uses(m_triangles, m_vertexCount);
  std::vector<signed char> turn(m_triangleCount, -1);  // -1 not reached, 0 kept, 1 turned
  std::vector<int> piece;
  for (int seed = 0; seed < m_triangleCount; ++seed) {
    if (turn[seed] >= 0) continue;
    piece.assign(1, seed);
    turn[seed] = 0;
    for (std::size_t next = 0; next < piece.size(); ++next) {
      const int t = piece[next];
      for (int k = 0; k < 3; ++k) {
        const int a = m_triangles[3 * t + k], b = m_triangles[3 * t + (k + 1) % 3];
        const QVRParamEdgeUses::Use& use = uses.At(a, b);
        if (use.count > 2) return 2;
        if (use.count < 2 || use.triangle[0] == use.triangle[1]) continue;
        const int side = use.triangle[0] == t ? 0 : 1;
        const int other = use.triangle[1 - side];
        // Consistent neighbours run the edge in opposite directions once both are turned as told.
        const bool otherTurn = (use.forward[0] == use.forward[1]) != (turn[t] == 1);
        if (turn[other] < 0) {
          turn[other] = otherTurn ? 1 : 0;
          piece.push_back(other);
        } else if ((turn[other] == 1) != otherTurn) {
          return 2;
        }
      }
    }
    const auto turned = std::count_if(piece.begin(), piece.end(), [&](int t) { return turn[t] == 1; });
    const bool flipAll = 2 * static_cast<std::size_t>(turned) > piece.size();
    for (int t : piece)
      if ((turn[t] == 1) != flipAll) std::swap(m_triangles[3 * t + 1], m_triangles[3 * t + 2]);
  }
  return 0;
}

// Pieces joined through edges (not through single vertices).
bool QVRParamOperator::IsConnected() const {
  QVRDisjointSets pieces(m_triangleCount);
  QVRParamEdgeUses(m_triangles, m_vertexCount).ForEach([&pieces](const QVRParamEdgeUses::Use& use) {
    if (use.count >= 2) pieces.Join(use.triangle[0], use.triangle[1]);
  });
  for (int t = 1; t < m_triangleCount; ++t)
    if (pieces.Find(t) != 0) return false;
  return true;
}

// Least-squares conformal map. In each triangle's own frame (x0 at the origin, x1 on the x axis,
// x2 above it) the map f = u + i v is conformal where J grad u = grad v, J turning by +90 degrees.
// With d_j = x_{j+2} - x_{j+1}, grad B_j = J d_j / 2A, so the residual J grad u - grad v has the
// components sum_j (-u_j d_j.x + v_j d_j.y) / 2A and sum_j (-u_j d_j.y - v_j d_j.x) / 2A; each is
// weighted by sqrt(A). Two pinned vertices remove the similarity left free.
int QVRParamOperator::SolveConformal(const std::vector<int>& outerLoop) {
  const auto position = [this](int v) { return QVRMathPoint(&m_coordinates[3 * v]); };
  if (!IsConnected()) return 4;

  // Pins: the loop vertex farthest from the loop's start, then the one farthest from it.
  const auto farthest = [&](int from) {
    int far = from;
    for (int v : outerLoop)
      if (position(v).SquareDistanceTo(position(from)) > position(far).SquareDistanceTo(position(from))) far = v;
    return far;
  };
  const int pinA = farthest(outerLoop.front()), pinB = farthest(pinA);
  const double span = position(pinA).DistanceTo(position(pinB));
  if (!(span > 0.0)) return 4;

  std::vector<double> uv(2 * static_cast<std::size_t>(m_vertexCount), 0.0);
  uv[2 * pinB] = span;
  std::vector<int> rank(m_vertexCount, -2);  // -2 unused, -1 pinned, else the free rank
  for (int c : m_triangles) rank[c] = 0;
  rank[pinA] = rank[pinB] = -1;
  int freeCount = 0;
  for (int v = 0; v < m_vertexCount; ++v)
    if (rank[v] == 0) rank[v] = freeCount++;
  const int unknowns = 2 * freeCount;

  std::vector<Eigen::Triplet<double>> normal;
  normal.reserve(36 * static_cast<std::size_t>(m_triangleCount) * 2);
  Eigen::VectorXd rhs = Eigen::VectorXd::Zero(unknowns);
  for (int t = 0; t < m_triangleCount; ++t) {
    const int* c = &m_triangles[3 * t];
    const QVRMathPoint corners[3] = {position(c[0]), position(c[1]), position(c[2])};
    double coef[2][6];
    if (!ConformalRows(corners, coef)) continue;  // no area: no conformality to keep
    // Unknown of entry i of a row (u_j or v_j of corner j = i / 2), -1 for a pinned vertex.
    const auto unknown = [&](int i) { return rank[c[i / 2]] < 0 ? -1 : 2 * rank[c[i / 2]] + i % 2; };
    for (const double* row : coef) {
      double fixedPart = 0.0;
      for (int i = 0; i < 6; ++i)
        if (unknown(i) < 0) fixedPart += row[i] * uv[2 * c[i / 2] + i % 2];
      for (int i = 0; i < 6; ++i) {
        const int ui = unknown(i);
        if (ui < 0) continue;
        rhs[ui] -= row[i] * fixedPart;
        for (int j = 0; j < 6; ++j)
          if (unknown(j) >= 0) normal.emplace_back(ui, unknown(j), row[i] * row[j]);
      }
    }
  }
  if (unknowns > 0) {
    Eigen::SparseMatrix<double> system(unknowns, unknowns);
    system.setFromTriplets(normal.begin(), normal.end());
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> solver(system);
    if (solver.info() != Eigen::Success) return 4;
    const Eigen::VectorXd solution = solver.solve(rhs);
    if (solver.info() != Eigen::Success || !solution.allFinite()) return 4;
    for (int v = 0; v < m_vertexCount; ++v)
      if (rank[v] >= 0) {
        uv[2 * v] = solution[2 * rank[v]];
        uv[2 * v + 1] = solution[2 * rank[v] + 1];
      }
  }
  AlignPrincipalAxes(rank, uv);
  m_uv.swap(uv);
  return 0;
}

// Turns the map about the UV origin so that the principal axes of the used vertices lie along u
// and v, the larger spread along u: its box then tells the patch's elongation.
void QVRParamOperator::AlignPrincipalAxes(const std::vector<int>& rank, std::vector<double>& uv) const {
  double mean[2] = {0.0, 0.0};
  int count = 0;
  for (int v = 0; v < m_vertexCount; ++v)
    if (rank[v] != -2) {
      mean[0] += uv[2 * v];
      mean[1] += uv[2 * v + 1];
      ++count;
    }
  if (count == 0) return;
  mean[0] /= count;
  mean[1] /= count;
  double suu = 0.0, suv = 0.0, svv = 0.0;
  for (int v = 0; v < m_vertexCount; ++v)
    if (rank[v] != -2) {
      const double du = uv[2 * v] - mean[0], dv = uv[2 * v + 1] - mean[1];
      suu += du * du;
      suv += du * dv;
      svv += dv * dv;
    }
  const double angle = 0.5 * std::atan2(2.0 * suv, suu - svv);
  const double c = std::cos(angle), s = std::sin(angle);
  for (int v = 0; v < m_vertexCount; ++v) {
    const double u = uv[2 * v], w = uv[2 * v + 1];
    uv[2 * v] = c * u + s * w;
    uv[2 * v + 1] = -s * u + c * w;
  }
}
