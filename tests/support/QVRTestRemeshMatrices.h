#pragma once

#include <cstdint>

#include "InstantMeshes.h"
#include "QVRTestMeshes.h"

// The face and vertex matrices of a test mesh as the remesher takes them: one column per triangle
// of 0-based corners, one column per point.
struct QVRTestRemeshMatrices {
  QVRRemeshFaceMatrix F;
  QVRRemeshVertexMatrix V;

  static QVRTestRemeshMatrices Of(const QVRTestMesh& iMesh) {
    QVRTestRemeshMatrices m;
    m.V.resize(3, Eigen::Index(iMesh.points.size()));
    for (size_t i = 0; i < iMesh.points.size(); ++i)
      for (int k = 0; k < 3; ++k) m.V(k, Eigen::Index(i)) = float(iMesh.points[i][k]);
    m.F.resize(3, Eigen::Index(iMesh.triangles.size()));
    for (size_t t = 0; t < iMesh.triangles.size(); ++t)
      for (int k = 0; k < 3; ++k) m.F(k, Eigen::Index(t)) = uint32_t(iMesh.triangles[t][k] - 1);
    return m;
  }
};
