#pragma once

// The open test meshes of open_meshes.h as point-cloud polygons, for the tests and benchmarks.

#include "open_meshes.h"

#include <vector>

#include "QVRFyrPolygon.h"
#include "QVRGeoFactory.h"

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

}  // namespace OpenMeshes
