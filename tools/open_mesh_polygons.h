#pragma once

// The open test meshes of open_meshes.h as point-cloud polygons, and meshes read from OBJ files,
// for the tests and benchmarks.

#include "open_meshes.h"

#include <string>
#include <vector>

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"
#include "QVRObjFile.h"

namespace OpenMeshes {

/// A new polygon of the factory (removed through it by the caller) with the mesh's points and
/// triangles, points numbered from 1 in order.
inline QVRFyrPolygon* ToPolygon(QVRGeoFactory& factory, const Mesh& mesh) {
  std::vector<double> xyz;
  for (const Vec& p : mesh.points) xyz.insert(xyz.end(), {p.x, p.y, p.z});
  QVRFyrPolygon* polygon = factory.CreateFyrPolygon();
  polygon->SetVertexAndTriangleArrays(static_cast<int>(mesh.points.size()), xyz.data(),
                                      static_cast<int>(mesh.triangles.size()), &mesh.triangles[0][0]);
  polygon->Refresh();
  return polygon;
}

/// The triangles of an OBJ file (its faces of other sizes left out); empty when it cannot be read.
inline Mesh ReadTriangles(const std::string& path) {
  Mesh mesh;
  QVRObjFile file;
  std::string error;
  if (!file.Read(path, error)) return mesh;
  for (int v = 0; v < file.GetNbVertices(); ++v)
    mesh.points.push_back({file.xyz[3 * v], file.xyz[3 * v + 1], file.xyz[3 * v + 2]});
  for (const std::vector<int>& f : file.faces)
    if (f.size() == 3) mesh.triangles.push_back({f[0], f[1], f[2]});
  return mesh;
}

}  // namespace OpenMeshes
