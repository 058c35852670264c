/*
 * Finds mesh defects and repairs them in separate steps: a Get method scans triangles 1 to the
 * highest number and hands out a list, which the caller may pass to the matching Fix method. The
 * Get methods leave the mesh unchanged and share Corners for reading and Hand for output.
 */
#include "QVRFyrMeshCleaner.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace {

/// A malloc copy of the values (null for none).
int* MallocCopy(const std::vector<int>& values) {
  if (values.empty()) return nullptr;
  int* out = static_cast<int*>(std::malloc(values.size() * sizeof(int)));
  if (out) std::memcpy(out, values.data(), values.size() * sizeof(int));
  return out;
}

bool Hand(const std::vector<int>& values, int perItem, int& count, int*& array) {
  array = MallocCopy(values);
  // An empty list also gives a null array, but with count 0 and true; only a failed allocation
  // gives -1.
  if (!values.empty() && !array) {
    count = -1;
    return false;
  }
  count = static_cast<int>(values.size()) / perItem;
  return true;
}

bool Corners(QVRFyrMeshCleaner::T_Mesh& mesh, int t, int v[3]) {
  int n[3];
  bool oriented = true;
  mesh.GetTriangleInfo(t, v, n, oriented);
  // Three zero corners mean that there is no triangle under this number.
  return v[0] != 0 || v[1] != 0 || v[2] != 0;
}

}  // namespace

bool QVRFyrMeshCleaner::GetConfusedPoints(bool, int& count, int*& pairs) {
  count = -1;
  pairs = nullptr;
  if (!m_mesh) return false;
  std::set<int> used;
  for (int t = 1; t <= m_mesh->GetMaxTriangleNumber(); ++t) {
    int v[3];
    if (!m_mesh->IsValidTriangle(t) || !Corners(*m_mesh, t, v)) continue;
    used.insert(v, v + 3);
  }
  std::map<std::array<double, 3>, int> first;
  std::vector<int> out;
  // The set runs in ascending order, so the lowest number at a position is the one kept: 3, 8 and
  // 9 at one place give (3, 8) and (3, 9).
  for (int v : used) {
    std::array<double, 3> p{};
    m_mesh->GetVertexPosition(v, p.data());
    auto found = first.emplace(p, v);
    if (!found.second) out.insert(out.end(), {found.first->second, v});
  }
  return Hand(out, 2, count, pairs);
}

bool QVRFyrMeshCleaner::FixConfusedPoints(int count, const int* pairs) {
  if (!m_mesh) return false;
  std::map<int, int> target;
  for (int i = 0; pairs && i < count; ++i) target[pairs[2 * i + 1]] = pairs[2 * i];
  if (target.empty()) return true;
  for (int t = 1; t <= m_mesh->GetMaxTriangleNumber(); ++t) {
    int v[3];
    if (!m_mesh->IsValidTriangle(t) || !Corners(*m_mesh, t, v)) continue;
    bool changed = false;
    for (int& c : v) {
      // One lookup per corner is enough for pairs from GetConfusedPoints, where a kept vertex is
      // never itself merged.
      auto it = target.find(c);
      if (it != target.end()) c = it->second, changed = true;
    }
    if (changed) m_mesh->SetTriangle(t, v);
  }
  return true;
}

bool QVRFyrMeshCleaner::GetCorruptedTriangles(bool, int& count, int*& triangles) {
  count = -1;
  triangles = nullptr;
  if (!m_mesh) return false;
  std::vector<int> out;
  for (int t = 1; t <= m_mesh->GetMaxTriangleNumber(); ++t) {
    int v[3];
    // IsValidTriangle is not asked here, so a triangle that the mesh itself calls invalid can
    // still be listed.
    if (!Corners(*m_mesh, t, v)) continue;
    if (v[0] <= 0 || v[1] <= 0 || v[2] <= 0 || v[0] == v[1] || v[1] == v[2] || v[2] == v[0]) out.push_back(t);
  }
  return Hand(out, 1, count, triangles);
}

bool QVRFyrMeshCleaner::FixCorruptedTriangles(int count, const int* triangles) {
  if (!m_mesh) return false;
  for (int i = 0; triangles && i < count; ++i) m_mesh->RemoveTriangle(triangles[i]);
  return true;
}

bool QVRFyrMeshCleaner::GetDuplicatedTriangles(bool, int& count, int*& triangles) {
  count = -1;
  triangles = nullptr;
  if (!m_mesh) return false;
  std::set<std::array<int, 3>> seen;
  std::vector<int> out;
  for (int t = 1; t <= m_mesh->GetMaxTriangleNumber(); ++t) {
    std::array<int, 3> v{};
    if (!m_mesh->IsValidTriangle(t) || !Corners(*m_mesh, t, v.data())) continue;
    // Sorting makes the key independent of start corner and orientation: (5, 2, 9) and (9, 5, 2)
    // both become (2, 5, 9).
    std::sort(v.begin(), v.end());
    if (!seen.insert(v).second) out.push_back(t);
  }
  return Hand(out, 1, count, triangles);
}

bool QVRFyrMeshCleaner::FixDuplicatedTriangles(int count, const int* triangles) {
  // Both repairs just remove the listed triangles; the lowest-numbered copy survives because it
  // was never listed.
  return FixCorruptedTriangles(count, triangles);
}
