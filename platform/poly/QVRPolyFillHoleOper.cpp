#include "QVRPolyFillHoleOper.h"

#include "QVRIPolyMesh.h"
#include "QVRMathPoint.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

constexpr double kFlatPenalty = 1e30;

// Border vertices of the loop, without the closing repeat; empty when one is not a live vertex.
std::vector<int> DistinctLoop(const QVRIPolyMesh& mesh, const QVRRawCollint& hole) {
  std::vector<int> loop(hole.Vector());
  if (loop.size() > 1 && loop.front() == loop.back()) loop.pop_back();
  for (int v : loop)
    if (!mesh.IsAVertex(v)) return {};
  return loop;
}

// Whether the new triangles must run against the loop's order: a triangle along the border that
// runs a side the loop's way is on the far side of that side.
bool ReverseLoop(const QVRIPolyMesh& mesh, const std::vector<int>& loop) {
  const size_t n = loop.size();
  for (size_t i = 0; i < n; ++i) {
    const int a = loop[i], b = loop[(i + 1) % n];
    int t1 = 0, t2 = 0;
    if (!mesh.GetTrianglesAroundEdge(a, b, t1, t2) || t1 == 0) continue;
    int v[3];
    mesh.GetTriangle(t1, v);
    for (int k = 0; k < 3; ++k)
      if (v[k] == a && v[(k + 1) % 3] == b) return true;
    return false;
  }
  return false;
}

}  // namespace

int QVRPolyFillHoleOper::Run(const QVRRawCollint& hole) {
  QVRIPolyMesh* mesh = GetMesh();
  if (!mesh) return -1;
  std::vector<int> loop = DistinctLoop(*mesh, hole);
  const int n = static_cast<int>(loop.size());
  if (n < 3) return -2;
  if (n > kMaxHoleSize) return -3;
  if (ReverseLoop(*mesh, loop)) std::reverse(loop.begin(), loop.end());
  std::vector<QVRMathPoint> p(n);
  for (int i = 0; i < n; ++i) mesh->GetVertexPosition(loop[i], p[i]);
  // A side joining two loop vertices that are not loop neighbours must not be a mesh edge yet.
  auto usable = [&](int i, int j) {
    if (loop[i] == loop[j]) return false;
    if (j - i == 1 || (i == 0 && j == n - 1)) return true;
    int t1 = 0, t2 = 0;
    return !mesh->GetTrianglesAroundEdge(loop[i], loop[j], t1, t2);
  };
  // Minimum-area triangulation of the polygon loop[i..j] by dynamic programming.
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> cost(static_cast<size_t>(n) * n, inf);
  std::vector<int> split(static_cast<size_t>(n) * n, -1);
  auto at = [n](int i, int j) { return static_cast<size_t>(i) * n + j; };
  for (int i = 0; i + 1 < n; ++i) cost[at(i, i + 1)] = 0.0;
  for (int span = 2; span < n; ++span) {
    for (int i = 0; i + span < n; ++i) {
      const int j = i + span;
      if (!usable(i, j)) continue;
      for (int k = i + 1; k < j; ++k) {
        if (loop[k] == loop[i] || loop[k] == loop[j]) continue;
        const double c = cost[at(i, k)] + cost[at(k, j)];
        if (c == inf) continue;
        const double area = 0.5 * (p[k] - p[i]).Cross(p[j] - p[i]).Norm();
        // A triangle without area (three aligned border vertices) is taken only when nothing
        // else closes the hole.
        const double scale = (p[k] - p[i]).SquareNorm() + (p[j] - p[k]).SquareNorm() + (p[i] - p[j]).SquareNorm();
        const double weight = area <= 1e-12 * scale ? area + kFlatPenalty : area;
        if (c + weight < cost[at(i, j)]) {
          cost[at(i, j)] = c + weight;
          split[at(i, j)] = k;
        }
      }
    }
  }
  if (cost[at(0, n - 1)] == inf) return -4;
  std::vector<int> stack = {0, n - 1};
  int added = 0;
  while (!stack.empty()) {
    const int j = stack.back();
    stack.pop_back();
    const int i = stack.back();
    stack.pop_back();
    const int k = split[at(i, j)];
    if (k < 0) continue;
    if (mesh->AddTriangle(loop[i], loop[k], loop[j]) != 0) ++added;
    stack.insert(stack.end(), {i, k, k, j});
  }
  return added;
}
