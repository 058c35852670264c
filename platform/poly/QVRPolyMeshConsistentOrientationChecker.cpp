#include "QVRPolyMeshConsistentOrientationChecker.h"

#include <queue>
#include <vector>

#include "QVRIPolyMesh.h"

namespace {

/// Whether triangle t runs the edge a-b from a to b.
bool Runs(const int v[3], int a, int b) {
  for (int k = 0; k < 3; ++k)
    if (v[k] == a && v[(k + 1) % 3] == b) return true;
  return false;
}

}  // namespace

int QVRPolyMeshConsistentOrientationChecker::Check(const QVRIPolyMesh* mesh, bool) {
  if (!mesh) return 0;
  int disagreeing = 0;
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    int v[3];
    if (!mesh->IsATriangle(t) || !mesh->GetTriangle(t, v)) continue;
    for (int k = 0; k < 3; ++k) {
      const int a = v[k], b = v[(k + 1) % 3];
      int t1 = 0, t2 = 0;
      if (!mesh->GetTrianglesAroundEdge(a, b, t1, t2) || t1 == 0 || t2 == 0) continue;
      const int other = t1 == t ? t2 : t1;
      int w[3];
      // Each disagreeing edge is counted once, from its lower triangle.
      if (other > t && mesh->GetTriangle(other, w) && Runs(w, a, b)) ++disagreeing;
    }
  }
  return disagreeing;
}

int QVRPolyMeshConsistentOrientationChecker::MakeConsistent(QVRIPolyMesh* mesh) {
  if (!mesh) return 0;
  const int n = mesh->GetMaxTriangleNumber();
  // Per triangle: its component and whether it must turn to agree with the component's seed.
  std::vector<int> component(n + 1, 0);
  std::vector<char> turn(n + 1, 0);
  std::vector<int> size, turning;
  for (int seed = 1; seed <= n; ++seed) {
    if (!mesh->IsATriangle(seed) || component[seed]) continue;
    size.push_back(0);
    turning.push_back(0);
    const int c = static_cast<int>(size.size());
    std::queue<int> front;
    front.push(seed);
    component[seed] = c;
    while (!front.empty()) {
      const int t = front.front();
      front.pop();
      ++size[c - 1];
      turning[c - 1] += turn[t];
      int v[3];
      mesh->GetTriangle(t, v);
      for (int k = 0; k < 3; ++k) {
        const int a = v[k], b = v[(k + 1) % 3];
        int t1 = 0, t2 = 0;
        if (!mesh->GetTrianglesAroundEdge(a, b, t1, t2) || t1 == 0 || t2 == 0) continue;
        const int other = t1 == t ? t2 : t1;
        if (component[other]) continue;
        int w[3];
        mesh->GetTriangle(other, w);
        // t as it will stand runs a-b when it is not turned; the neighbour must run b-a.
        const bool tRuns = !turn[t];
        turn[other] = Runs(w, a, b) == tRuns;
        component[other] = c;
        front.push(other);
      }
    }
  }
  int turned = 0;
  for (int t = 1; t <= n; ++t) {
    if (!component[t]) continue;
    const int c = component[t] - 1;
    // The majority keeps its orientation; on a tie the seed's side does.
    const bool flipSide = 2 * turning[c] > size[c];
    if (static_cast<bool>(turn[t]) == flipSide) continue;
    int v[3];
    mesh->GetTriangle(t, v);
    if (mesh->ModifyTriangle(t, v[0], v[2], v[1])) ++turned;
  }
  return turned;
}
