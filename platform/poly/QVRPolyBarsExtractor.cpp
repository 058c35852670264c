#include "QVRPolyBarsExtractor.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <vector>

#include "QVRIPolyMesh.h"
#include "QVRPolyBars.h"
#include "QVRResult.h"

namespace {

// The sides of the live triangles, in triangle and side order, as (lower end, higher end); sides
// joining a corner to itself are left out.
void ListSides(QVRIPolyMesh* mesh, std::vector<std::array<int, 2>>& sides) {
  sides.clear();
  sides.reserve(static_cast<size_t>(std::max(mesh->GetNbTriangles(), 0)) * 3);
  int c[3];
  for (int t = 1; t <= mesh->GetMaxTriangleNumber(); ++t) {
    if (!mesh->GetTriangle(t, c)) continue;
    for (int s = 0; s < 3; ++s) {
      int a = std::min(c[s], c[(s + 1) % 3]), b = std::max(c[s], c[(s + 1) % 3]);
      if (a != b) sides.push_back({a, b});
    }
  }
}

}  // namespace

// Each edge is added at its first side in triangle and side order. The sides are grouped by their
// lower end (a counting sort that keeps their order), where the first of equal sides is marked.
long QVRPolyBarsExtractor::Run(QVRIPolyMesh* mesh, QVRPolyBars& bars) const {
  bars.RemoveAll();
  if (!mesh) return QVR_E_POINTER;
  std::vector<std::array<int, 2>> sides;
  ListSides(mesh, sides);
  const int bound = mesh->GetMaxVertexNumber();
  const bool numbered = std::all_of(sides.begin(), sides.end(), [bound](const std::array<int, 2>& e) {
    return e[0] >= 1 && e[1] <= bound;
  });
  std::vector<unsigned char> first(sides.size(), 0);
  if (numbered) {
    std::vector<int> start(static_cast<size_t>(bound) + 2, 0);
    for (const auto& e : sides) ++start[e[0] + 1];
    for (int v = 1; v <= bound + 1; ++v) start[v] += start[v - 1];
    std::vector<int> at(start.begin(), start.end() - 1), grouped(sides.size());
    for (size_t k = 0; k < sides.size(); ++k) grouped[at[sides[k][0]]++] = static_cast<int>(k);
    // Within a group the sides keep their order: a side is first when no earlier one of the group
    // has its higher end (metIn[b] is the last group whose sides reached b).
    std::vector<int> metIn(static_cast<size_t>(bound) + 1, 0);
    for (int v = 1; v <= bound; ++v)
      for (int i = start[v]; i < start[v + 1]; ++i) {
        const int b = sides[grouped[i]][1];
        first[grouped[i]] = metIn[b] != v ? 1 : 0;
        metIn[b] = v;
      }
  } else {
    std::unordered_set<long long> met;
    met.reserve(sides.size());
    for (size_t k = 0; k < sides.size(); ++k)
      first[k] = met.insert((static_cast<long long>(sides[k][0]) << 32) | static_cast<unsigned int>(sides[k][1])).second;
  }
  for (size_t k = 0; k < sides.size(); ++k)
    if (first[k]) bars.AddBar(sides[k][0], sides[k][1]);
  return QVR_S_OK;
}
