#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "QVRTestMeshes.h"
#include "open_meshes.h"

/// The open test meshes of the border-driven conversion (tools/open_meshes.h) as test meshes: the
/// points some triangle uses, numbered from 1 in their order.
inline QVRTestMesh FromOpenMesh(const std::string& name, const OpenMeshes::Mesh& mesh) {
  QVRTestMesh m;
  m.name = name;
  std::vector<int> number(mesh.points.size(), 0);
  for (const auto& t : mesh.triangles)
    for (int c : t) number[c] = 1;
  for (std::size_t k = 0; k < mesh.points.size(); ++k) {
    if (!number[k]) continue;
    m.points.emplace_back(mesh.points[k].x, mesh.points[k].y, mesh.points[k].z);
    number[k] = static_cast<int>(m.points.size());
  }
  for (const auto& t : mesh.triangles) m.triangles.push_back({number[t[0]], number[t[1]], number[t[2]]});
  return m;
}
