// Positions of the hole patch: discrete Laplace or bi-Laplace fairing with inverse-length weights, and the
// fold test of the result.

#include "QVRKyvHolePatch.h"

#include <Eigen/Sparse>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

namespace {

// Nodes: the patch's points (0..N-1), then the outer-ring positions (N..). Every patch point has
// its neighbours across the patch's sides; a loop point also has its outer ring.
struct FairingGraph {
  std::vector<QVRMathPoint> position;
  std::vector<std::vector<int>> neighbours;
  int patchPoints = 0;
  int loopSize = 0;
};

FairingGraph MakeGraph(const QVRKyvHolePatch& patch, const std::vector<std::vector<QVRMathPoint>>& ring, bool smooth) {
  FairingGraph g;
  g.patchPoints = static_cast<int>(patch.points.size());
  g.loopSize = patch.loopSize;
  g.position = patch.points;
  std::vector<std::set<int>> adjacent(g.patchPoints);
  for (const std::vector<int>& face : patch.faces)
    for (std::size_t k = 0; k < face.size(); ++k) {
      adjacent[face[k]].insert(face[(k + 1) % face.size()]);
      adjacent[face[(k + 1) % face.size()]].insert(face[k]);
    }
  g.neighbours.resize(g.patchPoints);
  for (int v = 0; v < g.patchPoints; ++v) g.neighbours[v].assign(adjacent[v].begin(), adjacent[v].end());
  if (smooth)
    for (int k = 0; k < g.loopSize && k < static_cast<int>(ring.size()); ++k)
      for (const QVRMathPoint& q : ring[k]) {
        g.position.push_back(q);
        g.neighbours[k].push_back(static_cast<int>(g.position.size()) - 1);
      }
  return g;
}

// Adds factor x (Laplacian at v) to the coefficients. Each neighbour weighs the inverse of its
// distance in the first positions (the chords of the patch), so that sides of different lengths
// round a vertex do not pull the surface flat.
void AddLaplacian(const FairingGraph& g, int v, double factor, std::map<int, double>& row) {
  const std::vector<int>& nb = g.neighbours[v];
  if (nb.empty()) return;
  double total = 0.0;
  std::vector<double> w(nb.size());
  for (std::size_t k = 0; k < nb.size(); ++k) {
    const double len = g.position[v].DistanceTo(g.position[nb[k]]);
    w[k] = 1.0 / std::max(len, 1e-12);
    total += w[k];
  }
  for (std::size_t k = 0; k < nb.size(); ++k) row[nb[k]] += factor * w[k] / total;
  row[v] -= factor;
}

std::map<int, double> EquationRow(const FairingGraph& g, int u, bool smooth) {
  std::map<int, double> row;
  if (!smooth) {
    AddLaplacian(g, u, 1.0, row);
    return row;
  }
  const std::vector<int>& nb = g.neighbours[u];
  for (int w : nb) AddLaplacian(g, w, 1.0 / nb.size(), row);
  AddLaplacian(g, u, -1.0, row);
  return row;
}

}  // namespace

namespace {

// One solve with the weights taken from the current positions.
bool SolveOnce(QVRKyvHolePatch& patch, const std::vector<std::vector<QVRMathPoint>>& ring, bool smooth) {
  const int inner = static_cast<int>(patch.points.size()) - patch.loopSize;
  const FairingGraph g = MakeGraph(patch, ring, smooth);
  std::vector<Eigen::Triplet<double>> entries;
  Eigen::MatrixXd rhs = Eigen::MatrixXd::Zero(inner, 3);
  for (int r = 0; r < inner; ++r) {
    for (const auto& [node, c] : EquationRow(g, patch.loopSize + r, smooth)) {
      const int column = node - patch.loopSize;
      if (node >= patch.loopSize && node < g.patchPoints)
        entries.emplace_back(r, column, c);
      else
        for (int d = 0; d < 3; ++d) rhs(r, d) -= c * g.position[node][d];
    }
  }
  Eigen::SparseMatrix<double> a(inner, inner);
  a.setFromTriplets(entries.begin(), entries.end());
  Eigen::SparseLU<Eigen::SparseMatrix<double>> solver;
  solver.compute(a);
  if (solver.info() != Eigen::Success) return false;
  const Eigen::MatrixXd x = solver.solve(rhs);
  if (solver.info() != Eigen::Success || !x.allFinite()) return false;
  for (int r = 0; r < inner; ++r) patch.points[patch.loopSize + r] = QVRMathPoint(x(r, 0), x(r, 1), x(r, 2));
  return true;
}

}  // namespace

bool QVRKyvFairHolePatch(QVRKyvHolePatch& patch, const std::vector<std::vector<QVRMathPoint>>& ring, bool smooth) {
  if (static_cast<int>(patch.points.size()) <= patch.loopSize) return true;
  QVRKyvHolePatch work = patch;
  if (!SolveOnce(work, ring, smooth)) return false;
  patch = work;
  return true;
}

namespace {

std::vector<QVRMathPoint> Corners(const QVRKyvHolePatch& patch, const std::vector<int>& face) {
  std::vector<QVRMathPoint> c;
  for (int v : face) c.push_back(patch.points[v]);
  return c;
}

QVRMathVector UnitNormal(const QVRKyvHolePatch& patch, const std::vector<int>& face) {
  QVRMathVector n = QVRKyvPolygonNormal(Corners(patch, face));
  n.Normalize();
  return n;
}

bool FacesWay(const QVRKyvHolePatch& patch, int a, int b, int c, const QVRMathVector& n) {
  const QVRMathPoint& pa = patch.points[a];
  return (patch.points[b] - pa).Cross(patch.points[c] - pa).Dot(n) > 0.0;
}

// A face with an area that is not bent over itself: a quad is sound when one of its diagonals
// cuts it into two triangles facing its way (a quad with one reflex corner passes, a bow-tie
// does not).
bool FaceIsSound(const QVRKyvHolePatch& patch, const std::vector<int>& face, const QVRMathVector& n) {
  if (n.SquareNorm() == 0.0) return false;
  if (face.size() == 3) return FacesWay(patch, face[0], face[1], face[2], n);
  const int a = face[0], b = face[1], c = face[2], d = face[3];
  return (FacesWay(patch, a, b, c, n) && FacesWay(patch, a, c, d, n)) ||
         (FacesWay(patch, b, c, d, n) && FacesWay(patch, b, d, a, n));
}

}  // namespace

bool QVRKyvPatchIsUnfolded(const QVRKyvHolePatch& patch, const std::vector<QVRMathVector>& borderNormals,
                           double minBorderCosine) {
  std::vector<QVRMathVector> normal;
  for (const std::vector<int>& face : patch.faces) {
    normal.push_back(UnitNormal(patch, face));
    if (!FaceIsSound(patch, face, normal.back())) return false;
  }
  // Faces across each side: a patch side is met once in each direction.
  std::map<std::pair<int, int>, int> faceOnSide;
  for (int f = 0; f < static_cast<int>(patch.faces.size()); ++f) {
    const std::vector<int>& face = patch.faces[f];
    for (std::size_t k = 0; k < face.size(); ++k) faceOnSide[{face[k], face[(k + 1) % face.size()]}] = f;
  }
  for (const auto& [side, f] : faceOnSide) {
    auto across = faceOnSide.find({side.second, side.first});
    if (across != faceOnSide.end() && normal[f].Dot(normal[across->second]) <= 0.0) return false;
  }
  for (int k = 0; k < patch.loopSize && k < static_cast<int>(borderNormals.size()); ++k) {
    auto on = faceOnSide.find({k, (k + 1) % patch.loopSize});
    if (on == faceOnSide.end()) return false;
    QVRMathVector outside = borderNormals[k];
    if (outside.Normalize() == 0.0) continue;
    if (normal[on->second].Dot(outside) <= minBorderCosine) return false;
  }
  return true;
}
