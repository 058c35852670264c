#include "QVRTqmFairFill.h"

#include "QVRFyrPolygon.h"
#include "QVRMathConstants.h"
#include "QVRMathPoint.h"
#include "QVRMathVector.h"
#include "QVRUboSparse.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kFlipPasses = 5;
// The cotangent weights are those of the positions of the pass before: a few passes settle them.
constexpr int kFairingPasses = 3;
constexpr int kRelaxPasses = 3;

using Row = std::vector<std::pair<int, double>>;  // (vertex, coefficient)

QVRMathPoint PositionOf(const QVRFyrPolygon* polygon, int v) {
  QVRMathPoint p;
  polygon->GetVertexCoordinates(v, p);
  return p;
}

// Cosine of the smallest corner angle of the triangle (a, b, c), that is its largest corner
// cosine; 1 for a degenerate triangle. The arc cosine falls as the cosine grows, so angles are
// compared through their cosines and only an angle that is needed is computed.
double SmallestAngleCosine(const QVRMathPoint& a, const QVRMathPoint& b, const QVRMathPoint& c) {
  const QVRMathPoint p[3] = {a, b, c};
  double largestCosine = -1.0;
  for (int k = 0; k < 3; ++k) {
    const QVRMathVector u = p[(k + 1) % 3] - p[k], v = p[(k + 2) % 3] - p[k];
    const double nu = u.Norm(), nv = v.Norm();
    if (nu == 0.0 || nv == 0.0) return 1.0;
    largestCosine = std::max(largestCosine, std::clamp(u.Dot(v) / (nu * nv), -1.0, 1.0));
  }
  return largestCosine;
}

QVRMathVector Normal(const QVRMathPoint& a, const QVRMathPoint& b, const QVRMathPoint& c) {
  return (b - a).Cross(c - a);
}

// The flip of the side a-b between t = (a, b, c) and u = (b, a, d) into (c, a, d) and (c, d, b),
// when it raises the smaller smallest angle and keeps both triangles facing the pair's way.
bool FlipIfBetter(QVRFyrPolygon* polygon, int t, int u, int a, int b, int c) {
  int e[3];
  polygon->GetTriangle(u, e);
  int d = 0;
  for (int w : e)
    if (w != a && w != b) d = w;
  if (d == 0 || d == c) return false;
  int t1 = 0, t2 = 0;
  if (polygon->GetTrianglesAroundEdge(c, d, t1, t2) > 0) return false;
  const QVRMathPoint pa = PositionOf(polygon, a), pb = PositionOf(polygon, b), pc = PositionOf(polygon, c),
                     pd = PositionOf(polygon, d);
  // The smaller of two smallest angles is the angle of the larger of their cosines.
  const double before = std::max(SmallestAngleCosine(pa, pb, pc), SmallestAngleCosine(pb, pa, pd));
  const double after = std::max(SmallestAngleCosine(pc, pa, pd), SmallestAngleCosine(pc, pd, pb));
  if (!(after < before)) return false;
  if (!(std::acos(after) > std::acos(before) + 1e-9)) return false;
  const QVRMathVector pair = Normal(pa, pb, pc) + Normal(pb, pa, pd);
  if (Normal(pc, pa, pd).Dot(pair) <= 0.0 || Normal(pc, pd, pb).Dot(pair) <= 0.0) return false;
  const int first[3] = {c, a, d}, second[3] = {c, d, b};
  polygon->SetTriangle(t, first);
  polygon->SetTriangle(u, second);
  return true;
}

// The cotangent Laplacian at v over its mixed area A, divided by sqrt(A): the square of the row is
// the squared mean curvature integrated over v's area, at any size of the triangles around it.
// Weights are taken at least 0 (an obtuse pair of angles would push the vertex away).
bool CotangentRow(const QVRFyrPolygon* polygon, int v, Row& row) {
  QVRRawCollint around;
  polygon->GetTrianglesAroundVertex(v, around);
  std::map<int, double> weight;
  double area = 0.0;
  for (int t : around.Vector()) {
    int c[3];
    if (!polygon->GetTriangle(t, c)) continue;
    int k = 0;
    while (k < 3 && c[k] != v) ++k;
    if (k == 3) continue;
    const int b = c[(k + 1) % 3], d = c[(k + 2) % 3];
    const QVRMathPoint pv = PositionOf(polygon, v), pb = PositionOf(polygon, b), pd = PositionOf(polygon, d);
    const double twiceArea = (pb - pv).Cross(pd - pv).Norm();
    if (!(twiceArea > 0.0)) continue;
    // cot of the angle at d faces the side v-b; the angle at b faces v-d.
    weight[b] += 0.5 * (pv - pd).Dot(pb - pd) / twiceArea;
    weight[d] += 0.5 * (pv - pb).Dot(pd - pb) / twiceArea;
    area += twiceArea / 6.0;
  }
  if (!(area > 0.0)) return false;
  const double scale = 1.0 / std::sqrt(area);
  double sum = 0.0;
  row.clear();
  for (const auto& [w, value] : weight) {
    const double clamped = std::max(value, 0.0) * scale;
    row.push_back({w, clamped});
    sum += clamped;
  }
  if (!(sum > 0.0)) return false;
  row.push_back({v, -sum});
  return true;
}

// Rows of the Laplacian for every vertex that is a new vertex or a neighbour of one: (vertex,
// coefficient) pairs.

std::vector<Row> LaplacianRows(const QVRFyrPolygon* polygon, const std::vector<int>& unknowns) {
  std::vector<int> rowVertices = unknowns;
  std::unordered_set<int> seen(unknowns.begin(), unknowns.end());
  for (int v : unknowns) {
    QVRRawCollint ring;
    int* starts = nullptr;
    polygon->GetNeighbourVertices(v, 1, ring, starts);
    delete[] starts;
    for (int k = 2; k <= ring.Size(); ++k)
      if (seen.insert(ring[k]).second) rowVertices.push_back(ring[k]);
  }
  std::vector<Row> rows;
  for (int v : rowVertices) {
    Row row;
    if (CotangentRow(polygon, v, row)) rows.push_back(row);
  }
  return rows;
}

}  // namespace

void QVRTqmImproveFillAngles(QVRFyrPolygon* polygon, int triangleBound) {
  if (!polygon) return;
  for (int pass = 0; pass < kFlipPasses; ++pass) {
    bool flipped = false;
    for (int t = triangleBound + 1; t <= polygon->GetNbTriangles(true); ++t) {
      int c[3];
      if (!polygon->GetTriangle(t, c)) continue;
      for (int s = 0; s < 3; ++s) {
        const int a = c[s], b = c[(s + 1) % 3];
        int t1 = 0, t2 = 0;
        if (polygon->GetTrianglesAroundEdge(a, b, t1, t2) != 2) continue;
        const int u = t1 == t ? t2 : t1;
        if (u <= triangleBound) continue;
        if (FlipIfBetter(polygon, t, u, a, b, c[(s + 2) % 3])) {
          flipped = true;
          break;
        }
      }
    }
    if (!flipped) break;
  }
}

namespace {

// Least squares: with L split into its columns on the new vertices (U) and on the fixed ones (F),
// minimise |L_U x_U + L_F x_F|^2, that is (L_U^T L_U) x_U = -L_U^T L_F x_F for each coordinate.
bool FairOnce(QVRFyrPolygon* polygon, int vertexBound) {
  std::vector<int> unknowns;
  for (int v = vertexBound + 1; v <= polygon->GetMaxVertexNumber(); ++v)
    if (polygon->IsAVertex(v)) unknowns.push_back(v);
  if (unknowns.empty()) return false;
  // The new vertices are numbered from vertexBound + 1 on: their index is looked up by number.
  std::vector<int> index(unknowns.back() - vertexBound, -1);
  for (std::size_t k = 0; k < unknowns.size(); ++k) index[unknowns[k] - vertexBound - 1] = static_cast<int>(k);
  const int n = static_cast<int>(unknowns.size());
  std::vector<std::map<int, double>> matrix(n);  // lower triangle: column <= row
  std::vector<double> rhs[3] = {std::vector<double>(n, 0.0), std::vector<double>(n, 0.0),
                                std::vector<double>(n, 0.0)};
  for (const Row& row : LaplacianRows(polygon, unknowns)) {
    double fixed[3] = {0.0, 0.0, 0.0};
    std::vector<std::pair<int, double>> free;
    for (const auto& [v, w] : row) {
      if (v > vertexBound && v - vertexBound <= static_cast<int>(index.size()) && index[v - vertexBound - 1] >= 0) {
        free.push_back({index[v - vertexBound - 1], w});
        continue;
      }
      const QVRMathPoint p = PositionOf(polygon, v);
      for (int k = 0; k < 3; ++k) fixed[k] += w * p[k];
    }
    for (const auto& [i, wi] : free) {
      for (const auto& [j, wj] : free)
        if (j <= i) matrix[i][j] += wi * wj;
      for (int k = 0; k < 3; ++k) rhs[k][i] -= wi * fixed[k];
    }
  }
  // A new vertex that no row weighs (a fan without area around it) leaves the system singular.
  for (int i = 0; i < n; ++i)
    if (!(matrix[i][i] > 0.0)) return false;
  std::vector<int> rowStart(1, 0), columns;
  std::vector<double> values;
  for (int i = 0; i < n; ++i) {
    for (const auto& [j, w] : matrix[i]) {
      columns.push_back(j + 1);
      values.push_back(w);
    }
    rowStart.push_back(static_cast<int>(columns.size()));
  }
  QVRUboSparse solver;
  if (solver.Factorize(n, static_cast<int>(values.size()), rowStart.data(), columns.data(), values.data()) != 0)
    return false;
  for (auto& b : rhs) {
    double* data = b.data();
    if (solver.Solve(n, data) != 0) return false;
  }
  for (int i = 0; i < n; ++i)
    polygon->SetVertexCoordinates(unknowns[i], QVRMathPoint(rhs[0][i], rhs[1][i], rhs[2][i]));
  return true;
}

}  // namespace

void QVRTqmRelaxFill(QVRFyrPolygon* polygon, int vertexBound) {
  if (!polygon) return;
  for (int pass = 0; pass < kRelaxPasses; ++pass)
    for (int v = vertexBound + 1; v <= polygon->GetMaxVertexNumber(); ++v) {
      if (!polygon->IsAVertex(v)) continue;
      QVRRawCollint ring, around;
      int* starts = nullptr;
      polygon->GetNeighbourVertices(v, 1, ring, starts);
      delete[] starts;
      QVRMathVector normal;
      if (ring.Size() < 2 || !polygon->GetNormalAtVertex(v, normal) || normal.SquareNorm() == 0.0) continue;
      const QVRMathPoint p = PositionOf(polygon, v);
      QVRMathVector move(0.0, 0.0, 0.0);
      for (int k = 2; k <= ring.Size(); ++k) move = move + (PositionOf(polygon, ring[k]) - p);
      move = move * (1.0 / (ring.Size() - 1));
      move = move - normal * move.Dot(normal);
      polygon->GetTrianglesAroundVertex(v, around);
      std::vector<QVRMathVector> before;
      for (int t : around.Vector()) {
        QVRMathVector n;
        polygon->GetTriangleNormal(t, n, false);
        before.push_back(n);
      }
      polygon->SetVertexCoordinates(v, p + move);
      for (int k = 1; k <= around.Size(); ++k) {
        QVRMathVector n;
        polygon->GetTriangleNormal(around[k], n, false);
        if (n.Dot(before[k - 1]) <= 0.0) {
          polygon->SetVertexCoordinates(v, p);
          break;
        }
      }
    }
}

bool QVRTqmFairFill(QVRFyrPolygon* polygon, int vertexBound) {
  if (!polygon) return false;
  std::vector<std::pair<int, QVRMathPoint>> start;
  for (int v = vertexBound + 1; v <= polygon->GetMaxVertexNumber(); ++v)
    if (polygon->IsAVertex(v)) start.push_back({v, PositionOf(polygon, v)});
  for (int pass = 0; pass < kFairingPasses; ++pass)
    if (!FairOnce(polygon, vertexBound)) {
      for (const auto& [v, p] : start) polygon->SetVertexCoordinates(v, p);
      return false;
    }
  return true;
}
