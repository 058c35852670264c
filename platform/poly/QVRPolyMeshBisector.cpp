#include "QVRPolyMeshBisector.h"

#include "QVRIPolyMesh.h"
#include "QVRRawColl.h"

#include <array>
#include <vector>

namespace {

/// Rotates the corners of a triangle on the side a-b so that this side comes first, in the
/// triangle's own direction; false when the triangle has no such side.
bool SideFirst(const int v[3], int a, int b, std::array<int, 3>& rotated) {
  for (int i = 0; i < 3; ++i) {
    const int p = v[i], q = v[(i + 1) % 3];
    if ((p == a && q == b) || (p == b && q == a)) {
      rotated = {p, q, v[(i + 2) % 3]};
      return true;
    }
  }
  return false;
}

}  // namespace

QVRPolyMeshBisector::QVRPolyMeshBisector(QVRPolyNeighbourIterator*, QVRPolyBarFilter*, QVRPolySplitVertexCalculator*) {}

bool QVRPolyMeshBisector::Run(QVRIPolyMesh* mesh, int t) {
  int v[3];
  QVRMathPoint p[3];
  if (!mesh || !mesh->GetTriangle(t, v) || !mesh->GetTrianglePositions(t, p[0], p[1], p[2])) return false;
  if (v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) return false;
  if (!p[0].IsFinite() || !p[1].IsFinite() || !p[2].IsFinite()) return false;

  int side = 0;
  double longest = -1.0;
  for (int i = 0; i < 3; ++i) {
    const double length = p[i].SquareDistanceTo(p[(i + 1) % 3]);
    if (length > longest) {
      longest = length;
      side = i;
    }
  }
  if (!(longest > 0.0)) return false;
  const int a = v[side], b = v[(side + 1) % 3];

  // Every triangle on the side, the given one first; on a non-manifold side there are several.
  QVRRawCollint around;
  mesh->GetTrianglesAroundVertex(a, around);
  std::vector<std::pair<int, std::array<int, 3>>> split;
  std::array<int, 3> rotated;
  SideFirst(v, a, b, rotated);
  split.emplace_back(t, rotated);
  for (int i = 1; i <= around.Size(); ++i) {
    int w[3];
    if (around[i] != t && mesh->GetTriangle(around[i], w) && SideFirst(w, a, b, rotated))
      split.emplace_back(around[i], rotated);
  }

  const int m = mesh->AddVertex((p[side] + p[(side + 1) % 3]) * 0.5);
  for (const auto& [number, c] : split) {
    mesh->RemoveTriangle(number, 0);
    mesh->AddTriangle(c[0], m, c[2]);
    mesh->AddTriangle(m, c[1], c[2]);
  }
  return true;
}
