/*
 * Examines a mesh without changing it and sorts its defects into separate lists. Run empties the
 * lists, then checks sides, vertices and triangles in independent passes, so one triangle can
 * appear in several lists. Mesh numbers start at 1 and may have gaps, which the loops skip.
 */
#include "QVRPolyMeshChecker.h"

#include "QVRDisjointSets.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "QVRIPolyMesh.h"

namespace {

// The smaller number goes into the upper half, so 7-3 and 3-7 give the same key and sorted keys
// run by smaller vertex first. CheckBars takes the key apart in the same layout.
std::uint64_t EdgeKey(int a, int b) {
  if (a > b) std::swap(a, b);
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
}

// Number of fans of the vertex's triangles: triangles sharing a side through v are in one fan.
int CountFans(const QVRIPolyMesh& mesh, int v, const QVRRawCollint& triangles) {
  // Two triangles that touch only at v share no other corner and stay two fans, which makes v
  // non-manifold.
  QVRDisjointSets fans(triangles.Size());
  std::unordered_map<int, int> firstAtCorner;
  for (int i = 0; i < triangles.Size(); ++i) {
    int c[3];
    if (!mesh.GetTriangle(triangles[i + 1], c)) continue;
    for (int w : c) {
      if (w == v) continue;
      auto [it, added] = firstAtCorner.emplace(w, i);
      if (!added) fans.Join(i, it->second);
    }
  }
  int count = 0;
  for (int i = 0; i < triangles.Size(); ++i)
    if (fans.Find(i) == i) ++count;
  return count;
}

bool IsZeroArea(const QVRMathPoint& p0, const QVRMathPoint& p1, const QVRMathPoint& p2) {
  const QVRMathVector e1 = p1 - p0, e2 = p2 - p0;
  const double longest = std::max({e1.SquareNorm(), e2.SquareNorm(), (p2 - p1).SquareNorm()});
  // Both sides are lengths to the fourth power, so the test does not depend on scale. A triangle
  // counts as flat when its height is at most 1e-12 of its longest side: 1e-9 for a side of 1000.
  return e1.Cross(e2).SquareNorm() <= 1e-24 * longest * longest;
}

}  // namespace

void QVRPolyMeshChecker::Clear() {
  m_nonManifoldBars.RemoveAll();
  m_nonManifoldVertices.RemoveAll();
  m_unreferencedVertices.RemoveAll();
  m_degenerateTriangles.RemoveAll();
  m_badTriangles.RemoveAll();
  m_duplicateTriangles.RemoveAll();
}

int QVRPolyMeshChecker::Run() {
  Clear();
  if (!m_mesh) return -1;
  CheckBars();
  CheckVertices();
  CheckTriangles();
  return 0;
}

void QVRPolyMeshChecker::CheckBars() {
  std::unordered_map<std::uint64_t, int> count;
  for (int t = 1; t <= m_mesh->GetMaxTriangleNumber(); ++t) {
    int c[3];
    if (!m_mesh->GetTriangle(t, c)) continue;
    for (int s = 0; s < 3; ++s)
      if (c[s] != c[(s + 1) % 3]) ++count[EdgeKey(c[s], c[(s + 1) % 3])];
  }
  std::vector<std::uint64_t> bars;
  for (const auto& [key, n] : count)
    if (n > 2) bars.push_back(key);
  // The hash map has no fixed order; sorting makes the report repeatable.
  std::sort(bars.begin(), bars.end());
  for (std::uint64_t key : bars) {
    // Each bar takes two consecutive entries, smaller vertex first.
    m_nonManifoldBars.Append(static_cast<int>(key >> 32));
    m_nonManifoldBars.Append(static_cast<int>(key & 0xffffffffu));
  }
}

void QVRPolyMeshChecker::CheckVertices() {
  QVRRawCollint triangles;
  for (int v = 1; v <= m_mesh->GetMaxVertexNumber(); ++v) {
    if (!m_mesh->IsAVertex(v)) continue;
    m_mesh->GetTrianglesAroundVertex(v, triangles);
    if (triangles.IsEmpty())
      m_unreferencedVertices.Append(v);
    else if (CountFans(*m_mesh, v, triangles) > 1)
      m_nonManifoldVertices.Append(v);
  }
}

void QVRPolyMeshChecker::CheckTriangles() {
  std::map<std::array<int, 3>, int> seen;
  for (int t = 1; t <= m_mesh->GetMaxTriangleNumber(); ++t) {
    int c[3];
    if (!m_mesh->GetTriangle(t, c)) continue;
    QVRMathPoint p[3];
    m_mesh->GetTrianglePositions(t, p[0], p[1], p[2]);
    // Tested first, because comparisons with NaN are false and the area test would let such a
    // triangle pass.
    if (!p[0].IsFinite() || !p[1].IsFinite() || !p[2].IsFinite())
      m_badTriangles.Append(t);
    else if (c[0] == c[1] || c[1] == c[2] || c[0] == c[2] || IsZeroArea(p[0], p[1], p[2]))
      m_degenerateTriangles.Append(t);
    std::array<int, 3> key = {c[0], c[1], c[2]};
    // Sorted corners ignore the starting corner and the orientation: 5 2 8 and 8 2 5 both become 2
    // 5 8. The first of them is not listed, only the later ones.
    std::sort(key.begin(), key.end());
    if (!seen.emplace(key, t).second) m_duplicateTriangles.Append(t);
  }
}
